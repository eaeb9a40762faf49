/*
 * Resizes a picture by nearest-neighbour sampling into a fresh picture of the same format and
 * palette, which replaces the original only once allocation succeeds. Source byte offsets for the
 * target columns are computed once and reused for every row.
 */
#include "ImagingResize.h"

#include <cstring>
#include <vector>

namespace Imaging {

bool ResizeImage(TImageData &image, int32_t width, int32_t height, TResizeFilter filter)
{
    (void)filter;
    const size_t bpp = static_cast<size_t>(PixelFormatInfo(image.Format).BytesPerPixel);
    if (!TestImage(image) || bpp == 0 || width <= 0 || height <= 0)
        return false;
    TImageData resized;
    if (!AllocateImage(width, height, image.Format, resized))
        return false;
    resized.Palette = image.Palette;
    // Each target pixel takes the source pixel its left or top edge falls in.
    std::vector<size_t> columns(static_cast<size_t>(width));
    for (int32_t x = 0; x < width; ++x)
        columns[static_cast<size_t>(x)] = static_cast<size_t>(int64_t(x) * image.Width / width) * bpp;
    for (int32_t y = 0; y < height; ++y) {
        const uint8_t *from = image.Row(static_cast<int>(int64_t(y) * image.Height / height));
        uint8_t *to = resized.Row(y);
        for (int32_t x = 0; x < width; ++x, to += bpp)
            std::memcpy(to, from + columns[static_cast<size_t>(x)], bpp);
    }
    image = std::move(resized);
    return true;
}

} // namespace Imaging
