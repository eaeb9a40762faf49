#include "ImagingPixelRows.h"

#include <algorithm>

namespace Imaging {

void FlipRows(TImageData &image)
{
    const size_t rowBytes = image.RowBytes();
    for (int top = 0, bottom = image.Height - 1; top < bottom; ++top, --bottom)
        std::swap_ranges(image.Row(top), image.Row(top) + rowBytes, image.Row(bottom));
}

void DropUnusedAlphaBit(TImageData &image)
{
    if (image.Format != ifA1R5G5B5)
        return;
    for (size_t i = 1; i < image.Bits.size(); i += 2)
        if (image.Bits[i] & 0x80)
            return;
    image.Format = ifX1R5G5B5;
}

} // namespace Imaging
