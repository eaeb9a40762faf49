#pragma once

#include "BGRABitmap.h"
#include "GraphicsTypes.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// How layers of paint documents combine with what lies under them.
//
// Every operation except the two source-over forms and the mask composes by the general formula of
// W3C Compositing and Blending, which is what OpenRaster's "svg:" names refer to: with b the backdrop
// and s the layer (fractions), their alphas ab and as', and B(b, s) the operation's blend function,
//   ao = as' + ab (1 - as'),  Co = (as' (1 - ab) s + as' ab B(b, s) + (1 - as') ab b) / ao.
// The "Linear" operations and the W3C ones work on the stored values; the gamma-corrected forms
// (boAdditive, boDarkOverlay, boDifference, boExclusion, boSubtract, boSubtractInverse, boNegation)
// work on colours expanded by GammaExpansion and compress the result. Alpha is never gamma-corrected.

inline constexpr int BlendOperationCount = 40;

// The operation's name without "bo", as PhoXo documents store it ("LinearBlend", "CorrectedSaturation").
const std::string &BlendOperationName(TBlendOperation operation);
// The operation so named, compared without regard to ASCII case; none for any other text.
std::optional<TBlendOperation> BlendOperationFromName(std::string_view name);

// Puts one layer pixel over one backdrop pixel; the layer's alpha is first scaled by opacity / 255.
void BlendPixel(TBGRAPixel &backdrop, TBGRAPixel layer, TBlendOperation operation, uint8_t opacity = 255);

// Puts `layer` with its top-left corner at (x, y) of `backdrop`, clipped to the backdrop. The offset is
// taken in 64 bits, so a layer placed near either end of the integer range clips instead of wrapping.
void BlendImage(TBGRABitmap &backdrop, int64_t x, int64_t y, const TBGRABitmap &layer, TBlendOperation operation,
                uint8_t opacity = 255);
