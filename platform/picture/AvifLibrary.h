#pragma once

#include "DynamicLibrary.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// Where the fields this program touches lie in libavif's structures. They move between
// library versions, so each supported version has its own entry and any other version
// is never called.
struct AvifLayout {
    std::string_view versionPrefix;
    // avifRGBImage
    size_t rgbImageSize;
    size_t rgbDepth;
    size_t rgbPixels;
    size_t rgbRowBytes;
    // avifEncoder
    size_t encoderMaxThreads;
    size_t encoderSpeed;
    size_t encoderMinQuantizer;
    size_t encoderMaxQuantizer;
    size_t encoderMinQuantizerAlpha;
    size_t encoderMaxQuantizerAlpha;
    // avifDecoder
    size_t decoderImageSizeLimit;
    size_t decoderImageDimensionLimit;
};

// The layout built for a version string such as "0.11.1", or nullptr.
const AvifLayout *FindAvifLayout(std::string_view version);

// The entry points of libavif used for still pictures, bound at run time. The structures are
// handled as opaque memory; their fields are reached through the loaded version's layout.
class AvifLibrary {
public:
    struct Image;
    struct Encoder;
    struct Decoder;
    struct RWData {
        uint8_t *data;
        size_t size;
    };
    using Result = int;
    static constexpr Result ResultOk = 0;
    static constexpr int PixelFormatYuv444 = 1;
    // The picture added is the file's only one: each cell's encoder is released once the cell is encoded.
    static constexpr uint32_t AddImageFlagSingle = 2;
    // The most pixels the decoder agrees to be limited to (16384 x 16384): a larger limit is refused.
    static constexpr uint32_t LargestDecodedPixelCount = uint32_t{1} << 28;

    static const std::vector<std::string> &DefaultNames();
    // Raises "libavif not found" when no name opens, and refuses a library whose version has no layout.
    static std::unique_ptr<AvifLibrary> Load(const std::vector<std::string> &names);
    // The process-wide binding, loaded on first use; raises like Load until a usable library is found.
    static const AvifLibrary &Instance();

    const AvifLayout &Layout() const { return *layout_; }
    const std::string &Version() const { return version_; }

    const char *(*VersionText)() = nullptr;
    const char *(*ResultToString)(Result) = nullptr;
    Image *(*ImageCreate)(uint32_t width, uint32_t height, uint32_t depth, int yuvFormat) = nullptr;
    Image *(*ImageCreateEmpty)() = nullptr;
    void (*ImageDestroy)(Image *) = nullptr;
    void (*RGBImageSetDefaults)(void *rgb, const Image *) = nullptr;
    Result (*ImageRGBToYUV)(Image *, const void *rgb) = nullptr;
    Result (*ImageYUVToRGB)(const Image *, void *rgb) = nullptr;
    Encoder *(*EncoderCreate)() = nullptr;
    void (*EncoderDestroy)(Encoder *) = nullptr;
    Result (*EncoderWrite)(Encoder *, const Image *, RWData *output) = nullptr;
    // A picture in cells of a grid, all of one size but the last column's and row's, each at least 64 x 64.
    Result (*EncoderAddImageGrid)(Encoder *, uint32_t columns, uint32_t rows, const Image *const *cells,
                                  uint32_t flags) = nullptr;
    Result (*EncoderFinish)(Encoder *, RWData *output) = nullptr;
    void (*RWDataFree)(RWData *) = nullptr;
    Decoder *(*DecoderCreate)() = nullptr;
    void (*DecoderDestroy)(Decoder *) = nullptr;
    Result (*DecoderReadMemory)(Decoder *, Image *, const uint8_t *data, size_t size) = nullptr;

    // avifImage begins with width, height and depth in every version.
    static uint32_t ImageWidth(const Image *image);
    static uint32_t ImageHeight(const Image *image);

private:
    std::unique_ptr<DynamicLibrary> library_;
    const AvifLayout *layout_ = nullptr;
    std::string version_;
};

// Writes a field of a libavif structure at the offset the layout gives.
template <class T> void SetAvifField(void *structure, size_t offset, T value)
{
    std::memcpy(static_cast<uint8_t *>(structure) + offset, &value, sizeof value);
}

// Owns a libavif object and releases it through the library's own destroy function.
template <class T> struct AvifRelease {
    void (*destroy)(T *);
    void operator()(T *object) const
    {
        if (object)
            destroy(object);
    }
};
template <class T> using AvifPointer = std::unique_ptr<T, AvifRelease<T>>;

// Room for an avifRGBImage of any supported version; SetDefaults fills it.
struct AvifRGBImageBuffer {
    alignas(8) uint8_t bytes[128] = {};
};
