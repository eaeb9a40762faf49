// Pixel drawing, blending gamma and fine resampling of the bitmap platform.
#include "BGRADrawing.h"
#include "BGRAResample.h"
#include "MappedMemoryCap.h"

#include <QSize>
#include <gtest/gtest.h>

#include <cmath>

namespace {

// One row: the destination pixel, the source pixel drawn over it with mode, and the result
// expected.
struct DrawCase {
    const char *name;
    TDrawMode mode;
    TBGRAPixel dest, source, expected;
};

void PrintTo(const DrawCase &c, std::ostream *os)
{
    *os << c.name;
}

class DrawModes : public ::testing::TestWithParam<DrawCase> {};

} // namespace

// With 1×1 bitmaps, PutImage combines exactly one pair of pixels.
TEST_P(DrawModes, CombineOnePixel)
{
    const DrawCase c = GetParam();
    TBGRABitmap dest(1, 1, c.dest);
    PutImage(dest, 0, 0, TBGRABitmap(1, 1, c.source), c.mode);
    EXPECT_EQ(dest.GetPixelAt(0, 0), c.expected);
}

// Linear blend over translucency worked through: the resulting alpha is 128 + 128 × 127/255 ≈
// 191.75, which gives 192. Red is 255 × 128 × (127/255) / 191.75 ≈ 85, and blue is 255 × 128 /
// 191.75 ≈ 170. Black at alpha 128 over white gives 255 × 127/255 = 127. Xor works channel by
// channel, alpha included.
INSTANTIATE_TEST_SUITE_P(
    EveryMode, DrawModes,
    ::testing::Values(DrawCase{"set", TDrawMode::dmSet, BGRA(10, 20, 30), BGRA(1, 2, 3, 100), BGRA(1, 2, 3, 100)},
                      DrawCase{"set_except_transparent_skips", TDrawMode::dmSetExceptTransparent, BGRA(10, 20, 30),
                               BGRA(1, 2, 3, 0), BGRA(10, 20, 30)},
                      DrawCase{"set_except_transparent_replaces", TDrawMode::dmSetExceptTransparent, BGRA(10, 20, 30),
                               BGRA(1, 2, 3, 100), BGRA(1, 2, 3, 100)},
                      DrawCase{"linear_half_black_over_white", TDrawMode::dmLinearBlend, BGRA(255, 255, 255),
                               BGRA(0, 0, 0, 128), BGRA(127, 127, 127)},
                      DrawCase{"linear_over_transparent", TDrawMode::dmLinearBlend, BGRAPixelTransparent,
                               BGRA(9, 8, 7, 50), BGRA(9, 8, 7, 50)},
                      DrawCase{"linear_over_translucent", TDrawMode::dmLinearBlend, BGRA(255, 0, 0, 128),
                               BGRA(0, 0, 255, 128), BGRA(85, 0, 170, 192)},
                      // 255 * (127/256)^(1/1.7): the blend happens on values raised to the power 1.7.
                      DrawCase{"gamma_half_black_over_white", TDrawMode::dmDrawWithTransparency, BGRA(255, 255, 255),
                               BGRA(0, 0, 0, 128), BGRA(169, 169, 169)},
                      DrawCase{"gamma_opaque_replaces", TDrawMode::dmDrawWithTransparency, BGRA(1, 1, 1),
                               BGRA(200, 100, 0), BGRA(200, 100, 0)},
                      DrawCase{"xor", TDrawMode::dmXor, BGRA(0x0F, 0xF0, 0xFF, 0xFF), BGRA(0xFF, 0xFF, 0x0F, 0x00),
                               BGRA(0xF0, 0x0F, 0xF0, 0xFF)}),
    [](const auto &info) { return std::string(info.param.name); });

// Expansion scales to 0..65535 through the power 1.7. Compression must give back each of the 256
// byte values exactly.
TEST(Drawing, GammaTablesRoundTripEveryValue)
{
    for (int v = 0; v < 256; ++v)
        EXPECT_EQ(GammaCompression(GammaExpansion(static_cast<uint8_t>(v))), v);
    EXPECT_EQ(GammaExpansion(128), std::lround(65535 * std::pow(128 / 255.0, 1.7)));
}

// The 2×2 source at (-1, 1) lands only on (0, 1), and at (2, -1) only on (2, 0); the rest falls
// outside. The rectangle reads as left, top, right, bottom with the bottom excluded, so only row 0
// from x 1 is cleared.
TEST(Drawing, PutImageClipsToTheTarget)
{
    TBGRABitmap dest(3, 2, BGRA(0, 0, 0));
    TBGRABitmap source(2, 2, BGRA(9, 9, 9));
    PutImage(dest, -1, 1, source, TDrawMode::dmSet);
    PutImage(dest, 2, -1, source, TDrawMode::dmSet);
    EXPECT_EQ(dest.GetPixelAt(0, 1), BGRA(9, 9, 9));
    EXPECT_EQ(dest.GetPixelAt(1, 1), BGRA(0, 0, 0));
    EXPECT_EQ(dest.GetPixelAt(2, 0), BGRA(9, 9, 9));
    EXPECT_EQ(dest.GetPixelAt(0, 0), BGRA(0, 0, 0));
    FillRectSet(dest, {1, -5, 9, 1}, BGRAPixelTransparent);
    EXPECT_EQ(dest.GetPixelAt(1, 0), BGRAPixelTransparent);
    EXPECT_EQ(dest.GetPixelAt(2, 1), BGRA(0, 0, 0));
}

// Columns 0–1 average 200 red on top and 100 blue below to (100, 0, 50). In columns 2–3 only one
// pixel of four is opaque green: alpha becomes 255/4 ≈ 64 and the colour stays pure green.
TEST(Resample, ShrinkingAveragesAndIgnoresTransparentColour)
{
    TBGRABitmap source(4, 2);
    for (int x = 0; x < 2; ++x) {
        source.SetPixelAt(x, 0, BGRA(200, 0, 0));
        source.SetPixelAt(x, 1, BGRA(0, 0, 100));
    }
    source.SetPixelAt(2, 0, BGRA(0, 255, 0));
    const TBGRABitmap small = FineResample(source, 2, 1);
    EXPECT_EQ(small.GetPixelAt(0, 0), BGRA(100, 0, 50));
    EXPECT_EQ(small.GetPixelAt(1, 0), BGRA(0, 255, 0, 64)) << "transparent pixels lower alpha, not the colour";
}

// The ends keep the source colours, and the middle row never falls from left to right. A zero
// width gives an empty bitmap.
TEST(Resample, EnlargingKeepsEdgesAndUniformAreas)
{
    TBGRABitmap source(2, 1);
    source.SetPixelAt(0, 0, BGRA(0, 0, 0));
    source.SetPixelAt(1, 0, BGRA(255, 255, 255));
    const TBGRABitmap large = FineResample(source, 8, 3);
    EXPECT_EQ(large.GetPixelAt(0, 2), BGRA(0, 0, 0));
    EXPECT_EQ(large.GetPixelAt(7, 0), BGRA(255, 255, 255));
    for (int x = 1; x < 8; ++x)
        EXPECT_GE(large.GetPixelAt(x, 1).red, large.GetPixelAt(x - 1, 1).red);
    EXPECT_TRUE(FineResample(source, 0, 5).Empty());
}

// Shrinking, keeping and enlarging must each keep a uniform colour exactly. At the same size, a
// pattern must come back unchanged, and a zero width gives an empty bitmap.
TEST(Resample, BestQualityKeepsUniformAreasAndTheSameSize)
{
    TBGRABitmap uniform(37, 23, BGRA(90, 140, 200));
    for (const QSize size : {QSize(10, 7), QSize(37, 23), QSize(80, 41)}) {
        const TBGRABitmap resized = BestQualityResample(uniform, size.width(), size.height());
        ASSERT_EQ(QSize(resized.Width(), resized.Height()), size);
        for (int y = 0; y < resized.Height(); ++y)
            for (int x = 0; x < resized.Width(); ++x)
                ASSERT_EQ(resized.GetPixelAt(x, y), BGRA(90, 140, 200)) << x << "," << y << " at " << size.width();
    }
    TBGRABitmap pattern(9, 5);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 9; ++x)
            pattern.SetPixelAt(x, y, BGRA(static_cast<uint8_t>(x * 28), static_cast<uint8_t>(y * 60), 7));
    const TBGRABitmap same = BestQualityResample(pattern, 9, 5);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 9; ++x)
            EXPECT_EQ(same.GetPixelAt(x, y), pattern.GetPixelAt(x, y)) << x << "," << y;
    EXPECT_TRUE(BestQualityResample(pattern, 0, 3).Empty());
}

// Shrinking a picture to a few rows keeps only a few rows of work besides the copy, whatever the filter.
TEST(Resample, ShrinkingKeepsOnlyAFewRowsOfWork)
{
    const TBGRABitmap source(2048, 2048, BGRA(30, 60, 90));
    // The picture takes 16 MiB; a filtered row for every source row would take four times as much.
    testsupport::MappedMemoryCap cap(16 << 20);
    // Both resamplers must succeed under the cap and keep the uniform colour at opposite corners.
    for (const TBGRABitmap &small : {FineResample(source, 2048, 2), BestQualityResample(source, 2048, 3)}) {
        ASSERT_FALSE(small.Empty());
        EXPECT_EQ(small.GetPixelAt(0, 0), BGRA(30, 60, 90));
        EXPECT_EQ(small.GetPixelAt(small.Width() - 1, small.Height() - 1), BGRA(30, 60, 90));
    }
}

TEST(Resample, BestQualityShrinkingFiltersOutDetailTheSmallerPictureCannotHold)
{
    // Single-pixel stripes have no place in a picture half as wide: they become their mean grey, where a
    // filter that only interpolates would keep one of the two colours.
    TBGRABitmap stripes(64, 4);
    for (int x = 0; x < 64; ++x)
        for (int y = 0; y < 4; ++y)
            stripes.SetPixelAt(x, y, x % 2 ? BGRA(255, 255, 255) : BGRA(0, 0, 0));
    // The stripes alternate 0 and 255, so their mean is 127.5. Columns 4 to 27 keep clear of the
    // picture's edges.
    const TBGRABitmap half = BestQualityResample(stripes, 32, 4);
    for (int x = 4; x < 28; ++x)
        EXPECT_NEAR(half.GetPixelAt(x, 2).red, 128, 2) << x;
    // A smooth ramp stays a ramp, close to the mean of what each pixel covers.
    TBGRABitmap ramp(200, 1);
    for (int x = 0; x < 200; ++x)
        ramp.SetPixelAt(x, 0, BGRA(static_cast<uint8_t>(x), 0, 0));
    const TBGRABitmap small = BestQualityResample(ramp, 50, 1);
    for (int x = 3; x < 47; ++x)
        EXPECT_NEAR(small.GetPixelAt(x, 0).red, 4 * x + 1.5, 1) << x;
}
