/*
 * Resamples a picture to a new size. ResizeImage checks the picture, sends block formats and
 * Binary through their nearest ordinary format and back, and then picks bilinear sampling for
 * non-indexed pictures when it is asked for, and nearest sampling otherwise. Nearest sampling
 * copies raw pixels in the picture's own format and keeps its palette; bilinear sampling works on
 * a float copy and converts the result back.
 */
#include "ImagingResize.h"

#include "ImagingConversion.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace Imaging {

namespace {

// Each target pixel takes the source pixel its left or top edge falls in.
TImageData ResizeNearest(const TImageData &image, int32_t width, int32_t height)
{
    const size_t bpp = static_cast<size_t>(PixelFormatInfo(image.Format).BytesPerPixel);
    TImageData resized;
    AllocateImage(width, height, image.Format, resized);
    resized.Palette = image.Palette;
    std::vector<size_t> columns(static_cast<size_t>(width));
    // Source byte offsets are computed once per target column; with source width 3 and target
    // width 6 they point to pixels 0, 0, 1, 1, 2, 2. The 64-bit product keeps x times the width
    // from overflowing.
    for (int32_t x = 0; x < width; ++x)
        columns[static_cast<size_t>(x)] = static_cast<size_t>(int64_t(x) * image.Width / width) * bpp;
    for (int32_t y = 0; y < height; ++y) {
        // Rows are picked by the same rule as columns.
        const uint8_t *from = image.Row(static_cast<int>(int64_t(y) * image.Height / height));
        uint8_t *to = resized.Row(y);
        for (int32_t x = 0; x < width; ++x, to += bpp)
            std::memcpy(to, from + columns[static_cast<size_t>(x)], bpp);
    }
    return resized;
}

// Where a target pixel's centre falls between two source pixels, and the weight of the second.
struct Tap {
    size_t first = 0, second = 0;
    float weight = 0;
};

std::vector<Tap> Taps(int32_t sourceSide, int32_t targetSide)
{
    std::vector<Tap> taps(static_cast<size_t>(targetSide));
    // Example: source 4 and target 2 give scale 2 and centres 0.5 and 2.5, so the target pixels
    // weigh source pixels 0 and 1, then 2 and 3, half each.
    const double scale = static_cast<double>(sourceSide) / targetSide;
    for (int32_t i = 0; i < targetSide; ++i) {
        // Clamping keeps edge centres inside the source: enlarging 2 to 4 puts the first centre at
        // -0.25, which becomes pixel 0 with weight 0.
        const double centre = std::clamp((i + 0.5) * scale - 0.5, 0.0, sourceSide - 1.0);
        // The second pixel is clamped to the last column or row; a centre clamped onto that last
        // pixel has weight 0.
        const auto first = static_cast<int32_t>(centre);
        taps[static_cast<size_t>(i)] = {static_cast<size_t>(first),
                                        static_cast<size_t>(std::min(first + 1, sourceSide - 1)),
                                        static_cast<float>(centre - first)};
    }
    return taps;
}

// Works on four float channels, which hold every ordinary format's samples without loss.
TImageData ResizeBilinear(const TImageData &image, int32_t width, int32_t height)
{
    TImageData wide;
    DuplicateImage(image, wide);
    // Only the copy is converted, so the caller's picture stays as it was until ResizeImage
    // assigns the result.
    ConvertPixelFormat(wide, ifA32B32G32R32F);
    const std::vector<Tap> columns = Taps(image.Width, width), rows = Taps(image.Height, height);
    TImageData resized;
    AllocateImage(width, height, ifA32B32G32R32F, resized);
    constexpr size_t channels = 4;
    for (int32_t y = 0; y < height; ++y) {
        const Tap &row = rows[static_cast<size_t>(y)];
        const auto *top = reinterpret_cast<const float *>(wide.Row(static_cast<int>(row.first)));
        const auto *bottom = reinterpret_cast<const float *>(wide.Row(static_cast<int>(row.second)));
        auto *to = reinterpret_cast<float *>(resized.Row(y));
        for (const Tap &column : columns)
            for (size_t c = 0; c < channels; ++c, ++to) {
                // Blends horizontally within the top and the bottom source row, then vertically
                // between the two results.
                const float upper = top[column.first * channels + c] * (1 - column.weight) +
                                    top[column.second * channels + c] * column.weight;
                const float lower = bottom[column.first * channels + c] * (1 - column.weight) +
                                    bottom[column.second * channels + c] * column.weight;
                *to = upper * (1 - row.weight) + lower * row.weight;
            }
    }
    ConvertPixelFormat(resized, image.Format);
    return resized;
}

} // namespace

bool ResizeImage(TImageData &image, int32_t width, int32_t height, TResizeFilter filter)
{
    // An invalid picture or a side of zero or less returns false before anything changes.
    if (!TestImage(image) || width <= 0 || height <= 0)
        return false;
    const TImageFormatInfo &info = PixelFormatInfo(image.Format);
    if (info.IsSpecial) {
        TImageData ordinary;
        DuplicateImage(image, ordinary);
        // The nearest ordinary format is not itself special, so the recursive call goes through
        // ordinary sampling; the picture is replaced only after that call succeeds.
        ConvertPixelFormat(ordinary, info.SpecialNearestFormat);
        if (!ResizeImage(ordinary, width, height, filter))
            return false;
        ConvertPixelFormat(ordinary, image.Format);
        image = std::move(ordinary);
        return true;
    }
    // Interpolating palette indices would mix unrelated colours.
    image = filter == rfBilinear && !info.IsIndexed ? ResizeBilinear(image, width, height)
                                                    : ResizeNearest(image, width, height);
    return true;
}

} // namespace Imaging
