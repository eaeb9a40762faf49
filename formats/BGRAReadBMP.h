#pragma once

#include "BGRABitmap.h"
#include "FPImageHandlers.h"
#include "ReaderOptions.h"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

// Windows and OS/2 device-independent bitmaps: 1 to 32 bits per pixel, uncompressed,
// RLE8/RLE4 or with bit-field masks, top-down or bottom-up.
class TBGRAReaderBMP : public TBGRAImageReader, public BmpReaderSettings {
public:
    TBGRAReaderBMP();
    ~TBGRAReaderBMP() override;

    // Rows to produce when above 0 and below the height; 0 means every row.
    int PreviewRowLimit = 0;

    // The file header's two reserved fields, set by the content check.
    TPoint CursorHotSpot() const { return cursorHotSpot_; }
    // Height of the stored picture (colour rows only), known after a read.
    int FullHeight() const { return fullHeight_; }

    TQuickImageInfo PeekImageInfo(TStream &stream) override;
    std::unique_ptr<TBGRABitmap> DecodeDraftBitmap(TStream &stream, int maxWidth, int maxHeight, int &outOriginalWidth,
                                                   int &outOriginalHeight) override;

protected:
    bool ProbeImageData(TStream &stream) override;
    void ReadImageData(TStream &stream, TFPCustomImage &image) override;

private:
    struct InfoHeader {
        uint32_t size = 0;
        int64_t width = 0;
        int64_t height = 0;
        uint16_t bitsPerPixel = 0;
        uint32_t compression = 0;
        uint32_t pixelsPerMetreX = 0;
        uint32_t pixelsPerMetreY = 0;
        uint32_t coloursUsed = 0;
        std::array<uint32_t, 4> headerMasks{}; // red, green, blue in headers of 52 bytes or more, alpha from 56
    };
    struct ChannelMask {
        uint32_t mask = 0;
        int shift = 0;
        uint8_t Extract(uint32_t pixel) const;
        // The field's value scaled from its mask's range to 0-255: a field of all ones gives 255 whatever its width.
        uint8_t ExtractScaled(uint32_t pixel) const;
    };
    class RleInput;

    InfoHeader ReadInfoHeader(TStream &stream);
    void RequireSupportedLayout(const InfoHeader &header, bool topDown) const;
    void PrepareRowReading(TStream &stream, const InfoHeader &header, int paletteSize);
    void ReadBmpRow(TStream &stream, int imageRow);
    void SkipBmpRow(TStream &stream, int imageRow);
    void DecodeRleRow(int imageRow);
    void StoreRowAsColours(TFPCustomImage &image, int y);
    void StoreRowAsPixels(TBGRABitmap &bitmap, int y);
    TBGRAPixel MaskedPixel(uint32_t value);
    void SeekToPixelData(TStream &stream) const;
    void ApplyBmpResolution(TFPCustomImage &image, const InfoHeader &header) const;
    void ReadMask(TStream &stream, TBGRABitmap *bitmap, int outputHeight);
    int ImageRowOf(int storedIndex) const;
    void RequirePixelData(TStream &stream) const;
    static void MakeOpaque(TFPCustomImage &image);
    [[noreturn]] void RaiseRleError(int imageRow, int column) const;

    TPoint cursorHotSpot_;
    int fullHeight_ = 0;
    int width_ = 0;
    int bitsPerPixel_ = 0;
    uint32_t compression_ = 0;
    uint64_t rowSize_ = 0;
    std::vector<uint8_t> row_;
    std::vector<TFPColor> paletteColours_;
    std::vector<TBGRAPixel> palettePixels_;
    std::array<ChannelMask, 4> masks_{};
    int64_t pixelDataPosition_ = 0;
    bool bitFields_ = false;
    bool alphaStored_ = false;
    bool nonZeroAlphaSeen_ = false;
    bool bottomUp_ = true;
    std::unique_ptr<RleInput> rle_;
};

// A 14-byte file header for headerless bitmap data starting at position 0 of the stream.
std::vector<uint8_t> BuildBmpFileHeader(TStream &stream);
