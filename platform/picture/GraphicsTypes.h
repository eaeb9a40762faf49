#pragma once

#include <cstdint>

// A colour of the GUI library: red in the low byte, then green, then blue.
using TColor = int32_t;
// The GUI library's "no colour".
inline constexpr TColor clNone = 0x1FFFFFFF;

struct TPoint {
    int32_t X = 0;
    int32_t Y = 0;
    bool operator==(const TPoint &) const = default;
};

// How the pixels of one picture are put onto another.
enum class TDrawMode { dmSet, dmSetExceptTransparent, dmLinearBlend, dmDrawWithTransparency, dmXor };

// Horizontal and vertical placement of a text or a picture in a box, as the GUI library names them.
enum class TAlignment { taLeftJustify, taRightJustify, taCenter };
enum class TTextLayout { tlTop, tlCenter, tlBottom };

// Line ends and corners of a stroke, as the GUI library names them.
enum class TPenEndCap { pecRound, pecSquare, pecFlat };
enum class TPenJoinStyle { pjsRound, pjsBevel, pjsMiter };

// How a layer's pixels combine with what lies below it. The order is part of the layered
// formats' vocabulary: keep new values at the end.
enum class TBlendOperation {
    boLinearBlend,
    boTransparent,
    boLighten,
    boScreen,
    boAdditive,
    boLinearAdd,
    boColorDodge,
    boDivide,
    boNiceGlow,
    boSoftLight,
    boHardLight,
    boGlow,
    boReflect,
    boOverlay,
    boDarkOverlay,
    boDarken,
    boMultiply,
    boColorBurn,
    boDifference,
    boLinearDifference,
    boExclusion,
    boLinearExclusion,
    boSubtract,
    boLinearSubtract,
    boSubtractInverse,
    boLinearSubtractInverse,
    boNegation,
    boLinearNegation,
    boXor,
    boSvgSoftLight,
    boMask,
    boLinearMultiplySaturation,
    boLinearHue,
    boLinearColor,
    boLinearLightness,
    boLinearSaturation,
    boCorrectedHue,
    boCorrectedColor,
    boCorrectedLightness,
    boCorrectedSaturation
};

// A set of font style flags.
enum TFontStyleFlag : uint8_t { fsBold = 1, fsItalic = 2, fsUnderline = 4, fsStrikeOut = 8 };
struct TFontStyle {
    uint8_t bits = 0;
    constexpr TFontStyle() = default;
    constexpr TFontStyle(TFontStyleFlag flag) : bits(flag) {}
    constexpr bool Contains(TFontStyleFlag flag) const { return (bits & flag) != 0; }
    constexpr TFontStyle operator|(TFontStyle other) const { return FromBits(bits | other.bits); }
    constexpr TFontStyle &operator|=(TFontStyle other) { return *this = *this | other; }
    constexpr bool operator==(const TFontStyle &) const = default;

private:
    static constexpr TFontStyle FromBits(int value)
    {
        TFontStyle s;
        s.bits = static_cast<uint8_t>(value);
        return s;
    }
};
constexpr TFontStyle operator|(TFontStyleFlag a, TFontStyleFlag b)
{
    return TFontStyle(a) | TFontStyle(b);
}

// The base direction of a text; fbmAuto takes it from the first strongly directional character.
enum class TFontBidiMode { fbmAuto, fbmLeftToRight, fbmRightToLeft };
