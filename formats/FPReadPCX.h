#pragma once

#include "FPImageHandlers.h"

#include <array>
#include <cstdint>
#include <vector>

// ZSoft PCX: the 128-byte header, its analysis and the palette. Readers built on it decode
// the rows through FillRowBuffer and StoreRowPixels.
class TFPReaderPCX : public TFPCustomImageReader {
public:
    static constexpr int HeaderSize = 128;

    struct PcxHeader {
        uint8_t Manufacturer = 0;
        uint8_t Version = 0;
        uint8_t Encoding = 0;
        uint8_t BitsPerPixel = 0;
        uint16_t XMin = 0, YMin = 0, XMax = 0, YMax = 0;
        uint16_t HorizontalResolution = 0, VerticalResolution = 0;
        std::array<uint8_t, 48> ColorMap{};
        uint8_t Planes = 0;
        uint16_t BytesPerLine = 0;
        uint16_t PaletteType = 0;
    };

    // The header fields of 128 bytes as they lie in the file.
    static PcxHeader ParseHeader(const std::array<uint8_t, HeaderSize> &bytes);

protected:
    // Checks the header, sets the depth, the run-length flag and the image size, and allocates
    // the row buffer; raises "Unknown/Unsupported PCX image type" for a header it cannot serve.
    void AnalyzeHeader(TStream &stream, TFPCustomImage &image);
    // The palette of 1-, 4- and 8-bit pictures; the 8-bit one from the stream's last 768 bytes.
    void CreatePalette(TStream &stream);

    virtual void FillRowBuffer(int row, TStream &stream) = 0;
    virtual void StoreRowPixels(int row, TFPCustomImage &image) = 0;

    void RequireRowData(TStream &stream) const;
    [[noreturn]] static void RaiseUnsupported();

    PcxHeader header_;
    int depth_ = 0;
    bool compressed_ = false;
    int width_ = 0;
    int height_ = 0;
    std::vector<uint8_t> rowBuffer_;
    std::vector<TFPColor> palette_;
};
