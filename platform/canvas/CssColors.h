#pragma once

#include "BGRABitmap.h"

#include <optional>
#include <span>
#include <string>
#include <string_view>

// Colour texts of CSS and SVG: keywords, hexadecimal forms with or without "#", and the rgb()
// and rgba() functions. Nothing here raises; a text that is not a colour gives no colour.
std::optional<TBGRAPixel> TryStrToBGRA(std::string_view text);
TBGRAPixel StrToBGRA(std::string_view text, TBGRAPixel defaultColor);

// The colour made opaque, as the first keyword in alphabetical order with exactly its value,
// else "#" and six lower-case hexadecimal digits.
std::string BGRAToStr(TBGRAPixel color);

struct CssColorKeyword {
    const char *name;
    TBGRAPixel color;
};
// The 147 colour keywords of SVG 1.1 and CSS Color Module Level 3, in alphabetical order.
std::span<const CssColorKeyword> CssColorKeywords();
