#pragma once

#include "BGRABitmap.h"
#include "BGRAPalette.h"
#include "CraftedStreams.h"

#include <QString>
#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace giftest {

inline constexpr TBGRAPixel Red = BGRA(255, 0, 0);
inline constexpr TBGRAPixel Green = BGRA(0, 255, 0);
inline constexpr TBGRAPixel Blue = BGRA(0, 0, 255);
inline constexpr TBGRAPixel White = BGRA(255, 255, 255);
// A colour table for small test frames.
inline const std::vector<TBGRAPixel> FourColors{Red, Green, Blue, White};

// Assembles GIF files byte by byte.
class GifBytes {
public:
    GifBytes &Bytes(std::initializer_list<int> values);
    GifBytes &Bytes(const std::vector<uint8_t> &values);
    GifBytes &Text(std::string_view text);
    GifBytes &U16(int value);
    // Signature and logical screen descriptor.
    GifBytes &Screen(int width, int height, int flags, int backgroundIndex = 0, int aspect = 0,
                     std::string_view signature = "GIF89a");
    GifBytes &ColorTable(const std::vector<TBGRAPixel> &colors);
    GifBytes &GraphicControl(int flags, int delay, int transparentIndex);
    GifBytes &Netscape(int repeatCount);
    // Image descriptor followed by the image data as given.
    GifBytes &Image(int left, int top, int width, int height, int flags, const std::vector<uint8_t> &imageData);
    GifBytes &Trailer() { return Bytes({0x3B}); }

    std::vector<uint8_t> data;
};

// Image data of the given indices made by the program's encoder.
std::vector<uint8_t> EncodedImageData(const std::vector<uint8_t> &indices, int width, int height, int bitDepth);

using Code = LzwCode;
// Image data of hand-chosen codes: the minimum code size byte, one sub-block and the terminator.
std::vector<uint8_t> HandCodedImageData(int minimumCodeSize, const std::vector<Code> &codes);

// One frame as ImageMagick decodes it on its own (not composed onto the screen).
struct MagickFrame {
    int width = 0;
    int height = 0;
    std::vector<TBGRAPixel> pixels;
};
MagickFrame DecodeWithImageMagick(const QString &path, int frameIndex);

// The first differing pixel as text, empty when equal; pixels of alpha 0 compare by alpha only.
std::string CompareFramePixels(const TBGRABitmap &ours, const MagickFrame &theirs);

// One frame as `gifsicle --info` describes it.
struct GifsicleFrame {
    int width = 0, height = 0, left = 0, top = 0;
    bool interlaced = false;
    int transparentIndex = -1;
    bool localTable = false;
    int disposal = 0;
    int delayHundredths = 0;
};
struct GifsicleInfo {
    int width = 0, height = 0;
    // -1 without a loop extension, else the file's repeat count (0 = forever).
    int loopCount = -1;
    std::vector<GifsicleFrame> frames;
};
GifsicleInfo ReadGifsicleInfo(const QString &path);

// Keeps the first 256 colours of the source and maps every pixel to the nearest of them.
class FirstColorsQuantizer : public TBGRACustomColorQuantizer {
public:
    explicit FirstColorsQuantizer(const TBGRAPalette &source)
    {
        for (int i = 0; i < std::min(source.Count(), 256); ++i)
            reduced_.AddColor(source.Color(i));
    }
    const TBGRAPalette &ReducedPalette() const override { return reduced_; }
    std::vector<uint8_t> GetDitheredBitmapIndexedData(TDitheringAlgorithm, const TBGRABitmap &bitmap) const override
    {
        std::vector<uint8_t> indices;
        for (size_t i = 0; i < bitmap.PixelCount(); ++i)
            indices.push_back(static_cast<uint8_t>(reduced_.FindNearestColorIndex(bitmap.Data()[i])));
        return indices;
    }

private:
    TBGRAPalette reduced_;
};

} // namespace giftest
