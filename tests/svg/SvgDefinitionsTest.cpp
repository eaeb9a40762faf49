// Definitions, links, clip paths, masks, markers and patterns: the factory and the written tag, every accessor
// with its default, where drawing departs from SVG on purpose (pairs of drawings made equal pixel for
// pixel), references that can never be followed in a circle, and large clip paths.
#include "SvgDefinitions.h"
#include "BGRASVG.h"
#include "RegisterFormats.h"
#include "SvgShapes.h"

#include <gtest/gtest.h>

#include <functional>
#include <typeinfo>

using U = TCSSUnit;

namespace {

// The shared opening tag, with both namespaces declared so that both href spellings parse; Parse
// adds the size and the closing bracket.
constexpr const char *SvgStart = "<svg xmlns='http://www.w3.org/2000/svg' xmlns:xlink='http://www.w3.org/1999/xlink'";

// Width and height both come from size, so Parse(body, 64) gives width='64' height='64'.
std::unique_ptr<TBGRASVG> Parse(const std::string &body, int size = 100)
{
    const std::string side = std::to_string(size);
    return TBGRASVG::CreateWithText(std::string(SvgStart) + " width='" + side + "' height='" + side + "'>" + body +
                                    "</svg>");
}

// Draws the document into a new transparent bitmap of size by size pixels, at the origin and in
// pixel units.
TBGRABitmap Render(const std::string &body, int size = 100)
{
    auto svg = Parse(body, size);
    TBGRABitmap bitmap(size, size);
    Canvas2D canvas(bitmap);
    svg->Draw(canvas, U::cuPixel, 0, 0);
    return bitmap;
}

// Sizes are compared first; the product is computed as ptrdiff_t so it is not limited to int.
bool SamePixels(const TBGRABitmap &a, const TBGRABitmap &b)
{
    return a.Width() == b.Width() && a.Height() == b.Height() &&
           std::equal(a.Data(), a.Data() + static_cast<ptrdiff_t>(a.Width()) * a.Height(), b.Data(),
                      [](TBGRAPixel p, TBGRAPixel q) { return p == q; });
}

// A pixel counts as inked when its alpha is not zero, so a clip to a 30 by 40 rectangle gives
// 1200.
int InkedPixels(const TBGRABitmap &picture)
{
    int count = 0;
    for (int y = 0; y < picture.Height(); ++y) {
        for (int x = 0; x < picture.Width(); ++x)
            count += picture.GetPixelAt(x, y).alpha != 0;
    }
    return count;
}

// Throws naming the identifier, so a test that cannot find its element fails with that message
// instead of following a null pointer.
template <typename T> T &ById(TBGRASVG &svg, const char *id)
{
    T *element = svg.FindElementById<T>(id);
    if (!element)
        throw Exception(std::string("no element ") + id);
    return *element;
}

// Returns what() of an E thrown by the action, or "(none)" if nothing is thrown; other exception
// types pass through.
template <typename E> std::string MessageOf(const std::function<void()> &action)
{
    try {
        action();
    } catch (const E &e) {
        return e.what();
    }
    return "(none)";
}

constexpr TBGRAPixel Transparent{0, 0, 0, 0};
constexpr TBGRAPixel Black{0, 0, 0, 255};
constexpr TBGRAPixel Red{255, 0, 0, 255};

// The square every clip test clips: it covers the whole picture.
const std::string RedSquare = "<rect width='100' height='100' fill='red'";

} // namespace

// Each tag is parsed on its own and the first element of the content is checked for its exact
// dynamic class.
TEST(SvgDefinitions, FactoryMakesEachClassAndTheClipPathIsWrittenInSvgSpelling)
{
    struct Case {
        const char *tag;
        const std::type_info &type;
    };
    // "CLIPPATH" is expected to make a clip path too, so the tag is matched without regard to
    // case.
    for (const Case &c :
         {Case{"defs", typeid(TSVGDefine)}, Case{"a", typeid(TSVGLink)}, Case{"clipPath", typeid(TSVGClipPath)},
          Case{"CLIPPATH", typeid(TSVGClipPath)}, Case{"mask", typeid(TSVGMask)}, Case{"marker", typeid(TSVGMarker)},
          Case{"pattern", typeid(TSVGPattern)}}) {
        auto svg = Parse(std::string("<") + c.tag + "/>");
        TSVGElement &element = *svg->Content().ElementAt(0);
        EXPECT_EQ(typeid(element), c.type) << c.tag;
    }

    auto svg = Parse("");
    TSVGDefine &defs = svg->Content().AppendDefine();
    defs.Content().AppendElement<TSVGClipPath>().SetID("made");
    const std::string text = svg->GetSvgText();
    // A clip path made in code is written with the camel-case tag name "clipPath", inside defs.
    EXPECT_NE(text.find("<defs><clipPath id=\"made\"/></defs>"), std::string::npos) << text;
    auto reread = TBGRASVG::CreateWithText(text);
    // Reading the written text back must find the clip path again by its identifier.
    EXPECT_NE(reread->FindElementById<TSVGClipPath>("made"), nullptr);
}

TEST(SvgDefinitions, DefinitionsRegisterInTheParentsLinkAndMasksAndMarkersHoldNoObjects)
{
    // Definitions and a clip path inside a group, a link with a child, and a mask and a marker
    // that each hold an identified child.
    auto svg = Parse("<g id='group'><defs><linearGradient id='inDefs'/><clipPath id='clip'><rect id='inClip'/>"
                     "</clipPath></defs></g><a id='link'><rect id='inLink'/></a>"
                     "<mask id='m'><rect id='inMask'/></mask><marker><linearGradient id='inMarker'/></marker>");
    auto &group = ById<TSVGGroup>(*svg, "group");
    // Found through the group's own link, which definitions and clip paths inside it share.
    TSVGDataLink *groupLink = group.Content().DataLink();
    EXPECT_NE(groupLink->FindElementById<TSVGGradient>("inDefs"), nullptr);
    EXPECT_NE(groupLink->FindElementById<TSVGRectangle>("inClip"), nullptr);
    // The group's definitions are not visible from the document's own link, since lookups do not
    // go down the chain.
    EXPECT_EQ(svg->FindElementById<TSVGGradient>("inDefs"), nullptr);
    // A link has a link of its own, as a group does.
    auto &link = ById<TSVGLink>(*svg, "link");
    EXPECT_NE(link.Content().DataLink(), svg->Content().DataLink());
    EXPECT_NE(link.Content().DataLink()->FindElementById<TSVGRectangle>("inLink"), nullptr);
    // Elements inside masks and markers are not found from the document.
    EXPECT_EQ(svg->FindElementById<TSVGElement>("inMask"), nullptr);
    EXPECT_EQ(svg->FindElementById<TSVGElement>("inMarker"), nullptr);

    // Visiting and unit conversion reach the children of definitions and links.
    std::vector<std::string> visited;
    // The lambda records each visited identifier, and an empty string stands for an element
    // without one.
    svg->VisitElements([&](TSVGElement *element, void *, bool &) { visited.push_back(element->GetID()); }, nullptr,
                       true);
    // Definitions, clip paths and links are entered, but the children of the mask and the marker
    // are not visited.
    EXPECT_EQ(visited, (std::vector<std::string>{"group", "", "inDefs", "clip", "inClip", "link", "inLink", "m", ""}));
}

TEST(SvgDefinitions, AccessorsReadTheirDefaultsAndTheirTexts)
{
    // For each element class, one element with no attributes and others with written, differently
    // capitalised or unknown values.
    auto svg = Parse("<clipPath id='c0'/><clipPath id='c1' clipPathUnits='objectBoundingBox' "
                     "externalResourcesRequired='true'/><clipPath id='c2' clipPathUnits='ObjectBoundingBox' "
                     "externalResourcesRequired='True'/>"
                     "<mask id='m0'/><mask id='m1' maskUnits='objectBoundingBox' maskContentUnits='objectBoundingBox' "
                     "x='1' y='2mm' width='3in' height='50%'/>"
                     "<marker id='k0'/><marker id='k1' markerUnits='userSpaceOnUse' viewBox='0 0 10 5' "
                     "preserveAspectRatio='xMinYMax slice' refX='1' refY='2' markerWidth='3' markerHeight='4'/>"
                     "<marker id='k2' markerUnits='foo'/><marker id='k3' markerUnits='strokeWidth'/>"
                     "<a id='a0'/><a id='a1' href='#x' title='plain' target='_top'/>"
                     "<a id='a2' xlink:href='#prefixed' href='#plain' xlink:title='t'/>"
                     "<pattern id='p0'/><pattern id='p1' patternUnits='userSpaceOnUse' "
                     "patternContentUnits='objectBoundingBox' patternTransform='rotate(20) translate(1 2)' "
                     "viewBox='0 0 10 5' x='1' y='2mm' width='3in' height='50%' href='#other' "
                     "preserveAspectRatio='none' externalResourcesRequired='true'/>"
                     "<pattern id='p2' patternUnits='foo' patternContentUnits='ObjectBoundingBox'/>"
                     "<pattern id='p3' patternUnits='UserSpaceOnUse'/>");
    using O = TSVGObjectUnits;
    auto &c0 = ById<TSVGClipPath>(*svg, "c0");
    EXPECT_EQ(c0.GetClipPathUnits(), O::souUserSpaceOnUse);
    EXPECT_FALSE(c0.GetExternalResourcesRequired());
    EXPECT_EQ(ById<TSVGClipPath>(*svg, "c1").GetClipPathUnits(), O::souObjectBoundingBox);
    EXPECT_TRUE(ById<TSVGClipPath>(*svg, "c1").GetExternalResourcesRequired());
    // Values are matched by exact case: "ObjectBoundingBox" reads as the default user space and
    // "True" reads as false.
    EXPECT_EQ(ById<TSVGClipPath>(*svg, "c2").GetClipPathUnits(), O::souUserSpaceOnUse);
    EXPECT_FALSE(ById<TSVGClipPath>(*svg, "c2").GetExternalResourcesRequired());

    auto &m0 = ById<TSVGMask>(*svg, "m0");
    EXPECT_EQ(m0.GetMaskUnits(), O::souUserSpaceOnUse);
    EXPECT_EQ(m0.GetMaskContentUnits(), O::souUserSpaceOnUse);
    EXPECT_EQ(m0.GetX(), (TFloatWithCSSUnit{0, U::cuCustom}));
    EXPECT_EQ(m0.GetHeight(), (TFloatWithCSSUnit{0, U::cuCustom}));
    auto &m1 = ById<TSVGMask>(*svg, "m1");
    EXPECT_EQ(m1.GetMaskUnits(), O::souObjectBoundingBox);
    EXPECT_EQ(m1.GetMaskContentUnits(), O::souObjectBoundingBox);
    EXPECT_EQ(m1.GetX(), (TFloatWithCSSUnit{1, U::cuCustom}));
    EXPECT_EQ(m1.GetY(), (TFloatWithCSSUnit{2, U::cuMillimeter}));
    EXPECT_EQ(m1.GetWidth(), (TFloatWithCSSUnit{3, U::cuInch}));
    EXPECT_EQ(m1.GetHeight(), (TFloatWithCSSUnit{50, U::cuPercent}));

    auto &k0 = ById<TSVGMarker>(*svg, "k0");
    // An absent markerUnits reads as strokeWidth, but the unknown "foo" in k2 reads as
    // userSpaceOnUse.
    EXPECT_EQ(k0.GetMarkerUnits(), TSVGMarkerUnits::smuStrokeWidth);
    EXPECT_EQ(k0.GetPreserveAspectRatio(), DefaultPreserveAspectRatio());
    EXPECT_EQ(k0.GetViewBox(), TSVGViewBox{});
    EXPECT_EQ(k0.GetOrient(), (TSVGOrient{TSVGOrientAuto::soaNone, 0}));
    EXPECT_EQ(k0.GetMarkerWidth(), (TFloatWithCSSUnit{0, U::cuCustom}));
    auto &k1 = ById<TSVGMarker>(*svg, "k1");
    EXPECT_EQ(k1.GetMarkerUnits(), TSVGMarkerUnits::smuUserSpaceOnUse);
    EXPECT_EQ(k1.GetViewBox(), (TSVGViewBox{0, 0, 10, 5}));
    EXPECT_EQ(k1.GetPreserveAspectRatio(), TextToPreserveAspectRatio("xMinYMax slice"));
    // The four values are 1, 2, 3 and 4, so their sum is 10.
    EXPECT_EQ(k1.GetRefX().value + k1.GetRefY().value + k1.GetMarkerWidth().value + k1.GetMarkerHeight().value, 10);
    EXPECT_EQ(ById<TSVGMarker>(*svg, "k2").GetMarkerUnits(), TSVGMarkerUnits::smuUserSpaceOnUse);
    EXPECT_EQ(ById<TSVGMarker>(*svg, "k3").GetMarkerUnits(), TSVGMarkerUnits::smuStrokeWidth);

    auto &a0 = ById<TSVGLink>(*svg, "a0");
    EXPECT_EQ(a0.GetTarget() + a0.GetXlinkHref() + a0.GetXlinkTitle(), "");
    auto &a1 = ById<TSVGLink>(*svg, "a1");
    EXPECT_EQ(a1.GetTarget(), "_top");
    EXPECT_EQ(a1.GetXlinkHref(), "#x");
    EXPECT_EQ(a1.GetXlinkTitle(), "plain");
    auto &a2 = ById<TSVGLink>(*svg, "a2");
    // When both spellings are present, the xlink: one wins.
    EXPECT_EQ(a2.GetXlinkHref(), "#prefixed");
    EXPECT_EQ(a2.GetXlinkTitle(), "t");

    auto &p0 = ById<TSVGPattern>(*svg, "p0");
    // An absent patternUnits reads as objectBoundingBox, and so do the unknown "foo" and the
    // capitalised "UserSpaceOnUse".
    EXPECT_EQ(p0.GetPatternUnits(), O::souObjectBoundingBox);
    EXPECT_EQ(p0.GetPatternContentUnits(), O::souUserSpaceOnUse);
    EXPECT_EQ(p0.GetPatternTransform(), "");
    EXPECT_EQ(p0.GetViewBox(), TSVGViewBox{});
    EXPECT_EQ(p0.GetPreserveAspectRatio(), DefaultPreserveAspectRatio());
    EXPECT_EQ(p0.GetWidth(), (TFloatWithCSSUnit{0, U::cuCustom}));
    EXPECT_FALSE(p0.GetExternalResourcesRequired());
    auto &p1 = ById<TSVGPattern>(*svg, "p1");
    EXPECT_EQ(p1.GetPatternUnits(), O::souUserSpaceOnUse);
    EXPECT_EQ(p1.GetPatternContentUnits(), O::souObjectBoundingBox);
    EXPECT_EQ(p1.GetPatternTransform(), "rotate(20) translate(1 2)");
    EXPECT_EQ(p1.GetViewBox(), (TSVGViewBox{0, 0, 10, 5}));
    EXPECT_EQ(p1.GetX(), (TFloatWithCSSUnit{1, U::cuCustom}));
    EXPECT_EQ(p1.GetY(), (TFloatWithCSSUnit{2, U::cuMillimeter}));
    EXPECT_EQ(p1.GetWidth(), (TFloatWithCSSUnit{3, U::cuInch}));
    EXPECT_EQ(p1.GetHeight(), (TFloatWithCSSUnit{50, U::cuPercent}));
    EXPECT_EQ(p1.GetImageHref(), "#other");
    EXPECT_FALSE(p1.GetPreserveAspectRatio().Preserve);
    EXPECT_TRUE(p1.GetExternalResourcesRequired());
    EXPECT_EQ(ById<TSVGPattern>(*svg, "p2").GetPatternUnits(), O::souObjectBoundingBox);
    EXPECT_EQ(ById<TSVGPattern>(*svg, "p2").GetPatternContentUnits(), O::souUserSpaceOnUse);
    EXPECT_EQ(ById<TSVGPattern>(*svg, "p3").GetPatternUnits(), O::souObjectBoundingBox);
}

TEST(SvgDefinitions, MarkerOrientReadsKeywordsAndWholeNumbersAndRaisesOnOtherText)
{
    struct Case {
        const char *text;
        TSVGOrient orient;
    };
    using A = TSVGOrientAuto;
    // Keywords must match exactly; numbers may have spaces around them and an exponent, and an
    // empty text reads as no angle.
    for (const Case &c : {Case{"auto", {A::soaAuto, 0}}, Case{"auto-start-reverse", {A::soaAutoReverse, 0}},
                          Case{"45", {A::soaNone, 45}}, Case{" -30.5 ", {A::soaNone, -30.5f}},
                          Case{"", {A::soaNone, 0}}, Case{"1e2", {A::soaNone, 100}}}) {
        auto svg = Parse(std::string("<marker id='k' orient='") + c.text + "'/>");
        EXPECT_EQ(ById<TSVGMarker>(*svg, "k").GetOrient(), c.orient) << c.text;
    }
    struct Failure {
        const char *text, *message;
    };
    // Each failure raises EConvertError whose message is "conversion error: ", a number, a
    // carriage return and the text in double quotes.
    for (const Failure &f :
         {Failure{"12x", "conversion error: 3\r\"12x\""},
          Failure{"auto-reverse", "conversion error: 1\r\"auto-reverse\""},
          Failure{"-1.5e+", "conversion error: 5\r\"-1.5e+\""}, Failure{"Auto", "conversion error: 1\r\"Auto\""}}) {
        auto svg = Parse(std::string("<marker id='k' orient='") + f.text + "'/>");
        auto &marker = ById<TSVGMarker>(*svg, "k");
        EXPECT_EQ(MessageOf<EConvertError>([&] { marker.GetOrient(); }), f.message) << f.text;
    }
}

TEST(SvgDefinitions, SettersWriteTheirTexts)
{
    // The style on c names clipPathUnits, but the setter below writes the attribute itself.
    auto svg = Parse("<clipPath id='c' style='clipPathUnits:x'/><mask id='m'/><marker id='k'/><a id='a' href='#old'/>"
                     "<pattern id='p'/>");
    using O = TSVGObjectUnits;
    const auto attribute = [&](const char *id, const char *name) {
        return std::string(svg->FindElementById<TSVGElement>(id)->GetXmlNode().attribute(name).value());
    };
    auto &clip = ById<TSVGClipPath>(*svg, "c");
    clip.SetClipPathUnits(O::souObjectBoundingBox);
    EXPECT_EQ(attribute("c", "clipPathUnits"), "objectBoundingBox");
    clip.SetClipPathUnits(O::souUserSpaceOnUse);
    EXPECT_EQ(attribute("c", "clipPathUnits"), "userSpaceOnUse");
    clip.SetExternalResourcesRequired(true);
    EXPECT_EQ(attribute("c", "externalResourcesRequired"), "true");
    clip.SetExternalResourcesRequired(false);
    EXPECT_EQ(attribute("c", "externalResourcesRequired"), "false");

    auto &mask = ById<TSVGMask>(*svg, "m");
    mask.SetMaskUnits(O::souObjectBoundingBox);
    mask.SetMaskContentUnits(O::souUserSpaceOnUse);
    mask.SetX({1.0f / 3, U::cuMillimeter});
    mask.SetHeight({50, U::cuPercent});
    EXPECT_EQ(attribute("m", "maskUnits"), "objectBoundingBox");
    EXPECT_EQ(attribute("m", "maskContentUnits"), "userSpaceOnUse");
    // One third is written with seven significant digits and the unit suffix, giving
    // "0.3333333mm".
    EXPECT_EQ(attribute("m", "x"), "0.3333333mm");
    EXPECT_EQ(attribute("m", "height"), "50%");

    auto &marker = ById<TSVGMarker>(*svg, "k");
    marker.SetMarkerUnits(TSVGMarkerUnits::smuStrokeWidth);
    EXPECT_EQ(attribute("k", "markerUnits"), "strokeWidth");
    marker.SetMarkerUnits(TSVGMarkerUnits::smuUserSpaceOnUse);
    EXPECT_EQ(attribute("k", "markerUnits"), "userSpaceOnUse");
    // An automatic orient is written as its keyword alone, so the 9 is dropped; an angle is
    // written with seven significant digits.
    for (const auto &[orient, text] : {std::pair{TSVGOrient{TSVGOrientAuto::soaAuto, 9}, "auto"},
                                       std::pair{TSVGOrient{TSVGOrientAuto::soaAutoReverse, 0}, "auto-start-reverse"},
                                       std::pair{TSVGOrient{TSVGOrientAuto::soaNone, -12.345678f}, "-12.34568"}}) {
        marker.SetOrient(orient);
        EXPECT_EQ(attribute("k", "orient"), text);
    }
    marker.SetViewBox({1, 2, 30, 40.5f});
    EXPECT_EQ(attribute("k", "viewBox"), ViewBoxToText({1, 2, 30, 40.5f}));
    TSVGPreserveAspectRatio aspect = DefaultPreserveAspectRatio();
    aspect.Preserve = false;
    marker.SetPreserveAspectRatio(aspect);
    EXPECT_EQ(attribute("k", "preserveAspectRatio"), PreserveAspectRatioToText(aspect));
    marker.SetRefY({2.5f, U::cuCentimeter});
    marker.SetMarkerWidth({7, U::cuCustom});
    EXPECT_EQ(attribute("k", "refY"), "2.5cm");
    // A length in custom units is written with no suffix.
    EXPECT_EQ(attribute("k", "markerWidth"), "7");

    // The plain "href" the link already has is the one rewritten.
    auto &link = ById<TSVGLink>(*svg, "a");
    link.SetXlinkHref("#new");
    link.SetXlinkTitle("Title");
    link.SetTarget("_blank");
    EXPECT_EQ(attribute("a", "href"), "#new");
    // The missing attribute reads as an empty value.
    EXPECT_EQ(attribute("a", "xlink:href"), "");
    EXPECT_EQ(attribute("a", "xlink:title"), "Title");
    EXPECT_EQ(attribute("a", "target"), "_blank");

    auto &pattern = ById<TSVGPattern>(*svg, "p");
    pattern.SetPatternUnits(O::souUserSpaceOnUse);
    pattern.SetPatternContentUnits(O::souObjectBoundingBox);
    pattern.SetPatternTransform("scale(2)");
    pattern.SetViewBox({0, 0, 8, 8});
    pattern.SetWidth({2.0f / 3, U::cuCustom});
    EXPECT_EQ(attribute("p", "patternUnits"), "userSpaceOnUse");
    EXPECT_EQ(attribute("p", "patternContentUnits"), "objectBoundingBox");
    EXPECT_EQ(attribute("p", "patternTransform"), "scale(2)");
    EXPECT_EQ(attribute("p", "viewBox"), ViewBoxToText({0, 0, 8, 8}));
    EXPECT_EQ(attribute("p", "width"), "0.6666667");
    pattern.SetPatternUnits(O::souObjectBoundingBox);
    EXPECT_EQ(attribute("p", "patternUnits"), "objectBoundingBox");
}

TEST(SvgDefinitions, LengthsConvertToMillimetresAndAbsentOnesStayAbsent)
{
    // Each element has two of its lengths written and two left absent.
    auto svg = Parse("<mask id='m' x='96' height='1in'/><marker id='k' refX='9.6' markerHeight='2.54cm'/>"
                     "<pattern id='p' y='0.1in' width='9.6'/>");
    // One user unit counts as one ninety-sixth of an inch, so 96 becomes 25.4mm and 9.6 becomes
    // 2.54mm; inches and centimetres convert directly.
    svg->Content().ConvertToUnit(U::cuMillimeter);
    const auto attribute = [&](const char *id, const char *name) -> std::optional<std::string> {
        const pugi::xml_attribute a = svg->FindElementById<TSVGElement>(id)->GetXmlNode().attribute(name);
        return a ? std::optional<std::string>(a.value()) : std::nullopt;
    };
    EXPECT_EQ(attribute("m", "x"), "25.4mm");
    EXPECT_EQ(attribute("m", "height"), "25.4mm");
    // Attributes that were absent are not created by the conversion.
    EXPECT_EQ(attribute("m", "y"), std::nullopt);
    EXPECT_EQ(attribute("m", "width"), std::nullopt);
    EXPECT_EQ(attribute("k", "refX"), "2.54mm");
    EXPECT_EQ(attribute("k", "markerHeight"), "25.4mm");
    EXPECT_EQ(attribute("k", "refY"), std::nullopt);
    EXPECT_EQ(attribute("k", "markerWidth"), std::nullopt);
    EXPECT_EQ(attribute("p", "y"), "2.54mm");
    EXPECT_EQ(attribute("p", "width"), "2.54mm");
    EXPECT_EQ(attribute("p", "x"), std::nullopt);
    EXPECT_EQ(attribute("p", "height"), std::nullopt);
}

// Where drawing departs from SVG, or where the Part makes two drawings the same: each pair must draw
// the same pixels.
TEST(SvgDefinitions, PairsOfDrawingsThatDrawTheSame)
{
    // Shapes both filled and stroked, so that a difference in either would show.
    const std::string children = "<rect x='5' y='5' width='40' height='30'/><circle cx='60' cy='60' r='25' "
                                 "fill='teal' stroke='black' stroke-width='3'/>";
    // The red square with no clip, closing the tag that RedSquare leaves open.
    const std::string noClipSquare = RedSquare + "/>";
    // The export pattern of a widely used drawing program: a shape in definitions, a clip path of one
    // "use" of it, and a group clipped in its style.
    const std::string useClip = "<defs><rect id='shape' x='10' y='10' width='30' height='30'/>"
                                "<clipPath id='c'><use xlink:href='#shape'/></clipPath></defs>";
    struct Pair {
        const char *what;
        std::string first, second;
    };
    // Each entry pairs a drawing with a simpler one that should draw the same pixels; an empty
    // second draws nothing at all.
    const Pair pairs[] = {
        {"a link draws as a group",
         "<a opacity='0.5' transform='rotate(5)' fill='purple' xlink:href='#x'>" + children + "</a>",
         "<g opacity='0.5' transform='rotate(5)' fill='purple'>" + children + "</g>"},
        {"clipPathUnits objectBoundingBox clips as user space",
         "<clipPath id='c' clipPathUnits='objectBoundingBox'><circle cx='50' cy='50' r='30'/></clipPath>" + RedSquare +
             " clip-path='url(#c)'/>",
         "<clipPath id='c'><circle cx='50' cy='50' r='30'/></clipPath>" + RedSquare + " clip-path='url(#c)'/>"},
        {"mask and markers change nothing",
         "<mask id='m'><rect width='10' height='10' fill='white'/></mask><marker id='k'><rect width='9' "
         "height='9'/></marker><path d='M10 10 L90 20 L50 90' stroke='blue' stroke-width='4' fill='yellow' "
         "mask='url(#m)' marker-start='url(#k)' marker-mid='url(#k)' style='marker-end:url(#k)'/>",
         "<path d='M10 10 L90 20 L50 90' stroke='blue' stroke-width='4' fill='yellow'/>"},
        {"a clip path of one use leaves the drawing unclipped",
         useClip + "<g style='clip-path:url(#c)'>" + noClipSquare + "</g>", useClip + "<g>" + noClipSquare + "</g>"},
        {"a clip path of a group clips everything away",
         "<clipPath id='c'><g><rect width='50' height='50'/></g></clipPath>" + RedSquare + " clip-path='url(#c)'/>",
         "<clipPath id='c'><g><rect width='50' height='50'/></g></clipPath>"},
        {"a clip path of a text clips everything away",
         "<clipPath id='c'><text x='5' y='60' font-size='50'>Clip</text></clipPath>" + RedSquare +
             " clip-path='url(#c)'/>",
         ""},
        {"a hidden clip path clips everything away",
         "<clipPath id='c' display='none'><rect width='50' height='50'/></clipPath>" + RedSquare +
             " clip-path='url(#c)'/>",
         ""},
        {"a clip path in hidden definitions clips everything away",
         "<defs style='display:none'><clipPath id='c'><rect width='50' height='50'/></clipPath></defs>" + RedSquare +
             " clip-path='url(#c)'/>",
         ""},
        {"an empty clip path clips everything away", "<clipPath id='c'/>" + RedSquare + " clip-path='url(#c)'/>", ""},
        {"lines add no outline",
         "<clipPath id='c'><line x2='100' y2='100' stroke-width='50'/></clipPath>" + RedSquare +
             " clip-path='url(#c)'/>",
         ""},
        {"the #id form is no clip path reference",
         "<clipPath id='c'><rect width='50' height='50'/></clipPath>" + RedSquare + " clip-path='#c'/>",
         "<clipPath id='c'><rect width='50' height='50'/></clipPath>" + noClipSquare},
        {"a reference to a rectangle clips nothing",
         "<rect id='r' width='50' height='50' fill='none'/>" + RedSquare + " clip-path='url(#r)'/>",
         "<rect id='r' width='50' height='50' fill='none'/>" + noClipSquare},
        {"a missing clip path clips nothing", RedSquare + " clip-path='url(#missing)'/>", noClipSquare},
        {"a clip path in a group's own link is not found from outside",
         "<g><clipPath id='c'><rect width='50' height='50'/></clipPath></g>" + RedSquare + " clip-path='url(#c)'/>",
         noClipSquare},
        {"a gradient inside a marker is not found",
         "<marker><linearGradient id='g'><stop stop-color='red'/></linearGradient></marker>"
         "<rect width='50' height='50' fill='url(#g)'/>",
         "<rect width='50' height='50' fill='url(#missing)'/>"},
        {"a fill naming a mask paints black", "<mask id='m'/><rect width='50' height='50' fill='url(#m)'/>",
         "<rect width='50' height='50' fill='black'/>"},
        {"a fill naming a pattern paints black and a stroke naming one paints nothing",
         "<pattern id='p' width='10' height='10' patternUnits='userSpaceOnUse'><rect width='5' height='5' "
         "fill='red'/></pattern><rect x='10' y='10' width='50' height='50' fill='url(#p)' stroke='url(#p)' "
         "stroke-width='4'/>",
         "<rect x='10' y='10' width='50' height='50' fill='black'/>"},
    };
    // Both drawings of a pair are rendered at 100 by 100 and compared pixel for pixel.
    for (const Pair &p : pairs)
        EXPECT_TRUE(SamePixels(Render(p.first), Render(p.second))) << p.what;
}

TEST(SvgDefinitions, DefinitionsDrawNothingAndClipPathsOnlyThroughAReference)
{
    // Neither definitions nor an unreferenced clip path draw on their own.
    const TBGRABitmap picture = Render("<defs><rect width='100' height='100'/></defs><clipPath id='c'>"
                                       "<rect width='100' height='100'/></clipPath>");
    EXPECT_EQ(InkedPixels(picture), 0);
    const TBGRABitmap clipped = Render("<clipPath id='c'><rect x='10' y='20' width='30' height='40'/></clipPath>" +
                                       RedSquare + " clip-path='url(#c)'/>");
    // Only the 30 by 40 rectangle at (10, 20) is left, so (10, 20) is red and the pixel just left
    // of it is empty.
    EXPECT_EQ(InkedPixels(clipped), 30 * 40);
    EXPECT_EQ(clipped.GetPixelAt(10, 20), Red);
    EXPECT_EQ(clipped.GetPixelAt(9, 20), Transparent);
}

// A pattern keeps an image's attributes, but neither draws its picture nor tiles it.
TEST(SvgDefinitions, APatternNeverDrawsItsPicture)
{
    // Image formats are registered before SetImageBitmap, which stores the picture as a PNG data
    // URI.
    RegisterImageFormats();
    auto svg = Parse("<image id='i' width='50' height='50' preserveAspectRatio='none'/>"
                     "<pattern id='p' x='50' y='50' width='50' height='50' preserveAspectRatio='none'/>");
    TBGRABitmap red(4, 4, Red);
    ById<TSVGImage>(*svg, "i").SetImageBitmap(red);
    ById<TSVGPattern>(*svg, "p").SetImageBitmap(red);
    // rfind with a start of 0 checks that the href begins with the data prefix.
    EXPECT_EQ(ById<TSVGPattern>(*svg, "p").GetImageHref().rfind("data:image/png;base64,", 0), 0u);
    TBGRABitmap bitmap(100, 100);
    Canvas2D canvas(bitmap);
    svg->Draw(canvas, U::cuPixel, 0, 0);
    // Only the image's 50 by 50 square is drawn; the pattern's square at (50, 50) stays empty.
    EXPECT_EQ(bitmap.GetPixelAt(25, 25), Red);
    EXPECT_EQ(InkedPixels(bitmap), 50 * 50);
}

namespace {

// A shape whose drawing raises, to see the clip undone however drawing ends.
class RaisingShape : public TSVGElement {
public:
    using TSVGElement::TSVGElement;
    // Uses the rect tag, so it takes the same element name as a rectangle.
    static std::string_view ElementTagName() { return "rect"; }
    void DrawContent(Canvas2D &, TCSSUnit) override { throw Exception("drawing failed"); }
};

} // namespace

TEST(SvgDefinitions, TheClipIsUndoneWhenDrawingRaises)
{
    auto svg = Parse("<clipPath id='c'><rect width='10' height='10'/></clipPath>");
    // The raising shape is clipped by the 10 by 10 clip path before it draws.
    svg->Content().AppendElement<RaisingShape>().SetClipPath("url(#c)");
    TBGRABitmap bitmap(100, 100);
    Canvas2D canvas(bitmap);
    const TAffineMatrix before = canvas.getTransform();
    EXPECT_EQ(MessageOf<Exception>([&] { svg->Draw(canvas, U::cuPixel, 0, 0); }), "drawing failed");
    // The transform is restored even though drawing ended by an exception.
    EXPECT_EQ(canvas.getTransform(), before);
    canvas.fillStyle(Black);
    canvas.beginPath();
    canvas.roundRect(50, 50, 10, 10, 0, 0);
    // Fills a square outside the 10 by 10 clip; it shows only if the clip was undone.
    canvas.fill();
    EXPECT_EQ(bitmap.GetPixelAt(55, 55), Black);
}

// A clip path is traced once for each drawing of the document, not once for all time.
TEST(SvgDefinitions, AChangedClipPathClipsAnewInTheNextDrawing)
{
    // Two elements in different user spaces share the clip path within one drawing.
    auto svg = Parse("<clipPath id='c'><rect id='r' width='10' height='10'/></clipPath>" + RedSquare +
                     " clip-path='url(#c)'/><rect width='100' height='100' fill='blue' clip-path='url(#c)' "
                     "transform='translate(0,50)'/>");
    // Each call draws into a fresh bitmap, so the two results are independent.
    const auto draw = [&] {
        TBGRABitmap bitmap(100, 100);
        Canvas2D canvas(bitmap);
        svg->Draw(canvas, U::cuPixel, 0, 0);
        return bitmap;
    };
    const TBGRABitmap first = draw();
    // Each 100 by 100 rectangle keeps 10 by 10 pixels, the blue one moved down by 50: 100 + 100 =
    // 200.
    EXPECT_EQ(InkedPixels(first), 200);
    EXPECT_EQ(first.GetPixelAt(5, 55), (TBGRAPixel{0, 0, 255, 255}));
    // The clip rectangle becomes 20 wide, so each clipped area becomes 20 by 10 and the total is
    // 400.
    ById<TSVGRectangle>(*svg, "r").SetWidth({20, U::cuCustom});
    const TBGRABitmap second = draw();
    EXPECT_EQ(InkedPixels(second), 400);
    EXPECT_EQ(second.GetPixelAt(15, 5), Red);
    EXPECT_EQ(second.GetPixelAt(15, 55), (TBGRAPixel{0, 0, 255, 255}));
}

// References between clip paths and between masks, markers and patterns are never followed, so
// circles among them end at once.
TEST(SvgDefinitions, CircularReferencesEndAtOnce)
{
    struct Case {
        const char *what;
        std::string body;
        int inked;
    };
    // A 20 by 20 square, so a drawing that keeps only it inks 400 pixels.
    const std::string square = "<rect x='10' y='10' width='20' height='20'/>";
    const Case cases[] = {
        {"a clip path clipping itself",
         "<clipPath id='c' clip-path='url(#c)'>" + square + "</clipPath>" + RedSquare + " clip-path='url(#c)'/>", 400},
        {"two clip paths clipping each other",
         "<clipPath id='a' clip-path='url(#b)'>" + square + "</clipPath><clipPath id='b' clip-path='url(#a)'>" +
             square + "</clipPath>" + RedSquare + " clip-path='url(#a)'/>",
         400},
        {"a clip path whose child it clips",
         "<clipPath id='c'><rect x='10' y='10' width='20' height='20' clip-path='url(#c)'/></clipPath>" + RedSquare +
             " clip-path='url(#c)'/>",
         400},
        {"masks, markers and patterns naming themselves and each other",
         "<mask id='m' xlink:href='#m' mask='url(#m)'/><marker id='k' xlink:href='#l'/><marker id='l' "
         "xlink:href='#k' marker-start='url(#k)'/><pattern id='p' xlink:href='#p'/>"
         "<path d='M10 10 H30 V30 H10 Z' marker-start='url(#k)' marker-mid='url(#l)' mask='url(#m)'/>",
         400},
        {"a fill naming a pattern that names itself",
         "<pattern id='p' xlink:href='#p' fill='url(#p)'/><rect width='100' height='100' fill='url(#p)' "
         "stroke='url(#p)'/>",
         10000},
    };
    // Each case must end with the stated count of inked pixels.
    for (const Case &c : cases) {
        const TBGRABitmap picture = Render(c.body);
        EXPECT_EQ(InkedPixels(picture), c.inked) << c.what;
    }
}

// Large clip paths and markers at every vertex end without a sanitizer report; drawn at a small
// size, as the work is per outline, not per pixel.
struct HostileDrawing {
    std::string body;
    // A count to match exactly, or -1 when the test only asks that something is drawn.
    int inked; // -1: some
};

// Builds the drawing for one parameter index; any index above 3 takes the last case.
HostileDrawing MakeHostileDrawing(int index)
{
    switch (index) {
    case 0: {
        // Each use clips again with every outline, traced once per drawing and prepared once per transform.
        constexpr int ClippedCount = 1000;
        std::string drawing = "<clipPath id='many'>";
        // 10000 half-pixel squares on a 64 by 64 grid; the rows wrap after 64, so later squares
        // fall on earlier places.
        for (int i = 0; i < 10000; ++i)
            drawing += "<rect x='" + std::to_string(i % 64) + "' y='" + std::to_string(i / 64 % 64) +
                       "' width='0.5' height='0.5'/>";
        drawing += "</clipPath>";
        for (int i = 0; i < ClippedCount; ++i)
            drawing += "<rect width='64' height='64' fill='red' clip-path='url(#many)'/>";
        return {drawing, -1};
    }
    case 1: {
        // Each clip path clipped by the next, 1024 long.
        std::string chain;
        // c0 to c1023, and the last names c1024, which does not exist; since clip paths named on
        // clip paths are not followed, only the 32 by 32 square is left.
        for (int i = 0; i < 1024; ++i)
            chain += "<clipPath id='c" + std::to_string(i) + "' clip-path='url(#c" + std::to_string(i + 1) +
                     ")'><rect width='32' height='32'/></clipPath>";
        return {chain + RedSquare + " clip-path='url(#c0)'/>", 32 * 32};
    }
    case 2: {
        // Clip paths inside each other as deep as documents may nest: each adds its children's outlines.
        constexpr int Depth = MaxSvgNestingDepth - 2;
        std::string nested;
        // Depth opening clipPath tags around one rectangle, then as many closing ones.
        for (int i = 0; i < Depth; ++i)
            nested += "<clipPath id='n" + std::to_string(i) + "'>";
        nested += "<rect width='32' height='32'/>";
        for (int i = 0; i < Depth; ++i)
            nested += "</clipPath>";
        return {nested + RedSquare + " clip-path='url(#n0)'/>", 32 * 32};
    }
    case 3: {
        std::string path = "M0 0";
        // A path of 100001 points on the 64 by 64 grid, with a marker at the start, the end and
        // every vertex between.
        for (int i = 0; i < 100000; ++i)
            path += "L" + std::to_string(i % 64) + " " + std::to_string(i / 64 % 64);
        return {"<marker id='k'><circle r='3'/></marker><path d='" + path +
                    "' stroke='black' fill='none' marker-start='url(#k)' marker-mid='url(#k)' marker-end='url(#k)'/>",
                -1};
    }
    default: {
        // Groups as deep as documents may nest, each clipped by its own clip path and holding a
        // shape: every level's clip meets all those around it.
        constexpr int Depth = MaxSvgNestingDepth - 2;
        std::string clips, groups;
        for (int i = 0; i < Depth; ++i) {
            // Radii cycle from 31.5 down to 16.5, as i % 16 runs from 0 to 15.
            clips += "<clipPath id='g" + std::to_string(i) + "'><circle cx='32' cy='32' r='" +
                     std::to_string(31 - i % 16) + ".5'/></clipPath>";
            // Each group holds a one-pixel-wide red strip at x = i % 64 and stays open, so the
            // groups nest.
            groups += "<g clip-path='url(#g" + std::to_string(i) + ")'><rect x='" + std::to_string(i % 64) +
                      "' width='1' height='64' fill='red'/>";
        }
        for (int i = 0; i < Depth; ++i)
            groups += "</g>";
        return {clips + groups, -1};
    }
    }
}

// Each parameter is an index passed to MakeHostileDrawing.
class SvgDefinitionsHostile : public testing::TestWithParam<int> {};

TEST_P(SvgDefinitionsHostile, EndsWithoutReport)
{
    const HostileDrawing drawing = MakeHostileDrawing(GetParam());
    // Drawn at 64 by 64 to keep the pixel work small.
    const int inked = InkedPixels(Render(drawing.body, 64));
    if (drawing.inked < 0)
        EXPECT_GT(inked, 0);
    else
        EXPECT_EQ(inked, drawing.inked);
}

// Indices 0 to 4, so index 4 takes the default case.
INSTANTIATE_TEST_SUITE_P(Drawings, SvgDefinitionsHostile, testing::Range(0, 5));
