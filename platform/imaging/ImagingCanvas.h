#pragma once

#include "ImagingTypes.h"

#include <cstdint>

// Drawing on the kit's image records: rectangles copied, filled and blended between pictures of
// one pixel format. Every routine clips to both pictures, so positions and sizes taken from a
// file can never reach outside them.
namespace Imaging {

struct TImageRect {
    int64_t X = 0;
    int64_t Y = 0;
    int64_t Width = 0;
    int64_t Height = 0;
};

// Copies the rectangle of `source` to (x, y) of `dest`, replacing what is there. Both pictures
// have the same format with whole bytes per pixel; nothing happens otherwise.
void CopyRect(const TImageData &source, const TImageRect &rect, TImageData &dest, int64_t x, int64_t y);

// Sets every pixel of the rectangle to `pixel`, which holds one pixel in the picture's format.
void FillRect(TImageData &image, const TImageRect &rect, const uint8_t *pixel);
// Sets every pixel of the rectangle to zero: transparent black in formats with alpha.
void ClearRect(TImageData &image, const TImageRect &rect);

// Draws the whole of `source` over `dest` at (x, y) with alpha blending on the stored
// (non-premultiplied) values: the "over" operator of animated PNG. Formats with 8- or 16-bit
// channels and alpha last in memory blend; formats without alpha replace; both pictures have
// the same format.
void BlendImage(const TImageData &source, TImageData &dest, int64_t x, int64_t y);

// Replaces, within the rectangle, every pixel whose bytes equal `from` by the bytes of `to`
// (one pixel each in the picture's format).
void ReplaceColor(TImageData &image, const TImageRect &rect, const uint8_t *from, const uint8_t *to);

// The whole picture as a rectangle.
inline TImageRect WholeImage(const TImageData &image)
{
    return {0, 0, image.Width, image.Height};
}

} // namespace Imaging
