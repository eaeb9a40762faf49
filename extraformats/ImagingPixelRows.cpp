/*
 * Whole-picture steps for image readers: FlipRows reverses row order in place, and
 * DropUnusedAlphaBit relabels an A1R5G5B5 picture as X1R5G5B5 when no pixel sets the alpha bit.
 */
#include "ImagingPixelRows.h"

#include "PixelBytes.h"

namespace Imaging {

void FlipRows(TImageData &image)
{
    if (image.Height > 1)
        TurnRowsUpsideDown(image.Bits.data(), image.RowBytes(), static_cast<size_t>(image.Height));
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
