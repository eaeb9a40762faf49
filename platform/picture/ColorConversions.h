#pragma once

#include "BGRABitmap.h"
#include "FPImage.h"

#include <array>
#include <cstddef>
#include <cstdint>

// Conversions from the colour models of scanned and printed pictures to the program's RGB.

// An L*a*b* colour with alpha: L from 0 to 100, a and b around 0, alpha from 0 to 1.
struct TLabA {
    float L = 0, a = 0, b = 0, alpha = 1;
};

// L*a*b* is relative to the D50 white (the white of the ICC connection space, which
// TIFF files assume); the colour is adapted to sRGB's D65 white with the Bradford transform.
TFPColor LabAToFPColor(const TLabA &color);
// Converts `count` colours into pixels `step` pixels apart, for rows that run in any direction.
void LabAToBGRA(const TLabA *source, size_t count, TBGRAPixel *target, ptrdiff_t step);

// Ink amounts from 0 to 1; the paper is white and the inks are ideal.
TFPColor CMYKToFPColor(float cyan, float magenta, float yellow, float black);

// YCbCr codes of one bit depth to RGB: luma weights and the codes of reference black and
// white for Y, Cb and Cr (Cb and Cr are centred on the middle of their coding range).
class TYCbCrToRGB {
public:
    TYCbCrToRGB(const std::array<float, 3> &lumaWeights, const std::array<float, 6> &referenceBlackWhite,
                int bitsPerSample);

    // The weights of ITU-R BT.601.
    static std::array<float, 3> DefaultLumaWeights() { return {0.299f, 0.587f, 0.114f}; }
    // Full range: Y from 0 to the largest code, Cb and Cr centred on half of it.
    static std::array<float, 6> FullRange(int bitsPerSample);

    TFPColor ToFPColor(uint32_t y, uint32_t cb, uint32_t cr) const;

private:
    float Scaled(uint32_t code, int component, float range) const;

    std::array<float, 3> luma_;
    std::array<float, 6> referenceBlackWhite_;
    float maxCode_;
    float chromaRange_;
};
