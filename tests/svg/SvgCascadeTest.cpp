// The style cascade: own style, style-sheet rules, own attribute, then the ancestors; currentColor and
// inherit wherever they are found; fill and stroke colours, also against rsvg-convert.
#include "SvgTestElements.h"

#include "ReferenceComparison.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

using svgtest::Drawing;
using svgtest::SquareElement;

namespace {

using Rules = std::vector<std::pair<std::string, std::string>>;

// Wraps a fragment in a 1×1 root, so each colour case fills exactly the one pixel that is later
// read back from the rsvg-convert picture at (0, 0).
std::string Svg(const std::string &inner)
{
    return "<svg xmlns='http://www.w3.org/2000/svg' width='1' height='1'>" + inner + "</svg>";
}

// One table row: when rules is not empty, its selector and declaration pairs are added as a sheet
// before the lookup. The property chooses which getter is called, and the result is compared as
// text, with "" meaning the property was found nowhere.
struct CascadeCase {
    const char *name;
    const char *inner; // the element looked at has id "t"
    Rules rules;
    const char *property;
    const char *expected;
};

// Lets gtest name a failing row by its name instead of dumping the struct's bytes.
void PrintTo(const CascadeCase &c, std::ostream *os)
{
    *os << c.name;
}

// Rows follow one order: the element's own style, then matching rules, then its own attribute,
// then the nearest ancestor in the same order. In class_named_last_wins, class='b a' picks red
// from .a, the class named last in the attribute, although .b's rule comes later in the sheet. In
// ancestor_current_color_restarts_at_parent, currentColor found on the group resolves to the
// group's blue, not the rect's red. In current_color_reads_the_attribute_only, a color given in
// style is ignored, so the default black remains.
const CascadeCase CascadeCases[] = {
    {"style_over_attribute", "<rect id='t' fill='blue' style='fill:red'/>", {}, "fill", "red"},
    {"rule_over_attribute", "<rect id='t' class='c' fill='blue'/>", {{".c", "fill:green"}}, "fill", "green"},
    {"style_over_rule", "<rect id='t' class='c' style='fill:red'/>", {{".c", "fill:green"}}, "fill", "red"},
    {"class_named_last_wins", "<rect id='t' class='b a'/>", {{".a", "fill:red"}, {".b", "fill:blue"}}, "fill", "red"},
    {"class_over_tag", "<rect id='t' class='a'/>", {{"rect", "fill:red"}, {".a", "fill:blue"}}, "fill", "blue"},
    {"tag_class_over_class", "<rect id='t' class='a'/>", {{".a", "fill:blue"}, {"rect.a", "fill:red"}}, "fill", "red"},
    {"tag_rule", "<rect id='t'/>", {{"rect", "stroke:red"}}, "stroke", "red"},
    {"rule_without_the_property", "<rect id='t' class='a' fill='blue'/>", {{".a", "stroke:red"}}, "fill", "blue"},
    {"ancestor_style", "<g style='fill:red'><rect id='t'/></g>", {}, "fill", "red"},
    {"ancestor_attribute", "<g fill='red'><rect id='t'/></g>", {}, "fill", "red"},
    {"ancestor_style_over_its_attribute", "<g fill='blue' style='fill:red'><rect id='t'/></g>", {}, "fill", "red"},
    {"nearest_ancestor", "<g fill='red'><g fill='blue'><rect id='t'/></g></g>", {}, "fill", "blue"},
    {"ancestor_rule", "<g class='a'><rect id='t'/></g>", {{".a", "fill:red"}}, "fill", "red"},
    {"ancestor_rule_over_its_attribute",
     "<g class='a' fill='blue'><rect id='t'/></g>",
     {{"g.a", "fill:red"}},
     "fill",
     "red"},
    {"ancestor_style_over_its_rule",
     "<g class='a' style='fill:blue'><rect id='t'/></g>",
     {{".a", "fill:red"}},
     "fill",
     "blue"},
    {"ancestor_rule_current_color",
     "<g class='a' color='green'><rect id='t'/></g>",
     {{".a", "fill:currentColor"}},
     "fill",
     "green"},
    {"ancestor_rule_inherit",
     "<g fill='blue'><g class='a' fill='red'><rect id='t'/></g></g>",
     {{".a", "fill:inherit"}},
     "fill",
     "blue"},
    {"attribute_inherit", "<g fill='red'><rect id='t' fill='inherit'/></g>", {}, "fill", "red"},
    {"not_inherited", "<g clip-path='url(#c)'><rect id='t'/></g>", {}, "clip-path", ""},
    {"own_current_color", "<rect id='t' fill='currentColor' color='red'/>", {}, "fill", "red"},
    {"ancestor_current_color", "<g fill='currentColor' color='blue'><rect id='t'/></g>", {}, "fill", "blue"},
    {"ancestor_current_color_restarts_at_parent",
     "<g fill='currentColor' color='blue'><rect id='t' color='red'/></g>",
     {},
     "fill",
     "blue"},
    {"current_color_reads_the_attribute_only",
     "<rect id='t' fill='currentColor' style='color:red'/>",
     {},
     "fill",
     "black"},
    {"current_color_in_style", "<rect id='t' style='fill:currentColor' color='red'/>", {}, "fill", "red"},
    {"current_color_in_rule", "<rect id='t' class='a' color='green'/>", {{".a", "fill:currentColor"}}, "fill", "green"},
    {"current_color_in_ancestor_style",
     "<g style='fill:currentColor' color='blue'><rect id='t'/></g>",
     {},
     "fill",
     "blue"},
    {"current_color_inherited_color",
     "<g color='blue'><rect id='t' style='fill:currentColor'/></g>",
     {},
     "fill",
     "blue"},
    {"inherit_in_style", "<g fill='red'><rect id='t' fill='blue' style='fill:inherit'/></g>", {}, "fill", "red"},
    {"inherit_in_rule",
     "<g fill='red'><rect id='t' class='a' fill='blue'/></g>",
     {{".a", "fill:inherit"}},
     "fill",
     "red"},
    {"inherit_in_ancestor_style",
     "<g fill='red'><g style='fill:inherit' fill='blue'><rect id='t'/></g></g>",
     {},
     "fill",
     "red"},
    {"nothing_anywhere", "<rect id='t'/>", {}, "fill", "black"},
};

// Carries no state of its own; each run reads its row through GetParam.
class Cascade : public ::testing::TestWithParam<CascadeCase> {};

} // namespace

// Only fill, stroke and clip-path have getters here; a row naming any other property would compare
// an empty value.
TEST_P(Cascade, FindsTheValueByTheStatedOrder)
{
    const CascadeCase &c = GetParam();
    Drawing drawing(Svg(c.inner));
    if (!c.rules.empty())
        drawing.AddSheet(c.rules);
    const std::string property = c.property;
    std::string value;
    if (property == "fill")
        value = drawing["t"].GetFill();
    else if (property == "stroke")
        value = drawing["t"].GetStroke();
    else if (property == "clip-path")
        value = drawing["t"].GetClipPath();
    EXPECT_EQ(value, c.expected);
}

INSTANTIATE_TEST_SUITE_P(Table, Cascade, ::testing::ValuesIn(CascadeCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(CascadeRules, ASheetAddedAfterTheFirstLookupIsSeenOnlyAfterClearingTheCache)
{
    Drawing drawing(Svg("<rect id='t' class='a' fill='blue'/>"));
    EXPECT_EQ(drawing["t"].GetFill(), "blue");
    // The first lookup finds no rule and records that in the element's state, which later lookups
    // reuse.
    EXPECT_EQ(drawing["t"].StyleState(), TFindStyleState::fssNotFound);
    drawing.AddSheet({{".a", "fill:red"}});
    // Still blue: the cached state from the first lookup hides the sheet added afterwards.
    EXPECT_EQ(drawing["t"].GetFill(), "blue");
    // After the cache is cleared, the next lookup consults the sheets again and stores the one
    // matching rule body as the cache's single entry.
    drawing["t"].ClearStyleCache();
    EXPECT_EQ(drawing["t"].GetFill(), "red");
    EXPECT_EQ(drawing["t"].StyleState(), TFindStyleState::fssFound);
    ASSERT_EQ(drawing["t"].StyleCache().size(), 1u);
    EXPECT_EQ(drawing["t"].StyleCache()[0].attr, "fill:red");
}

namespace {

// Expected pixels as GetFillColor and GetStrokeColor return them, with opacities already
// multiplied into alpha.
struct ColourCase {
    const char *name;
    const char *inner;
    TBGRAPixel fill;
    TBGRAPixel stroke;
    bool againstRsvg; // where the rules agree with CSS
};

void PrintTo(const ColourCase &c, std::ostream *os)
{
    *os << c.name;
}

// Stands for a stroke that is none, unknown or fully faded, and for any colour whose alpha rounds
// to 0, which also zeroes its channels.
constexpr TBGRAPixel Transparent{0, 0, 0, 0};

// Alpha is the product of the opacities times 255, rounded. opacities_multiply: 0.3 × 0.7 × 255 =
// 53.55, giving 54. faint: 0.04 × 255 = 10.2, giving 10. translucent_colour: 0.5 × 0.5 × 255 =
// 63.75, giving 64. own_opacity_replaces_the_group: 0.8 × 255 = 204, not 0.4 × 255.
// opacity_clamped: a fill-opacity of 2 clamps to 1, giving 255, and a stroke-opacity of -1 clamps
// to 0, giving Transparent.
const ColourCase ColourCases[] = {
    {"plain", "<rect id='t' width='1' height='1' fill='rgb(100,150,200)'/>", {100, 150, 200, 255}, Transparent, true},
    {"none_any_case",
     "<rect id='t' width='1' height='1' fill=' NoNe ' stroke='NONE'/>",
     {0, 0, 0, 255},
     Transparent,
     true},
    {"not_a_colour",
     "<rect id='t' width='1' height='1' fill='gren' stroke='gren'/>",
     {0, 0, 0, 255},
     Transparent,
     true},
    {"group_opacity",
     "<g opacity='0.5'><rect id='t' width='1' height='1' fill='red' stroke='blue'/></g>",
     {255, 0, 0, 128},
     {0, 0, 255, 128},
     false},
    {"own_opacity_replaces_the_group",
     "<g opacity='0.5'><rect id='t' width='1' height='1' fill='red' opacity='0.8'/></g>",
     {255, 0, 0, 204},
     Transparent,
     false},
    {"opacities_multiply",
     "<rect id='t' width='1' height='1' fill='rgb(100,150,200)' opacity='0.3' fill-opacity='0.7'/>",
     {100, 150, 200, 54},
     Transparent,
     true},
    {"faint",
     "<rect id='t' width='1' height='1' fill='rgb(100,150,200)' fill-opacity='0.04'/>",
     {100, 150, 200, 10},
     Transparent,
     true},
    {"opacity_clamped",
     "<rect id='t' width='1' height='1' fill='red' fill-opacity='2' stroke='red' stroke-opacity='-1'/>",
     {255, 0, 0, 255},
     Transparent,
     true},
    {"opacity_percent_is_no_number",
     "<rect id='t' width='1' height='1' fill='red' fill-opacity='50%'/>",
     {255, 0, 0, 255},
     Transparent,
     false},
    {"zero_alpha_is_all_zero", "<rect id='t' width='1' height='1' fill='rgba(9,9,9,0.001)'/>", Transparent, Transparent,
     true},
    {"translucent_colour",
     "<rect id='t' width='1' height='1' fill='rgba(255,0,0,0.5)' fill-opacity='0.5'/>",
     {255, 0, 0, 64},
     Transparent,
     true},
    {"current_color",
     "<g color='blue' fill='currentColor'><rect id='t' width='1' height='1'/></g>",
     {0, 0, 255, 255},
     Transparent,
     true},
    {"style_over_attribute",
     "<rect id='t' width='1' height='1' fill='blue' style='fill:lime'/>",
     {0, 255, 0, 255},
     Transparent,
     true},
    {"inherited_through_groups",
     "<g style='fill:teal'><g><rect id='t' width='1' height='1'/></g></g>",
     {0, 128, 128, 255},
     Transparent,
     true},
    {"hex_without_hash", "<rect id='t' width='1' height='1' fill='f00'/>", {255, 0, 0, 255}, Transparent, false},
    {"unknown_with_nothing_to_inherit",
     "<g><rect id='t' width='1' height='1' fill='inherit'/></g>",
     {0, 0, 0, 255},
     Transparent,
     true},
    {"stroke_colour",
     "<rect id='t' width='1' height='1' stroke='#00f' stroke-opacity='0.25'/>",
     {0, 0, 0, 255},
     {0, 0, 255, 64},
     false},
};

class Colours : public ::testing::TestWithParam<ColourCase> {};

// Rounds channel × alpha / 255 to the nearest integer. For example, 200 at alpha 54 gives (10800 +
// 127) / 255 = 42. PNG stores unpremultiplied colour, whose channels are coarse at low alpha, so
// the test compares premultiplied values instead.
int Premultiplied(uint8_t channel, uint8_t alpha)
{
    return (channel * alpha + 127) / 255;
}

} // namespace

// Every row is checked against the table. Only rows marked againstRsvg are also drawn by
// rsvg-convert. Those rows have no visible stroke, so the reference pixel holds the fill alone.
TEST_P(Colours, FillAndStrokeColoursFollowTheCascadeAndOpacities)
{
    const ColourCase &c = GetParam();
    Drawing drawing(Svg(c.inner));
    EXPECT_EQ(drawing["t"].GetFillColor(), c.fill);
    EXPECT_EQ(drawing["t"].GetStrokeColor(), c.stroke);
    if (!c.againstRsvg)
        return;
    // A missing rsvg-convert fails the row instead of skipping it.
    ASSERT_TRUE(testsupport::HaveProgram("rsvg-convert"));
    const std::string svg = Svg(c.inner);
    // The temporary directory and both files in it are removed when dir goes out of scope at the
    // end of the test.
    QTemporaryDir dir;
    const QString svgPath = dir.filePath("c.svg"), pngPath = dir.filePath("c.png");
    testsupport::WriteFileBytes(svgPath.toStdString(), std::vector<uint8_t>(svg.begin(), svg.end()));
    // A nonzero exit from rsvg-convert ends the row here, before a missing PNG is read.
    ASSERT_EQ(testsupport::RunProgram("rsvg-convert", {"-o", pngPath, svgPath}), 0);
    const TBGRAPixel pixel = testsupport::LoadReferencePicture(pngPath.toStdString()).GetPixelAt(0, 0);
    // What we draw: a none fill leaves the pixel empty.
    const TBGRAPixel ours = drawing["t"].IsFillNone() ? Transparent : drawing["t"].GetFillColor();
    // Premultiplying by 255 leaves alpha unchanged, so this compares the two alphas directly,
    // within 1.
    EXPECT_NEAR(Premultiplied(pixel.alpha, 255), ours.alpha, 1);
    // Because the channels are compared premultiplied, a pixel with alpha 0 compares as all zero
    // whatever colour it holds.
    EXPECT_NEAR(Premultiplied(pixel.red, pixel.alpha), Premultiplied(ours.red, ours.alpha), 1);
    EXPECT_NEAR(Premultiplied(pixel.green, pixel.alpha), Premultiplied(ours.green, ours.alpha), 1);
    EXPECT_NEAR(Premultiplied(pixel.blue, pixel.alpha), Premultiplied(ours.blue, ours.alpha), 1);
}

INSTANTIATE_TEST_SUITE_P(Table, Colours, ::testing::ValuesIn(ColourCases),
                         [](const auto &info) { return std::string(info.param.name); });

// Exercises the single-value, unit and list readers on a rect whose parent group supplies
// stroke-width in its style and fill and widths as attributes.
TEST(CascadeReaders, InheritedStyleAttributeAndListReaders)
{
    Drawing drawing(Svg("<g id='p' style='stroke-width:3' fill='red' widths='1 2'>"
                        "<rect id='t' x='5mm' values='1, 2 x' color='#0f0' fill='currentColor' "
                        "xlink:href='#a' title='plain' empty=' inherit '/></g>"));
    SquareElement &t = drawing["t"];
    // Ancestors' declarations, never their attributes.
    EXPECT_EQ(t.GetInheritedStyleValue("stroke-width"), "3");
    // The parent's fill is an attribute, not a declaration, so the default "none" is returned.
    EXPECT_EQ(t.GetInheritedStyleValue("fill", "none"), "none");
    // The value currentColor resolves to the element's own color attribute.
    EXPECT_EQ(t.GetAttribute("fill"), "#0f0");
    // With the third argument set, widths is taken from the parent's attribute. The parent's
    // stroke-width exists only in its style, so the default "d" is returned instead.
    EXPECT_EQ(t.GetAttribute("stroke-width", "d", true), "d");
    EXPECT_EQ(t.GetAttribute("widths", "", true), "1 2");
    EXPECT_EQ(t.GetAttribute("widths"), "");
    // A value of " inherit " with surrounding spaces is not returned as text; without inheritance
    // the default "d" comes back.
    EXPECT_EQ(t.GetAttribute("empty", "d"), "d");
    EXPECT_EQ(t.GetAttribute("xlink:href"), "#a");
    // There is no xlink:title attribute, so the lookup falls back to the unprefixed title.
    EXPECT_EQ(t.GetAttribute("xlink:title"), "plain");
    EXPECT_EQ(t.GetAttributeWithUnit("x"), (TFloatWithCSSUnit{5, TCSSUnit::cuMillimeter}));
    EXPECT_EQ(t.GetAttributeWithUnit("y", {7, TCSSUnit::cuPixel}), (TFloatWithCSSUnit{7, TCSSUnit::cuPixel}));
    // "5mm" carries a unit, so the plain float reader returns the default -1.
    EXPECT_EQ(t.GetAttributeFloat("x", -1), -1);
    // In "1, 2 x", the item that is not a number becomes 0.
    EXPECT_EQ(t.GetArrayOfFloatAttribute("values"), (ArrayOfSingle{1, 2, 0}));
    EXPECT_EQ(t.GetArrayOfFloatAttribute("widths"), (ArrayOfSingle{1, 2}));
    // With the flag false, the list is read from the element alone, and the widths held only by
    // the parent are not seen.
    EXPECT_TRUE(t.GetArrayOfFloatAttribute("widths", false).empty());
    EXPECT_TRUE(t.GetArrayOfLengthAttribute("missing").empty());
    EXPECT_TRUE(t.GetArrayOfLengthAttributeOrStyle("missing").empty());
    // The unitless 3 from the parent's style comes back as cuCustom.
    EXPECT_EQ(t.GetArrayOfLengthAttributeOrStyle("stroke-width"), (ArrayOfTFloatWithCSSUnit{{3, TCSSUnit::cuCustom}}));
    EXPECT_TRUE(t.HasAttribute("empty"));
    // fill is present only as an attribute, never as a style declaration.
    EXPECT_FALSE(t.HasStyleValue("fill"));
}
