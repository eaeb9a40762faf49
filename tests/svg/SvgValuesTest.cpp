// Attribute value forms: opacities, dash lists, view boxes, aspect ratios, paint order, blend modes,
// keywords, references, and transform lists (also against rsvg-convert).
#include "SvgValues.h"
#include "Exceptions.h"
#include "ReferenceComparison.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <cmath>

using TB = TBlendOperation;

// Opacities are clamped to 0..1, and blanks around the number are allowed. Percentages, NaN, -Inf,
// text, empty input, 1e39 beyond float and a doubled sign all give 1, the fully opaque default.
// 1e-50 comes out as 0.
TEST(SvgValues, Opacities)
{
    const std::pair<const char *, float> cases[] = {
        {"0.5", 0.5f}, {" 0.25 ", 0.25f}, {"2", 1}, {"-1", 0},   {"50%", 1},   {"NaN", 1},
        {"-Inf", 1},   {"abc", 1},        {"", 1},  {"1e39", 1}, {"1e-50", 0}, {"+-0.5", 1},
    };
    for (const auto &[text, expected] : cases)
        EXPECT_EQ(ParseOpacity(text), expected) << '"' << text << '"';
}

// Reading stops at the first token that is not a plain number. "5px 3px" keeps only 5, and "NaN 3"
// keeps nothing. A minus sign starts a new number, so "4-2" is 4 and -2.
TEST(SvgValues, DashListsStopAtTheFirstNonNumber)
{
    const std::pair<const char *, ArrayOfSingle> cases[] = {
        {"5, 3, 2", {5, 3, 2}}, {"5 3", {5, 3}}, {"5,3", {5, 3}},  {"none", {}},  {"5 x 3", {5}},
        {"5px 3px", {5}},       {"", {}},        {"4-2", {4, -2}}, {"NaN 3", {}},
    };
    for (const auto &[text, expected] : cases)
        EXPECT_EQ(ParseDashArray(text), expected) << '"' << text << '"';
}

// Any mix of blanks, commas, tabs and newlines separates the numbers. Unlike dash lists, an
// unreadable or non-finite entry becomes 0 in its own position, and missing entries are 0.
TEST(SvgValues, ViewBoxesAcceptBlanksAndCommas)
{
    const std::pair<const char *, TSVGViewBox> cases[] = {
        {"0 0 100 50", {0, 0, 100, 50}}, {"0  0   100 50", {0, 0, 100, 50}},
        {"0,0,100,50", {0, 0, 100, 50}}, {" -5, 2.5 ,100\t\n50 ", {-5, 2.5f, 100, 50}},
        {"10 20", {10, 20, 0, 0}},       {"a b 3 4", {0, 0, 3, 4}},
        {"NaN 1e39 2 3", {0, 0, 2, 3}},  {"", {0, 0, 0, 0}},
    };
    for (const auto &[text, expected] : cases)
        EXPECT_EQ(TextToViewBox(text), expected) << '"' << text << '"';
    // Numbers are written with up to 7 significant digits and no trailing zeros, so 100/3 becomes
    // 33.33333.
    EXPECT_EQ(ViewBoxToText({0.5f, 0, 100, 100.0f / 3}), "0.5 0 100 33.33333");
    // Very small and very large values survive writing and reading as the same floats.
    EXPECT_EQ(TextToViewBox(ViewBoxToText({-1e-5f, 2, 3e7f, 4})), (TSVGViewBox{-1e-5f, 2, 3e7f, 4}));
}

TEST(SvgValues, AspectRatios)
{
    using A = TAlignment;
    using L = TTextLayout;
    // The default is "xMidYMid meet": ratio kept, meet, both axes centred.
    const TSVGPreserveAspectRatio standard = DefaultPreserveAspectRatio();
    EXPECT_EQ(standard, (TSVGPreserveAspectRatio{true, false, A::taCenter, L::tlCenter}));
    // Keyword order is free ("meet xMaxYMid"). "none" ignores slice. An unknown y part leaves y
    // centred, as in "xMinYFoo". Empty or numeric text gives the default.
    const std::pair<const char *, TSVGPreserveAspectRatio> cases[] = {
        {"xMaxYMin slice", {true, true, A::taRightJustify, L::tlTop}},
        {"xMinYMax", {true, false, A::taLeftJustify, L::tlBottom}},
        {"meet xMaxYMid", {true, false, A::taRightJustify, L::tlCenter}},
        {"none", {false, false, A::taCenter, L::tlCenter}},
        {"none slice", {false, false, A::taCenter, L::tlCenter}},
        {"xmidymid", standard},
        {"xMinYFoo", {true, false, A::taLeftJustify, L::tlCenter}},
        {"", standard},
        {"1e5", standard},
    };
    for (const auto &[text, expected] : cases) {
        EXPECT_EQ(TextToPreserveAspectRatio(text), expected) << '"' << text << '"';
        // Every expected value in the table is already in a form that reading text produces. That
        // is why the round trip holds.
        EXPECT_EQ(TextToPreserveAspectRatio(PreserveAspectRatioToText(expected)), expected) << text;
    }
    EXPECT_EQ(PreserveAspectRatioToText(standard), "xMidYMid meet");
    EXPECT_EQ(PreserveAspectRatioToText({true, true, A::taLeftJustify, L::tlBottom}), "xMinYMax slice");
    // Without a kept ratio only "none" is written, dropping slice and alignment.
    EXPECT_EQ(PreserveAspectRatioToText({false, true, A::taLeftJustify, L::tlBottom}), "none");
}

TEST(SvgValues, PaintOrderReadAndWritten)
{
    using P = TSVGPaintOrder;
    // In these rows the first known keyword leads and the rest follow in fill, stroke, markers
    // order. An unrecognised word, including a capitalised "Stroke", acts like fill, so "other
    // markers" equals "fill markers".
    const std::pair<const char *, P> cases[] = {
        {"normal", P::spoFillStrokeMarkers},         {"", P::spoFillStrokeMarkers},
        {"fill", P::spoFillStrokeMarkers},           {"fill markers", P::spoFillMarkersStroke},
        {"other markers", P::spoFillMarkersStroke},  {"stroke", P::spoStrokeFillMarkers},
        {"stroke markers", P::spoStrokeMarkersFill}, {"stroke fill", P::spoStrokeFillMarkers},
        {"markers", P::spoMarkersFillStroke},        {"markers stroke", P::spoMarkersStrokeFill},
        {"Stroke", P::spoFillStrokeMarkers},         {" normal", P::spoFillStrokeMarkers},
    };
    for (const auto &[text, expected] : cases)
        EXPECT_EQ(TextToPaintOrder(text), expected) << '"' << text << '"';
    // Writing drops trailing keywords that already follow the default order, so stroke, fill,
    // markers is written as just "stroke".
    const std::pair<P, const char *> written[] = {
        {P::spoFillStrokeMarkers, "normal"},  {P::spoFillMarkersStroke, "fill markers"},
        {P::spoStrokeFillMarkers, "stroke"},  {P::spoStrokeMarkersFill, "stroke markers"},
        {P::spoMarkersFillStroke, "markers"}, {P::spoMarkersStrokeFill, "markers stroke"},
    };
    for (const auto &[order, text] : written) {
        EXPECT_EQ(PaintOrderToText(order), text);
        EXPECT_EQ(TextToPaintOrder(text), order);
    }
    try {
        // 6 is past the six orders listed above, so writing it must throw.
        PaintOrderToText(static_cast<P>(6));
        FAIL() << "no exception";
    } catch (const Exception &e) {
        EXPECT_EQ(e.Message(), "Unknown paint order");
    }
}

TEST(SvgValues, BlendModesReadAndWritten)
{
    // Each keyword must read to its operation and write back to the same text.
    const std::pair<const char *, TB> keywords[] = {
        {"lighten", TB::boLighten},
        {"screen", TB::boScreen},
        {"color-dodge", TB::boColorDodge},
        {"color-burn", TB::boColorBurn},
        {"darken", TB::boDarken},
        {"add", TB::boLinearAdd},
        {"multiply", TB::boMultiply},
        {"overlay", TB::boOverlay},
        {"soft-light", TB::boSvgSoftLight},
        {"hard-light", TB::boHardLight},
        {"difference", TB::boLinearDifference},
        {"exclusion", TB::boLinearExclusion},
        {"hue", TB::boCorrectedHue},
        {"color", TB::boCorrectedColor},
        {"luminosity", TB::boCorrectedLightness},
        {"saturation", TB::boCorrectedSaturation},
    };
    for (const auto &[text, operation] : keywords) {
        EXPECT_EQ(TextToBlendOperation(text), operation) << text;
        EXPECT_EQ(BlendOperationToText(operation), text);
    }
    // "plus" is read as add too, but writing add gives "add".
    EXPECT_EQ(TextToBlendOperation("plus"), TB::boLinearAdd);
    // Reading is case-sensitive and does not trim. Anything unrecognised, including "normal",
    // gives boTransparent.
    for (const char *other : {"normal", "", "Multiply", " screen", "plus-lighter"})
        EXPECT_EQ(TextToBlendOperation(other), TB::boTransparent) << '"' << other << '"';
    // Operations with no keyword write as nullopt.
    for (TB unnamed : {TB::boTransparent, TB::boLinearBlend, TB::boDifference, TB::boXor, TB::boMask})
        EXPECT_EQ(BlendOperationToText(unnamed), std::nullopt);
    // Pins this operation's numeric value at 39.
    EXPECT_EQ(static_cast<int>(TB::boCorrectedSaturation), 39);
}

TEST(SvgValues, PresentationKeywordsAndReferences)
{
    // Line caps, joins and fill modes are case-sensitive. An unknown cap gives flat, written as
    // "butt", and an unknown join gives round.
    EXPECT_EQ(TextToLineCap("round"), TPenEndCap::pecRound);
    EXPECT_EQ(TextToLineCap("square"), TPenEndCap::pecSquare);
    EXPECT_EQ(TextToLineCap("Round"), TPenEndCap::pecFlat);
    EXPECT_EQ(TextToLineCap("butt"), TPenEndCap::pecFlat);
    EXPECT_EQ(TextToLineJoin("bevel"), TPenJoinStyle::pjsBevel);
    EXPECT_EQ(TextToLineJoin("miter"), TPenJoinStyle::pjsMiter);
    EXPECT_EQ(TextToLineJoin("arcs"), TPenJoinStyle::pjsRound);
    for (TPenEndCap cap : {TPenEndCap::pecRound, TPenEndCap::pecSquare, TPenEndCap::pecFlat})
        EXPECT_EQ(TextToLineCap(LineCapToText(cap)), cap);
    EXPECT_EQ(LineCapToText(TPenEndCap::pecFlat), "butt");
    for (TPenJoinStyle join : {TPenJoinStyle::pjsRound, TPenJoinStyle::pjsBevel, TPenJoinStyle::pjsMiter})
        EXPECT_EQ(TextToLineJoin(LineJoinToText(join)), join);
    EXPECT_EQ(TextToFillMode("evenodd"), TSVGFillMode::sfmEvenOdd);
    EXPECT_EQ(TextToFillMode("EvenOdd"), TSVGFillMode::sfmNonZero);
    EXPECT_EQ(TextToFillMode("nonzero"), TSVGFillMode::sfmNonZero);
    EXPECT_TRUE(IsDisplayNone("none"));
    EXPECT_FALSE(IsDisplayNone("None"));
    EXPECT_FALSE(IsDisplayNone("inline"));
    // Unlike display, the paint check trims blanks and ignores case.
    EXPECT_TRUE(IsPaintNone(" NONE "));
    EXPECT_FALSE(IsPaintNone("nonez"));

    // Single or double quotes are accepted when matched, and blanks may surround an unquoted id.
    // Text after the closing parenthesis is ignored. The id must start with '#', "url" must be
    // lowercase, and a blank inside quotes before '#' rejects the reference. "url(#)" yields an
    // empty id rather than nullopt.
    const std::pair<const char *, std::optional<std::string>> urls[] = {
        {"url(#grad1)", "grad1"},
        {" url(#a.b-c) ", "a.b-c"},
        {"url('#g')", "g"},
        {"url(\"#g\")", "g"},
        {"url( #g )", "g"},
        {"url(#g) red", "g"},
        {"url( ' #g' )", std::nullopt},
        {"url(grad1)", std::nullopt},
        {"url(#grad1", std::nullopt},
        {"url('#g)", std::nullopt},
        {"URL(#g)", std::nullopt},
        {"#g", std::nullopt},
        {"url(#)", ""},
    };
    for (const auto &[text, id] : urls)
        EXPECT_EQ(IdFromUrlReference(text), id) << text;
    EXPECT_EQ(IdFromHrefReference("#g"), "g");
    // A reference into another file gives an empty id, not the part after '#'.
    EXPECT_EQ(IdFromHrefReference("other.svg#g"), "");
    EXPECT_EQ(UrlReference("x"), "url(#x)");
    EXPECT_EQ(IdFromUrlReference(UrlReference("grad-1")), "grad-1");
}

namespace {

struct TransformCase {
    const char *text;
    TAffineMatrix expected;
};

// Read by the transform list's own rules; rows (m11 m12 m13) and (m21 m22 m23).
const TransformCase TransformCases[] = {
    {"", {}},
    {"  ", {}},
    {"translate(10,20) rotate(90)", {0, -1, 10, 1, 0, 20}},
    {"scale(2)", {2, 0, 0, 0, 2, 0}},
    {"SKEWX(45)", {1, 1, 0, 0, 1, 0}},
    {"skewY(45)", {1, 0, 0, 1, 1, 0}},
    {"foo(1) translate(3)", {1, 0, 3, 0, 1, 0}},
    {"translate 10", {}},
    {"translate(10-5)", {1, 0, 10, 0, 1, -5}},
    {"matrix(.5 0 0 .5 10.5.5)", {0.5f, 0, 10.5f, 0, 0.5f, 0.5f}},
    {"matrix(1,2,3,4,5,6)", {1, 3, 5, 2, 4, 6}},
    {"scale()", {0, 0, 0, 0, 0, 0}},
    {"scale(2,)", {2, 0, 0, 0, 2, 0}},
    {"rotate(45 10)", {0.70710678f, -0.70710678f, 2.9289322f, 0.70710678f, 0.70710678f, -7.0710678f}},
    {"matrix(1 0 0 1)", {}},
    {"translate()", {}},
    {"translate(1e39 5)", {1, 0, 0, 0, 1, 5}},
    {"translate(5) translate(", {1, 0, 5, 0, 1, 0}},
    {"translate(5) translate(1 2", {1, 0, 6, 0, 1, 2}},
    {"rotate(NaN) translate(1)", {1, 0, 1, 0, 1, 0}},
    {"scale(2) scale(3e38) translate(1)", {2, 0, 0, 0, 2, 0}},
};

// The tolerance is 1e-6 relative to the expected entry, with at least 1e-6 absolute. So 3.1e7 may
// differ by 31, and the failure names the entry's index in m11, m12, m13, m21, m22, m23 order.
void ExpectMatrixNear(const TAffineMatrix &expected, const TAffineMatrix &actual, const std::string &what)
{
    const float e[] = {expected.m11, expected.m12, expected.m13, expected.m21, expected.m22, expected.m23};
    const float a[] = {actual.m11, actual.m12, actual.m13, actual.m21, actual.m22, actual.m23};
    for (int i = 0; i < 6; ++i)
        EXPECT_NEAR(a[i], e[i], 1e-6 * std::max(1.0f, std::fabs(e[i]))) << what << " entry " << i;
}

} // namespace

TEST(SvgTransforms, ListsReadByTheStatedRules)
{
    // Worked rows from the table: rotate(45 10) rotates about (10, 0), so m13 = 10 - 10 cos 45 =
    // 2.929. matrix(a,b,c,d,e,f) places a, c, e in the first row. "10.5.5" reads as 10.5 and .5.
    // scale() gives all zeros, while translate() gives the identity.
    for (const TransformCase &c : TransformCases)
        ExpectMatrixNear(c.expected, TransformTextToMatrix(c.text), c.text);
    // Rotating about (5, 5) must leave that point fixed.
    const TPointF centre = TransformTextToMatrix("rotate(90 5 5)") * TPointF{5, 5};
    EXPECT_NEAR(centre.x, 5, 1e-5);
    EXPECT_NEAR(centre.y, 5, 1e-5);
}

TEST(SvgTransforms, HostileListsGiveFiniteMatrices)
{
    // A million nines is a number far beyond float range. The other texts hold infinities, NaN,
    // stray brackets, control bytes and skews of 90 degrees.
    const std::string digits(1 << 20, '9');
    for (const std::string &text :
         {"translate(" + digits + ")", std::string("rotate(1e999)"), std::string("matrix(-Inf NaN"),
          std::string("((((("), std::string(")))translate(1)"), std::string("scale(\x01\x02)"),
          std::string("skewX(90) skewX(90) skewX(90) skewX(90) skewX(90)")}) {
        EXPECT_TRUE(IsAffineMatrixFinite(TransformTextToMatrix(text))) << text.substr(0, 40);
    }
}

TEST(SvgTransforms, WrittenTextsReadBackToTheSameMatrix)
{
    const TCSSUnitConverter units;
    // The identity is written as empty text, and plain translations and scales use their own
    // forms.
    EXPECT_EQ(MatrixToTransformText(AffineMatrixIdentity(), TCSSUnit::cuCustom, units), "");
    EXPECT_EQ(MatrixToTransformText(AffineMatrixTranslation(3, 4), TCSSUnit::cuCustom, units), "translate(3 4)");
    EXPECT_EQ(MatrixToTransformText(AffineMatrixScale(2, 3), TCSSUnit::cuCustom, units), "scale(2 3)");
    // In millimetres, a 25.4 mm translation is written as 96, one inch at the converter's 96 per
    // inch.
    EXPECT_EQ(MatrixToTransformText(AffineMatrixTranslation(25.4f, 0), TCSSUnit::cuMillimeter, units),
              "translate(96 0)");
    const TAffineMatrix rotated = AffineMatrixTranslation(10, 20) * AffineMatrixRotation(0.5f);
    const std::string rotatedText = MatrixToTransformText(rotated, TCSSUnit::cuCustom, units);
    // A linear part that is not a plain scale is written as a matrix after the translation.
    EXPECT_TRUE(rotatedText.starts_with("translate(10 20) matrix(")) << rotatedText;

    // These round trips include tiny, huge and negative entries, all checked with the relative
    // tolerance above.
    const TAffineMatrix matrices[] = {
        AffineMatrixTranslation(-0.125f, 1e6f),
        AffineMatrixTranslation(7, 8) * AffineMatrixScale(-1, 0.001f),
        rotated,
        AffineMatrixSkewX(0.3f),
        TAffineMatrix{1.2345678f, -2.5e-5f, 1e-7f, 3.1e7f, 0.333333f, -42},
    };
    for (const TAffineMatrix &m : matrices) {
        const std::string text = MatrixToTransformText(m, TCSSUnit::cuCustom, units);
        ExpectMatrixNear(m, TransformTextToMatrix(text), text);
    }
}

namespace {

// Bounds of the ink rsvg-convert draws for a 10 x 10 square under the transform, inside a group
// that moves the origin to the middle of a 200 x 200 picture.
struct InkBounds {
    // All zero here, but RenderWithRsvg starts from inverted values so that the first inked pixel
    // sets every side.
    int left = 0, top = 0, right = 0, bottom = 0; // right and bottom exclusive
};

InkBounds RenderWithRsvg(const std::string &transform)
{
    // The group moves the square's origin to (100, 100), so transforms that reach negative
    // coordinates still land inside the picture.
    const std::string svg = "<svg xmlns='http://www.w3.org/2000/svg' width='200' height='200'>"
                            "<g transform='translate(100 100)'><rect width='10' height='10' transform='" +
                            transform + "'/></g></svg>";
    // Both files live in a directory that is removed when this function returns.
    QTemporaryDir dir;
    const QString svgPath = dir.filePath("t.svg"), pngPath = dir.filePath("t.png");
    testsupport::WriteFileBytes(svgPath.toStdString(), std::vector<uint8_t>(svg.begin(), svg.end()));
    // A failed run is reported but does not stop the test, which then reads whatever picture
    // loads.
    EXPECT_EQ(testsupport::RunProgram("rsvg-convert", {"-o", pngPath, svgPath}), 0);
    const TBGRABitmap picture = testsupport::LoadReferencePicture(pngPath.toStdString());
    // Left and top start at the far edge and right and bottom at 0. With no ink at all, left stays
    // greater than right.
    InkBounds bounds{picture.Width(), picture.Height(), 0, 0};
    for (int y = 0; y < picture.Height(); ++y) {
        for (int x = 0; x < picture.Width(); ++x) {
            // Faint antialiasing at a corner does not count as the edge.
            if (picture.GetPixelAt(x, y).alpha < 64)
                continue;
            // Adding 1 makes right and bottom exclusive, so a single inked pixel at x = 5 spans
            // 5..6.
            bounds = {std::min(bounds.left, x), std::min(bounds.top, y), std::max(bounds.right, x + 1),
                      std::max(bounds.bottom, y + 1)};
        }
    }
    return bounds;
}

} // namespace

TEST(SvgTransforms, InkOfRsvgConvertLiesWhereOurMatrixPutsTheCorners)
{
    // A missing rsvg-convert fails the test rather than skipping it.
    ASSERT_TRUE(testsupport::HaveProgram("rsvg-convert"));
    for (const char *text : {"translate(10-5)", "matrix(.5 0 0 .5 10.5.5)", "rotate(30)", "rotate(-45,5,5)",
                             "scale(2 3)", "scale(1.5)", "skewX(30)", "skewY(-20)", "translate(-20,30) rotate(90)",
                             "matrix(1 0.5 -0.5 1 -10 20)", "translate(1e1 2E1)", "scale(-2) translate(-5.5-2.5)"}) {
        // The same translation as the SVG's group. For example, scale(2 3) puts the corners at
        // (100, 100) and (120, 130).
        const TAffineMatrix m = AffineMatrixTranslation(100, 100) * TransformTextToMatrix(text);
        // Starting values that any corner inside the picture replaces.
        float left = 1e9f, top = 1e9f, right = -1e9f, bottom = -1e9f;
        for (TPointF corner : {TPointF{0, 0}, TPointF{10, 0}, TPointF{0, 10}, TPointF{10, 10}}) {
            const TPointF p = m * corner;
            left = std::min(left, p.x);
            top = std::min(top, p.y);
            right = std::max(right, p.x);
            bottom = std::max(bottom, p.y);
        }
        const InkBounds ink = RenderWithRsvg(text);
        // The ink must match the corners' bounding box within one pixel, allowing for
        // antialiasing.
        EXPECT_NEAR(ink.left, left, 1) << text;
        EXPECT_NEAR(ink.top, top, 1) << text;
        EXPECT_NEAR(ink.right, right, 1) << text;
        EXPECT_NEAR(ink.bottom, bottom, 1) << text;
    }
}
