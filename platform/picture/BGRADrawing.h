#pragma once

#include "BGRABitmap.h"
#include "GraphicsTypes.h"

#include <cstdint>

// Pixel operations of the bitmap platform.
//
// Blending that is meant to look right to the eye (dmDrawWithTransparency) mixes colours in a
// gamma-expanded space: each 8-bit channel v becomes 65535 * (v / 255)^1.7 before mixing and is
// compressed back with the inverse power afterwards. Gamma 1.7 sits between linear light (2.2)
// and the stored values (1.0): dark-over-light edges keep their weight without the halos a
// full linearisation gives to anti-aliased text. dmLinearBlend mixes the stored values
// directly, which is what GIF and APNG players do.

inline constexpr double BlendingGamma = 1.7;

uint16_t GammaExpansion(uint8_t value);
uint8_t GammaCompression(uint16_t value);

// `source` over `dest` in the gamma-expanded space. An opaque destination mixes with weight
// alpha (+1 from 128 on) out of 256 and stays opaque; a translucent one is composited.
void DrawPixelWithTransparency(TBGRAPixel &dest, TBGRAPixel source);
// `source` over `dest` on the stored values.
void LinearBlendPixel(TBGRAPixel &dest, TBGRAPixel source);

// Draws `source` with its top-left corner at (x, y) of `dest`, clipped to `dest`:
// dmSet replaces, dmSetExceptTransparent replaces all but fully transparent pixels,
// dmLinearBlend and dmDrawWithTransparency blend as above, dmXor combines every channel by XOR.
void PutImage(TBGRABitmap &dest, int x, int y, const TBGRABitmap &source, TDrawMode mode);

// Sets every pixel of the rectangle (right and bottom excluded, clipped to the bitmap).
void FillRectSet(TBGRABitmap &dest, const TRect &rect, TBGRAPixel color);

// `color` (red in the low byte) as an opaque pixel; clNone gives a transparent one.
TBGRAPixel ColorToBGRA(TColor color);

// A bitmap copy of any class-library image (a platform bitmap is copied whole, resolution included).
TBGRABitmap BitmapFrom(const TFPCustomImage &image);
