// The basic shapes and paths: geometry edge cases, where drawing departs from SVG on purpose, unit
// conversion, and hostile geometry that must end quickly without touching more than the picture.
#include "SvgShapes.h"
#include "BGRASVG.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <functional>
#include <string_view>

using U = TCSSUnit;

namespace {

// The body goes inside an SVG root carrying the given size attributes, 100 by 100 by default.
std::unique_ptr<TBGRASVG> Parse(const std::string &body, const std::string &size = "width='100' height='100'")
{
    std::string text = "<svg xmlns='http://www.w3.org/2000/svg' " + size + ">";
    // Sized once: a body can be tens of megabytes.
    text.reserve(text.size() + body.size() + 6);
    return TBGRASVG::CreateWithText(text.append(body).append("</svg>"));
}

// The picture is the same size as the default drawing, so one user unit lands on one pixel,
// centred and unstretched.
TBGRABitmap Render(TBGRASVG &svg, int width = 100, int height = 100)
{
    TBGRABitmap bitmap(width, height);
    Canvas2D canvas(bitmap);
    svg.DrawStretched(canvas, TAlignment::taCenter, TTextLayout::tlCenter, false, 0, 0, width, height);
    return bitmap;
}

// Any pixel with nonzero alpha counts as ink, however faint.
int InkedPixels(const TBGRABitmap &picture)
{
    int count = 0;
    for (int y = 0; y < picture.Height(); ++y) {
        for (int x = 0; x < picture.Width(); ++x)
            count += picture.GetPixelAt(x, y).alpha != 0;
    }
    return count;
}

// Casting a reference throws std::bad_cast when the first element is not a T, which fails the
// calling test.
template <typename T> T &First(TBGRASVG &svg)
{
    return dynamic_cast<T &>(*svg.Content().ElementAt(0));
}

constexpr TBGRAPixel Black{0, 0, 0, 255};

} // namespace

// The factory ignores the tag's case ("PATH" gives a path), and polyline and polygon share one
// class.
TEST(SvgShapes, FactoryMakesEachShapeClass)
{
    struct Case {
        const char *tag;
        const std::type_info &type;
    };
    for (const Case &c :
         {Case{"rect", typeid(TSVGRectangle)}, Case{"circle", typeid(TSVGCircle)}, Case{"ellipse", typeid(TSVGEllipse)},
          Case{"line", typeid(TSVGLine)}, Case{"polyline", typeid(TSVGPolypoints)},
          Case{"polygon", typeid(TSVGPolypoints)}, Case{"PATH", typeid(TSVGPath)}}) {
        auto svg = Parse(std::string("<") + c.tag + "/>");
        TSVGElement &element = *svg->Content().ElementAt(0);
        EXPECT_EQ(typeid(element), c.type) << c.tag;
    }
}

TEST(SvgShapes, GeometryEdgeCases)
{
    struct Probe {
        int x, y;
        bool inked;
    };
    struct Case {
        const char *what;
        std::string body;
        std::vector<Probe> probes;
    };
    // A case with no probes must leave the whole picture without ink.
    const Case cases[] = {
        {"width 0", "<rect x='10' y='10' width='0' height='50' stroke='black' stroke-width='8'/>", {}},
        {"negative height", "<rect x='10' y='10' width='50' height='-5' stroke='black' stroke-width='8'/>", {}},
        // rx 30 (ry taking it) limited to 20 across and 10 down: a capsule.
        {"radii limited",
         "<rect x='10' y='10' width='40' height='20' rx='30'/>",
         {{10, 20, true}, {11, 11, false}, {30, 10, true}, {49, 29, false}}},
        {"fill and stroke none", "<rect width='50' height='50' fill='none' stroke='none'/>", {}},
        {"ellipse without radii",
         "<ellipse cx='50' cy='50' stroke='black' stroke-width='10' stroke-linecap='round'/>",
         {}},
        {"circle of radius 0", "<circle cx='50' cy='50' r='0' stroke='black' stroke-width='10'/>", {}},
        {"negative radius",
         "<circle cx='50' cy='50' r='-5' stroke='black'/><ellipse cx='50' cy='50' rx='5' ry='-1'/>",
         {}},
        {"line with stroke none", "<line x1='0' y1='50' x2='100' y2='50' fill='red' stroke-width='10'/>", {}},
        // A line's stroke is a plain colour; a gradient gives it none.
        {"line with a gradient stroke",
         "<linearGradient id='g'><stop stop-color='red'/></linearGradient>"
         "<line x1='0' y1='50' x2='100' y2='50' stroke='url(#g)' stroke-width='10'/>",
         {}},
        {"polygon closed",
         "<polygon points='10,10 90,10 90,90' fill='none' stroke='black' stroke-width='4'/>",
         {{50, 50, true}}},
        {"polyline open",
         "<polyline points='10,10 90,10 90,90' fill='none' stroke='black' stroke-width='4'/>",
         {{50, 50, false}, {50, 10, true}}},
        // Numbers overflowing to infinity once added up draw nothing.
        {"overflowing rectangle",
         "<rect x='3e38' width='3e38' height='10'/><rect y='-3e38' height='-3e38' width='9'/>",
         {}},
        {"overflowing circle", "<circle cx='3e38' r='3e38'/>", {}},
    };
    for (const Case &c : cases) {
        auto svg = Parse(c.body);
        const TBGRABitmap picture = Render(*svg);
        // The empty-probe check covers cases that should draw nothing at all.
        if (c.probes.empty()) {
            EXPECT_EQ(InkedPixels(picture), 0) << c.what;
        }
        for (const Probe &p : c.probes)
            EXPECT_EQ(picture.GetPixelAt(p.x, p.y).alpha != 0, p.inked) << c.what << " at " << p.x << "," << p.y;
    }
}

TEST(SvgShapes, PointListsAndBoxes)
{
    struct Case {
        const char *points;
        std::vector<TPointF> expected;
        TRectF box;
    };
    // "1 2 3" drops the unpaired 3. The second case stops at "x", so 5 is never read. "5-6.5.5e1"
    // splits at the sign and at the second dot into 5, -6.5 and 5. A single point, or no points,
    // gives the empty box.
    const Case cases[] = {
        {"1 2 3", {{1, 2}}, {}},
        {" 1,2 ,3 \t4 x 5", {{1, 2}, {3, 4}}, {1, 2, 3, 4}},
        {"5-6.5.5e1 7", {{5, -6.5f}, {5, 7}}, {5, -6.5f, 5, 7}},
        {"", {}, {}},
    };
    for (const Case &c : cases) {
        auto svg = Parse(std::string("<polyline points='") + c.points + "'/>");
        auto &points = First<TSVGPolypoints>(*svg);
        EXPECT_EQ(points.GetPoints(), c.expected) << c.points;
        EXPECT_EQ(points.GetBoundingBox(), c.box) << c.points;
        EXPECT_FALSE(points.IsClosed());
    }
    auto svg = Parse("");
    // The values are inches at 96 pixels each: 0.25, 0.5, 1/3 and 1 give 24, 48, 32 and 96, and
    // the unpaired 9 is dropped.
    TSVGPolypoints &polygon = svg->Content().AppendPolygon(std::vector<float>{0.25f, 0.5f, 1.0f / 3, 1, 9}, U::cuInch);
    EXPECT_TRUE(polygon.IsClosed());
    EXPECT_EQ(polygon.GetAttribute("points"), "24 48 32 96");
    EXPECT_EQ(polygon.GetBoundingBox(), (TRectF{24, 48, 32, 96}));
    // Setting points rewrites the attribute and the box: left -3, top 2, right 1, bottom 4.5.
    polygon.SetPoints({{1, 2}, {-3, 4.5f}});
    EXPECT_EQ(polygon.GetAttribute("points"), "1 2 -3 4.5");
    EXPECT_EQ(polygon.GetBoundingBox(), (TRectF{-3, 2, 1, 4.5f}));
}

TEST(SvgShapes, UserUnitShapesDrawnInAnotherUnitAreScaled)
{
    // In millimetres at 96 pixels per inch a user unit is 25.4 / 96 mm; the canvas maps millimetres
    // back to pixels, so the stroke lands where a pixel drawing puts it, 10 user units wide.
    for (const char *body : {"<polyline points='0,50 100,50' stroke='black' stroke-width='10'/>",
                             "<path d='M0 50H100' stroke='black' stroke-width='10'/>"}) {
        auto svg = Parse(body);
        TBGRABitmap picture(100, 100);
        Canvas2D canvas(picture);
        // The canvas scale of 96/25.4 pixels per millimetre undoes the user-unit-to-millimetre
        // conversion that Draw applies.
        canvas.scale(96 / 25.4f, 96 / 25.4f);
        svg->Content().Draw(canvas, U::cuMillimeter);
        // A 10-unit stroke centred on y 50 covers rows 45 through 54. The other two probes check
        // the rows just outside it.
        EXPECT_EQ(picture.GetPixelAt(50, 45).alpha, 255) << body;
        EXPECT_EQ(picture.GetPixelAt(50, 54).alpha, 255) << body;
        EXPECT_EQ(picture.GetPixelAt(50, 44).alpha, 0) << body;
        EXPECT_EQ(picture.GetPixelAt(50, 55).alpha, 0) << body;
    }
}

TEST(SvgShapes, PathsKeepTheirObjectAndWriteItBack)
{
    auto svg = Parse("<linearGradient id='g'><stop offset='0' stop-color='black'/>"
                     "<stop offset='1' stop-color='white'/></linearGradient>"
                     "<path d='M0 0H50V100H0z' fill='url(#g)'/><g/>");
    // Index 1, because the gradient is element 0.
    auto &path = dynamic_cast<TSVGPath &>(*svg->Content().ElementAt(1));
    // The gradient spans the path's box, found again after the data changes.
    EXPECT_GT(Render(*svg).GetPixelAt(49, 50).red, 250);
    EXPECT_EQ(path.GetBoundingBox(), (TRectF{0, 0, 50, 100}));
    path.SetD("M0 0H100V100H0z");
    // Once the path is 100 wide, pixel 49 sits about halfway along the gradient, near 126 red.
    EXPECT_NEAR(Render(*svg).GetPixelAt(49, 50).red, 126, 2);
    EXPECT_EQ(path.GetBoundingBox(), (TRectF{0, 0, 100, 100}));

    // Moved after a change to its object, the XML element carries the current data.
    path.GetPath().lineTo(7, 8);
    auto &group = dynamic_cast<TSVGGroup &>(*svg->Content().ElementAt(2));
    // The move makes the XML element be written again from the path object, including the added
    // lineTo.
    group.Content().MoveElementFrom(&path, svg->Content());
    const std::string written = svg->GetSvgText();
    EXPECT_NE(written.find("L 7 8"), std::string::npos) << written;

    auto appended = Parse("");
    TSVGPath &inInches = appended->Content().AppendPath("M1 1L2 .5", U::cuInch);
    // With inches, each number is multiplied by 96 and the data is rewritten in normalised form.
    // With cuCustom, the text is kept exactly as given.
    EXPECT_EQ(inInches.GetD(), "M 96 96 L 192 48");
    TSVGPath &plain = appended->Content().AppendPath("M1 1L2 .5", U::cuCustom);
    EXPECT_EQ(plain.GetAttribute("d"), "M1 1L2 .5");
    plain.SetPathLength({12.5f, U::cuCustom});
    EXPECT_EQ(plain.GetAttribute("pathLength"), "12.5");
}

TEST(SvgShapes, DeparturesFromSvgThePartsDecide)
{
    // A circle's percentage radius is of the mean of the view box's sides: 75 in 200 x 100.
    auto circle = Parse("<circle cx='100' cy='50' r='50%'/>", "width='200' height='100' viewBox='0 0 200 100'");
    const TBGRABitmap round = Render(*circle, 200, 100);
    // The mean of 200 and 100 is 150, and 50% of it gives a radius of 75. From cx 100 the circle
    // reaches 175, so 173 is inked and 176 is not.
    EXPECT_EQ(round.GetPixelAt(173, 50).alpha, 255);
    EXPECT_EQ(round.GetPixelAt(176, 50).alpha, 0);
    // A fill naming no element, or a pattern, paints opaque black; the reference paints nothing.
    for (const char *fill : {"url(#missing)", "url(#p)"}) {
        auto svg = Parse(std::string("<pattern id='p'/><rect width='10' height='10' fill='") + fill + "'/>");
        EXPECT_EQ(Render(*svg).GetPixelAt(5, 5), Black) << fill;
    }
    // A group's opacity is not composited: a child without its own takes it, so two overlapping
    // halves add up.
    auto group = Parse("<g opacity='0.5'><rect width='60' height='60' fill='red'/>"
                       "<rect x='40' width='60' height='60' fill='red'/></g>");
    const TBGRABitmap halves = Render(*group);
    // One half-opaque child gives alpha 128. Where the two overlap, 128 + 128 × 0.5 gives 192.
    EXPECT_EQ(halves.GetPixelAt(20, 20).alpha, 128);
    EXPECT_EQ(halves.GetPixelAt(50, 20).alpha, 192);
}

// Lengths are read as pixels and written as millimetres: 96 px or 1 in becomes 25.4mm. rx 10% of
// the 96 width is 9.6 px, which is 2.54mm. Absent attributes stay empty, and points and path data
// are left untouched.
TEST(SvgShapes, ConvertLengthsRewritesPresentGeometry)
{
    struct Case {
        std::string element;
        std::vector<std::pair<const char *, const char *>> expected;
    };
    const Case cases[] = {
        {"<rect x='1in' width='96' rx='10%' stroke-width='1in'/>",
         {{"x", "25.4mm"}, {"width", "25.4mm"}, {"rx", "2.54mm"}, {"y", ""}, {"stroke-width", "25.4mm"}}},
        {"<circle cx='96' r='1in'/>", {{"cx", "25.4mm"}, {"r", "25.4mm"}, {"cy", ""}}},
        {"<ellipse cy='0.5in' rx='1in'/>", {{"cy", "12.7mm"}, {"rx", "25.4mm"}, {"ry", ""}}},
        {"<line x2='96' y1='1in'/>", {{"x2", "25.4mm"}, {"y1", "25.4mm"}, {"x1", ""}}},
        {"<polyline points='96 96'/>", {{"points", "96 96"}}},
        {"<path d='M96 96'/>", {{"d", "M96 96"}}},
    };
    for (const Case &c : cases) {
        auto svg = Parse(c.element, "width='96' height='96'");
        svg->Content().ConvertToUnit(U::cuMillimeter);
        const TSVGElement &element = *svg->Content().ElementAt(0);
        for (const auto &[name, text] : c.expected)
            EXPECT_EQ(element.GetAttribute(name), text) << c.element << " " << name;
    }
}

// Each ends quickly without a sanitizer report: the canvas works on the picture's pixels only.
class SvgShapesHostile : public testing::TestWithParam<int> {};

// Returns a drawing for each test index; indexes 8 and above give the nested groups.
std::string HostileDrawing(int index)
{
    switch (index) {
    case 0: {
        // Rows of short steps across the picture, as a detailed map's coastline has them. Each
        // coordinate is a whole number of thousandths, written with six decimals as "%f" writes
        // it, straight into one buffer: millions of small strings or floating-point conversions
        // would cost the sanitizer build more than the drawing does.
        constexpr int Points = 2000000;
        constexpr std::string_view Start = "<path d='M0 0", End = "' stroke='black' fill='red'/>";
        // The buffer is sized for 16 characters per number. The longest number actually written is
        // 11 characters (separator, three digits, seven more), and the size is cut down
        // afterwards.
        std::string path(Start.size() + Points * 2 * 16 + End.size(), '\0');
        char *out = std::copy(Start.begin(), Start.end(), path.data());
        char *const limit = path.data() + path.size();
        auto append = [&](char separator, int thousandths) {
            *out++ = separator;
            out = std::to_chars(out, limit, thousandths / 1000).ptr;
            const int fraction = thousandths % 1000;
            // The fraction is spelled out digit by digit: 255872 thousandths becomes "255.872000".
            for (const char digit : {'.', char('0' + fraction / 100), char('0' + fraction / 10 % 10),
                                     char('0' + fraction % 10), '0', '0', '0'})
                *out++ = digit;
        };
        for (int i = 0; i < Points; ++i) {
            // x runs along each row in 2000 steps of 0.128 up to 255.872. Every 2000 points, y
            // moves down 0.256 to start a new row, and odd points zigzag 0.1 lower, giving 1000
            // rows.
            append('L', i % 2000 * 128);
            append(' ', i / 2000 * 256 + i % 2 * 100);
        }
        out = std::copy(End.begin(), End.end(), out);
        // Trims the unused tail of the oversized buffer.
        path.resize(static_cast<size_t>(out - path.data()));
        return path;
    }
    case 1:
        // Coordinates, sizes and transforms at the float limits, as infinity, and as NaN.
        return "<path d='M1e38 0L-1e38 1e38 3e38 3e38' stroke='black' stroke-width='1e38'/>"
               "<rect x='1e38' width='1e38' height='1e38' transform='scale(1e38)'/><rect width='Inf' height='NaN'/>"
               "<path d='M0 0LInf 5 NaN 7' stroke='black'/><rect width='10' height='10' transform='translate(NaN)'/>";
    case 2:
        // A circle vastly larger than the 256-pixel picture, filled and stroked.
        return "<circle cx='128' cy='128' r='1e30' fill='red' stroke='black' stroke-width='10'/>";
    case 3:
        // A stroke 1e20 units wide.
        return "<line x1='0' y1='5' x2='250' y2='250' stroke='black' stroke-width='1e20'/>";
    case 4:
        // A 0.001 dash along a length of 1e7 would mean about 1e10 dashes.
        return "<line x1='0' y1='5' x2='1e7' y2='5' stroke='black' stroke-dasharray='0.001'/>";
    case 5: {
        std::string rectangles;
        // 100000 small rectangles, placed modulo 250 and 251 so they spread over the picture.
        for (int i = 0; i < 100000; ++i)
            rectangles += "<rect x='" + std::to_string(i % 250) + "' y='" + std::to_string(i % 251) +
                          "' width='3' height='3' fill='red'/>";
        return rectangles;
    }
    case 6:
        // Arcs with zero, negative, huge and vanishing radii.
        return "<path d='M10 10A0 0 0 0 1 50 50A-5 -7 0 1 0 90 10A1e38 1e38 45 1 1 10 90A1e-30 3e38 0 0 0 200 200'"
               " stroke='black' fill='red'/>";
    case 7:
        // A zero scale, and two nested scales of 1e30 that compound to 1e60.
        return "<g transform='scale(0)'><rect width='9' height='9'/></g><g transform='scale(1e30)'>"
               "<g transform='scale(1e30)'><rect width='1e30' height='9' stroke='black'/></g></g>";
    default: {
        std::string nested;
        // 1022 nested groups, each turning by one degree.
        for (int i = 1; i < 1023; ++i)
            nested += "<g transform='rotate(1)'>";
        nested += "<rect width='9' height='9'/>";
        for (int i = 1; i < 1023; ++i)
            nested += "</g>";
        return nested;
    }
    }
}

TEST_P(SvgShapesHostile, EndsWithoutReport)
{
    // There is no assertion: the test passes if drawing ends and no sanitizer report appears.
    auto svg = Parse(HostileDrawing(GetParam()), "width='256' height='256'");
    Render(*svg, 256, 256);
}

// Range excludes its end, so the indexes run from 0 to 8.
INSTANTIATE_TEST_SUITE_P(Drawings, SvgShapesHostile, testing::Range(0, 9));
