#pragma once

#include "BGRABitmap.h"

#include <cstddef>
#include <cstdint>

// Row conversions into bitmap pixels shared by the readers; plain loops over whole rows that the
// compiler turns into vector code.

// 8-bit R,G,B triples to opaque pixels.
void ExpandRgbToPixels(const uint8_t *rgb, TBGRAPixel *out, size_t count);
// 8-bit R,G,B,A quadruples to pixels; fully transparent ones become transparent black.
void CopyRgbaToPixels(const uint8_t *rgba, TBGRAPixel *out, size_t count);
// 8-bit B,G,R,A quadruples to pixels, alpha as it stands.
void CopyBgraToPixels(const uint8_t *bgra, TBGRAPixel *out, size_t count);
// Source pixels over destination pixels, except where the source is fully transparent.
void PutVisiblePixels(TBGRAPixel *destination, const TBGRAPixel *source, size_t count);
