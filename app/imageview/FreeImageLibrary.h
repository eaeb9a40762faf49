#pragma once

#include "RuntimeLibrary.h"

#include <cstdint>

// The few FreeImage types and calls the viewer uses, declared from the library's published interface.
struct FIBITMAP;
using FIBOOL = int32_t;

// The library's own format numbers.
enum FREE_IMAGE_FORMAT : int {
    FIF_UNKNOWN = -1,
    FIF_MNG = 6,
    FIF_PCD = 9,
    FIF_TARGA = 17,
    FIF_WBMP = 19,
    FIF_CUT = 21,
};

// Pixel types: FIT_BITMAP is the standard 1 to 32 bits per pixel; the others hold one or more
// integer or floating point samples per pixel.
enum FREE_IMAGE_TYPE : int {
    FIT_UNKNOWN = 0,
    FIT_BITMAP = 1,
    FIT_UINT16 = 2,
    FIT_INT16 = 3,
    FIT_UINT32 = 4,
    FIT_INT32 = 5,
    FIT_FLOAT = 6,
    FIT_DOUBLE = 7,
    FIT_COMPLEX = 8,
    FIT_RGB16 = 9,
    FIT_RGBA16 = 10,
    FIT_RGBF = 11,
    FIT_RGBAF = 12,
};

// The load flag that reads a picture's header without its pixels, where the format's plugin can.
constexpr int FIF_LOAD_NOPIXELS = 0x8000;

enum FREE_IMAGE_TMO : int {
    FITMO_DRAGO03 = 0,
};

class TFreeImageLibrary : public TRuntimeLibrary {
public:
    explicit TFreeImageLibrary(std::vector<std::string> fileNames = {"libfreeimage.so", "libfreeimage.so.3"});

    FREE_IMAGE_FORMAT (*FreeImage_GetFileType)(const char *fileName, int size) = nullptr;
    FIBITMAP *(*FreeImage_Load)(FREE_IMAGE_FORMAT format, const char *fileName, int flags) = nullptr;
    FIBOOL (*FreeImage_FIFSupportsNoPixels)(FREE_IMAGE_FORMAT format) = nullptr;
    void (*FreeImage_Unload)(FIBITMAP *dib) = nullptr;
    FREE_IMAGE_TYPE (*FreeImage_GetImageType)(FIBITMAP *dib) = nullptr;
    unsigned (*FreeImage_GetBPP)(FIBITMAP *dib) = nullptr;
    unsigned (*FreeImage_GetWidth)(FIBITMAP *dib) = nullptr;
    unsigned (*FreeImage_GetHeight)(FIBITMAP *dib) = nullptr;
    unsigned (*FreeImage_GetPitch)(FIBITMAP *dib) = nullptr;
    uint8_t *(*FreeImage_GetBits)(FIBITMAP *dib) = nullptr;
    FIBITMAP *(*FreeImage_ConvertToStandardType)(FIBITMAP *src, FIBOOL scaleLinear) = nullptr;
    FIBITMAP *(*FreeImage_ToneMapping)(FIBITMAP *dib, FREE_IMAGE_TMO tmo, double first, double second) = nullptr;
    FIBITMAP *(*FreeImage_ConvertTo32Bits)(FIBITMAP *dib) = nullptr;

protected:
    bool ResolveEntryPoints() override;
};

// The process-wide binding, "libfreeimage.so" first.
TFreeImageLibrary &FreeImageLibrary();
