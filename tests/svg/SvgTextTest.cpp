// Text elements: their properties, the text they collect through spans and references, and the
// bounds that keep hostile reference chains and deep nesting cheap.
#include "SvgText.h"
#include "BGRASVG.h"

#include <gtest/gtest.h>

#include <functional>
#include <typeindex>
#include <typeinfo>

using U = TCSSUnit;

namespace {

std::unique_ptr<TBGRASVG> Parse(const std::string &body)
{
    // The root declares the SVG and xlink namespaces so that xlink:href attributes in the bodies
    // are read.
    return TBGRASVG::CreateWithText(
        "<svg xmlns='http://www.w3.org/2000/svg' xmlns:xlink='http://www.w3.org/1999/xlink'>" + body + "</svg>");
}

// Any element of the drawing by identifier, also inside groups, which register their children in
// links of their own.
template <typename T = TSVGText> T &Find(TBGRASVG &document, const std::string &id)
{
    T *found = nullptr;
    document.VisitElements(
        [&](TSVGElement *element, void *, bool &) {
            // The first element with this id whose cast to T succeeds is kept; dynamic_cast gives
            // null for an element of another type, and a later element with the same id is then
            // still tried.
            if (!found && element->GetID() == id)
                found = dynamic_cast<T *>(element);
        },
        nullptr, true);
    EXPECT_NE(found, nullptr) << id;
    return *found;
}

// "<text id='tN'><tref xlink:href='#tN-1'/>...</text>" for N = 1 .. count, each holding `references`
// references to the one before; t0 holds `bottom`.
std::string ReferenceChain(int count, int references, const std::string &bottom)
{
    // With references = 2 each level doubles the one below, so t40 would nominally expand to 2^40
    // copies of bottom; with references = 1 the chain is simply long.
    std::string body = "<text id='t0'>" + bottom + "</text>";
    for (int i = 1; i <= count; ++i) {
        body += "<text id='t" + std::to_string(i) + "'>";
        for (int r = 0; r < references; ++r)
            body += "<tref xlink:href='#t" + std::to_string(i - 1) + "'/>";
        body += "</text>";
    }
    return body;
}

} // namespace

TEST(SvgText, FactoryRowsAndTheNamesWritten)
{
    // The tags are spelled in mixed case (TSPAN, textpath, glyphref), yet each must map to its
    // class, in document order.
    auto document = Parse("<text/><TSPAN/><tref/><textpath/><altGlyph/><altglyphdef/><altGlyphItem/><glyphref/>");
    const std::type_index expected[] = {typeid(TSVGText),         typeid(TSVGTSpan),    typeid(TSVGTRef),
                                        typeid(TSVGTextPath),     typeid(TSVGAltGlyph), typeid(TSVGAltGlyphDef),
                                        typeid(TSVGAltGlyphItem), typeid(TSVGGlyphRef)};
    ASSERT_EQ(document->Content().CountItems(), 8);
    for (int i = 0; i < 8; ++i) {
        const TSVGElement &element = *document->Content().ElementAt(i);
        EXPECT_EQ(std::type_index(typeid(element)), expected[i]) << i;
    }

    // Created through the API, they are written as SVG spells them and read back as their classes.
    auto created = Parse("");
    TSVGContent &content = created->Content();
    // Elements appended through the API must be written under the camel-case names SVG uses, which
    // is checked by searching the written text.
    content.AppendElement<TSVGTextPath>();
    content.AppendElement<TSVGAltGlyph>();
    content.AppendElement<TSVGAltGlyphDef>();
    content.AppendElement<TSVGAltGlyphItem>();
    content.AppendElement<TSVGGlyphRef>();
    const std::string text = created->GetSvgText();
    for (const char *tag : {"<textPath", "<altGlyph", "<altGlyphDef", "<altGlyphItem", "<glyphRef"})
        EXPECT_NE(text.find(tag), std::string::npos) << tag << " in " << text;
    // Reading the written text back must give the same classes in the same order.
    auto reread = TBGRASVG::CreateWithText(text);
    for (int i = 0; i < 5; ++i) {
        const TSVGElement &read = *reread->Content().ElementAt(i);
        const TSVGElement &made = *created->Content().ElementAt(i);
        EXPECT_EQ(std::type_index(typeid(read)), std::type_index(typeid(made)));
    }
}

TEST(SvgText, PropertiesDefaultAndInheritThroughGroupAndText)
{
    auto document = Parse("<text id='plain'/><g font-family='serif' font-size='20' font-weight='bold' "
                          "text-anchor='end'><text id='t' font-style='oblique'><tspan id='s'>x</tspan></text></g>");
    TSVGText &plain = Find(*document, "plain");
    EXPECT_EQ(plain.GetFontFamily(), "sans-serif");
    EXPECT_FALSE(plain.GetFontBold());
    EXPECT_FALSE(plain.GetFontItalic());
    EXPECT_EQ(plain.GetFontStyle(), TFontStyle());
    EXPECT_EQ(plain.GetTextDecoration(), "none");
    EXPECT_EQ(plain.GetTextAnchor(), TSVGTextAnchor::staStart);
    EXPECT_EQ(plain.GetDirection(), TSVGTextDirection::stdLtr);
    EXPECT_EQ(plain.GetLengthAdjust(), TSVGLengthAdjust::slaSpacing);
    EXPECT_EQ(plain.GetTextLength().value, 0);
    EXPECT_TRUE(plain.GetX().empty() && plain.GetDY().empty() && plain.GetRotate().empty());
    // Outside drawing no font-size context is active, so the size reads as 0 rather than as any
    // default.
    EXPECT_EQ(plain.GetFontSize().value, 0); // no font-size context outside drawing

    TSVGText &span = Find(*document, "s");
    EXPECT_EQ(span.GetFontFamily(), "serif");
    EXPECT_EQ(span.GetFontFamilyList(), (std::vector<TFontFamilyName>{{"serif", true}}));
    // Bold comes from the group and italic from the text's oblique style; the span combines both.
    EXPECT_EQ(span.GetFontStyle(), fsBold | fsItalic);
    EXPECT_EQ(span.GetTextAnchor(), TSVGTextAnchor::staEnd);
    // The size of the innermost font-size context: the group's, through the text, into the span.
    auto &group = dynamic_cast<TSVGGroup &>(*document->Content().ElementAt(1));
    // The contexts are set up from the outermost to the innermost and stay alive as locals for the
    // conversion below, where the group's 20 reaches the span through the text, neither of which
    // sets a size.
    TFontSizeContext groupSize(group, true), textSize(Find(*document, "t"), false), spanSize(span, false);
    EXPECT_EQ(span.Units().ConvertHeight(span.GetFontSize(), U::cuPixel).value, 20);
}

TEST(SvgText, PropertyTextsAsRead)
{
    struct Case {
        const char *attributes;
        std::function<bool(TSVGText &)> holds;
    };
    // Keywords are matched case-sensitively ('Bold', 'Middle' and 'RTL' fall back to defaults),
    // blanks around a font weight are ignored, 600 counts as bold and 500 does not, and an unknown
    // lengthAdjust reads as spacingAndGlyphs.
    const Case cases[] = {
        {"font-weight='Bold'", [](TSVGText &t) { return !t.GetFontBold(); }},
        {"font-weight=' bold '", [](TSVGText &t) { return t.GetFontBold(); }},
        {"font-weight='bolder'", [](TSVGText &t) { return t.GetFontBold(); }},
        {"font-weight='500'", [](TSVGText &t) { return !t.GetFontBold(); }},
        {"font-weight='600'", [](TSVGText &t) { return t.GetFontBold(); }},
        {"style='font-style:oblique'", [](TSVGText &t) { return t.GetFontItalic(); }},
        {"text-decoration='underline line-through'",
         [](TSVGText &t) { return t.GetFontStyle() == (fsUnderline | fsStrikeOut); }},
        {"text-decoration='underlined'", [](TSVGText &t) { return t.GetFontStyle() == TFontStyle(fsUnderline); }},
        {"text-anchor='middle'", [](TSVGText &t) { return t.GetTextAnchor() == TSVGTextAnchor::staMiddle; }},
        {"text-anchor='Middle'", [](TSVGText &t) { return t.GetTextAnchor() == TSVGTextAnchor::staStart; }},
        {"direction='rtl'", [](TSVGText &t) { return t.GetDirection() == TSVGTextDirection::stdRtl; }},
        {"direction='RTL'", [](TSVGText &t) { return t.GetDirection() == TSVGTextDirection::stdLtr; }},
        {"lengthAdjust='spacingAndGlyphs'",
         [](TSVGText &t) { return t.GetLengthAdjust() == TSVGLengthAdjust::slaSpacingAndGlyphs; }},
        {"lengthAdjust='other'",
         [](TSVGText &t) { return t.GetLengthAdjust() == TSVGLengthAdjust::slaSpacingAndGlyphs; }},
        {"x='1 2mm' dy='3' rotate='10 20'",
         [](TSVGText &t) {
             // A list keeps one entry per value with its own unit, and rotations are read as plain
             // numbers.
             return t.GetX().size() == 2 && t.GetX()[1].unit == U::cuMillimeter && t.GetDY().size() == 1 &&
                    t.GetRotate() == ArrayOfSingle{10, 20};
         }},
    };
    for (const Case &c : cases) {
        auto document = Parse(std::string("<text id='t' ") + c.attributes + "/>");
        EXPECT_TRUE(c.holds(Find(*document, "t"))) << c.attributes;
    }

    // A textPath without method or spacing reads as align and exact.
    auto paths = Parse("<text><textPath id='p' method='stretch' spacing='auto'/><textPath id='q'/></text>");
    EXPECT_EQ(Find<TSVGTextPath>(*paths, "p").GetMethod(), TSVGTextPathMethod::stpmStretch);
    EXPECT_EQ(Find<TSVGTextPath>(*paths, "p").GetSpacing(), TSVGTextPathSpacing::stpsAuto);
    EXPECT_EQ(Find<TSVGTextPath>(*paths, "q").GetMethod(), TSVGTextPathMethod::stpmAlign);
    EXPECT_EQ(Find<TSVGTextPath>(*paths, "q").GetSpacing(), TSVGTextPathSpacing::stpsExact);
}

TEST(SvgText, SettersWriteTheAttributeAndDropTheDeclaration)
{
    auto document = Parse("<text id='t' style='font-weight:normal;font-style:italic;text-decoration:none;"
                          "font-family:serif;font-size:3px;fill:red'/>");
    TSVGText &text = Find(*document, "t");
    // A style without italic is written as font-style normal, which overrides the italic that was
    // in the style declaration.
    text.SetFontStyle(fsBold | fsUnderline | fsStrikeOut);
    text.SetFontFamilyList({{"DejaVu Sans", false}, {"monospace", true}});
    text.SetFontSize({12, U::cuPoint});
    text.SetTextAnchor(TSVGTextAnchor::staMiddle);
    text.SetDirection(TSVGTextDirection::stdRtl);
    text.SetLengthAdjust(TSVGLengthAdjust::slaSpacingAndGlyphs);
    text.SetX({{1, U::cuPixel}, {2, U::cuMillimeter}});
    const pugi::xml_node node = text.GetXmlNode();
    EXPECT_STREQ(node.attribute("font-weight").value(), "bold");
    EXPECT_STREQ(node.attribute("font-style").value(), "normal");
    EXPECT_STREQ(node.attribute("text-decoration").value(), "underline line-through");
    // Families are joined with ", "; the generic flag does not change how the name is written.
    EXPECT_STREQ(node.attribute("font-family").value(), "DejaVu Sans, monospace");
    EXPECT_STREQ(node.attribute("font-size").value(), "12pt");
    EXPECT_STREQ(node.attribute("text-anchor").value(), "middle");
    EXPECT_STREQ(node.attribute("direction").value(), "rtl");
    EXPECT_STREQ(node.attribute("lengthAdjust").value(), "spacingAndGlyphs");
    EXPECT_STREQ(node.attribute("x").value(), "1px, 2mm");
    // Declarations for the properties just set are removed from the style attribute, while fill,
    // which no setter touched, remains.
    EXPECT_STREQ(node.attribute("style").value(), "fill:red");
}

TEST(SvgText, LengthsConvertedInTheirFontSizeContexts)
{
    // At 96 px per inch: the group gives 9.6 px, the text's 2em is 19.2 px = 0.2 in = 5.08 mm, and
    // the span's 1.5em of that is 28.8 px = 7.62 mm. Each em length is converted in its own
    // element's size, so the text's x of 1em gives 5.08 mm and the span's dx of 1em gives 7.62 mm.
    auto document = Parse("<g font-size='9.6px'><text id='t' font-size='2em' x='1em 1in' textLength='1in'>"
                          "<tspan id='s' font-size='1.5em' dx='1em'/><textPath id='p' startOffset='1in'/>"
                          "</text><text id='bare'/></g>");
    document->ConvertLengthsToUnit(U::cuMillimeter);
    const auto attribute = [&](const std::string &id, const char *name) {
        return std::string(Find<TSVGElement>(*document, id).GetXmlNode().attribute(name).value());
    };
    EXPECT_EQ(attribute("t", "font-size"), "5.08mm");
    EXPECT_EQ(attribute("s", "font-size"), "7.62mm");
    EXPECT_EQ(attribute("t", "x"), "5.08mm, 25.4mm");
    EXPECT_EQ(attribute("t", "textLength"), "25.4mm");
    EXPECT_EQ(attribute("s", "dx"), "7.62mm");
    EXPECT_EQ(attribute("p", "startOffset"), "25.4mm");
    // Conversion writes only the attributes that are present and creates none.
    EXPECT_FALSE(Find(*document, "bare").HasAttribute("x"));
    EXPECT_FALSE(Find(*document, "bare").HasAttribute("textLength"));
}

// One expected collected part: owner id, span nesting level, text after white-space handling,
// one-based UTF-8 byte start in the whole text, the owner's character index, and rotation.
struct ExpectedPart {
    std::string owner;
    int level;
    std::string text;
    int start;
    int charIndex;
    float rotation = 0;
};

TEST(SvgText, CollectedPartsFollowTheWhiteSpaceRules)
{
    struct Case {
        const char *name;
        std::string body;
        std::vector<ExpectedPart> parts;
    };
    // As the cases show, CharIndex counts the owner's own characters before collapsing: in "  a
    // b" the part after the span has index 7. The byte-start case has 2 + 4 bytes before x, so x
    // starts at 7, while ü is the owner's third character (index 2).
    const Case cases[] = {
        {"blanks collapse across spans",
         "<text id='t'>  a   b<tspan id='s'> c </tspan>  </text>",
         {{"t", 0, "a b", 1, 0}, {"s", 1, " c", 4, 0}, {"t", 0, "", 6, 7}}},
        {"line breaks and tabs are blanks", "<text id='t'>a\n\t\r b</text>", {{"t", 0, "a b", 1, 0}}},
        {"non-breaking spaces stay", "<text id='t'>a&#160;&#160;b</text>", {{"t", 0, "a\u00A0\u00A0b", 1, 0}}},
        {"character data sections",
         "<text id='t'>a<![CDATA[ <b> ]]>c</text>",
         {{"t", 0, "a", 1, 0}, {"t", 0, " <b> ", 2, 1}, {"t", 0, "c", 7, 6}}},
        {"spans three deep",
         "<text id='t'>a<tspan id='s1'>b<tspan id='s2'>c<tspan id='s3'>d</tspan></tspan></tspan></text>",
         {{"t", 0, "a", 1, 0}, {"s1", 1, "b", 2, 0}, {"s2", 2, "c", 3, 0}, {"s3", 3, "d", 4, 0}}},
        {"an empty span keeps its part",
         "<text id='t'>a<tspan id='s'/>b</text>",
         {{"t", 0, "a", 1, 0}, {"s", 1, "", 2, 0}, {"t", 0, "b", 2, 1}}},
        {"a reference inside a span",
         "<text id='r'>ref</text><text id='t'>a <tspan id='s'><tref xlink:href='#r'/></tspan></text>",
         {{"t", 0, "a ", 1, 0}, {"s", 1, "ref", 3, 0}}},
        {"paths, links, alternate glyphs and comments bring nothing",
         "<text id='t'>a<textPath>x</textPath><a>y</a><altGlyph>z</altGlyph><!--c-->b</text>",
         {{"t", 0, "a", 1, 0}, {"t", 0, "b", 2, 1}}},
        {"hidden spans and references bring nothing",
         "<text id='r'>R</text><text id='t'>II<tspan display='none'>WWWW</tspan><tref display='none' "
         "xlink:href='#r'/>II</text>",
         {{"t", 0, "II", 1, 0}, {"t", 0, "II", 3, 2}}},
        {"rotation handed to a span after two characters",
         "<text id='t' rotate='10 20 30'>ab<tspan id='s'>c</tspan></text>",
         {{"t", 0, "ab", 1, 0}, {"s", 1, "c", 3, 0, 20}}},
        {"no rotation for a span at the start",
         "<text id='t' rotate='10 20 30'><tspan id='s'>c</tspan></text>",
         {{"t", 0, "", 1, 0}, {"s", 1, "c", 1, 0}}},
        {"byte starts and character indices",
         "<text id='t'>\u00E9\U0001F600<tspan id='s'>x</tspan>\u00FC</text>",
         {{"t", 0, "\u00E9\U0001F600", 1, 0}, {"s", 1, "x", 7, 0}, {"t", 0, "\u00FC", 8, 2}}},
    };
    for (const Case &c : cases) {
        auto document = Parse(c.body);
        const std::vector<TextPart> parts = Find(*document, "t").CollectTextParts();
        ASSERT_EQ(parts.size(), c.parts.size()) << c.name;
        for (size_t i = 0; i < parts.size(); ++i) {
            const ExpectedPart &expected = c.parts[i];
            EXPECT_EQ(parts[i].Owner->GetID(), expected.owner) << c.name << " part " << i;
            EXPECT_EQ(parts[i].Level, expected.level) << c.name << " part " << i;
            EXPECT_EQ(parts[i].Text, expected.text) << c.name << " part " << i;
            EXPECT_EQ(parts[i].StartIndex, expected.start) << c.name << " part " << i;
            EXPECT_EQ(parts[i].CharIndex, expected.charIndex) << c.name << " part " << i;
            EXPECT_EQ(parts[i].Rotation, expected.rotation) << c.name << " part " << i;
            // Collection alone leaves the chunk, pen and bounds fields of every part unset.
            EXPECT_FALSE(parts[i].ChunkStart || parts[i].PenBefore || parts[i].Bounds);
        }
    }
}

TEST(SvgText, ReferencesAndTheirTargets)
{
    auto document = Parse("<text id='a'>A</text><rect id='box'/><text><tspan id='span'>S</tspan></text>"
                          "<text id='t'><tref xlink:href='#a'/>-<tref xlink:href='url(#a)'/>-<tref "
                          "xlink:href='#missing'/><tref xlink:href='#box'/><tref xlink:href='#span'/></text>"
                          "<text id='self'>x<tref xlink:href='#self'/></text>"
                          "<text id='p'>P<tref xlink:href='#q'/></text><text id='q'>Q<tref xlink:href='#p'/></text>");
    // "#a" and "url(#a)" both resolve; a missing id and a non-text target (the rect) bring
    // nothing, while a span target brings its text.
    EXPECT_EQ(Find(*document, "t").WholeText(), "A-A-S");
    // A text referring to itself brings only its own characters, and two texts referring to each
    // other each take the other's text once.
    EXPECT_EQ(Find(*document, "self").WholeText(), "x");
    EXPECT_EQ(Find(*document, "p").WholeText(), "PQ");
    EXPECT_EQ(Find(*document, "q").WholeText(), "QP");
}

TEST(SvgText, ReferenceChainsStayWithinTheirBounds)
{
    // Doubling at each of 40 levels, over a text of two characters and over an empty one.
    for (const std::string bottom : {"ab", ""}) {
        auto doubling = Parse(ReferenceChain(40, 2, bottom));
        const std::string whole = Find(*doubling, "t40").WholeText();
        // 2^40 copies are cut to the byte bound, and the result holds only bytes of the bottom
        // text.
        EXPECT_LE(whole.size(), TSVGTextBudget::MaxTextBytes);
        EXPECT_EQ(whole.find_first_not_of("ab"), std::string::npos);
    }
    // A chain of 100,000 texts: only the last 32 references are followed, which reach no text.
    auto chain = Parse(ReferenceChain(100'000, 1, "x"));
    EXPECT_EQ(Find(*chain, "t100000").WholeText(), "");
    // t32 reaches t0 in 32 steps and so gets "x"; t33 needs 33 steps and gets nothing.
    EXPECT_EQ(Find(*chain, "t32").WholeText(), "x");
    EXPECT_EQ(Find(*chain, "t33").WholeText(), "");
    // Ten thousand references to the top of a doubling chain.
    std::string many = ReferenceChain(40, 2, "ab") + "<text id='many'>";
    for (int i = 0; i < 10'000; ++i)
        many += "<tref xlink:href='#t40'/>";
    auto wide = Parse(many + "</text>");
    // Ten thousand doubling chains together stay within the bound, both for the whole text and for
    // the first collected part.
    EXPECT_LE(Find(*wide, "many").WholeText().size(), TSVGTextBudget::MaxTextBytes);
    EXPECT_LE(Find(*wide, "many").CollectTextParts()[0].Text.size(), TSVGTextBudget::MaxTextBytes);

    // Spans nested 1,000 deep in 32 texts, the innermost naming the next text: references and span
    // levels share the document's nesting limit.
    std::string nested;
    for (int t = 0; t < 32; ++t) {
        nested += "<text id='n" + std::to_string(t) + "'>" + std::to_string(t);
        for (int level = 0; level < 1000; ++level)
            nested += "<tspan>";
        nested += "<tref xlink:href='#n" + std::to_string(t + 1) + "'/>";
        for (int level = 0; level < 1000; ++level)
            nested += "</tspan>";
        nested += "</text>";
    }
    auto deep = Parse(nested);
    // n0 brings its own "0" and n1's "1", but n1's reference lies beyond the shared nesting limit
    // and is not followed.
    EXPECT_EQ(Find(*deep, "n0").WholeText(), "01");
    EXPECT_EQ(Find(*deep, "n0").CollectTextParts().back().Text, "1");
}

TEST(SvgText, OneResultAndOneDrawingBringAtMostAMebibyte)
{
    // A three-byte character repeated past the bound is cut before a character.
    std::string euros;
    // 400,000 three-byte characters make 1,200,000 bytes; the largest multiple of 3 not above
    // 1,048,576 is 1,048,575, which is where the cut before a character lands.
    for (int i = 0; i < 400'000; ++i)
        euros += "\u20AC";
    auto document = Parse("<text id='big'>" + euros + "</text><text id='r'><tref xlink:href='#big'/></text>");
    EXPECT_EQ(Find(*document, "big").WholeText().size(), 1'048'575u);

    // One budget shared by the calls of a drawing: the first call uses it up, a second call with
    // the same budget gets nothing, and a call without one has a fresh bound.
    TSVGTextBudget drawing;
    TSVGText &referencing = Find(*document, "r");
    EXPECT_EQ(referencing.WholeText(&drawing).size(), 1'048'575u);
    EXPECT_EQ(referencing.WholeText(&drawing), "");
    EXPECT_EQ(referencing.WholeText().size(), 1'048'575u);
}

TEST(SvgText, DeepAndWideTextsCollect)
{
    std::string deep = "<text id='t'>";
    // Each level of span adds one 'a', and the innermost span also holds a run of blanks; the last
    // part must carry the deepest level.
    for (int level = 0; level < MaxSvgNestingDepth - 2; ++level)
        deep += "<tspan>a";
    deep += std::string(MaxSvgNestingDepth - 2, ' ');
    for (int level = 0; level < MaxSvgNestingDepth - 2; ++level)
        deep += "</tspan>";
    auto nested = Parse(deep + "</text>");
    const std::vector<TextPart> parts = Find(*nested, "t").CollectTextParts();
    EXPECT_EQ(parts.back().Level, MaxSvgNestingDepth - 2);

    std::string siblings = "<text id='t'>";
    for (int i = 0; i < 100'000; ++i)
        siblings += "<tspan> b </tspan>";
    auto wide = Parse(siblings + "</text>");
    const std::vector<TextPart> spans = Find(*wide, "t").CollectTextParts();
    // One part per span, plus the text's own empty part before the first span.
    ASSERT_EQ(spans.size(), 100'001u);
    // Each span begins inside the run of blanks before its letter, so after the space of that run.
    EXPECT_EQ(spans[1].Text, "b ");
    EXPECT_EQ(spans[2].Text, "b ");
    EXPECT_EQ(spans.back().Text, "b");
    // Each earlier span adds "b " (2 bytes): 99,999 spans give 199,998 bytes, so the one-based
    // start of the last is 199,999.
    EXPECT_EQ(spans.back().StartIndex, 2 * 100'000 - 1);

    auto large = Parse("<text id='t'>" + std::string(1 << 20, 'c') + "</text>");
    // Exactly 1 << 20 bytes are kept whole, so the bound admits a full mebibyte when no character
    // has to be cut.
    EXPECT_EQ(Find(*large, "t").CollectTextParts()[0].Text.size(), 1u << 20);
}

TEST(SvgText, ATextMovedOutOfAGroupTakesItsSpansAlong)
{
    auto document = Parse("<text id='x'>X</text><g><text id='t'><tspan id='sp'>S</tspan><tref "
                          "xlink:href='#x'/></text></g>");
    // The group is the second top-level element, after the text x.
    auto &group = dynamic_cast<TSVGGroup &>(*document->Content().ElementAt(1));
    auto *text = dynamic_cast<TSVGText *>(group.Content().ElementAt(0));
    ASSERT_NE(text, nullptr);
    // The text's spans move with it, so sp can still be found by id after the group is discarded.
    document->Content().MoveElementFrom(text, group.Content());
    document->Content().DiscardElement(&group);
    EXPECT_NE(document->FindElementById("sp"), nullptr);
    EXPECT_EQ(text->WholeText(), "SX");
    // Renaming rewrites the tref's href from "#x" to "#y".
    text->RenameIdentifiers({"x"}, {"y"});
    EXPECT_STREQ(text->GetXmlNode().child("tref").attribute("xlink:href").value(), "#y");
    document->Content().DiscardElement(text);
    // Discarding the text also removes its span from the lookup by id.
    EXPECT_EQ(document->FindElementById("sp"), nullptr);
}

TEST(SvgText, AppendersAndSettingTheText)
{
    auto document = Parse("");
    // Single coordinates become one-entry lists in the given unit.
    TSVGText &text = document->Content().AppendText(1, 2, "hello", U::cuMillimeter);
    EXPECT_EQ(text.GetX(), (ArrayOfTFloatWithCSSUnit{{1, U::cuMillimeter}}));
    EXPECT_EQ(text.GetY(), (ArrayOfTFloatWithCSSUnit{{2, U::cuMillimeter}}));
    TSVGTSpan &span = text.Content().AppendTextSpan(" world");
    EXPECT_EQ(text.WholeText(), "hello world");
    span.SetText("");
    // Setting an empty text leaves the span with no content items, just as appending a text with
    // empty content does below.
    EXPECT_EQ(span.Content().CountItems(), 0);
    TSVGText &empty = document->Content().AppendText({3, 4}, "", U::cuPixel);
    EXPECT_EQ(empty.Content().CountItems(), 0);
    EXPECT_EQ(empty.GetX(), (ArrayOfTFloatWithCSSUnit{{3, U::cuPixel}}));
}
