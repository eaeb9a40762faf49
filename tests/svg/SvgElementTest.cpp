// Presentation values with their defaults, clamps and setters; preparing and drawing on a canvas;
// font-size contexts; namespaces, links and identifiers.
#include "SvgTestElements.h"

#include "StyleDeclarations.h"

#include <gtest/gtest.h>

using svgtest::Drawing;
using svgtest::SquareElement;

namespace {

std::string Svg(const std::string &inner)
{
    // A root with the default SVG namespace around the given elements.
    return "<svg xmlns='http://www.w3.org/2000/svg'>" + inner + "</svg>";
}

std::string Attribute(TSVGElement &element, const char *name)
{
    // pugixml gives an empty string for an absent attribute, so an empty result cannot tell absent
    // from empty.
    return element.GetXmlNode().attribute(name).value();
}

} // namespace

TEST(SvgPresentation, DefaultsAndClamps)
{
    // Rect c has both xml:id and id, and out-of-range numbers, an unusual keyword case and an
    // unknown keyword; rect n has a miter limit that is not a number.
    Drawing drawing(Svg("<rect id='d'/><rect id='c' stroke-miterlimit='0.5' stroke-opacity='7' opacity='-2' "
                        "stroke-linecap='Round' stroke-linejoin='arcs' stroke-dasharray='5px 3' "
                        "mix-blend-mode='multiply' paint-order='stroke' display='none' transform='scale(2)' "
                        "xml:id='x' id='y' class=' a b '/><rect id='n' stroke-miterlimit='wide'/>"));
    SquareElement &d = drawing["d"];
    EXPECT_EQ(d.GetFill(), "black");
    EXPECT_EQ(d.GetFillRule(), "nonzero");
    EXPECT_EQ(d.GetFillMode(), TFillMode::fmWinding);
    EXPECT_EQ(d.GetStroke(), "none");
    EXPECT_TRUE(d.IsStrokeNone());
    EXPECT_FALSE(d.IsFillNone());
    // The default stroke width is 1 in user units, given as the custom unit.
    EXPECT_EQ(d.GetStrokeWidth(), (TFloatWithCSSUnit{1, TCSSUnit::cuCustom}));
    EXPECT_EQ(d.GetStrokeLineCap(), "butt");
    EXPECT_EQ(d.GetStrokeLineJoin(), "miter");
    EXPECT_EQ(d.GetStrokeLineJoinStyle(), TPenJoinStyle::pjsMiter);
    EXPECT_EQ(d.GetStrokeMiterLimit(), 4);
    EXPECT_TRUE(d.GetStrokeDashArray().empty());
    EXPECT_EQ(d.GetStrokeDashOffset(), (TFloatWithCSSUnit{0, TCSSUnit::cuCustom}));
    EXPECT_EQ(d.GetOpacity(), 1);
    EXPECT_EQ(d.GetMixBlendMode(), TBlendOperation::boTransparent);
    EXPECT_EQ(d.GetPaintOrder(), TSVGPaintOrder::spoFillStrokeMarkers);
    EXPECT_TRUE(d.IsDisplayed());
    EXPECT_EQ(d.ReadTransformMatrix(TCSSUnit::cuCustom), AffineMatrixIdentity());

    // Found by its xml:id, which GetID also returns instead of the plain id.
    SquareElement &c = drawing["x"];
    EXPECT_EQ(c.GetID(), "x");
    // Spaces around the class list are trimmed.
    EXPECT_EQ(c.GetClassName(), "a b");
    // A miter limit below 1 is raised to 1, while an unparsable one at n falls back to the default
    // 4.
    EXPECT_EQ(c.GetStrokeMiterLimit(), 1);
    EXPECT_EQ(drawing["n"].GetStrokeMiterLimit(), 4);
    // Opacities are clamped to 0 through 1: 7 becomes 1 and −2 becomes 0.
    EXPECT_EQ(c.GetStrokeOpacity(), 1);
    EXPECT_EQ(c.GetOpacity(), 0);
    // "Round" with a capital letter is not read as round, so the cap falls back to flat.
    EXPECT_EQ(c.GetStrokeLineCapStyle(), TPenEndCap::pecFlat);
    // The unknown join "arcs" is drawn as round.
    EXPECT_EQ(c.GetStrokeLineJoinStyle(), TPenJoinStyle::pjsRound);
    EXPECT_EQ(c.GetStrokeDashArray(), ArrayOfSingle{5});
    EXPECT_EQ(c.GetMixBlendMode(), TBlendOperation::boMultiply);
    // Naming only stroke puts it first, and the rest follow in their default order.
    EXPECT_EQ(c.GetPaintOrder(), TSVGPaintOrder::spoStrokeFillMarkers);
    EXPECT_FALSE(c.IsDisplayed());
    EXPECT_EQ(c.GetTransformText(), "scale(2)");
}

namespace {

// One setter case: which setter is run, which attribute is then inspected, and what must remain of
// FullStyle.
struct SetterCase {
    // Printed with every failed expectation, to tell the cases apart.
    const char *name;
    std::function<void(TSVGElement &)> set;
    const char *attribute;
    const char *expected;             // nullptr: the attribute is absent afterwards
    std::vector<std::string> dropped; // declarations removed from the style
    const char *style = nullptr;      // else the exact style text afterwards
};

using Set = std::function<void(TSVGElement &)>;

// Every setter's own declaration is in the style, so the test sees which ones it removes.
constexpr const char *FullStyle =
    "x:1; fill:red; fill-opacity:1; stroke:red; stroke-opacity:1; stroke-width:1; stroke-dashoffset:1; "
    "stroke-linecap:round; stroke-linejoin:round; stroke-miterlimit:1; stroke-dasharray:1; opacity:1; "
    "paint-order:normal; clip-path:none; mix-blend-mode:screen; display:inline";

const std::vector<SetterCase> &SetterCases()
{
    // The cases also check value handling: 1/3 is written with seven digits, a miter limit of 0.25
    // is raised to 1, an empty dash array becomes "none", and a blend mode without a keyword drops
    // both its attribute and its declaration.
    static const std::vector<SetterCase> cases = {
        {"fill_colour",
         Set([](TSVGElement &e) {
             e.SetFillColor({255, 0, 255, 128});
         }),
         "fill",
         "fuchsia",
         {"fill", "fill-opacity"}},
        {"fill_colour_alpha",
         Set([](TSVGElement &e) {
             // The same call as the previous case, inspecting the opacity instead: alpha 128
             // becomes 128 / 255 ≈ 0.5019608.
             e.SetFillColor({255, 0, 255, 128});
         }),
         "fill-opacity",
         "0.5019608",
         {"fill", "fill-opacity"}},
        {"stroke_colour",
         Set([](TSVGElement &e) {
             // 1, 2, 3 has no colour keyword, so it is written as hexadecimal.
             e.SetStrokeColor({1, 2, 3, 255});
         }),
         "stroke",
         "#010203",
         {"stroke", "stroke-opacity"}},
        {"stroke_colour_alpha",
         Set([](TSVGElement &e) {
             // Full alpha 255 is written as opacity 1, not left out.
             e.SetStrokeColor({1, 2, 3, 255});
         }),
         "stroke-opacity",
         "1",
         {"stroke", "stroke-opacity"}},
        {"fill_none", Set([](TSVGElement &e) { e.SetFillNone(); }), "fill", "none", {"fill"}},
        {"stroke_none", Set([](TSVGElement &e) { e.SetStrokeNone(); }), "stroke", "none", {"stroke"}},
        {"fill_opacity",
         Set([](TSVGElement &e) { e.SetFillOpacity(1.0f / 3); }),
         "fill-opacity",
         "0.3333333",
         {"fill-opacity"}},
        {"fill_rule", Set([](TSVGElement &e) { e.SetFillRule("evenodd"); }), "fill-rule", "evenodd", {"fill-rule"}},
        {"stroke_width",
         Set([](TSVGElement &e) {
             // The unit given to the setter is kept in the text.
             e.SetStrokeWidth({2.5f, TCSSUnit::cuMillimeter});
         }),
         "stroke-width",
         "2.5mm",
         {"stroke-width"}},
        {"dash_offset",
         Set([](TSVGElement &e) {
             // Percentages are kept as they are.
             e.SetStrokeDashOffset({3, TCSSUnit::cuPercent});
         }),
         "stroke-dashoffset",
         "3%",
         {"stroke-dashoffset"}},
        {"cap",
         Set([](TSVGElement &e) { e.SetStrokeLineCap(TPenEndCap::pecFlat); }),
         "stroke-linecap",
         "butt",
         {"stroke-linecap"}},
        {"join",
         Set([](TSVGElement &e) { e.SetStrokeLineJoin(TPenJoinStyle::pjsBevel); }),
         "stroke-linejoin",
         "bevel",
         {"stroke-linejoin"}},
        {"miter",
         Set([](TSVGElement &e) { e.SetStrokeMiterLimit(0.25f); }),
         "stroke-miterlimit",
         "1",
         {"stroke-miterlimit"}},
        {"dashes",
         Set([](TSVGElement &e) {
             // The dash lengths are joined by spaces, with 2.5 keeping its fraction.
             e.SetStrokeDashArray(ArrayOfSingle{5, 2.5f});
         }),
         "stroke-dasharray",
         "5 2.5",
         {"stroke-dasharray"}},
        {"no_dashes",
         Set([](TSVGElement &e) { e.SetStrokeDashArray(ArrayOfSingle{}); }),
         "stroke-dasharray",
         "none",
         {"stroke-dasharray"}},
        {"dash_none",
         Set([](TSVGElement &e) { e.SetDashArrayNone(); }),
         "stroke-dasharray",
         "none",
         {"stroke-dasharray"}},
        {"opacity", Set([](TSVGElement &e) { e.SetOpacity(0.25f); }), "opacity", "0.25", {"opacity"}},
        {"paint_order",
         Set([](TSVGElement &e) { e.SetPaintOrder(TSVGPaintOrder::spoMarkersStrokeFill); }),
         "paint-order",
         "markers stroke",
         {"paint-order"}},
        {"clip", Set([](TSVGElement &e) { e.SetClipPath("url(#c)"); }), "clip-path", "url(#c)", {"clip-path"}},
        {"transform_text", Set([](TSVGElement &e) { e.SetTransformText("rotate(5)"); }), "transform", "rotate(5)", {}},
        {"transform_matrix",
         Set([](TSVGElement &e) { e.WriteTransformMatrix(AffineMatrixTranslation(3, 4), TCSSUnit::cuCustom); }),
         "transform",
         "translate(3 4)",
         {}},
        {"identity_removes",
         Set([](TSVGElement &e) { e.WriteTransformMatrix(AffineMatrixIdentity(), TCSSUnit::cuCustom); }),
         "transform",
         nullptr,
         {}},
        {"remove_transform", Set([](TSVGElement &e) { e.RemoveTransform(); }), "transform", nullptr, {}},
        {"class", Set([](TSVGElement &e) { e.SetClassName("k"); }), "class", "k", {}},
        {"id", Set([](TSVGElement &e) { e.SetID("k"); }), "id", "k", {}},
        {"blend",
         Set([](TSVGElement &e) { e.SetMixBlendMode(TBlendOperation::boLinearAdd); }),
         "mix-blend-mode",
         nullptr,
         {},
         "x:1; fill:red; fill-opacity:1; stroke:red; stroke-opacity:1; stroke-width:1; stroke-dashoffset:1; "
         "stroke-linecap:round; stroke-linejoin:round; stroke-miterlimit:1; stroke-dasharray:1; opacity:1; "
         "paint-order:normal; clip-path:none; mix-blend-mode: add; display:inline"},
        {"blend_without_keyword",
         Set([](TSVGElement &e) { e.SetMixBlendMode(TBlendOperation::boXor); }),
         "mix-blend-mode",
         nullptr,
         {"mix-blend-mode"}},
    };
    return cases;
}

} // namespace

TEST(SvgPresentation, SettersWriteTheExactTextsAndDropTheirDeclaration)
{
    for (const SetterCase &c : SetterCases()) {
        // A fresh drawing for each case, with the transform and mix-blend-mode attributes as well
        // as the full style, so every removal can be seen.
        Drawing drawing(
            Svg(std::string("<rect id='t' transform='scale(3)' mix-blend-mode='screen' style='") + FullStyle + "'/>"));
        SquareElement &t = drawing["t"];
        c.set(t);
        const pugi::xml_attribute written = t.GetXmlNode().attribute(c.attribute);
        if (c.expected)
            EXPECT_STREQ(written.value(), c.expected) << c.name;
        else
            EXPECT_FALSE(written) << c.name;
        // The expected style is FullStyle minus the dropped declarations, removed with the same
        // helper the code under test uses.
        std::string expectedStyle = c.style ? c.style : FullStyle;
        for (const std::string &name : c.dropped)
            RemovePropertyFromStyleDeclaration(expectedStyle, name);
        EXPECT_EQ(Attribute(t, "style"), expectedStyle) << c.name;
    }
    Drawing drawing(Svg("<rect id='t'/>"));
    try {
        // 9 names no paint order, so the setter must throw instead of writing anything.
        drawing["t"].SetPaintOrder(static_cast<TSVGPaintOrder>(9));
        FAIL();
    } catch (const Exception &e) {
        EXPECT_EQ(e.Message(), "Unknown paint order");
    }
}

TEST(SvgPresentation, SetDisplayedWritesTheDeclarationWheneverItRemovesTheAttribute)
{
    Drawing drawing(Svg("<rect id='shown' display='inline'/><rect id='hidden' display='none'/><rect id='plain'/>"));
    // The display attribute is removed, and the hidden state moves to a "display: none"
    // declaration in the style.
    drawing["shown"].SetDisplayed(false);
    EXPECT_EQ(Attribute(drawing["shown"], "style"), "display: none");
    EXPECT_FALSE(drawing["shown"].HasAttribute("display"));
    EXPECT_FALSE(drawing["shown"].IsDisplayed());
    // Hidden by its attribute only: hiding it again must not show it.
    drawing["hidden"].SetDisplayed(false);
    EXPECT_FALSE(drawing["hidden"].IsDisplayed());
    EXPECT_FALSE(drawing["hidden"].HasAttribute("display"));
    // Showing it must write "display: inline", since removing the attribute alone would change
    // nothing.
    drawing["hidden"].SetDisplayed(true);
    EXPECT_TRUE(drawing["hidden"].IsDisplayed());
    EXPECT_EQ(Attribute(drawing["hidden"], "style"), "display: inline");
    // An element with no display of either kind gets no style attribute when it is shown.
    drawing["plain"].SetDisplayed(true);
    EXPECT_FALSE(drawing["plain"].HasAttribute("style"));
}

TEST(SvgPresentation, ColourSettersGoThroughTheOverridableWriters)
{
    // Counts the calls to both writers, so the test sees which public setters go through them.
    struct CountingElement : SquareElement {
        using SquareElement::SquareElement;
        void WriteFillAttribute(std::string_view text) override
        {
            ++fills;
            SquareElement::WriteFillAttribute(text);
        }
        void WriteStrokeAttribute(std::string_view text) override
        {
            ++strokes;
            SquareElement::WriteStrokeAttribute(text);
        }
        int fills = 0, strokes = 0;
    };
    XmlDocument document;
    TCSSUnitConverter units;
    TSVGDataLink link;
    auto element = TSVGElement::Create<CountingElement>(document, &units, &link);
    element->SetFillColor({1, 1, 1, 255});
    element->SetFillNone();
    element->SetStrokeColor({1, 1, 1, 255});
    element->SetStrokeNone();
    element->WriteFillAttribute("url(#a)");
    element->WriteStrokeAttribute("url(#a)");
    element->RenameIdentifiers({"a"}, {"b"});
    // Four each: the colour setter, the none setter, the direct call, and the rename turning
    // url(#a) into url(#b).
    EXPECT_EQ(element->fills, 4);
    EXPECT_EQ(element->strokes, 4);
    EXPECT_EQ(element->GetFill(), "url(#b)");
    // The created node takes its tag from the element class, here rect.
    EXPECT_EQ(std::string(element->GetXmlNode().name()), "rect");
    try {
        // The base class has no tag of its own, so it cannot be created.
        TSVGElement::Create<TSVGElement>(document, &units, &link);
        FAIL();
    } catch (const Exception &e) {
        EXPECT_EQ(e.Message(), "Cannot create a generic element");
    }
}

TEST(SvgPresentation, RenameIdentifiersRewritesReferencesOnceEach)
{
    Drawing drawing(Svg("<rect id='a' fill='url(#b)' stroke='url(#a)' clip-path='url(#c)' xlink:href='#b'/>"));
    SquareElement &t = drawing["a"];
    // Lists of different lengths (2 and 3) throw, and the identifier stays as it was.
    EXPECT_THROW(t.RenameIdentifiers({"a", "b"}, {"x", "y", "z"}), Exception);
    EXPECT_EQ(t.GetID(), "a");
    // The renames a→b, b→c and c→d are each applied once, so no value is carried further along the
    // chain.
    t.RenameIdentifiers({"a", "b", "c"}, {"b", "c", "d"});
    EXPECT_EQ(t.GetID(), "b");
    // The link's index follows the new identifier.
    EXPECT_EQ(drawing.link.FindElementById<TSVGElement>("b"), &t);
    EXPECT_EQ(t.GetStroke(), "url(#b)");
    EXPECT_EQ(t.GetFill(), "url(#c)"); // the second index does not rename it again
    EXPECT_EQ(t.GetClipPath(), "url(#d)");
    // The reference #b becomes #c, but not #d.
    EXPECT_EQ(t.GetAttribute("xlink:href"), "#c");
    std::vector<std::string> ids{"b"};
    // An identifier already in the list is not added a second time.
    t.ListIdentifiers(ids);
    EXPECT_EQ(ids, std::vector<std::string>{"b"});
}

TEST(SvgElementLinks, HrefAndTitleKeepTheFormTheElementUses)
{
    Drawing drawing(Svg("<rect id='prefixed' xlink:href='#a'/><rect id='plain' href='#b' title='t'/>"
                        "<rect id='both' xlink:href='#c' href='#d'/><rect id='none'/>"));
    // Reading xlink:href also finds a plain href, and the prefixed form wins when both are there.
    EXPECT_EQ(drawing["plain"].GetAttribute("xlink:href"), "#b");
    EXPECT_EQ(drawing["both"].GetAttribute("xlink:href"), "#c");
    drawing["prefixed"].WriteAttribute("xlink:href", "#1");
    // Writing keeps the form the element already uses, so plain elements get href and title
    // without the prefix.
    drawing["plain"].WriteAttribute("xlink:href", "#2");
    drawing["plain"].WriteAttribute("xlink:title", "u");
    // When both forms are present, only the prefixed one is written, and the plain href stays #d.
    drawing["both"].WriteAttribute("xlink:href", "#3");
    // An element with neither form gets the prefixed one.
    drawing["none"].WriteAttribute("xlink:href", "#4");
    EXPECT_EQ(Attribute(drawing["prefixed"], "xlink:href"), "#1");
    EXPECT_EQ(Attribute(drawing["plain"], "href"), "#2");
    EXPECT_FALSE(drawing["plain"].HasAttribute("xlink:href"));
    EXPECT_EQ(Attribute(drawing["plain"], "title"), "u");
    EXPECT_EQ(Attribute(drawing["both"], "xlink:href"), "#3");
    EXPECT_EQ(Attribute(drawing["both"], "href"), "#d");
    EXPECT_EQ(Attribute(drawing["none"], "xlink:href"), "#4");
}

TEST(SvgElementLinks, Namespaces)
{
    Drawing drawing(Svg("<g id='g' xmlns:a='urn:a' xmlns:b='urn:b'><rect><rect b:x='1'/></rect></g>"));
    SquareElement &g = drawing["g"];
    EXPECT_EQ(g.NamespaceCount(), 2);
    // Prefixes are indexed in declaration order from 0; an index out of range in either direction
    // gives an empty string.
    EXPECT_EQ(g.NamespacePrefix(1), "b");
    EXPECT_EQ(g.NamespacePrefix(2), "");
    EXPECT_EQ(g.NamespacePrefix(-1), "");
    EXPECT_EQ(g.GetNamespaceURI("a"), "urn:a");
    // b counts as used because a nested rect has an attribute with that prefix; a has no such use.
    EXPECT_TRUE(g.IsNamespacePrefixUsed("b"));
    EXPECT_FALSE(g.IsNamespacePrefixUsed("a"));
    // A new prefix is added after the existing ones.
    g.SetNamespaceURI("c", "urn:c");
    EXPECT_EQ(g.NamespacePrefix(2), "c");
    // An empty URI removes the declaration, leaving only c after b is removed.
    g.SetNamespaceURI("a", "");
    g.RemoveNamespace("b");
    EXPECT_EQ(g.NamespaceCount(), 1);
    EXPECT_EQ(g.NamespacePrefix(0), "c");
}

TEST(SvgElementLinks, ConvertLengthsToUnitRewritesTheStrokeAndFontLengths)
{
    Drawing drawing(Svg("<rect id='t' class='a' stroke-width='96' stroke-dashoffset='1in' "
                        "style='stroke-width:48px; stroke-dashoffset:x; font-size:12pt'/><rect id='u'/>"));
    drawing.AddSheet({{".a", "fill:red"}});
    SquareElement &t = drawing["t"];
    EXPECT_EQ(t.GetFill(), "red");
    // The stylesheet rule has been found, so the style state records the search.
    EXPECT_EQ(t.StyleState(), TFindStyleState::fssFound);
    t.ConvertLengthsToUnit(TCSSUnit::cuMillimeter);
    // Rewriting lengths resets the style state, so the next lookup searches again.
    EXPECT_EQ(t.StyleState(), TFindStyleState::fssNotSearched);
    // 96 user units are one inch, 25.4mm, and 1in is the same.
    EXPECT_EQ(Attribute(t, "stroke-width"), "25.4mm");
    EXPECT_EQ(Attribute(t, "stroke-dashoffset"), "25.4mm");
    // 48px is half an inch, 12.7mm, and 12pt is 12 / 72 × 25.4 ≈ 4.233333mm; the unparsable x is
    // kept, and rewritten declarations get a space after the colon.
    EXPECT_EQ(Attribute(t, "style"), "stroke-width: 12.7mm; stroke-dashoffset:x; font-size: 4.233333mm");
    // An element with no lengths gains no attributes from the conversion.
    drawing["u"].ConvertLengthsToUnit(TCSSUnit::cuMillimeter);
    EXPECT_FALSE(drawing["u"].HasAttribute("stroke-width"));
    EXPECT_FALSE(drawing["u"].HasAttribute("style"));
}

TEST(SvgFontSize, ContextsNestRestoreAndReset)
{
    Drawing drawing(Svg("<g id='outer' font-size='20px'><g id='em' font-size='2em'><rect id='pc' "
                        "style='font-size:150%' raise='1'/></g></g><rect id='none'/>"));
    TCSSUnitConverter &units = drawing.units;
    const TFloatWithCSSUnit start = units.CurrentFontEmHeight();
    {
        // Each context sets the em height from its element's font size; they must be destroyed in
        // the reverse order of creation.
        TFontSizeContext outer(drawing["outer"], false);
        EXPECT_EQ(units.CurrentFontEmHeight(), (TFloatWithCSSUnit{20, TCSSUnit::cuPixel}));
        TFontSizeContext em(drawing["em"], false);
        // 2em of 20px gives 40, held in the custom unit.
        EXPECT_EQ(units.CurrentFontEmHeight(), (TFloatWithCSSUnit{40, TCSSUnit::cuCustom}));
        EXPECT_FLOAT_EQ(units.ConvertHeight(1, TCSSUnit::cuFontEmHeight, TCSSUnit::cuPixel), 40);
        // The drawing raises: the context is left all the same.
        TBGRABitmap bitmap(4, 4);
        Canvas2D canvas(bitmap);
        try {
            TFontSizeContext percent(drawing["pc"], false);
            // 150% of 40 is 60.
            EXPECT_EQ(units.CurrentFontEmHeight(), (TFloatWithCSSUnit{60, TCSSUnit::cuCustom}));
            drawing["pc"].Draw(canvas, TCSSUnit::cuPixel);
            FAIL();
        } catch (const Exception &) {
        }
        // The exception from drawing must still leave the canvas transform restored.
        EXPECT_EQ(canvas.getTransform(), AffineMatrixIdentity());
        // Leaving the percent context restores 40.
        EXPECT_EQ(units.CurrentFontEmHeight(), (TFloatWithCSSUnit{40, TCSSUnit::cuCustom}));
        TFontSizeContext reset(drawing["none"], true);
        // With reset, an element without its own font size gets 12pt instead of the enclosing 40.
        EXPECT_EQ(units.CurrentFontEmHeight(), (TFloatWithCSSUnit{12, TCSSUnit::cuPoint}));
    }
    // Once all contexts are left, the converter is back at its starting em height.
    EXPECT_EQ(units.CurrentFontEmHeight(), start);
}

namespace {

TBGRAPixel DrawAndProbe(const std::string &inner, const char *id, int x, int y)
{
    Drawing drawing(Svg(inner));
    TBGRABitmap bitmap(30, 30);
    Canvas2D canvas(bitmap);
    // The translation moves the element's origin to pixel (5, 5), and the check after drawing
    // shows that drawing restored it.
    canvas.translate(5, 5);
    drawing[id].Draw(canvas, TCSSUnit::cuPixel);
    EXPECT_EQ(canvas.getTransform(), AffineMatrixTranslation(5, 5));
    return bitmap.GetPixelAt(x, y);
}

} // namespace

TEST(SvgDrawing, PrepareStrokeGivesTheCanvasWidthsDashesAndKnownStyles)
{
    Drawing drawing(Svg("<rect id='t' stroke='blue' stroke-width='2' stroke-dasharray='5 5' stroke-miterlimit='0.5' "
                        "stroke-linecap='odd' stroke-linejoin='odd'/><rect id='z' stroke-width='0' "
                        "stroke-dasharray='5 5'/><rect id='mm' stroke-width='1mm'/>"));
    TBGRABitmap bitmap(4, 4);
    Canvas2D canvas(bitmap);
    canvas.lineCap("round");
    canvas.lineJoin("bevel");
    drawing["t"].PrepareStroke(canvas, TCSSUnit::cuPixel);
    // 5 and 5 reach the canvas as 2.5 each, half of 5, with a stroke width of 2.
    EXPECT_EQ(canvas.getLineDash(), (std::vector<float>{2.5f, 2.5f}));
    EXPECT_EQ(canvas.lineWidth(), 2);
    // A miter limit of 0.5 is raised to 1.
    EXPECT_EQ(canvas.miterLimit(), 1);
    // The unknown cap "odd" gives butt, replacing the round set on the canvas beforehand.
    EXPECT_EQ(canvas.lineCap(), "butt");
    EXPECT_EQ(canvas.lineJoin(), "round");
    drawing["z"].PrepareStroke(canvas, TCSSUnit::cuPixel);
    // A zero stroke width clears the dashes, rather than keeping the list from the previous
    // element.
    EXPECT_TRUE(canvas.getLineDash().empty());
    drawing["mm"].PrepareStroke(canvas, TCSSUnit::cuPixel);
    // 1mm is 96 / 25.4 pixels.
    EXPECT_NEAR(canvas.lineWidth(), 96 / 25.4, 1e-5);
}

TEST(SvgDrawing, FillAndStrokeInEachPaintOrder)
{
    // A wide blue stroke over the red square's edge: the pixel just inside shows which came last.
    const std::pair<const char *, bool> orders[] = {
        {"normal", true},  {"fill markers", true},    {"markers", true},
        {"stroke", false}, {"stroke markers", false}, {"markers stroke", false},
    };
    for (const auto &[order, strokeOnTop] : orders) {
        const std::string inner =
            std::string("<rect id='t' fill='red' stroke='blue' stroke-width='4' paint-order='") + order + "'/>";
        // At x 6, just inside the edge at 5, a stroke 4 wide covers the fill by 2 pixels inward.
        const TBGRAPixel inside = DrawAndProbe(inner, "t", 6, 10);
        const TBGRAPixel expected = strokeOnTop ? TBGRAPixel{0, 0, 255, 255} : TBGRAPixel{255, 0, 0, 255};
        EXPECT_EQ(inside, expected) << order;
        // At x 10 the stroke no longer reaches, so the fill shows in every order.
        EXPECT_EQ(DrawAndProbe(inner, "t", 10, 10), (TBGRAPixel{255, 0, 0, 255})) << order;
    }
    // With fill none and stroke "NONE", the centre stays fully transparent.
    EXPECT_EQ(DrawAndProbe("<rect id='t' fill='none' stroke='NONE'/>", "t", 10, 10), (TBGRAPixel{0, 0, 0, 0}));
    EXPECT_EQ(DrawAndProbe("<rect id='t' fill='none' stroke='blue' stroke-width='4'/>", "t", 10, 10),
              (TBGRAPixel{0, 0, 0, 0}));
    // x 5 is on the edge, so the stroke alone draws there.
    EXPECT_EQ(DrawAndProbe("<rect id='t' fill='none' stroke='blue' stroke-width='4'/>", "t", 5, 10),
              (TBGRAPixel{0, 0, 255, 255}));
}

TEST(SvgDrawing, HiddenElementsDrawNothingAndTransformsAreUndone)
{
    EXPECT_EQ(DrawAndProbe("<rect id='t' fill='red'/>", "t", 7, 7), (TBGRAPixel{255, 0, 0, 255}));
    EXPECT_EQ(DrawAndProbe("<rect id='t' fill='red' display='none'/>", "t", 7, 7), (TBGRAPixel{0, 0, 0, 0}));
    // A hidden group hides its child even when the child is drawn directly.
    EXPECT_EQ(DrawAndProbe("<g display='none'><rect id='t' fill='red'/></g>", "t", 7, 7), (TBGRAPixel{0, 0, 0, 0}));
    // Moved by its own transform, then the canvas is back where it was.
    EXPECT_EQ(DrawAndProbe("<rect id='t' fill='red' transform='translate(12 0)'/>", "t", 7, 7),
              (TBGRAPixel{0, 0, 0, 0}));
    EXPECT_EQ(DrawAndProbe("<rect id='t' fill='red' transform='translate(12 0)'/>", "t", 19, 7),
              (TBGRAPixel{255, 0, 0, 255}));
    Drawing drawing(Svg("<rect id='t' transform='translate(25.4 10) scale(2)'/>"));
    const TAffineMatrix inMillimetres = drawing["t"].ReadTransformMatrix(TCSSUnit::cuMillimeter);
    // Translations are converted: 25.4 pixels is 25.4 × 25.4 / 96 mm.
    EXPECT_NEAR(inMillimetres.m13, 25.4 * 25.4 / 96, 1e-4);
    EXPECT_NEAR(inMillimetres.m23, 10 * 25.4 / 96, 1e-5);
    // The scale has no unit, so it stays 2.
    EXPECT_EQ(inMillimetres.m11, 2);
}
