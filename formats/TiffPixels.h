#pragma once

#include "BGRABitmap.h"
#include "ColorConversions.h"
#include "FPImage.h"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

inline uint64_t CeilDiv(uint64_t a, uint64_t b)
{
    return a / b + (a % b != 0);
}

// How the samples of one directory are laid out and what they mean.
struct TiffSampleLayout {
    std::vector<uint16_t> Bits;
    uint32_t BitsPerPixel = 0;
    size_t RegularCount = 0;
    int AlphaIndex = -1;
    bool Premultiplied = false;
    // All reds, then all greens, then all blues.
    std::vector<uint16_t> Palette;
    size_t PaletteStride = 0;
    bool All8 = false;
    bool All16 = false;
    // YCbCr only: the pixels of one data unit share their chroma.
    uint32_t SubsamplingX = 1;
    uint32_t SubsamplingY = 1;
    std::array<float, 3> LumaWeights = TYCbCrToRGB::DefaultLumaWeights();
    std::array<float, 6> ReferenceBlackWhite{};
};

// The directory's settings that decide how samples become pixels.
struct TiffPixelFormat {
    uint32_t Photometric = 1;
    bool HorizontalPredictor = false;
    bool BigEndian = false;
    uint32_t Orientation = 1;
    uint32_t ImageWidth = 0;
    uint32_t ImageHeight = 0;
};

// Turns the decompressed bytes of strips and tiles into pixels of the target picture,
// placed where the orientation puts them. The target must already have its final size.
class TiffChunkPainter {
public:
    TiffChunkPainter(const TiffSampleLayout &layout, const TiffPixelFormat &format, TFPCustomImage &target);

    // Bytes a chunk needs when its rows are `strideWidth` pixels long; 64-bit, raises past any sane size.
    uint64_t RequiredBytes(uint64_t strideWidth, uint64_t height) const;

    // Paints a chunk at (left, top) of the stored picture whose rows are `strideWidth` pixels long;
    // `bytes` holds at least RequiredBytes(strideWidth, height).
    void Paint(std::span<const uint8_t> bytes, uint32_t left, uint32_t top, uint32_t width, uint32_t height,
               uint32_t strideWidth);

private:
    struct Walk {
        int64_t x, y;
        int pixelDx, pixelDy, rowDx, rowDy;
    };
    enum class RowMode { Lab, Direct16, Direct8, Setter16, Setter8, Generic };

    uint64_t RowBytes(uint64_t strideWidth) const;
    Walk Place(uint32_t left, uint32_t top) const;
    void PaintRow(const uint8_t *row, uint32_t width, Walk &walk);
    void PaintYCbCrUnits(std::span<const uint8_t> bytes, uint32_t left, uint32_t top, uint32_t width, uint32_t height,
                         uint32_t strideWidth);
    template <class Reader, class Store> void PaintPixels(Reader &reader, uint32_t width, Store store);
    template <class Reader> void PaintThroughSetter(Reader &reader, uint32_t width, Walk &walk);
    template <class Reader> void PaintLab(Reader &reader, uint32_t width, Walk &walk);
    const uint8_t *UndoPredictor8(const uint8_t *row, size_t sampleCount, size_t samplesPerPixel);
    const uint8_t *UndoPredictor16(const uint8_t *row, size_t sampleCount, size_t samplesPerPixel);
    void PaintDirect8(const uint8_t *row, uint32_t width, Walk &walk);
    void PaintDirect16(const uint8_t *row, uint32_t width, Walk &walk);
    void PaintPredictedRgb16(const uint8_t *row, uint32_t width, Walk &walk);
    bool IsPlainRgb() const;

    TFPColor ColorOf(const uint16_t *values) const;
    TLabA LabOf(const uint16_t *values) const;
    TBGRAPixel *PixelAt(const Walk &walk) const;
    ptrdiff_t PixelStep(const Walk &walk) const;

    const TiffSampleLayout &layout_;
    TiffPixelFormat format_;
    TFPCustomImage &target_;
    TBGRABitmap *bitmap_;
    RowMode mode_;
    std::optional<TYCbCrToRGB> ycbcr_;
    std::vector<uint16_t> values_;
    std::vector<uint32_t> accumulators_;
    std::vector<TLabA> labRow_;
    std::vector<uint8_t> predictedRow_;
};
