/*
 * Converts L*a*b*, CMYK and YCbCr colours to RGB, clamped and rounded to 16-bit words for TFPColor
 * or to bytes for BGRA pixels. Lab passes through CIE XYZ relative to D50, then a matrix to linear
 * sRGB, then the sRGB curve. YCbCr codes are scaled through their reference black and white and
 * then unmixed with the luma weights.
 */
#include "ColorConversions.h"

#include <algorithm>
#include <cmath>

namespace {

// The value is clamped before rounding, so 1.2 gives 65535. 0.5 gives 32767.5, which rounds away
// from zero to 32768.
uint16_t ToWord(float unit)
{
    return static_cast<uint16_t>(std::lround(std::clamp(unit, 0.0f, 1.0f) * 65535.0f));
}

constexpr float WhiteD50X = 0.9642f;
constexpr float WhiteD50Z = 0.8249f;

// Inverse of the L*a*b* companding function.
float LabFInverse(float t)
{
    constexpr float delta = 6.0f / 29.0f;
    // Below delta a straight line replaces the cube. Both give delta cubed at t = delta, so the
    // curve has no jump.
    return t > delta ? t * t * t : 3.0f * delta * delta * (t - 4.0f / 29.0f);
}

float SRGBCompand(float linear)
{
    linear = std::clamp(linear, 0.0f, 1.0f);
    return linear <= 0.0031308f ? 12.92f * linear : 1.055f * std::pow(linear, 1.0f / 2.4f) - 0.055f;
}

struct UnitRGB {
    float red, green, blue;
};

UnitRGB LabToUnitRGB(const TLabA &color)
{
    // White, with L 100 and a and b at 0, gives fy 1, so XYZ equals the D50 white.
    const float fy = (color.L + 16.0f) / 116.0f;
    const float x = WhiteD50X * LabFInverse(fy + color.a / 500.0f);
    const float y = LabFInverse(fy);
    const float z = WhiteD50Z * LabFInverse(fy - color.b / 200.0f);
    // XYZ (D50) to linear sRGB, Bradford-adapted to D65.
    return {SRGBCompand(3.1338561f * x - 1.6168667f * y - 0.4906146f * z),
            SRGBCompand(-0.9787684f * x + 1.9161415f * y + 0.0334540f * z),
            SRGBCompand(0.0719453f * x - 0.2289914f * y + 1.4052427f * z)};
}

} // namespace

TFPColor LabAToFPColor(const TLabA &color)
{
    const UnitRGB rgb = LabToUnitRGB(color);
    return {ToWord(rgb.red), ToWord(rgb.green), ToWord(rgb.blue), ToWord(color.alpha)};
}

void LabAToBGRA(const TLabA *source, size_t count, TBGRAPixel *target, ptrdiff_t step)
{
    for (size_t i = 0; i < count; ++i, target += step) {
        const UnitRGB rgb = LabToUnitRGB(source[i]);
        const auto byte = [](float unit) { return static_cast<uint8_t>(std::lround(unit * 255.0f)); };
        *target = {byte(rgb.red), byte(rgb.green), byte(rgb.blue), byte(std::clamp(source[i].alpha, 0.0f, 1.0f))};
    }
}

TFPColor CMYKToFPColor(float cyan, float magenta, float yellow, float black)
{
    // Black scales what the other inks leave: cyan 1 with black 0.5 gives red 0, and green and
    // blue 32768.
    const float paper = 1.0f - black;
    return {ToWord((1.0f - cyan) * paper), ToWord((1.0f - magenta) * paper), ToWord((1.0f - yellow) * paper), 0xFFFF};
}

TYCbCrToRGB::TYCbCrToRGB(const std::array<float, 3> &lumaWeights, const std::array<float, 6> &referenceBlackWhite,
                         int bitsPerSample)
    : luma_(lumaWeights), referenceBlackWhite_(referenceBlackWhite),
      maxCode_(static_cast<float>((uint32_t{1} << bitsPerSample) - 1)),
      chromaRange_(static_cast<float>((uint32_t{1} << (bitsPerSample - 1)) - 1))
{
}

std::array<float, 6> TYCbCrToRGB::FullRange(int bitsPerSample)
{
    // For 8 bits this gives {0, 255, 128, 255, 128, 255}, so Cb and Cr span the 127 codes above
    // their centre, which matches chromaRange_.
    const float maxCode = static_cast<float>((uint32_t{1} << bitsPerSample) - 1);
    const float centre = static_cast<float>(uint32_t{1} << (bitsPerSample - 1));
    return {0.0f, maxCode, centre, maxCode, centre, maxCode};
}

// A code mapped through its reference black and white onto `range`.
float TYCbCrToRGB::Scaled(uint32_t code, int component, float range) const
{
    const float black = referenceBlackWhite_[2 * component];
    float span = referenceBlackWhite_[2 * component + 1] - black;
    // A zero span is taken as 1 so the division below stays finite.
    if (span == 0.0f)
        span = 1.0f;
    return (static_cast<float>(code) - black) * range / span;
}

TFPColor TYCbCrToRGB::ToFPColor(uint32_t y, uint32_t cb, uint32_t cr) const
{
    const float luma = Scaled(y, 0, maxCode_);
    const float blueDiff = Scaled(cb, 1, chromaRange_);
    const float redDiff = Scaled(cr, 2, chromaRange_);
    // Inverts Cb = (B - Y) / (2 - 2 Kb) and Cr = (R - Y) / (2 - 2 Kr). Green then follows from Y =
    // Kr R + Kg G + Kb B, or equals luma when its weight is zero.
    const float red = redDiff * (2.0f - 2.0f * luma_[0]) + luma;
    const float blue = blueDiff * (2.0f - 2.0f * luma_[2]) + luma;
    const float green = luma_[1] != 0.0f ? (luma - luma_[2] * blue - luma_[0] * red) / luma_[1] : luma;
    return {ToWord(red / maxCode_), ToWord(green / maxCode_), ToWord(blue / maxCode_), 0xFFFF};
}
