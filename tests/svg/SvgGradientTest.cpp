// Gradient elements: their attributes through "xlink:href" chains, the canvas gradients they make for
// a shape's box, and references that come and go while shapes keep pointing at them.
#include "SvgGradient.h"
#include "BGRASVG.h"
#include "CssColors.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <typeinfo>

using U = TCSSUnit;

namespace {

// Fills its box ("x", "y", "width", "height" in user units), painted through its gradients.
class BoxElement : public TSVGElementWithGradient {
public:
    using TSVGElementWithGradient::TSVGElementWithGradient;
    static std::string_view ElementTagName() { return "rect"; }
    void DrawContent(Canvas2D &canvas, TCSSUnit unit) override
    {
        // Unset sizes default to 100, so a box with no attributes covers the whole 100 by 100
        // picture and pixel x sits at x/100 of the box.
        const float x = GetAttributeFloat("x", 0), y = GetAttributeFloat("y", 0);
        const float w = GetAttributeFloat("width", 100), h = GetAttributeFloat("height", 100);
        // The box's corner and size are handed to PrepareGradients before FillAndStroke, so
        // bounding-box gradients span this box rather than the picture, as the "no coordinates"
        // case shows.
        PrepareGradients(canvas, unit, {x, y}, w, h);
        canvas.beginPath();
        canvas.moveTo(x, y);
        canvas.lineTo(x + w, y);
        canvas.lineTo(x + w, y + h);
        canvas.lineTo(x, y + h);
        canvas.closePath();
        FillAndStroke(canvas, unit);
    }
};

// The body goes inside a 100 by 100 root that declares the xlink namespace, so "xlink:href" in the
// body parses; the body is pasted in without escaping.
std::unique_ptr<TBGRASVG> Parse(const std::string &body)
{
    return TBGRASVG::CreateWithText("<svg xmlns='http://www.w3.org/2000/svg' xmlns:xlink='http://www.w3.org/1999/xlink'"
                                    " width='100' height='100'>" +
                                    body + "</svg>");
}

// The box goes after everything already parsed, so it is drawn last and lies on top of any earlier
// shape; attributes are written in list order.
BoxElement &AddBox(TSVGContent &content, std::initializer_list<std::pair<const char *, std::string>> attributes)
{
    BoxElement &box = content.AppendElement<BoxElement>();
    for (const auto &[name, value] : attributes)
        box.WriteAttribute(name, value);
    return box;
}

// Drawing at pixel scale with no offset into a 100 by 100 bitmap makes one user unit one pixel, so
// probe coordinates are user coordinates.
TBGRABitmap Render(TBGRASVG &svg)
{
    TBGRABitmap bitmap(100, 100);
    Canvas2D canvas(bitmap);
    svg.Draw(canvas, U::cuPixel, 0, 0);
    return bitmap;
}

// With this ramp the red channel of a probe reads off its place along the gradient: 0 at the start
// of the vector, 255 at its end.
const std::string BlackToWhite = "<stop offset='0' stop-color='black'/><stop offset='1' stop-color='white'/>";

// An empty stops string gives a gradient with no stops of its own, which then paints only with
// stops taken from the gradient it names.
std::string Linear(const std::string &attributes, const std::string &stops = BlackToWhite, const std::string &id = "g")
{
    return "<linearGradient id='" + id + "' " + attributes + ">" + stops + "</linearGradient>";
}

// The grey level of a drawing of one box filled with url(#g).
TBGRABitmap DrawBoxWith(const std::string &defs, std::initializer_list<std::pair<const char *, std::string>> box = {})
{
    auto svg = Parse(defs);
    BoxElement &element = AddBox(svg->Content(), box);
    // url(#g) is added only when the caller set neither fill nor stroke, so stroked cases and
    // "fill none" keep their own paint.
    if (!element.HasAttribute("fill") && !element.HasAttribute("stroke"))
        element.WriteAttribute("fill", "url(#g)");
    return Render(*svg);
}

template <typename T> T &Find(TBGRASVG &svg, const char *id)
{
    T *element = svg.FindElementById<T>(id);
    // Throwing here fails the test at once on a missing id instead of dereferencing null.
    if (!element)
        throw Exception(std::string("no element ") + id);
    return *element;
}

std::string Text(TFloatWithCSSUnit value)
{
    // Expectations compare formatted strings such as "100%", "7mm" or "3E38".
    return TCSSUnitConverter::FormatValue(value);
}

constexpr TBGRAPixel Transparent{0, 0, 0, 0};
constexpr TBGRAPixel Black{0, 0, 0, 255};
constexpr TBGRAPixel White{255, 255, 255, 255};

} // namespace

TEST(SvgGradients, FactoryMakesTheGradientClasses)
{
    struct Case {
        const char *tag;
        const std::type_info &type;
    };
    // The upper-case tag must give the same class, so tag names are matched without regard to
    // letter case.
    for (const Case &c :
         {Case{"linearGradient", typeid(TSVGLinearGradient)}, Case{"LINEARGRADIENT", typeid(TSVGLinearGradient)},
          Case{"radialGradient", typeid(TSVGRadialGradient)}, Case{"stop", typeid(TSVGStopGradient)}}) {
        auto svg = Parse(std::string("<") + c.tag + " id='e'/>");
        TSVGElement &element = Find<TSVGElement>(*svg, "e");
        // typeid on a reference gives the dynamic type, so this checks the exact class made, not
        // only a shared base.
        EXPECT_EQ(typeid(element), c.type) << c.tag;
    }
    // A stop's identifier registers where its gradient is registered.
    auto svg = Parse(Linear("", "<stop id='s'/>"));
    EXPECT_NE(svg->FindElementById<TSVGStopGradient>("s"), nullptr);
}

TEST(SvgGradients, GettersTakeDefaultsOwnValuesAndTheChain)
{
    // Each gradient isolates one rule: "near" names "far"; "focal" names "named" with plain href;
    // "centred" has an unreadable fx; "cased" spells its units keyword in the wrong case;
    // "infinite" has an x2 of 1e39, past the single-precision range.
    auto svg = Parse("<linearGradient id='plain'/><radialGradient id='round'/><stop id='stop'/>"
                     "<linearGradient id='near' xlink:href='#far' x1='5' spreadMethod='repeat'/>"
                     "<linearGradient id='far' x1='1' y2='7mm' gradientUnits='userSpaceOnUse'"
                     " gradientTransform='scale(2)' spreadMethod='reflect' color-interpolation='linearRGB'/>"
                     "<radialGradient id='focal' href='#named' cx='10'/><radialGradient id='named' fx='3' cy='4'/>"
                     "<radialGradient id='centred' xlink:href='#cx' fx='x'/><radialGradient id='cx' cx='20%'/>"
                     "<linearGradient id='cased' gradientUnits='UserSpaceOnUse'/>"
                     "<linearGradient id='infinite' x1='3e38' x2='1e39' xlink:href='#finite'/>"
                     "<linearGradient id='finite' x2='0.5'/>");
    auto &plain = Find<TSVGLinearGradient>(*svg, "plain");
    auto &round = Find<TSVGRadialGradient>(*svg, "round");
    auto &near = Find<TSVGLinearGradient>(*svg, "near");
    auto &focal = Find<TSVGRadialGradient>(*svg, "focal");
    auto &centred = Find<TSVGRadialGradient>(*svg, "centred");
    auto &infinite = Find<TSVGLinearGradient>(*svg, "infinite");
    auto &stop = Find<TSVGStopGradient>(*svg, "stop");
    struct Case {
        const char *what;
        std::function<std::string()> get;
        std::string expected;
    };
    // Reduces the units enum to "user" or "box" so a case can compare a string.
    const auto units = [](TSVGGradient &g) {
        return std::string(g.GetGradientUnits() == TSVGObjectUnits::souUserSpaceOnUse ? "user" : "box");
    };
    // Defaults read 0 for spread and interpolation. A chain supplies only what the nearer gradient
    // lacks: near keeps its own x1 and repeat (2) but takes y2 and linearRGB (1) from far. An
    // unreadable fx falls back to the resolved cx, 20%. The wrong-cased keyword is ignored. The
    // 1e39 text counts as unset, so the next gradient's 0.5 is used, while 3e38 is kept.
    const Case cases[] = {
        {"x1", [&] { return Text(plain.GetX1()); }, "0%"},
        {"y1", [&] { return Text(plain.GetY1()); }, "0%"},
        {"x2", [&] { return Text(plain.GetX2()); }, "100%"},
        {"y2", [&] { return Text(plain.GetY2()); }, "0%"},
        {"units", [&] { return units(plain); }, "box"},
        {"spread", [&] { return std::to_string(static_cast<int>(plain.GetSpreadMethod())); }, "0"},
        {"interpolation", [&] { return std::to_string(static_cast<int>(plain.GetColorInterpolation())); }, "0"},
        {"transform", [&] { return std::to_string(IsAffineMatrixIdentity(plain.GetGradientMatrix(U::cuCustom))); },
         "1"},
        {"cx", [&] { return Text(round.GetCX()); }, "50%"},
        {"cy", [&] { return Text(round.GetCY()); }, "50%"},
        {"r", [&] { return Text(round.GetR()); }, "50%"},
        {"fx", [&] { return Text(round.GetFX()); }, "50%"},
        {"fy", [&] { return Text(round.GetFY()); }, "50%"},
        {"fr", [&] { return Text(round.GetFR()); }, "0%"},
        {"offset", [&] { return Text(stop.GetOffset()); }, "0"},
        {"stop colour",
         [&] { return BGRAToStr(stop.GetStopColor()) + "/" + std::to_string(stop.GetStopColor().alpha); }, "black/255"},
        {"own length", [&] { return Text(near.GetX1()); }, "5"},
        {"chain length", [&] { return Text(near.GetY2()); }, "7mm"},
        {"nearest spread", [&] { return std::to_string(static_cast<int>(near.GetSpreadMethod())); }, "2"},
        {"chain interpolation", [&] { return std::to_string(static_cast<int>(near.GetColorInterpolation())); }, "1"},
        // Units and transform are the gradient's own, never the named one's.
        {"own units", [&] { return units(near); }, "box"},
        {"own transform", [&] { return std::to_string(IsAffineMatrixIdentity(near.GetGradientMatrix(U::cuCustom))); },
         "1"},
        {"fx named", [&] { return Text(focal.GetFX()); }, "3"},
        {"cy named", [&] { return Text(focal.GetCY()); }, "4"},
        {"fx from resolved cx", [&] { return Text(centred.GetFX()); }, "20%"},
        {"letter case", [&] { return units(Find<TSVGGradient>(*svg, "cased")); }, "box"},
        {"unreadable next", [&] { return Text(infinite.GetX2()); }, "0.5"},
        {"finite own", [&] { return Text(infinite.GetX1()); }, "3E38"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.get(), c.expected) << c.what;
}

TEST(SvgGradients, BoxFractionsAndStopColours)
{
    struct Fraction {
        TFloatWithCSSUnit length;
        float expected;
    };
    // Plain numbers are clamped to 0..1 (2 gives 1, -1 gives 0), while percents are divided by 100
    // with no clamp (200% gives 2, -50% gives -0.5); a millimetre length counts by its bare
    // number, 0.25.
    for (const Fraction &f :
         {Fraction{{2, U::cuCustom}, 1}, Fraction{{200, U::cuPercent}, 2}, Fraction{{-1, U::cuCustom}, 0},
          Fraction{{-50, U::cuPercent}, -0.5f}, Fraction{{0.25f, U::cuMillimeter}, 0.25f}})
        EXPECT_FLOAT_EQ(BoxFraction(f.length), f.expected) << Text(f.length);

    struct Stop {
        const char *attributes;
        TBGRAPixel expected;
    };
    // Opacity multiplies the colour's own alpha: 0.5 × 255 = 127.5 gives 128, and 0.5 × 0.5 × 255
    // = 63.75 gives 64. Unreadable opacity is ignored, out-of-range opacity clamps (7 to 255, -1
    // to 0), and style declarations win over attributes: blue at 0.2 × 255 = 51.
    const Stop stops[] = {
        {"stop-color='red' stop-opacity='0.5'", {255, 0, 0, 128}},
        {"stop-color='rgba(0,0,255,0.5)' stop-opacity='0.5'", {0, 0, 255, 64}},
        {"stop-color='no colour'", Transparent},
        {"stop-color='lime' stop-opacity='many'", {0, 255, 0, 255}},
        {"stop-color='lime' stop-opacity='7'", {0, 255, 0, 255}},
        {"stop-color='lime' stop-opacity='-1'", {0, 255, 0, 0}},
        {"stop-color='red' style='stop-color:#0000ff;stop-opacity:0.2'", {0, 0, 255, 51}},
    };
    for (const Stop &s : stops) {
        auto svg = Parse(std::string("<stop id='s' ") + s.attributes + "/>");
        // The whole pixel is compared, alpha included, so an unreadable colour must give
        // transparent rather than opaque black.
        EXPECT_EQ(Find<TSVGStopGradient>(*svg, "s").GetStopColor(), s.expected) << s.attributes;
    }
}

TEST(SvgGradients, SettersWriteTheirTextsAndLeaveNoStyleDeclaration)
{
    struct Case {
        const char *what;
        std::function<void(TBGRASVG &)> set;
        const char *element;
        const char *attribute;
        const char *expected;
        // What is left of the stop's style: each colour setter removes its own declaration.
        const char *style = nullptr;
    };
    const auto linear = [](TBGRASVG &svg) -> TSVGLinearGradient & { return Find<TSVGLinearGradient>(svg, "l"); };
    const auto radial = [](TBGRASVG &svg) -> TSVGRadialGradient & { return Find<TSVGRadialGradient>(svg, "r"); };
    const auto stop = [](TBGRASVG &svg) -> TSVGStopGradient & { return Find<TSVGStopGradient>(svg, "s"); };
    // Lengths keep seven significant digits: 1/3 mm is "0.3333333mm" and 12345678 px is
    // "1.234568E7px". Alpha 128 is written as 128/255 = 0.5019608. A matrix of scale 2 and 3
    // prints "scale(2 3)", and the identity writes an empty transform over the fixture's scale(5).
    const Case cases[] = {
        {"x1",
         [&](TBGRASVG &s) {
             linear(s).SetX1({1.0f / 3, U::cuMillimeter});
         },
         "l", "x1", "0.3333333mm"},
        {"y2",
         [&](TBGRASVG &s) {
             linear(s).SetY2({50, U::cuPercent});
         },
         "l", "y2", "50%"},
        {"fr",
         [&](TBGRASVG &s) {
             radial(s).SetFR({2, U::cuCustom});
         },
         "r", "fr", "2"},
        {"fy",
         [&](TBGRASVG &s) {
             radial(s).SetFY({12345678, U::cuPixel});
         },
         "r", "fy", "1.234568E7px"},
        {"user units", [&](TBGRASVG &s) { linear(s).SetGradientUnits(TSVGObjectUnits::souUserSpaceOnUse); }, "l",
         "gradientUnits", "userSpaceOnUse"},
        {"box units", [&](TBGRASVG &s) { linear(s).SetGradientUnits(TSVGObjectUnits::souObjectBoundingBox); }, "l",
         "gradientUnits", "objectBoundingBox"},
        {"pad", [&](TBGRASVG &s) { linear(s).SetSpreadMethod(TSVGSpreadMethod::ssmPad); }, "l", "spreadMethod", "pad"},
        {"reflect", [&](TBGRASVG &s) { linear(s).SetSpreadMethod(TSVGSpreadMethod::ssmReflect); }, "l", "spreadMethod",
         "reflect"},
        {"repeat", [&](TBGRASVG &s) { linear(s).SetSpreadMethod(TSVGSpreadMethod::ssmRepeat); }, "l", "spreadMethod",
         "repeat"},
        {"linear light", [&](TBGRASVG &s) { linear(s).SetColorInterpolation(TSVGColorInterpolation::sciLinearRGB); },
         "l", "color-interpolation", "linearRGB"},
        {"stored values", [&](TBGRASVG &s) { linear(s).SetColorInterpolation(TSVGColorInterpolation::sciStdRGB); }, "l",
         "color-interpolation", "sRGB"},
        {"href", [&](TBGRASVG &s) { linear(s).SetHRef("#r"); }, "l", "xlink:href", "#r"},
        {"matrix", [&](TBGRASVG &s) { linear(s).SetGradientMatrix(AffineMatrixScale(2, 3), U::cuCustom); }, "l",
         "gradientTransform", "scale(2 3)"},
        {"identity", [&](TBGRASVG &s) { linear(s).SetGradientMatrix(AffineMatrixIdentity(), U::cuCustom); }, "l",
         "gradientTransform", ""},
        {"raw transform", [&](TBGRASVG &s) { linear(s).SetGradientTransform("rotate(9)"); }, "l", "gradientTransform",
         "rotate(9)"},
        {"offset",
         [&](TBGRASVG &s) {
             stop(s).SetOffset({25, U::cuPercent});
         },
         "s", "offset", "25%"},
        {"colour name",
         [&](TBGRASVG &s) {
             stop(s).SetStopColor({255, 0, 0, 128});
         },
         "s", "stop-color", "red", "fill:red"},
        {"colour alpha",
         [&](TBGRASVG &s) {
             stop(s).SetStopColor({255, 0, 0, 128});
         },
         "s", "stop-opacity", "0.5019608"},
        {"colour hex",
         [&](TBGRASVG &s) {
             stop(s).SetStopColor({1, 2, 3, 255});
         },
         "s", "stop-color", "#010203", "fill:red"},
        {"opacity", [&](TBGRASVG &s) { stop(s).SetStopOpacity(0.25f); }, "s", "stop-opacity", "0.25",
         "stop-color:blue;fill:red"},
    };
    // Each case parses a fresh document so setters never see each other's writes. The stop starts
    // with both stop declarations plus fill in its style; SetStopColor leaves only "fill:red", and
    // SetStopOpacity drops only stop-opacity.
    for (const Case &c : cases) {
        auto svg = Parse("<linearGradient id='l' gradientTransform='scale(5)'/><radialGradient id='r'/>"
                         "<stop id='s' style='stop-color:blue;stop-opacity:0.1;fill:red'/>");
        c.set(*svg);
        const TSVGElement &element = Find<TSVGElement>(*svg, c.element);
        EXPECT_EQ(element.GetAttribute(c.attribute), c.expected) << c.what;
        if (c.style) {
            EXPECT_EQ(element.GetAttribute("style"), c.style) << c.what;
        }
    }
}

TEST(SvgGradients, ConvertLengthsRewritesUserSpaceGradientsOnly)
{
    auto svg = Parse("<linearGradient id='user' gradientUnits='userSpaceOnUse' x1='1in' y2='96' />"
                     "<radialGradient id='round' gradientUnits='userSpaceOnUse' r='1in' fx='2in'/>"
                     "<linearGradient id='box' x1='1in' y2='96'/>");
    // At 25.4 mm per inch, 1in becomes 25.4mm and 2in 50.8mm; the bare 96 also becomes 25.4mm, so
    // user units count 96 to the inch. Attributes never written stay absent, and the bounding-box
    // gradient keeps its texts 1in and 96.
    svg->Content().ConvertToUnit(U::cuMillimeter);
    const auto attribute = [&](const char *id, const char *name) {
        return Find<TSVGElement>(*svg, id).GetAttribute(name);
    };
    EXPECT_EQ(attribute("user", "x1"), "25.4mm");
    EXPECT_EQ(attribute("user", "y2"), "25.4mm");
    EXPECT_FALSE(Find<TSVGElement>(*svg, "user").HasAttribute("x2"));
    EXPECT_EQ(attribute("round", "r"), "25.4mm");
    EXPECT_EQ(attribute("round", "fx"), "50.8mm");
    EXPECT_FALSE(Find<TSVGElement>(*svg, "round").HasAttribute("cx"));
    EXPECT_EQ(attribute("box", "x1"), "1in");
    EXPECT_EQ(attribute("box", "y2"), "96");
}

namespace {

int Red(const TBGRABitmap &bitmap, int x, int y)
{
    // For the grey ramps red equals the grey level, so one channel is enough to probe.
    return bitmap.GetPixelAt(x, y).red;
}

} // namespace

TEST(SvgGradientPixels, LinearRampsFollowTheBoxSpreadTransformAndStops)
{
    struct Probe {
        int x, y, red;
    };
    struct Case {
        const char *what;
        std::string defs;
        std::initializer_list<std::pair<const char *, std::string>> box;
        std::vector<Probe> probes;
    };
    const std::string half = "x2='50%' spreadMethod=";
    // Probes sample pixel centres at x + 0.5. In "no coordinates" pixel 49 is at (49.5 − 20) / 60
    // = 0.49 of the box, 0.49 × 255 ≈ 126. In the half-width spread cases pixel 87 is at 87.5 / 50
    // = 1.75 of the ramp: reflect folds it to 0.25, about 64, and repeat wraps it to 0.75, about
    // 191. The rotated ramp runs downwards: row 97 is at 0.975, about 249.
    const Case cases[] = {
        // Left edge of the box to its right edge, not of the picture.
        {"no coordinates", Linear(""), {{"x", "20"}, {"width", "60"}}, {{20, 50, 2}, {49, 50, 126}, {79, 50, 253}}},
        // At 62.5% of the box the ramp is at 1.25 of its length.
        {"pad", Linear(half + "'pad'"), {}, {{62, 50, 255}, {24, 50, 125}}},
        {"reflect", Linear(half + "'reflect'"), {}, {{62, 50, 191}, {87, 50, 64}}},
        {"repeat", Linear(half + "'repeat'"), {}, {{62, 50, 64}, {87, 50, 191}}},
        {"rotated", Linear("gradientTransform='rotate(90)'"), {}, {{10, 2, 6}, {90, 2, 6}, {50, 97, 249}}},
        {"hard edge",
         Linear("", "<stop offset='.5' stop-color='black'/><stop offset='.5' stop-color='white'/>"),
         {},
         {{0, 0, 0}, {49, 0, 0}, {50, 0, 255}, {99, 0, 255}}},
        // Offsets out of order never go back.
        {"offsets in order",
         Linear("", "<stop offset='.8' stop-color='black'/><stop offset='.2' stop-color='white'/>"),
         {},
         {{79, 0, 0}, {80, 0, 255}}},
        {"user space percent",
         Linear("gradientUnits='userSpaceOnUse' x1='10' x2='50%'"),
         {{"x", "20"}, {"width", "60"}},
         {{20, 0, 134}, {29, 0, 249}, {60, 0, 255}}},
        // From the sRGB transfer function: linear light 0.5 is level 187.5.
        {"linear light", Linear("color-interpolation='linearRGB'"), {}, {{49, 0, 187}, {50, 0, 188}}},
        {"href chain",
         "<linearGradient id='g' xlink:href='#mid' x1='50%'/><linearGradient id='mid' xlink:href='#far'"
         " spreadMethod='reflect' x2='75%'/>" +
             Linear("", "<stop offset='0' stop-color='white'/><stop offset='1' stop-color='black'/>", "far"),
         {},
         {{37, 0, 128}, {62, 0, 128}, {74, 0, 5}, {99, 0, 250}}},
    };
    // In "user space percent" the probes fit a ramp from 10 to 30: pixel 20 is at (20.5 − 10) / 20
    // = 0.525, about 134, and pixel 29 at 0.975, about 249. In "href chain" x1 50% comes from g,
    // x2 75% and reflect from mid, and the white-to-black stops from far; pixel 74 is at 0.98, so
    // 255 × 0.02 ≈ 5, and pixel 37 at −0.5 reflects to 0.5, about 128.
    for (const Case &c : cases) {
        const TBGRABitmap picture = DrawBoxWith(c.defs, c.box);
        // A tolerance of 2 allows for rounding in the painter's interpolation.
        for (const Probe &p : c.probes)
            EXPECT_NEAR(Red(picture, p.x, p.y), p.red, 2) << c.what << " at " << p.x << "," << p.y;
    }
}

TEST(SvgGradientPixels, RadialCentreRimAndFocalPoint)
{
    const std::string redToBlue = "<stop offset='0' stop-color='red'/><stop offset='1' stop-color='blue'/>";
    // Pixel 50,50 lies 0.71 from the centre, 0.014 of the radius 50, so red ≈ 252; pixel 50,2 lies
    // 47.5 away, 0.95 of it, so blue ≈ 243; corner 2,2 is past the rim and pads to pure blue.
    const TBGRABitmap centred = DrawBoxWith("<radialGradient id='g'>" + redToBlue + "</radialGradient>");
    EXPECT_NEAR(centred.GetPixelAt(50, 50).red, 252, 1);
    EXPECT_NEAR(centred.GetPixelAt(50, 2).blue, 243, 2);
    EXPECT_EQ(centred.GetPixelAt(2, 2), (TBGRAPixel{0, 0, 255, 255}));

    // A focal point beyond the circle moves just inside it on the same ray; outside the circle the
    // last colour pads, and nothing is left unpainted.
    const TBGRABitmap outside =
        DrawBoxWith("<radialGradient id='g' r='0.25' fx='1' fy='0.5'>" + redToBlue + "</radialGradient>");
    // With r 0.25 the circle spans x 25 to 75 and the focal point sits near its right rim, so
    // pixel 74 is almost all red and pixel 26, on the far rim, almost all blue; 90,50 and 50,10
    // are outside the circle.
    EXPECT_GT(outside.GetPixelAt(74, 50).red, 200);
    EXPECT_LT(outside.GetPixelAt(74, 50).blue, 55);
    EXPECT_GT(outside.GetPixelAt(26, 50).blue, 245);
    EXPECT_EQ(outside.GetPixelAt(90, 50), (TBGRAPixel{0, 0, 255, 255}));
    EXPECT_EQ(outside.GetPixelAt(50, 10), (TBGRAPixel{0, 0, 255, 255}));
}

TEST(SvgGradientPixels, OpacityReachesTheStops)
{
    struct Case {
        std::pair<const char *, std::string> attribute;
        int alpha;
    };
    const std::string opaque = "<stop offset='0' stop-color='white'/>";
    // opacity and fill-opacity scale the painted alpha, 0.5 × 255 giving 128 and 0.25 giving 64
    // (63.75), while stroke-opacity has no effect on a fill.
    for (const Case &c : {Case{{"opacity", "0.5"}, 128}, Case{{"fill-opacity", "0.5"}, 128},
                          Case{{"fill-opacity", "0.25"}, 64}, Case{{"stroke-opacity", "0.5"}, 255}}) {
        const TBGRABitmap picture = DrawBoxWith(Linear("", opaque), {{"fill", "url(#g)"}, c.attribute});
        EXPECT_EQ(picture.GetPixelAt(50, 50).alpha, c.alpha) << c.attribute.first;
    }
    // A 10-wide stroke on the left edge x = 20 covers x 15 to 25, so pixel 20 is stroke; the one
    // white stop paints it white at half alpha, and the unfilled inside stays transparent.
    const TBGRABitmap stroked = DrawBoxWith(Linear("", opaque), {{"x", "20"},
                                                                 {"width", "60"},
                                                                 {"fill", "none"},
                                                                 {"stroke", "url(#g)"},
                                                                 {"stroke-width", "10"},
                                                                 {"stroke-opacity", "0.5"}});
    EXPECT_EQ(stroked.GetPixelAt(20, 50), (TBGRAPixel{255, 255, 255, 128}));
    EXPECT_EQ(stroked.GetPixelAt(50, 50), Transparent);
}

TEST(SvgGradientPixels, ReferencesFollowGradientsThatComeGoOrChange)
{
    auto svg = Parse(Linear("", BlackToWhite, "a") + Linear("xlink:href='#b'", "", "a2"));
    BoxElement &box = AddBox(svg->Content(), {{"fill", "url(#late)"}});
    // Before it exists the fill is no colour: opaque black.
    EXPECT_EQ(Render(*svg).GetPixelAt(99, 0), Black);

    // The render below shows this gradient red at the top row and blue at the bottom.
    TSVGLinearGradient &late = svg->Content().AppendLinearGradient(0, 0, 0, 1, false);
    late.Content().AppendStop({255, 0, 0, 255}, 0, false);
    late.Content().AppendStop({0, 0, 255, 255}, 100, true);
    late.SetID("late");
    // The reference resolves as soon as the id is set, with no draw in between.
    EXPECT_EQ(box.FillGradientRef(), &late);
    TBGRABitmap picture = Render(*svg);
    EXPECT_GT(picture.GetPixelAt(50, 1).red, 250);
    EXPECT_GT(picture.GetPixelAt(50, 98).blue, 250);

    // Discarding the gradient nulls the reference at once, and the fill falls back to opaque
    // black.
    svg->Content().DiscardElement(&late);
    EXPECT_EQ(box.FillGradientRef(), nullptr);
    EXPECT_EQ(Render(*svg).GetPixelAt(50, 98), Black);

    // The element's own writers forget the gradient they replace.
    box.WriteFillAttribute("url(#a)");
    // Gradient a runs black to white across the box: pixel 99 is at 99.5 / 100, 255 × 0.995 ≈ 254.
    EXPECT_EQ(Render(*svg).GetPixelAt(99, 0), (TBGRAPixel{254, 254, 254, 255}));
    box.SetFillColor({255, 0, 0, 255});
    EXPECT_EQ(Render(*svg).GetPixelAt(99, 0), (TBGRAPixel{255, 0, 0, 255}));
    box.SetFillNone();
    EXPECT_EQ(Render(*svg).GetPixelAt(99, 0), Transparent);
    box.RenameIdentifiers({"none"}, {"x"});
    box.WriteFillAttribute("url(#a)");
    // Renaming a to a2 rewrites the box's url, so the fill now points at a2 without a new write.
    box.RenameIdentifiers({"a"}, {"a2"});
    EXPECT_EQ(box.FillGradientRef(), &Find<TSVGGradient>(*svg, "a2"));

    // a2 names b, which comes later and goes again; its stops are taken while it is there. Without
    // stops a gradient paints nothing, as SVG has it.
    EXPECT_EQ(Render(*svg).GetPixelAt(99, 0), Transparent);
    // b carries a single white stop, so once b exists a2 borrows it and paints white everywhere.
    TSVGLinearGradient &b = svg->Content().AppendLinearGradient(0, 0, 1, 0, true);
    b.Content().AppendStop(White, 0, false);
    b.SetID("b");
    EXPECT_EQ(Render(*svg).GetPixelAt(0, 0), White);
    // With b gone a2 has no stops again and paints nothing.
    svg->Content().DiscardElement(&b);
    EXPECT_EQ(Render(*svg).GetPixelAt(0, 0), Transparent);
    // A rewritten "xlink:href" takes effect on the next draw.
    Find<TSVGGradient>(*svg, "a2").SetHRef("#a");
    EXPECT_EQ(Render(*svg).GetPixelAt(99, 0), (TBGRAPixel{254, 254, 254, 255}));
}

TEST(SvgGradientPixels, DegenerateGeometryPaintsTheLastStopOrNothing)
{
    const std::string redToBlue = "<stop offset='0' stop-color='red'/><stop offset='1' stop-color='blue'/>";
    const auto radial = [&](const std::string &attributes) {
        return "<radialGradient id='g' " + attributes + ">" + redToBlue + "</radialGradient>";
    };
    const TBGRAPixel blue{0, 0, 255, 255};
    struct Case {
        const char *what;
        std::string defs;
        std::initializer_list<std::pair<const char *, std::string>> box;
        TBGRAPixel expected;
    };
    // Zero radius and a zero-length vector paint the last stop, blue; singular transforms and a
    // box with no height paint nothing. The vector from −3e38 to 3e38 is 6e38 long, past the
    // largest single, but in double the box's centre falls at half the ramp, about half red and
    // half blue.
    const Case cases[] = {
        {"zero radius", radial("r='0'"), {}, blue},
        {"zero radius focal on centre", radial("r='0' fx='0.5' fy='0.5'"), {}, blue},
        {"zero-length vector", Linear("x1='0.3' x2='0.3'", redToBlue), {}, blue},
        {"singular transform", Linear("gradientTransform='scale(0 1)'", redToBlue), {}, Transparent},
        {"singular radial transform", radial("gradientTransform='matrix(1 1 1 1 0 0)'"), {}, Transparent},
        // The stroke of a box without height: its bounding-box gradient has no extent.
        {"box without height",
         Linear("", redToBlue),
         {{"y", "50"}, {"height", "0"}, {"fill", "none"}, {"stroke", "url(#g)"}, {"stroke-width", "20"}},
         Transparent},
        // Overflowing singles: the vector is worked out in double.
        {"vector across the single range",
         Linear("gradientUnits='userSpaceOnUse' x1='-3e38' x2='3e38'", redToBlue),
         {},
         {128, 0, 127, 255}},
        {"box past the single range under a huge scale",
         Linear("gradientTransform='scale(1e30)'", redToBlue),
         {{"width", "3.4e38"}},
         Transparent},
    };
    for (const Case &c : cases) {
        const TBGRABitmap picture = DrawBoxWith(c.defs, c.box);
        // The centre pixel is probed; colour channels get a tolerance of 2 while alpha must match
        // exactly.
        const TBGRAPixel probe = picture.GetPixelAt(50, 50);
        EXPECT_NEAR(probe.red, c.expected.red, 2) << c.what;
        EXPECT_NEAR(probe.blue, c.expected.blue, 2) << c.what;
        EXPECT_EQ(probe.alpha, c.expected.alpha) << c.what;
    }

    // A focal point 6e38 from the centre: in singles its distance is infinite and the focal step
    // infinity x 0. The box, 3e38 from the circle, paints opaque in a colour of the ramp (the
    // painter's radial fill works in singles that far out, so which end is not pinned).
    const TBGRAPixel far =
        DrawBoxWith(radial("gradientUnits='userSpaceOnUse' cx='-3e38' fx='3e38'")).GetPixelAt(50, 50);
    EXPECT_EQ(far.alpha, 255);
    // Every colour on the red-to-blue ramp splits 255 between red and blue, so this holds
    // whichever end is painted.
    EXPECT_EQ(far.red + far.blue, 255);
}

TEST(SvgGradientHostile, CyclesAndLongChainsEnd)
{
    // Each drawing is drawn twice, then destroyed with its listeners in place.
    const auto draw = [](const std::string &body) {
        auto svg = Parse(body);
        Render(*svg);
        return Render(*svg);
    };
    const std::string stops = "<stop offset='0' stop-color='lime'/>";
    // The gradient names itself, and the rect comes from the markup rather than AddBox; the
    // self-reference still ends and the gradient paints with its own lime stop.
    EXPECT_EQ(
        draw(Linear("xlink:href='#g'", stops) + "<rect width='100' height='100' fill='url(#g)'/>").GetPixelAt(1, 1),
        (TBGRAPixel{0, 255, 0, 255}));
    const TBGRABitmap selfNamed = [&] {
        auto svg = Parse(Linear("xlink:href='#g'", stops));
        AddBox(svg->Content(), {{"fill", "url(#g)"}});
        Render(*svg);
        return Render(*svg);
    }();
    EXPECT_EQ(selfNamed.GetPixelAt(1, 1), (TBGRAPixel{0, 255, 0, 255}));

    // g and h name each other; g has no stops and an x1 of 0.5, h has the stops. The probe sees
    // the h box, drawn last, and h's x1 is taken from g across the cycle.
    auto pair = Parse(Linear("xlink:href='#h' x1='0.5'", "") + Linear("xlink:href='#g'", stops, "h"));
    AddBox(pair->Content(), {{"fill", "url(#g)"}});
    AddBox(pair->Content(), {{"fill", "url(#h)"}});
    EXPECT_EQ(Render(*pair).GetPixelAt(1, 1), (TBGRAPixel{0, 255, 0, 255}));
    EXPECT_EQ(Find<TSVGLinearGradient>(*pair, "h").GetX1().value, 0.5f);

    // 10,000 gradients each naming the next and each filling a box drawn after all of them. The
    // last one carries the stops; chains stop at the bound, so the first ones have none and paint
    // nothing while the last hundred paint.
    constexpr int Count = 10000;
    std::string body;
    for (int i = 0; i < Count; ++i) {
        // Each gi names g(i+1) and only g9999 gets the stops.
        const std::string next = i + 1 < Count ? "xlink:href='#g" + std::to_string(i + 1) + "'" : "";
        body += Linear(next, i + 1 < Count ? "" : stops, "g" + std::to_string(i));
    }
    auto svg = Parse(body);
    std::vector<BoxElement *> boxes;
    // Every box is one unit wide at x 0, so all overlap; the checks below read chain lengths
    // rather than pixels.
    for (int i = 0; i < Count; ++i)
        boxes.push_back(&AddBox(svg->Content(), {{"fill", "url(#g" + std::to_string(i) + ")"}, {"width", "1"}}));
    Render(*svg);
    Render(*svg);
    EXPECT_EQ(boxes.front()->FillGradientRef(), &Find<TSVGGradient>(*svg, "g0"));
    // g9900's chain runs g9900 to g9999, 100 entries counting itself, while g9899's stops at
    // g9998, also 100 entries, so the bound holds 100 entries and g0's chain fills it.
    EXPECT_EQ(Find<TSVGGradient>(*svg, "g0").CollectHrefChain().size(), size_t(TSVGGradient::MaxChainLength));
    EXPECT_EQ(Find<TSVGGradient>(*svg, "g9900").CollectHrefChain().size(), size_t(100));
    EXPECT_EQ(Find<TSVGGradient>(*svg, "g9899").CollectHrefChain().back(), &Find<TSVGGradient>(*svg, "g9998"));
}

// Run under the sanitizers: a stale reference or listener left behind reads freed memory.
TEST(SvgGradientLifetime, NoReferenceOutlivesItsElement)
{
    // a carries the stops; b names a and has none of its own.
    const std::string defs = Linear("", BlackToWhite, "a") + Linear("xlink:href='#a'", "", "b");
    // Shapes before and after their gradients, destroyed with the document after drawing.
    for (bool before : {true, false}) {
        auto svg = Parse(defs);
        AddBox(svg->Content(), {{"fill", "url(#b)"}, {"stroke", "url(#a)"}});
        if (before)
            svg->Content().InsertItem(svg->Content().DetachItem(svg->Content().CountItems() - 1), 0);
        // Pixel 99 lies near the right end of a's ramp, about 254, both for the fill through b and
        // for the stroke through a.
        EXPECT_GT(Render(*svg).GetPixelAt(99, 50).red, 250) << before;
    }

    // The named gradient discarded after b's chain was used: the next draw takes b alone.
    auto svg = Parse(defs);
    AddBox(svg->Content(), {{"fill", "url(#b)"}});
    Render(*svg);
    // b's chain was used on the first draw; after a is discarded the next draw finds no stops and
    // paints nothing.
    svg->Content().DiscardElement(&Find<TSVGGradient>(*svg, "a"));
    EXPECT_EQ(Render(*svg).GetPixelAt(99, 50), Transparent);

    // A drawn shape moved into a group: its old link no longer holds its listener.
    auto moved = Parse(defs);
    BoxElement &box = AddBox(moved->Content(), {{"fill", "url(#a)"}});
    TSVGGroup &group = moved->Content().AddGroup();
    Render(*moved);
    // The move rebinds the box to the group's data link, as the next check shows.
    group.Content().MoveElementFrom(&box, moved->Content());
    EXPECT_EQ(box.DataLink(), group.Content().DataLink());
    moved->Content().DiscardElement(&Find<TSVGGradient>(*moved, "a"));
    // The fill no longer resolves, which paints opaque black, the same fallback as an unresolved
    // url.
    EXPECT_EQ(Render(*moved).GetPixelAt(99, 50), Black);
    moved->Content().DiscardElement(&group);
    // Discarding the group takes the box with it, so nothing is left to paint.
    EXPECT_EQ(Render(*moved).GetPixelAt(99, 50), Transparent);
}
