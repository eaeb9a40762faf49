/*
 * Tests blend operations against results from outside the blending code. ImageMagick's convert is
 * the reference for most separable operations, pixman's HSL operators for the corrected hue-based
 * ones on opaque pixels, and values worked by hand for operations neither computes. Pairing
 * pictures hold one pixel for each combination of test colour and alpha, so a single composite
 * covers every pairing. Mismatches then reports at most eight pixels that are off by more than the
 * case allows. Name lookup and offset clipping in BlendImage are checked as well.
 */
#include "BlendOperations.h"

#include "ImageOracle.h"
#include "TestSupport.h"

#include <gtest/gtest.h>
#include <pixman.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using Op = TBlendOperation;

// Both ends, 0 and 255, are present, so clipping and the zero and full alpha cases are met.
const uint8_t ChannelValues[] = {0, 30, 77, 128, 180, 230, 255};
const uint8_t AlphaValues[] = {0, 77, 160, 255};

// Greys and colours mixing every channel value, so both separable and hue-based operations meet
// black, white, mid tones and saturated colours.
std::vector<TBGRAPixel> TestColours()
{
    std::vector<TBGRAPixel> colours;
    const int n = std::size(ChannelValues);
    for (int i = 0; i < n; ++i) {
        colours.push_back(BGRA(ChannelValues[i], ChannelValues[i], ChannelValues[i]));
        // The offsets 3 and 5 mix three different values: i = 1 gives (30, 180, 255). With seven
        // values this yields 14 colours in all.
        colours.push_back(BGRA(ChannelValues[i], ChannelValues[(i + 3) % n], ChannelValues[(i + 5) % n]));
    }
    return colours;
}

// Every pairing of a backdrop colour and alpha with a layer colour and alpha, one pixel each.
struct PairingPictures {
    TBGRABitmap backdrop, layer;
};

PairingPictures MakePairingPictures(uint8_t layerAlphaScale = 255)
{
    const std::vector<TBGRAPixel> colours = TestColours();
    const int nc = static_cast<int>(colours.size()), na = std::size(AlphaValues);
    // 14 colours and 4 alphas give pictures of 196 x 16 pixels. The backdrop colour is x / nc and
    // the layer colour x % nc. The backdrop alpha is y / na and the layer alpha y % na.
    PairingPictures p{TBGRABitmap(nc * nc, na * na), TBGRABitmap(nc * nc, na * na)};
    for (int y = 0; y < na * na; ++y)
        for (int x = 0; x < nc * nc; ++x) {
            TBGRAPixel b = colours[x / nc], s = colours[x % nc];
            b.alpha = AlphaValues[y / na];
            // Scales the layer alpha with rounding. At 255 the alpha is unchanged. At 128, alpha
            // 77 becomes (77 * 128 + 127) / 255 = 39.
            s.alpha = static_cast<uint8_t>((AlphaValues[y % na] * layerAlphaScale + 127) / 255);
            p.backdrop.SetPixelAt(x, y, b);
            p.layer.SetPixelAt(x, y, s);
        }
    return p;
}

// ImageMagick's steps that raise the colour channels to a power, keeping alpha out of it.
QStringList PowerSteps(const char *power)
{
    return {"-channel", "RGB", "-evaluate", "pow", power, "+channel"};
}

// ImageMagick composes the layer onto the backdrop; in the gamma-expanded space the colour channels
// are raised to 1.7 before and to 1 / 1.7 after, as our gamma tables do.
OraclePicture ImageMagickComposite(const OracleDir &dir, const TBGRABitmap &backdrop, const TBGRABitmap &layer,
                                   const char *compose, bool gamma)
{
    const std::string backdropPath = dir.Save("backdrop.pam", PamBytes(backdrop));
    const std::string layerPath = dir.Save("layer.pam", PamBytes(layer));
    const std::string out = dir.Path("out.pam");
    QStringList args{QString::fromStdString(backdropPath)};
    if (gamma)
        args << PowerSteps("1.7");
    // The parentheses keep the second power off the backdrop, which is already in the list.
    args << "(" << QString::fromStdString(layerPath);
    if (gamma)
        args << PowerSteps("1.7");
    args << ")";
    args << "-compose" << compose << "-composite";
    if (gamma)
        args << PowerSteps("0.58823529411764705");
    // 8-bit PAM output keeps alpha, so ReadNetpbm gives pixels that compare directly with ours.
    args << "-depth"
         << "8" << QString::fromStdString("PAM:" + out);
    dir.Run("convert", args);
    return ReadNetpbm(out);
}

struct OracleCase {
    Op operation;
    const char *compose;
    bool gamma;
    // ImageMagick follows the general formula only where both pixels are opaque for these.
    bool opaqueOnly;
    int translucentTolerance;
};

// Lets gtest print a parameter by its operation's name instead of dumping the struct's bytes.
void PrintTo(const OracleCase &c, std::ostream *os)
{
    *os << BlendOperationName(c.operation);
}

// Where our result and the oracle's differ by more than the case allows, as readable lines.
std::string Mismatches(const PairingPictures &p, const TBGRABitmap &ours, const OraclePicture &oracle,
                       const OracleCase &c)
{
    std::string report;
    int reported = 0;
    for (int y = 0; y < ours.Height(); ++y)
        for (int x = 0; x < ours.Width(); ++x) {
            const TBGRAPixel b = p.backdrop.GetPixelAt(x, y), s = p.layer.GetPixelAt(x, y);
            // Pairings with a translucent side are skipped for those operations.
            if (c.opaqueOnly && (b.alpha != 255 || s.alpha != 255))
                continue;
            const TBGRAPixel o = ours.GetPixelAt(x, y), m = oracle.Pixel8(x, y);
            // Alpha may differ by 1. Colour is compared only where both results have non-zero
            // alpha, so the colour of a fully transparent pixel is never judged.
            bool bad = std::abs(o.alpha - m.alpha) > 1;
            if (o.alpha != 0 && m.alpha != 0) {
                // The gamma tables round twice more than ImageMagick's 16-bit powers.
                const int tolerance = m.alpha == 255 && !c.gamma ? 1 : c.translucentTolerance;
                const uint8_t bc[3] = {b.red, b.green, b.blue}, sc[3] = {s.red, s.green, s.blue};
                const uint8_t oc[3] = {o.red, o.green, o.blue}, mc[3] = {m.red, m.green, m.blue};
                for (int ch = 0; ch < 3; ++ch) {
                    // ImageMagick's dodge gives 1 wherever backdrop + layer reach 1, the W3C one 0 on a black backdrop.
                    if (c.operation == Op::boColorDodge && bc[ch] == 0 && sc[ch] == 255)
                        continue;
                    bad = bad || std::abs(oc[ch] - mc[ch]) > tolerance;
                }
            }
            // Only the first eight bad pixels are written out, but the first one always is, so the
            // report is empty exactly when no pixel is bad.
            if (bad && reported++ < 8) {
                const auto text = [](TBGRAPixel q) {
                    return "(" + std::to_string(q.red) + "," + std::to_string(q.green) + "," + std::to_string(q.blue) +
                           "," + std::to_string(q.alpha) + ")";
                };
                report += text(b) + " under " + text(s) + ": ours " + text(o) + ", ImageMagick " + text(m) + "\n";
            }
        }
    return report;
}

TBGRABitmap Blended(const PairingPictures &p, Op operation, uint8_t opacity = 255)
{
    // Blends onto a copy, so the pairing pictures stay unchanged for reuse.
    TBGRABitmap result = p.backdrop;
    BlendImage(result, 0, 0, p.layer, operation, opacity);
    return result;
}

// Each row gives the operation, the ImageMagick compose name, whether the 1.7 power is applied,
// opaque-only, and the translucent tolerance. Some compose names serve a linear and a
// gamma-expanded operation, such as LinearDodge for boLinearAdd and boAdditive.
const OracleCase ImageMagickCases[] = {
    {Op::boLinearBlend, "Over", false, false, 1},
    {Op::boTransparent, "Over", true, false, 2},
    {Op::boMultiply, "Multiply", false, false, 2},
    {Op::boScreen, "Screen", false, false, 2},
    {Op::boOverlay, "Overlay", false, false, 2},
    {Op::boHardLight, "HardLight", false, false, 2},
    {Op::boSvgSoftLight, "SoftLight", false, false, 2},
    {Op::boSoftLight, "PegtopLight", false, false, 2},
    {Op::boDarken, "Darken", false, false, 2},
    {Op::boLighten, "Lighten", false, false, 2},
    {Op::boColorDodge, "ColorDodge", false, false, 2},
    {Op::boColorBurn, "ColorBurn", false, false, 2},
    {Op::boLinearDifference, "Difference", false, false, 2},
    {Op::boLinearExclusion, "Exclusion", false, false, 2},
    {Op::boLinearAdd, "LinearDodge", false, true, 1},
    {Op::boLinearSubtractInverse, "LinearBurn", false, true, 1},
    {Op::boLinearSubtract, "MinusSrc", false, true, 1},
    {Op::boDivide, "DivideSrc", false, true, 1},
    {Op::boAdditive, "LinearDodge", true, true, 2},
    {Op::boDarkOverlay, "Overlay", true, false, 2},
    {Op::boDifference, "Difference", true, false, 2},
    {Op::boExclusion, "Exclusion", true, false, 2},
    {Op::boSubtract, "MinusSrc", true, true, 2},
    {Op::boSubtractInverse, "LinearBurn", true, true, 2},
};

class BlendAgainstImageMagick : public ::testing::TestWithParam<OracleCase> {};

TEST_P(BlendAgainstImageMagick, EveryPairingOfColoursAndAlphas)
{
    // The test is skipped, not failed, where convert is absent.
    if (!testsupport::HaveProgram("convert"))
        GTEST_SKIP() << "ImageMagick is not installed";
    const OracleCase &c = GetParam();
    const PairingPictures p = MakePairingPictures();
    OracleDir dir;
    const OraclePicture oracle = ImageMagickComposite(dir, p.backdrop, p.layer, c.compose, c.gamma);
    EXPECT_EQ(Mismatches(p, Blended(p, c.operation), oracle, c), "") << BlendOperationName(c.operation);
}

// Each instance is named after its operation, so a failure says which operation broke.
INSTANTIATE_TEST_SUITE_P(Operations, BlendAgainstImageMagick, ::testing::ValuesIn(ImageMagickCases),
                         [](const auto &info) { return BlendOperationName(info.param.operation); });

// Opacity scales the layer's alpha: the same as the oracle run on a layer whose alpha was scaled.
TEST(BlendOpacity, HalfOpacityEqualsLayerWithScaledAlpha)
{
    if (!testsupport::HaveProgram("convert"))
        GTEST_SKIP() << "ImageMagick is not installed";
    // Entries 2, 4 and 0 are Multiply, Overlay and LinearBlend. None of them uses gamma, which
    // matches the false passed to the composite below.
    for (const OracleCase &c : {ImageMagickCases[2], ImageMagickCases[4], ImageMagickCases[0]}) {
        // Both pairings have the same colours and backdrop alphas. Only the second has its layer
        // alpha scaled by 128 / 255, the effect opacity 128 is expected to have.
        const PairingPictures full = MakePairingPictures(), scaled = MakePairingPictures(128);
        OracleDir dir;
        const OraclePicture oracle = ImageMagickComposite(dir, scaled.backdrop, scaled.layer, c.compose, false);
        EXPECT_EQ(Mismatches(scaled, Blended(full, c.operation, 128), oracle, c), "")
            << BlendOperationName(c.operation);
    }
}

// ---- The hue-based W3C operations against pixman, on opaque pixels ----

uint32_t ToPixman(TBGRAPixel p)
{
    // Packs the pixel as pixman's a8r8g8b8 word, alpha in the top byte and blue in the lowest.
    return uint32_t{p.alpha} << 24 | uint32_t{p.red} << 16 | uint32_t{p.green} << 8 | p.blue;
}

TBGRAPixel PixmanComposite(pixman_op_t op, TBGRAPixel backdrop, TBGRAPixel layer)
{
    uint32_t src = ToPixman(layer), dst = ToPixman(backdrop);
    pixman_image_t *s = pixman_image_create_bits(PIXMAN_a8r8g8b8, 1, 1, &src, 4);
    pixman_image_t *d = pixman_image_create_bits(PIXMAN_a8r8g8b8, 1, 1, &dst, 4);
    // Both images wrap the local words in place with a 4-byte stride, so the composite writes its
    // result straight into dst. dst outlives the images released next.
    pixman_image_composite32(op, s, nullptr, d, 0, 0, 0, 0, 0, 0, 1, 1);
    pixman_image_unref(s);
    pixman_image_unref(d);
    return BGRA(static_cast<uint8_t>(dst >> 16), static_cast<uint8_t>(dst >> 8), static_cast<uint8_t>(dst),
                static_cast<uint8_t>(dst >> 24));
}

TEST(BlendAgainstPixman, CorrectedHueColorLightnessSaturation)
{
    const std::pair<Op, pixman_op_t> cases[] = {{Op::boCorrectedHue, PIXMAN_OP_HSL_HUE},
                                                {Op::boCorrectedColor, PIXMAN_OP_HSL_COLOR},
                                                {Op::boCorrectedLightness, PIXMAN_OP_HSL_LUMINOSITY},
                                                {Op::boCorrectedSaturation, PIXMAN_OP_HSL_SATURATION}};
    // The 14 pairing colours, plus extras that lie far from grey or close to its ends.
    std::vector<TBGRAPixel> colours = TestColours();
    // Colours far from grey drive ClipColor to both of its ends.
    for (const TBGRAPixel extra : {BGRA(255, 0, 0), BGRA(0, 255, 0), BGRA(0, 0, 255), BGRA(255, 255, 0),
                                   BGRA(10, 250, 240), BGRA(250, 10, 120), BGRA(1, 2, 3), BGRA(254, 253, 251)})
        colours.push_back(extra);
    for (const auto &[operation, pixmanOp] : cases)
        for (const TBGRAPixel b : colours)
            for (const TBGRAPixel s : colours) {
                TBGRAPixel ours = b;
                BlendPixel(ours, s, operation);
                const TBGRAPixel expected = PixmanComposite(pixmanOp, b, s);
                // The largest channel difference, alpha included, may be at most 1 to allow for
                // rounding.
                const int difference =
                    std::max({std::abs(ours.red - expected.red), std::abs(ours.green - expected.green),
                              std::abs(ours.blue - expected.blue), std::abs(ours.alpha - expected.alpha)});
                EXPECT_LE(difference, 1) << BlendOperationName(operation) << " of (" << int(b.red) << ","
                                         << int(b.green) << "," << int(b.blue) << ") under (" << int(s.red) << ","
                                         << int(s.green) << "," << int(s.blue) << ")";
            }
}

// ---- Operations no outside program computes, checked by hand from their definitions ----

struct HandCase {
    Op operation;
    TBGRAPixel backdrop, layer, expected;
};

// Each row gives backdrop, layer and expected result, opaque unless an alpha is given. For
// example, Reflect of 128 under 128 gives (128/255)^2 / (1 - 128/255) = 0.506, which is stored as
// 129.
const HandCase HandCases[] = {
    // Reflect b^2 / (1 - s), 1 where s = 1 (zero denominator).
    {Op::boReflect, BGRA(128, 100, 0), BGRA(128, 50, 255), BGRA(129, 49, 255)},
    {Op::boReflect, BGRA(200, 255, 0), BGRA(200, 0, 0), BGRA(255, 255, 0)},
    // Glow s^2 / (1 - b), 1 where b = 1.
    {Op::boGlow, BGRA(128, 100, 255), BGRA(128, 50, 0), BGRA(129, 16, 255)},
    {Op::boGlow, BGRA(0, 0, 200), BGRA(255, 0, 200), BGRA(255, 0, 255)},
    // A glow that never darkens the backdrop.
    {Op::boNiceGlow, BGRA(100, 200, 128), BGRA(50, 0, 128), BGRA(100, 200, 129)},
    {Op::boNiceGlow, BGRA(100, 255, 0), BGRA(200, 0, 0), BGRA(255, 255, 0)},
    // 1 - |1 - b - s| on stored values: a grey pair, past white, both ends.
    {Op::boLinearNegation, BGRA(128, 200, 255), BGRA(128, 200, 255), BGRA(254, 110, 0)},
    {Op::boLinearNegation, BGRA(60, 0, 255), BGRA(30, 0, 0), BGRA(90, 0, 255)},
    // The same in the gamma-expanded space.
    {Op::boNegation, BGRA(128, 200, 255), BGRA(128, 200, 255), BGRA(192, 203, 0)},
    {Op::boNegation, BGRA(60, 0, 255), BGRA(30, 0, 0), BGRA(70, 0, 255)},
    // The stored bytes XOR-ed; over a translucent backdrop by the general formula.
    {Op::boXor, BGRA(0x5A, 170, 255), BGRA(0xFF, 85, 255), BGRA(0xA5, 255, 0)},
    {Op::boXor, BGRA(0xF0, 0, 0, 0), BGRA(0x0F, 1, 2), BGRA(0x0F, 1, 2)},
    // The mask keeps the backdrop's colour and scales its alpha by the layer's luma.
    {Op::boMask, BGRA(10, 20, 30, 200), BGRA(255, 255, 255), BGRA(10, 20, 30, 200)},
    {Op::boMask, BGRA(10, 20, 30, 200), BGRA(0, 0, 0), BGRA(10, 20, 30, 0)},
    {Op::boMask, BGRA(10, 20, 30, 200), BGRA(0, 0, 0, 0), BGRA(10, 20, 30, 200)},
    {Op::boMask, BGRA(10, 20, 30, 200), BGRA(128, 128, 128), BGRA(10, 20, 30, 100)},
    {Op::boMask, BGRA(10, 20, 30, 200), BGRA(0, 0, 0, 128), BGRA(10, 20, 30, 100)},
    {Op::boMask, BGRA(10, 20, 30, 200), BGRA(255, 0, 0), BGRA(10, 20, 30, 60)},
    // HSL operations (lightness = (max + min) / 2): a grey backdrop keeps its grey; colours leaving
    // the gamut are clipped towards the lightness.
    {Op::boLinearHue, BGRA(128, 128, 128), BGRA(255, 0, 0), BGRA(128, 128, 128)},
    {Op::boLinearHue, BGRA(200, 100, 50), BGRA(0, 0, 255), BGRA(50, 50, 200)},
    {Op::boLinearColor, BGRA(204, 204, 204), BGRA(255, 0, 0), BGRA(255, 153, 153)},
    {Op::boLinearLightness, BGRA(255, 0, 0), BGRA(51, 51, 51), BGRA(102, 0, 0)},
    {Op::boLinearLightness, BGRA(100, 150, 200), BGRA(255, 255, 255), BGRA(255, 255, 255)},
    {Op::boLinearSaturation, BGRA(200, 100, 50), BGRA(128, 128, 128), BGRA(125, 125, 125)},
    {Op::boLinearSaturation, BGRA(200, 100, 50), BGRA(255, 0, 0), BGRA(250, 83, 0)},
    {Op::boLinearMultiplySaturation, BGRA(200, 100, 50), BGRA(255, 0, 0), BGRA(200, 100, 50)},
    {Op::boLinearMultiplySaturation, BGRA(200, 100, 50), BGRA(128, 64, 0), BGRA(163, 112, 87)},
    {Op::boLinearMultiplySaturation, BGRA(200, 100, 50), BGRA(90, 90, 90), BGRA(125, 125, 125)},
};

TEST(BlendByHand, OperationsWithoutAnOutsideOracle)
{
    for (const HandCase &c : HandCases) {
        TBGRAPixel result = c.backdrop;
        // BlendPixel writes into result, which starts as the backdrop.
        BlendPixel(result, c.layer, c.operation);
        const int difference =
            std::max({std::abs(result.red - c.expected.red), std::abs(result.green - c.expected.green),
                      std::abs(result.blue - c.expected.blue), std::abs(result.alpha - c.expected.alpha)});
        EXPECT_LE(difference, 1) << BlendOperationName(c.operation) << " gives (" << int(result.red) << ","
                                 << int(result.green) << "," << int(result.blue) << "," << int(result.alpha) << ")";
    }
}

TEST(BlendOperationNames, WithoutPrefixAndFoundWithoutRegardToCase)
{
    EXPECT_EQ(BlendOperationName(Op::boLinearBlend), "LinearBlend");
    EXPECT_EQ(BlendOperationName(Op::boCorrectedSaturation), "CorrectedSaturation");
    EXPECT_EQ(BlendOperationName(Op::boSvgSoftLight), "SvgSoftLight");
    // Each operation's name in capitals must map back to that operation, so lookup ignores case.
    // The bo prefix, a trailing space and the empty name must all be refused.
    for (int i = 0; i < BlendOperationCount; ++i) {
        const auto operation = static_cast<Op>(i);
        std::string upper = BlendOperationName(operation);
        std::transform(upper.begin(), upper.end(), upper.begin(), [](char c) { return std::toupper(c); });
        EXPECT_EQ(BlendOperationFromName(upper), operation) << upper;
    }
    EXPECT_EQ(BlendOperationFromName("boMultiply"), std::nullopt);
    EXPECT_EQ(BlendOperationFromName("Multiply "), std::nullopt);
    EXPECT_EQ(BlendOperationFromName(""), std::nullopt);
}

TEST(BlendImageClipping, OffsetsPastEitherEndClipInsteadOfWrapping)
{
    const TBGRABitmap layer(4, 4, BGRA(255, 0, 0));
    struct Case {
        int64_t x, y;
        int covered;
    };
    // The offsets are 64-bit. (-2, -2) leaves a 2 x 2 overlap of 4 pixels and (3, 3) a single
    // pixel. Large and extreme offsets must clip to nothing, so 2^32 + 1 must not wrap round to
    // act like 1.
    for (const Case c : {Case{-2, -2, 4}, Case{3, 3, 1}, Case{4, 0, 0}, Case{-4, 0, 0}, Case{(1ll << 30), 0, 0},
                         Case{-(1ll << 30), 0, 0}, Case{(1ll << 32) + 1, 1, 0}, Case{-(1ll << 32) + 1, 1, 0},
                         Case{INT64_MIN, INT64_MAX, 0}}) {
        TBGRABitmap backdrop(4, 4, BGRA(0, 0, 255));
        BlendImage(backdrop, c.x, c.y, layer, Op::boLinearBlend);
        int covered = 0;
        // Counts the backdrop pixels turned red by the layer.
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x)
                covered += backdrop.GetPixelAt(x, y) == BGRA(255, 0, 0);
        EXPECT_EQ(covered, c.covered) << c.x << ", " << c.y;
    }
}

} // namespace
