// Colour texts of CSS and SVG: reading every form, writing the shortest keyword, and the
// keyword values against rsvg-convert.
#include "CssColors.h"
#include "ReferenceComparison.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <string>

namespace {

// A missing expected value means the text must be rejected.
struct ColorCase {
    const char *text;
    std::optional<TBGRAPixel> expected;
};

void PrintTo(const ColorCase &c, std::ostream *os)
{
    *os << '"' << c.text << '"';
}

class ColorTexts : public ::testing::TestWithParam<ColorCase> {};

// BGRA with three channels gives full alpha; the rgba(255,0,0,1) row expects this value.
constexpr TBGRAPixel OpaqueRed = BGRA(255, 0, 0);

} // namespace

// Whether a colour was read must match first; values are compared only when both hold one.
TEST_P(ColorTexts, Read)
{
    const ColorCase &c = GetParam();
    const auto actual = TryStrToBGRA(c.text);
    ASSERT_EQ(actual.has_value(), c.expected.has_value()) << c.text;
    if (actual) {
        EXPECT_EQ(*actual, *c.expected) << c.text;
    }
}

// Named by index, since the texts hold characters gtest names cannot. Alpha 0.5 is 127.5, which
// rounds to 128, whereas 50% red truncates to 127. Three-digit text without # reads as hex, so abc
// is aa bb cc. Four- and eight-digit hex carry alpha last, and five digits or a doubled # are
// rejected. rebeccapurple is not a known keyword.
INSTANTIATE_TEST_SUITE_P(
    Forms, ColorTexts,
    ::testing::Values(
        ColorCase{"#F00", OpaqueRed}, ColorCase{"f00", OpaqueRed}, ColorCase{"red", OpaqueRed},
        ColorCase{" RED ", OpaqueRed}, ColorCase{"rgb(255,0,0)", OpaqueRed}, ColorCase{"rgb(100%, 0%, 0%)", OpaqueRed},
        ColorCase{"rgba(255,0,0,1)", OpaqueRed}, ColorCase{"rgba(255,0,0,0.5)", BGRA(255, 0, 0, 128)},
        ColorCase{"rgb 255, 0, 0)", OpaqueRed}, // the form with a blank
        ColorCase{"rgb(255,0)", std::nullopt}, ColorCase{"rgb(12.5,0,0)", std::nullopt},
        ColorCase{"rgb(255,0,0", std::nullopt}, ColorCase{"rgb(1,2,3,4,5)", std::nullopt},
        ColorCase{"rgba(1,2,3,half)", std::nullopt},
        // 50% is 127.5 truncated; 50.5% is 128.775 rounded; outside the ranges clamped.
        ColorCase{"rgb(50%, 50.5%, 120%)", BGRA(127, 129, 255)}, ColorCase{"rgb(-5, 300, -1%)", BGRA(0, 255, 0)},
        ColorCase{"rgba(0,0,0,-1)", BGRA(0, 0, 0, 0)}, ColorCase{"rgba(0,0,0,7)", BGRA(0, 0, 0, 255)},
        ColorCase{"rgb(123456789012345678901234567890,0,0)", OpaqueRed}, ColorCase{"grey", BGRA(128, 128, 128)},
        ColorCase{"darkgrey", BGRA(169, 169, 169)}, ColorCase{"DarkSlateGrey", BGRA(47, 79, 79)},
        ColorCase{"transparent", BGRA(0, 0, 0, 0)}, ColorCase{"rebeccapurple", std::nullopt},
        ColorCase{"none", std::nullopt}, ColorCase{"", std::nullopt}, ColorCase{"   ", std::nullopt},
        ColorCase{"abc", BGRA(0xaa, 0xbb, 0xcc)}, ColorCase{"#12345678", BGRA(0x12, 0x34, 0x56, 0x78)},
        ColorCase{"#1234", BGRA(0x11, 0x22, 0x33, 0x44)}, ColorCase{"#12345", std::nullopt},
        ColorCase{"##123", std::nullopt}, ColorCase{"#12g", std::nullopt}),
    [](const auto &info) { return "case" + std::to_string(info.index); });

// The default comes back only when the text is no colour; a keyword still wins.
TEST(CssColors, DefaultServesTextsThatAreNoColour)
{
    EXPECT_EQ(StrToBGRA("nonsense", BGRA(1, 2, 3)), BGRA(1, 2, 3));
    EXPECT_EQ(StrToBGRA("lime", BGRA(1, 2, 3)), BGRA(0, 255, 0));
}

// Three megabyte-long inputs: letters, an unclosed rgb( full of digits, and a closed one whose
// million nines clamp to 255. The checks are the three results; nothing measures the time.
TEST(CssColors, HugeTextsEndPromptly)
{
    EXPECT_FALSE(TryStrToBGRA(std::string(1 << 20, 'a')).has_value());
    EXPECT_FALSE(TryStrToBGRA("rgb(" + std::string(1 << 20, '1')).has_value());
    EXPECT_EQ(TryStrToBGRA("rgb(" + std::string(1 << 20, '9') + ",0,0)"), OpaqueRed);
}

// Alpha is dropped when writing: red at alpha 10 writes "red". A colour with no keyword writes six
// lowercase hex digits, so alpha 0 still gives #abcdef.
TEST(CssColors, WritesTheFirstKeywordOrHex)
{
    const std::pair<TBGRAPixel, const char *> cases[] = {
        {BGRA(0, 255, 255), "aqua"},           {BGRA(255, 0, 255), "fuchsia"}, {BGRA(128, 128, 128), "gray"},
        {BGRA(47, 79, 79), "darkslategray"},   {BGRA(255, 0, 0, 10), "red"},   {BGRA(1, 2, 255), "#0102ff"},
        {BGRA(0xAB, 0xCD, 0xEF, 0), "#abcdef"}};
    for (const auto &[color, text] : cases)
        EXPECT_EQ(BGRAToStr(color), text);
    // Every keyword's value reads back to the same colour.
    for (const CssColorKeyword &k : CssColorKeywords())
        EXPECT_EQ(TryStrToBGRA(BGRAToStr(k.color)), k.color) << k.name;
}

// One 1×1 rect per keyword, side by side. crispEdges keeps each fill in its own pixel without
// antialiasing, so pixel i shows keyword i as rsvg-convert reads it.
TEST(CssColors, KeywordValuesMatchRsvg)
{
    ASSERT_TRUE(testsupport::HaveProgram("rsvg-convert"));
    const auto keywords = CssColorKeywords();
    std::string svg = "<svg xmlns='http://www.w3.org/2000/svg' width='" + std::to_string(keywords.size()) +
                      "' height='1' shape-rendering='crispEdges'>";
    for (size_t i = 0; i < keywords.size(); ++i)
        svg += "<rect x='" + std::to_string(i) + "' width='1' height='1' fill='" + keywords[i].name + "'/>";
    svg += "</svg>";
    QTemporaryDir dir;
    const QString svgPath = dir.filePath("keywords.svg"), pngPath = dir.filePath("keywords.png");
    testsupport::WriteFileBytes(svgPath.toStdString(), std::vector<uint8_t>(svg.begin(), svg.end()));
    ASSERT_EQ(testsupport::RunProgram("rsvg-convert", {"-o", pngPath, svgPath}), 0);
    const TBGRABitmap drawn = testsupport::LoadReferencePicture(pngPath.toStdString());
    // The width check guards the pixel indices read in the loop below.
    ASSERT_EQ(drawn.Width(), static_cast<int>(keywords.size()));
    for (size_t i = 0; i < keywords.size(); ++i)
        EXPECT_EQ(TryStrToBGRA(keywords[i].name), drawn.GetPixelAt(static_cast<int>(i), 0)) << keywords[i].name;
}
