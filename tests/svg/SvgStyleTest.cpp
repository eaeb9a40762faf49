// Style sheets: how a sheet becomes rulesets, the rulesets' operations, the cascade they join
// (against rsvg-convert where SVG agrees), and sheets built to be slow. Colour profiles too.
#include "SvgStyle.h"

#include "BGRASVG.h"
#include "RsvgComparison.h"
#include "SvgColorProfile.h"
#include "SvgShapes.h"

#include <gtest/gtest.h>

using U = TCSSUnit;

// Lets gtest print a ruleset as {"selector", "declarations"} in failure messages.
void PrintTo(const TSVGRuleset &ruleset, std::ostream *out)
{
    *out << "{\"" << ruleset.selector << "\", \"" << ruleset.declarations << "\"}";
}

namespace {

std::string Drawing(const std::string &body, int width = 40, int height = 20)
{
    return "<svg xmlns='http://www.w3.org/2000/svg' width='" + std::to_string(width) + "' height='" +
           std::to_string(height) + "'>" + body + "</svg>";
}

// Copies the rulesets in index order for whole-list comparisons.
std::vector<TSVGRuleset> Rulesets(const TSVGStyle &style)
{
    std::vector<TSVGRuleset> rulesets;
    for (int i = 0; i < style.RulesetCount(); ++i)
        rulesets.push_back(style.GetRuleset(i));
    return rulesets;
}

// Throws std::bad_cast unless element 0 is the style sheet.
TSVGStyle &FirstStyle(TBGRASVG &svg)
{
    return dynamic_cast<TSVGStyle &>(*svg.Content().ElementAt(0));
}

} // namespace

TEST(SvgStyle, SheetsBecomeOneRulesetPerSelector)
{
    struct Case {
        std::string sheet;
        std::vector<TSVGRuleset> rulesets;
    };
    // A stray "}" ends parsing. "@media" becomes one ruleset with its inner braces removed. A
    // selector list gives one ruleset per selector. A repeated selector merges, with the later
    // declarations first ("fill:blue;fill:red"). An unclosed comment drops the rest of the sheet.
    const Case cases[] = {
        {"rect { fill: red }\n.a { stroke: blue }", {{"rect", "fill: red"}, {".a", "stroke: blue"}}},
        {"rect { ; ;\n } circle{fill:red}", {{"circle", "fill:red"}}},
        {"rect{fill:red}} circle{fill:blue} ellipse{fill:green}", {{"rect", "fill:red"}}},
        {"@media print { rect { fill: red } }", {{"@media print", "rect  fill: red"}}},
        {"rect{fill:red} text after the last brace", {{"rect", "fill:red"}}},
        {"/* head */ rect/* one */{ fill: /* two */red }", {{"rect", "fill: red"}}},
        {"rect, circle{fill:red}", {{"rect", "fill:red"}, {"circle", "fill:red"}}},
        {".cls-1,.cls-3{fill:#fff}.cls-1,.cls-2{stroke:#231f20}",
         {{".cls-1", "stroke:#231f20;fill:#fff"}, {".cls-3", "fill:#fff"}, {".cls-2", "stroke:#231f20"}}},
        {"rect{fill:red}rect{fill:blue}", {{"rect", "fill:blue;fill:red"}}},
        {"rect{fill:red} /* circle{fill:blue}", {{"rect", "fill:red"}}},
        {"", {}},
    };
    // One style is reused for every case, so the exact-list checks show that each parse replaces
    // the earlier rulesets.
    auto svg = TBGRASVG::CreateWithText(Drawing("<style/>"));
    TSVGStyle &style = FirstStyle(*svg);
    for (const Case &c : cases) {
        style.ParseStyleSheet(c.sheet);
        EXPECT_EQ(Rulesets(style), c.rulesets) << c.sheet;
        // Each expected selector is unique, so FindRuleset must return its own position.
        for (size_t i = 0; i < c.rulesets.size(); ++i)
            EXPECT_EQ(style.FindRuleset(c.rulesets[i].selector), static_cast<int>(i)) << c.sheet;
    }
}

TEST(SvgStyle, RulesetOperations)
{
    auto svg = TBGRASVG::CreateWithText(Drawing("<style>rect{fill:red}</style>"));
    TSVGStyle &style = FirstStyle(*svg);
    // With one ruleset, both -1 and 1 are out of range.
    for (int bad : {-1, 1}) {
        // The inner try checks the message and rethrows, so EXPECT_THROW still sees the Exception.
        EXPECT_THROW(
            try { style.GetRuleset(bad); } catch (const Exception &e) {
                EXPECT_STREQ(e.what(), "Invalid index");
                throw;
            },
            Exception);
        EXPECT_THROW(
            try {
                style.SetRuleset(bad, {"a", "b"});
            } catch (const Exception &e) {
                EXPECT_STREQ(e.what(), "Invalid index");
                throw;
            },
            Exception);
    }
    // AddRuleset returns the new index. A second "rect" is allowed, and FindRuleset returns the
    // first one with an exactly matching, case-sensitive selector.
    EXPECT_EQ(style.AddRuleset({".a", "stroke:blue"}), 1);
    EXPECT_EQ(style.AddRuleset({"rect", "fill:green"}), 2);
    EXPECT_EQ(style.FindRuleset("rect"), 0);
    EXPECT_EQ(style.FindRuleset("RECT"), -1);
    EXPECT_EQ(style.FindRuleset(" rect"), -1);
    EXPECT_EQ(style.IndexOfRuleset({"rect", "fill:green"}), 2);
    EXPECT_EQ(style.IndexOfRuleset({"rect", "fill:blue"}), -1);

    // Replacing index 0 renames it, so the first "rect" is now at 2.
    style.SetRuleset(0, {"circle", "fill:red"});
    EXPECT_EQ(style.FindRuleset("rect"), 2);
    EXPECT_EQ(style.FindRuleset("circle"), 0);
    // Removal matches the whole ruleset. Removing an absent one changes nothing.
    style.RemoveRuleset({"circle", "fill:red"});
    style.RemoveRuleset({"absent", ""});
    EXPECT_EQ(Rulesets(style), (std::vector<TSVGRuleset>{{".a", "stroke:blue"}, {"rect", "fill:green"}}));
    EXPECT_EQ(style.FindRuleset("rect"), 1);
    style.ClearRulesets();
    EXPECT_EQ(style.RulesetCount(), 0);
    EXPECT_EQ(style.FindRuleset("rect"), -1);
}

TEST(SvgStyle, ConvertLengthsToUnitRewritesTheThreeLengths)
{
    auto svg = TBGRASVG::CreateWithText(
        Drawing("<style>rect{stroke-width:96px;fill:red;font-size:1in}.a{stroke-dashoffset:9.6}</style>"));
    TSVGStyle &style = FirstStyle(*svg);
    // Only stroke-width, font-size and stroke-dashoffset are rewritten: 96px and 1in become
    // 25.4mm, and the unitless 9.6 becomes 2.54mm. Fill is left alone, and each rewritten
    // declaration gains a space after its colon.
    style.ConvertLengthsToUnit(U::cuMillimeter);
    EXPECT_EQ(Rulesets(style), (std::vector<TSVGRuleset>{{"rect", "stroke-width: 25.4mm;fill:red;font-size: 25.4mm"},
                                                         {".a", "stroke-dashoffset: 2.54mm"}}));
}

TEST(SvgStyle, ReloadReadsTheTextAndCharacterDataAgain)
{
    auto svg =
        TBGRASVG::CreateWithText(Drawing("<style>rect{fill:red}<![CDATA[.a>b{x:y} circle{fill:blue}]]></style>"));
    TSVGStyle &style = FirstStyle(*svg);
    EXPECT_EQ(Rulesets(style),
              (std::vector<TSVGRuleset>{{"rect", "fill:red"}, {".a>b", "x:y"}, {"circle", "fill:blue"}}));
    // Rulesets added in memory are not written into the document's text.
    style.AddRuleset({"kept", "in memory"});
    EXPECT_EQ(svg->GetSvgText().find("kept"), std::string::npos);
    // Reloading rereads both the text node and the character data, so "kept" is dropped and only
    // the first entry changes.
    style.GetXmlNode().first_child().set_value("ellipse{fill:green}");
    style.ReloadStyleSheet();
    EXPECT_EQ(Rulesets(style),
              (std::vector<TSVGRuleset>{{"ellipse", "fill:green"}, {".a>b", "x:y"}, {"circle", "fill:blue"}}));
}

TEST(SvgColorProfile, AttributesReadAndWritten)
{
    auto svg = TBGRASVG::CreateWithText(
        Drawing("<colorprofile local='id' name='sRGB' xlink:href='#p' xmlns:xlink='http://www.w3.org/1999/xlink'/>"
                "<colorprofile/>"));
    auto &profile = dynamic_cast<TSVGColorProfile &>(*svg->Content().ElementAt(0));
    auto &bare = dynamic_cast<TSVGColorProfile &>(*svg->Content().ElementAt(1));
    EXPECT_EQ(profile.GetLocal(), "id");
    EXPECT_EQ(profile.GetName(), "sRGB");
    EXPECT_EQ(profile.GetHref(), "#p");
    EXPECT_EQ(bare.GetRenderingIntent(), TSVGRenderingIntent::sriAuto);
    EXPECT_EQ(bare.GetName(), "");
    bare.SetLocal("l");
    bare.SetName("n");
    bare.SetHref("data:,x");
    EXPECT_STREQ(bare.GetXmlNode().attribute("local").value(), "l");
    EXPECT_STREQ(bare.GetXmlNode().attribute("name").value(), "n");
    EXPECT_EQ(bare.GetHref(), "data:,x");
    const std::pair<const char *, TSVGRenderingIntent> intents[] = {
        {"auto", TSVGRenderingIntent::sriAuto},
        {"perceptual", TSVGRenderingIntent::sriPerceptual},
        {"relative-colorimetric", TSVGRenderingIntent::sriRelativeColorimetric},
        {"saturation", TSVGRenderingIntent::sriSaturation},
        {"absolute-colorimetric", TSVGRenderingIntent::sriAbsoluteColorimetric},
    };
    for (const auto &[text, intent] : intents) {
        bare.SetRenderingIntent(intent);
        EXPECT_STREQ(bare.GetXmlNode().attribute("rendering-intent").value(), text);
        EXPECT_EQ(bare.GetRenderingIntent(), intent);
    }
    bare.GetXmlNode().attribute("rendering-intent").set_value("Perceptual");
    // The intent name is matched case-sensitively. The unknown "Perceptual" reads back as the
    // absolute-colorimetric intent.
    EXPECT_EQ(bare.GetRenderingIntent(), TSVGRenderingIntent::sriAbsoluteColorimetric);
}

TEST(SvgStyleReference, TheCascadeMatchesRsvg)
{
    const std::string squares = "<rect x='0' width='10' height='10'/><rect x='10' class='a' width='10' height='10'/>"
                                "<rect x='20' class='a b' width='10' height='10'/>"
                                "<circle class='a' cx='35' cy='5' r='5'/>";
    const std::pair<std::string, std::string> cases[] = {
        {"tag_class_tag_class", "<style>rect{fill:red} .a{fill:blue} rect.b{fill:green}</style>" + squares},
        {"declaration_rule_attribute", "<style>rect{fill:blue}</style><rect width='10' height='10' fill='red'/>"
                                       "<rect x='10' width='10' height='10' fill='red' style='fill:green'/>"},
        {"selector_list", "<style>rect, circle{fill:teal}</style>" + squares},
        {"comments", "<style>/* rect{fill:red} */ .a/* x */{fill:/* y */navy}</style>" + squares},
        {"class_in_two_grouped_rules", "<style>.a,.c{fill:#fc0}.a,.b{stroke:#231f20;stroke-width:2}</style>" + squares},
        {"later_rule_wins", "<style>.a{fill:red;stroke:blue;stroke-width:2}.a{fill:green}</style>" + squares},
        {"character_data", "<style><![CDATA[rect>x{} .a{fill:purple}]]></style>" + squares},
        {"sheet_in_definitions",
         "<defs><style>rect{fill:olive} .b{stroke:navy;stroke-width:3}</style></defs>" + squares},
        {"sheet_in_definitions_after_the_shapes", squares + "<defs><style>.a{fill:maroon}</style></defs>"},
    };
    // An empty result means the picture matched rsvg-convert's. The name labels pictures kept on a
    // mismatch.
    for (const auto &[name, body] : cases)
        EXPECT_EQ(svgtest::DifferenceFromRsvg(Drawing(body), "style_" + name), "");
}

// Where our cascade knows less than CSS: only tag, class and tag.class selectors match, and a
// sheet inside a group styles that group only.
TEST(SvgStyle, SelectorsBeyondTagAndClassStyleNothing)
{
    const std::string rect = "<rect id='r' class='a' width='10' height='10'/>";
    const std::string sheets[] = {
        "#r{fill:red}", "svg rect{fill:red}", "rect[width]{fill:red}", "rect:first-child{fill:red}", ".a.a{fill:red}",
    };
    for (const std::string &sheet : sheets) {
        auto svg = TBGRASVG::CreateWithText(Drawing("<style>" + sheet + "</style>" + rect));
        // Black is the default fill, so it shows that the sheet did not apply.
        EXPECT_EQ(dynamic_cast<TSVGElement &>(*svg->Content().ElementAt(1)).GetFillColor(), BGRA(0, 0, 0)) << sheet;
    }
    auto grouped = TBGRASVG::CreateWithText(Drawing("<g><style>rect{fill:red}</style>" + rect + "</g>" + rect));
    auto &group = dynamic_cast<TSVGElementWithContent &>(*grouped->Content().ElementAt(0));
    // The sheet inside the group reddens the group's rectangle but not the one outside.
    EXPECT_EQ(group.Content().ElementAt(1)->GetFillColor(), BGRA(255, 0, 0));
    EXPECT_EQ(grouped->Content().ElementAt(1)->GetFillColor(), BGRA(0, 0, 0));
}

TEST(SvgStyleHostile, ASheetOfManyRulesStylesManyElements)
{
    std::string sheet, shapes;
    // Odd classes are red and even ones blue. The last rectangles at x 299 and 298 are i 99899
    // (red) and 99898 (blue).
    for (int i = 0; i < 100000; ++i) {
        sheet += ".c" + std::to_string(i) + "{fill:#" + (i % 2 ? "f00" : "00f") + "}";
        shapes += "<rect class='c" + std::to_string(i) + "' x='" + std::to_string(i % 300) + "' width='1' height='1'/>";
    }
    auto svg = TBGRASVG::CreateWithText(Drawing("<style>" + sheet + "</style>" + shapes, 300, 10));
    // There is one ruleset per class selector.
    EXPECT_EQ(FirstStyle(*svg).RulesetCount(), 100000);
    const TBGRABitmap picture = svgtest::DrawWhole(*svg);
    EXPECT_EQ(picture.GetPixelAt(299, 0), BGRA(255, 0, 0));
    EXPECT_EQ(picture.GetPixelAt(298, 0), BGRA(0, 0, 255));
}

TEST(SvgStyleHostile, BracesAndAnOpenCommentEndQuickly)
{
    // 1 MiB of opening braces, of closing braces, of both, and an unclosed comment after a rule.
    for (const std::string &text :
         {std::string(1 << 20, '{'), std::string(1 << 20, '}'), std::string(1 << 19, '{') + std::string(1 << 19, '}'),
          "rect{fill:red}/*" + std::string(1 << 20, '*')}) {
        auto braces = TBGRASVG::CreateWithText(Drawing("<style>" + text + "</style><rect width='10' height='10'/>"));
        // None of these sheets may yield more than the single leading rule.
        EXPECT_LE(FirstStyle(*braces).RulesetCount(), 1);
        // Drawing must also end quickly with such a sheet in place.
        svgtest::DrawWhole(*braces);
    }
}
