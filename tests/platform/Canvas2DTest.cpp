// The 2-D canvas: each rule the SVG drawing code relies on, probed on pixels computed by hand.
#include "Canvas2D.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>

namespace {

// Red and Blue both have a green of 0, so Ink reports them as full ink, the same as Black.
constexpr TBGRAPixel Black = BGRA(0, 0, 0), White = BGRA(255, 255, 255), Red = BGRA(255, 0, 0), Blue = BGRA(0, 0, 255);

// Every drawing starts on an opaque white bitmap of the given size. Any pixel the steps leave
// alone therefore reads as White and has an Ink of 0.
TBGRABitmap Draw(int width, int height, const std::function<void(Canvas2D &)> &steps)
{
    TBGRABitmap bitmap(width, height, White);
    Canvas2D canvas(bitmap);
    steps(canvas);
    return bitmap;
}

// How far a probed pixel went from white towards black, 0 to 255.
int Ink(const TBGRABitmap &b, int x, int y)
{
    // Only the green channel is read. This is enough for black-on-white drawings and also counts
    // red or blue paint as full ink.
    return 255 - b.GetPixelAt(x, y).green;
}

// Traces right, down and left in y-down coordinates, which is clockwise on screen, then closes. It
// does not begin a new path, so several calls build one path with several sub-paths.
void Rect(Canvas2D &c, float x, float y, float w, float h)
{
    c.moveTo(x, y);
    c.lineTo(x + w, y);
    c.lineTo(x + w, y + h);
    c.lineTo(x, y + h);
    c.closePath();
}

// Starts a fresh path, unlike Rect, so each Line is stroked alone.
void Line(Canvas2D &c, float x0, float y0, float x1, float y1)
{
    c.beginPath();
    c.moveTo(x0, y0);
    c.lineTo(x1, y1);
}

} // namespace

// The rectangle's points are added while translated by 20. The restore before fill must not pull
// them back, so x 20..30 is inked and x 0..10 is not.
TEST(Canvas2D, PointsAreFixedInTheTransformCurrentWhenAdded)
{
    const TBGRABitmap b = Draw(40, 20, [](Canvas2D &c) {
        c.fillStyle(Black);
        c.save();
        c.translate(20, 0);
        c.beginPath();
        Rect(c, 0, 0, 10, 10);
        c.restore();
        c.fill();
    });
    EXPECT_EQ(Ink(b, 25, 5), 255);
    EXPECT_EQ(Ink(b, 5, 5), 0);
}

// A lineTo with no current point only sets one. The first edge therefore starts at (10,10), not at
// the origin.
TEST(Canvas2D, LineWithoutCurrentPointStartsThere)
{
    const TBGRABitmap b = Draw(40, 40, [](Canvas2D &c) {
        c.fillStyle(Black);
        c.beginPath();
        c.lineTo(10, 10);
        c.lineTo(30, 10);
        c.lineTo(30, 30);
        c.fill();
    });
    // The triangle (10,10)-(30,10)-(30,30), not one reaching to the origin.
    EXPECT_EQ(Ink(b, 27, 13), 255);
    // (3,3) would be inside only if the path had begun at the origin.
    EXPECT_EQ(Ink(b, 3, 3), 0);
    // (12,20) lies below the diagonal from (10,10) to (30,30), so it is outside the triangle.
    EXPECT_EQ(Ink(b, 12, 20), 0);
}

// closePath must put the current point back at (10,10). The next lineTo then draws a vertical line
// at x 10, not a line from (30,30) to (10,45).
TEST(Canvas2D, ClosePathReturnsTheCurrentPointToTheSubPathStart)
{
    const TBGRABitmap b = Draw(40, 50, [](Canvas2D &c) {
        c.strokeStyle(Black);
        c.lineWidth(2);
        c.beginPath();
        c.moveTo(10, 10);
        c.lineTo(30, 10);
        c.lineTo(30, 30);
        c.closePath();
        c.lineTo(10, 45);
        c.stroke();
    });
    // On the vertical line from (10,10) to (10,45).
    EXPECT_EQ(Ink(b, 10, 35), 255);
    // A line from (30,30) to (10,45) would pass x 20 at y 37.5, so with width 2 it would ink this
    // pixel.
    EXPECT_EQ(Ink(b, 20, 38), 0);
}

namespace {

// A named way to add one closed outline to the current path.
struct OutlineCase {
    const char *name;
    std::function<void(Canvas2D &)> add;
};

// Lets gtest show a failing case by its name rather than by its bytes.
void PrintTo(const OutlineCase &c, std::ostream *os)
{
    *os << c.name;
}

class ClockwiseOutlines : public ::testing::TestWithParam<OutlineCase> {};

} // namespace

// Outlines run clockwise like a rectangle traced right, down, left: under non-zero their
// overlap with such a rectangle is filled, not cancelled.
TEST_P(ClockwiseOutlines, AddToAClockwiseRectangle)
{
    // The rectangle spans x 50..90 and y 30..70. Each outline spans roughly x 20..60 around y 50,
    // so the two overlap at x 50..60.
    const TBGRABitmap b = Draw(100, 100, [](Canvas2D &c) {
        c.fillStyle(Black);
        c.beginPath();
        c.moveTo(0, 0); // a lone point the outline must not join
        c.moveTo(50, 30);
        c.lineTo(90, 30);
        c.lineTo(90, 70);
        c.lineTo(50, 70);
        c.closePath();
        GetParam().add(c);
        c.fill();
    });
    // Under the non-zero rule, a counter-clockwise outline would give winding 0 here and leave the
    // pixel white.
    EXPECT_EQ(Ink(b, 55, 50), 255) << "overlap";
    EXPECT_EQ(Ink(b, 30, 50), 255) << "outline alone";
    EXPECT_EQ(Ink(b, 80, 50), 255) << "rectangle alone";
    // The outline must start its own sub-path. A line from an earlier point would widen the filled
    // area towards the left edge.
    EXPECT_EQ(Ink(b, 5, 50), 0) << "joined to the previous point";
}

// The last lambda names each instance after its case, such as
// Kinds/ClockwiseOutlines.AddToAClockwiseRectangle/arc.
INSTANTIATE_TEST_SUITE_P(
    Kinds, ClockwiseOutlines,
    ::testing::Values(OutlineCase{"arc", [](Canvas2D &c) { c.arc(40, 50, 20); }},
                      OutlineCase{"ellipse", [](Canvas2D &c) { c.ellipse(40, 50, 25, 15); }},
                      OutlineCase{"rounded_rectangle", [](Canvas2D &c) { c.roundRect(20, 35, 40, 30, 8, 6); }},
                      OutlineCase{"square_corners", [](Canvas2D &c) { c.roundRect(20, 35, 40, 30, 0, 0); }}),
    [](const auto &info) { return std::string(info.param.name); });

// With radius 0 the arc adds the point (20,10), so the lineTo strokes from x 20 to 80 through x
// 50. With radius -1 nothing is added, so the lineTo only sets a current point and nothing is
// stroked.
TEST(Canvas2D, ZeroRadiusAddsTheCentreAndNegativeRadiusNothing)
{
    auto stroked = [](float radius) {
        return Draw(100, 20, [radius](Canvas2D &c) {
            c.lineWidth(4);
            c.beginPath();
            c.arc(20, 10, radius);
            c.lineTo(80, 10);
            c.stroke();
        });
    };
    EXPECT_EQ(Ink(stroked(0), 50, 10), 255);
    EXPECT_EQ(Ink(stroked(-1), 50, 10), 0);
}

TEST(Canvas2D, RoundedRectangleFollowsItsCornerRules)
{
    const TBGRABitmap b = Draw(100, 100, [](Canvas2D &c) {
        c.fillStyle(Black);
        c.beginPath();
        c.roundRect(10, 10, 80, 20, 100, 5); // rx limited to half the width: a pill
        c.roundRect(10, 40, 30, 20, 10, 0);  // ry 0: square corners
        c.roundRect(60, 40, 0, 20, 0, 0);    // no width: nothing
        c.roundRect(60, 70, 20, -5, 0, 0);   // negative height: nothing
        c.fill();
    });
    // Inside the straight middle of the pill's top edge.
    EXPECT_EQ(Ink(b, 50, 11), 255);
    EXPECT_EQ(Ink(b, 11, 11), 0) << "rounded corner";
    EXPECT_EQ(Ink(b, 12, 11), 0) << "rx 40 reaches far along the top";
    EXPECT_EQ(Ink(b, 10, 40), 255) << "square corner";
    // The zero-width rectangle at x 60 would have covered this pixel.
    EXPECT_EQ(Ink(b, 60, 50), 0);
}

// The path's points stay in the space current when they were added. Only the pen is widened by the
// later scale(4, 1).
TEST(Canvas2D, StrokeUsesTheUserSpaceCurrentAtTheCall)
{
    const TBGRABitmap b = Draw(100, 100, [](Canvas2D &c) {
        c.beginPath();
        c.moveTo(10, 20);
        c.lineTo(90, 20); // horizontal
        c.moveTo(50, 40);
        c.lineTo(50, 90); // vertical
        c.scale(4, 1);    // after the points: only the pen is affected
        c.lineWidth(2);
        c.stroke();
    });
    // Horizontal: 2 pixels thick (rows 19, 20); vertical: 8 pixels wide (46..53).
    EXPECT_EQ(Ink(b, 30, 19), 255);
    // Row 21 lies just below the 2-pixel horizontal stroke.
    EXPECT_EQ(Ink(b, 30, 21), 0);
    EXPECT_EQ(Ink(b, 46, 60), 255);
    EXPECT_EQ(Ink(b, 53, 60), 255);
    // Column 54 lies just right of the 8-pixel vertical stroke, which spans 50 ± 4.
    EXPECT_EQ(Ink(b, 54, 60), 0);
}

// A transform that cannot be inverted makes stroke do nothing. It also drops the points added
// under it, so the later lineTo has no current point to start from.
TEST(Canvas2D, NothingIsStrokedUnderASingularTransform)
{
    const TBGRABitmap b = Draw(40, 40, [](Canvas2D &c) {
        c.lineWidth(4);
        Line(c, 5, 20, 35, 20);
        c.scale(0, 1);
        c.stroke();
        c.beginPath();
        c.moveTo(20, 0); // points under it add nothing either
        c.setTransform(AffineMatrixIdentity());
        c.lineTo(20, 39);
        c.stroke();
    });
    EXPECT_EQ(Ink(b, 20, 20), 0);
    // Would be inked if the moveTo(20, 0) made under the singular transform had been kept.
    EXPECT_EQ(Ink(b, 20, 30), 0);
}

// Zero, negative, NaN and infinite widths must all leave the line unpainted.
TEST(Canvas2D, WidthsThatStrokeNothing)
{
    for (float width : {0.0f, -1.0f, NAN, INFINITY}) {
        const TBGRABitmap b = Draw(40, 20, [width](Canvas2D &c) {
            c.lineWidth(width);
            Line(c, 5, 10, 35, 10);
            c.stroke();
        });
        // Rows 8..11 surround the line's y of 10 on both sides.
        for (int y = 8; y <= 11; ++y)
            EXPECT_EQ(Ink(b, 20, y), 0) << width;
    }
}

namespace {

// The ink expected at the two probe pixels for each lineCap name.
struct CapCase {
    const char *cap;
    int beyondEnd, corner;
};

} // namespace

// Half the width is 5. A square cap covers x 15..20 and y 45..55 past the start. A round cap
// reaches x 15 only on the axis, and (15,45) lies sqrt(50) = 7.07 from (20,50), outside its radius
// 5. An unrecognised name must draw as butt.
TEST(Canvas2D, CapsAsHtmlNamesThem)
{
    // A line from x 20 to 80 of width 10: pixel 17 lies beyond its end, pixel (15, 45) in the
    // corner that only a square cap covers.
    for (const CapCase &k :
         {CapCase{"butt", 0, 0}, CapCase{"square", 255, 255}, CapCase{"round", 255, 0}, CapCase{"unknown", 0, 0}}) {
        const TBGRABitmap b = Draw(100, 100, [&](Canvas2D &c) {
            c.lineWidth(10);
            c.lineCap(k.cap);
            Line(c, 20, 50, 80, 50);
            c.stroke();
        });
        EXPECT_EQ(Ink(b, 17, 50), k.beyondEnd) << k.cap;
        EXPECT_EQ(Ink(b, 15, 45), k.corner) << k.cap;
    }
}

// Width 20 with a right-angle corner at (60,50). A miter reaches the outer corner at (70,40), and
// pixel (69,40) sits just inside it.
TEST(Canvas2D, MiterJoinBevelsBelowTheLimitOfARightAngle)
{
    // A right angle's miter is sqrt(2) = 1.414 line widths long.
    auto tip = [](float limit, const char *join) {
        const TBGRABitmap b = Draw(100, 100, [&](Canvas2D &c) {
            c.lineWidth(20);
            c.lineJoin(join);
            c.miterLimit(limit);
            c.beginPath();
            c.moveTo(10, 50);
            c.lineTo(60, 50);
            c.lineTo(60, 99);
            c.stroke();
        });
        // A round join of radius 10 from (60,50) misses this pixel, which lies sqrt(181) = 13.5
        // away. The bevel's cut edge misses it as well.
        return Ink(b, 69, 40);
    };
    // The miter is 1.414 widths long, above the limit of 1.40, so the join falls back to a bevel.
    EXPECT_EQ(tip(1.40f, "miter"), 0);
    EXPECT_EQ(tip(1.43f, "miter"), 255);
    EXPECT_EQ(tip(10, "bevel"), 0);
    EXPECT_EQ(tip(10, "round"), 0);
    // The default-sized limit of 10 keeps the miter.
    EXPECT_EQ(tip(10, "miter"), 255);
}

namespace {

// A dash list scaled by the line width, and the ink expected at chosen columns.
struct DashCase {
    const char *name;
    std::vector<float> dashes;
    // Pixel columns along a line of width 2 from x 0, with the ink expected there.
    std::vector<std::pair<int, int>> probes;
};

void PrintTo(const DashCase &c, std::ostream *os)
{
    *os << c.name;
}

class Dashes : public ::testing::TestWithParam<DashCase> {};

constexpr int On = 255, Off = 0;
// Probes for an unbroken line, used by the lists that must be ignored.
const std::vector<std::pair<int, int>> Solid = {{1, On}, {3, On}, {5, On}, {11, On}};

} // namespace

// With width 2, a dash entry of 2 covers 4 pixels.
TEST_P(Dashes, InMultiplesOfTheLineWidth)
{
    const TBGRABitmap b = Draw(40, 10, [](Canvas2D &c) {
        c.lineWidth(2);
        c.setLineDash(GetParam().dashes);
        Line(c, 0, 5, 40, 5);
        c.stroke();
    });
    for (const auto &[x, ink] : GetParam().probes)
        EXPECT_EQ(Ink(b, x, 5), ink) << x;
}

INSTANTIATE_TEST_SUITE_P(
    Lists, Dashes,
    ::testing::Values(DashCase{"even", {2, 2}, {{1, On}, {5, Off}, {9, On}, {13, Off}}},
                      DashCase{"odd_repeated_once", {1}, {{1, On}, {3, Off}, {5, On}, {7, Off}}},
                      // 2 1 1 2 1 1: on 0-4, off 4-6, on 6-8, off 8-12, on 12-14 pixels.
                      DashCase{"odd_three", {2, 1, 1}, {{1, On}, {5, Off}, {7, On}, {11, Off}, {13, On}}},
                      DashCase{"empty", {}, Solid}, DashCase{"all_zero", {0, 0}, Solid},
                      DashCase{"negative", {2, -1}, Solid}, DashCase{"not_finite", {2, NAN}, Solid}),
    [](const auto &info) { return std::string(info.param.name); });

// Both rectangles run the same way, so the inner one has winding 2. Non-zero fills it, while
// even-odd leaves a hole.
TEST(Canvas2D, FillUsesTheFillRule)
{
    for (TFillMode mode : {TFillMode::fmWinding, TFillMode::fmAlternate}) {
        const TBGRABitmap b = Draw(40, 40, [mode](Canvas2D &c) {
            c.fillStyle(Black);
            c.fillMode(mode);
            c.beginPath();
            Rect(c, 5, 5, 30, 30);
            Rect(c, 15, 15, 10, 10);
            c.fill();
        });
        EXPECT_EQ(Ink(b, 10, 10), 255);
        EXPECT_EQ(Ink(b, 20, 20), mode == TFillMode::fmWinding ? 255 : 0);
    }
}

// The clip must use the non-zero rule whatever the fill mode, keep antialiased edges, and be
// narrowed by each further clip, not replaced.
TEST(Canvas2D, ClipIsNonZeroAntialiasedAndIntersected)
{
    const TBGRABitmap b = Draw(60, 40, [](Canvas2D &c) {
        c.fillStyle(Black);
        c.fillMode(TFillMode::fmAlternate); // the clip ignores it
        c.beginPath();
        Rect(c, 10.5f, 5, 40, 30);
        Rect(c, 20, 15, 10, 10);
        c.clip();
        c.beginPath();
        Rect(c, 0, 0, 55, 30); // a second clip intersects with the first
        c.clip();
        c.beginPath();
        Rect(c, 0, 0, 60, 40);
        c.fill();
    });
    // The first clip's left edge at x 10.5 covers half of pixel 10, so the ink is about 128.
    EXPECT_NEAR(Ink(b, 10, 20), 128, 2) << "half-covered edge";
    EXPECT_EQ(Ink(b, 25, 20), 255) << "inner square under non-zero";
    // x 52 is outside the first clip, which ends at 50.5, though inside the second.
    EXPECT_EQ(Ink(b, 52, 20), 0);
    // y 32 is outside the second clip, which ends at 30, though inside the first.
    EXPECT_EQ(Ink(b, 40, 32), 0);
    EXPECT_EQ(Ink(b, 40, 28), 255);
}

// A path recorded once clips under another transform as the same path drawn there would, curves
// and antialiased edges included; the prepared clip serves again, and an empty one hides all.
TEST(Canvas2D, APreparedRecordedPathClipsAsTheDrawnPath)
{
    const auto outline = [](Canvas2D &c) {
        c.arc(10, 10, 7.3f);
        Rect(c, 12.5f, 3, 9, 14);
    };
    const auto fillAll = [](Canvas2D &c) {
        c.setTransform(AffineMatrixIdentity());
        c.beginPath();
        Rect(c, 0, 0, 60, 40);
        c.fill();
    };
    const auto place = [](Canvas2D &c) {
        c.setTransform(AffineMatrixIdentity());
        c.translate(3.25f, 2);
        c.rotate(0.4f);
        c.scale(1.5f, 1.2f);
    };
    // The reference: the outline is added under the placing transform and clipped directly.
    const TBGRABitmap drawn = Draw(60, 40, [&](Canvas2D &c) {
        c.fillStyle(Black);
        place(c);
        c.beginPath();
        outline(c);
        c.clip();
        fillAll(c);
    });
    CanvasClipOutlinePtr clip;
    // Here the outline is recorded under the identity. The placing transform, set only before
    // preparedClip, is what must position the clip, and it gives the same pixels as the reference.
    const TBGRABitmap prepared = Draw(60, 40, [&](Canvas2D &c) {
        c.fillStyle(Black);
        c.beginPath();
        outline(c);
        // beginPath comes after taking the recorded path, so clearing the current path must not
        // empty the copy already taken.
        const QPainterPath recorded = c.recordedPath();
        c.beginPath();
        place(c);
        clip = c.preparedClip(recorded);
        // save and restore bracket clipTo, so the clip ends with the restore.
        c.save();
        c.clipTo(clip);
        fillAll(c);
        c.restore();
    });
    // A new canvas with the identity transform reuses the prepared clip. The clip must keep its
    // own placement, not take the new canvas's transform.
    const TBGRABitmap again = Draw(60, 40, [&](Canvas2D &c) {
        c.fillStyle(Black);
        c.clipTo(clip);
        fillAll(c);
    });
    int inked = 0;
    for (int y = 0; y < 40; ++y) {
        for (int x = 0; x < 60; ++x) {
            EXPECT_EQ(Ink(prepared, x, y), Ink(drawn, x, y)) << x << "," << y;
            EXPECT_EQ(Ink(again, x, y), Ink(drawn, x, y)) << x << "," << y;
            inked += Ink(drawn, x, y) > 0;
        }
    }
    // Guards against all three bitmaps matching only because every one of them is blank.
    EXPECT_GT(inked, 300);
    // An empty recorded path prepares a clip that lets nothing through, so the full fill leaves
    // white.
    EXPECT_TRUE(Draw(10, 10, [&](Canvas2D &c) {
                    c.clipTo(c.preparedClip({}));
                    fillAll(c);
                }).GetPixelAt(5, 5) == White);
}

// restore must undo the red fill style, the translate and the clip to x 0..5 together. An
// unmatched restore must change nothing.
TEST(Canvas2D, SaveAndRestoreCarryTheClipAndState)
{
    const TBGRABitmap b = Draw(40, 20, [](Canvas2D &c) {
        c.fillStyle(Black);
        c.save();
        c.fillStyle(Red);
        c.translate(100, 0);
        c.beginPath();
        Rect(c, -100, 0, 5, 5);
        c.clip();
        c.restore();
        c.restore(); // nothing saved: nothing happens
        c.beginPath();
        Rect(c, 0, 0, 40, 20);
        c.fill();
    });
    // Outside the clip that was lifted, and black rather than red.
    EXPECT_EQ(b.GetPixelAt(30, 10), Black);
}

// 10000 saves are followed by 10001 restores. The extra restore is ignored, and the state returns
// to the identity transform and the default line width of 1.
TEST(Canvas2D, ManySavesAndRestoresComeBackToTheStart)
{
    TBGRABitmap bitmap(10, 10, White);
    Canvas2D c(bitmap);
    for (int i = 0; i < 10000; ++i) {
        c.save();
        c.translate(1, 0);
        c.lineWidth(static_cast<float>(i));
    }
    for (int i = 0; i < 10001; ++i)
        c.restore();
    EXPECT_TRUE(IsAffineMatrixIdentity(c.getTransform()));
    EXPECT_EQ(c.lineWidth(), 1);
}

namespace {

// Fills the whole bitmap with the gradient that make builds on the canvas. The background matters
// only where the gradient leaves pixels unpainted or partly transparent.
TBGRABitmap FillWithGradient(int width, int height, const std::function<CanvasGradientPtr(Canvas2D &)> &make,
                             TBGRAPixel background = White)
{
    TBGRABitmap bitmap(width, height, background);
    Canvas2D c(bitmap);
    c.fillStyle(make(c));
    c.beginPath();
    Rect(c, 0, 0, static_cast<float>(width), static_cast<float>(height));
    c.fill();
    return bitmap;
}

CanvasGradientPtr BlackToWhite(Canvas2D &c, float x0, float x1)
{
    // Horizontal: colour varies with x only, from black at x0 to white at x1.
    CanvasGradientPtr g = c.createLinearGradient({x0, 0}, {x1, 0});
    g->addColorStop(0, Black);
    g->addColorStop(1, White);
    return g;
}

// The red channel stands for the grey level of black-to-white results.
int Grey(const TBGRABitmap &b, int x, int y = 0)
{
    return b.GetPixelAt(x, y).red;
}

} // namespace

// The gradient is built from 0 to 1 under scale(100, 1) and used after restore. It must keep the
// space of its creation and span device x 0..100.
TEST(Canvas2D, GradientIsFixedInTheTransformOfItsCreation)
{
    const TBGRABitmap b = FillWithGradient(100, 1, [](Canvas2D &c) {
        c.save();
        c.scale(100, 1);
        CanvasGradientPtr g = BlackToWhite(c, 0, 1);
        c.restore();
        return g;
    });
    // (50.5 / 100) of the way: 129; painted at the paint-time transform it would be white.
    EXPECT_NEAR(Grey(b, 50), 129, 1);
    EXPECT_NEAR(Grey(b, 10), 27, 1);

    const TBGRABitmap stroked = Draw(100, 10, [](Canvas2D &c) {
        c.save();
        c.scale(100, 1);
        CanvasGradientPtr g = BlackToWhite(c, 0, 1);
        c.restore();
        c.strokeStyle(g);
        c.lineWidth(4);
        Line(c, 0, 5, 100, 5);
        c.stroke();
    });
    // Strokes must place the gradient in the same creation-time space as fills.
    EXPECT_NEAR(Grey(stroked, 50, 5), 129, 1);
}

// Shapes of a drawing share the stops of the gradient they paint with: Qt's list of them is made
// once for every gradient sharing them, and a stop added to one of those is its own.
TEST(Canvas2D, GradientsSharingStopsMakeQtStopsOnce)
{
    auto shared = std::make_shared<CanvasColorStops>();
    shared->Add(0, Black);
    shared->Add(1, White);
    const auto sharing = [&](float x0, float x1) {
        return [&shared, x0, x1](Canvas2D &c) {
            CanvasGradientPtr g = c.createLinearGradient({x0, 0}, {x1, 0});
            g->setColorStops(shared);
            return g;
        };
    };
    // The counter is read before the drawings, so only the Qt stop lists made here are counted.
    const uint64_t made = CanvasColorStops::QtStopListsMade();
    const TBGRABitmap whole = FillWithGradient(100, 1, sharing(0, 100)),
                      half = FillWithGradient(100, 1, sharing(0, 50));
    const TBGRABitmap added = FillWithGradient(100, 1, [&](Canvas2D &c) {
        CanvasGradientPtr g = sharing(0, 100)(c);
        g->addColorStop(0.5f, Red);
        return g;
    });
    const TBGRABitmap again = FillWithGradient(100, 1, sharing(0, 100));
    // The stop added to added makes that gradient's own list, the second one. again then reuses
    // the first.
    EXPECT_EQ(CanvasColorStops::QtStopListsMade() - made, 2u);

    const TBGRABitmap own = FillWithGradient(100, 1, [](Canvas2D &c) { return BlackToWhite(c, 0, 100); });
    for (int x = 0; x < 100; ++x) {
        EXPECT_EQ(whole.GetPixelAt(x, 0), own.GetPixelAt(x, 0)) << x;
        // again matching own shows the red stop added earlier never reached the shared stops.
        EXPECT_EQ(again.GetPixelAt(x, 0), own.GetPixelAt(x, 0)) << x;
    }
    // Over x 0..50, pixel 25's centre gives 25.5 / 50 * 255 = 130. Past 50 the last colour pads.
    EXPECT_NEAR(Grey(half, 25), 130, 1);
    EXPECT_EQ(half.GetPixelAt(75, 0), White);
    EXPECT_EQ(added.GetPixelAt(50, 0).red, 255);
    EXPECT_LT(added.GetPixelAt(50, 0).green, 10);
}

TEST(Canvas2D, GradientStopsSortClampAndMakeHardEdges)
{
    const TBGRABitmap reversed = FillWithGradient(100, 1, [](Canvas2D &c) {
        CanvasGradientPtr g = c.createLinearGradient({0, 0}, {100, 0});
        g->addColorStop(2, White);  // clamped to 1
        g->addColorStop(-1, Black); // clamped to 0
        return g;
    });
    // Stops given out of order and outside 0..1 are clamped and sorted, which gives the plain
    // black-to-white ramp: 50.5 / 100 * 255 = 128.8.
    EXPECT_NEAR(Grey(reversed, 50), 129, 1);

    for (float edge : {0.0f, 0.5f, 1.0f}) {
        const TBGRABitmap hard = FillWithGradient(100, 1, [edge](Canvas2D &c) {
            CanvasGradientPtr g = c.createLinearGradient({0, 0}, {100, 0});
            g->addColorStop(edge, Red);
            g->addColorStop(edge, Black); // dropped: only the first and last of a run count
            g->addColorStop(edge, Blue);
            return g;
        });
        // Pixel x is the first one at or past the edge. With edge 0 only the blue side exists, and
        // with edge 1 only the red side.
        const int x = static_cast<int>(edge * 100);
        if (x > 0) {
            EXPECT_EQ(hard.GetPixelAt(x - 1, 0), Red) << edge;
        }
        if (x < 100) {
            EXPECT_EQ(hard.GetPixelAt(x, 0), Blue) << edge;
        }
    }
}

TEST(Canvas2D, GradientColoursInterpolateWithoutPremultiplying)
{
    const TBGRABitmap b = FillWithGradient(
        101, 1,
        [](Canvas2D &c) {
            // Starting at 0.5 puts pixel 50's centre at exactly t = 0.5.
            CanvasGradientPtr g = c.createLinearGradient({0.5f, 0}, {100.5f, 0});
            g->addColorStop(0, Red);
            g->addColorStop(1, BGRA(0, 0, 255, 0));
            return g;
        },
        BGRAPixelTransparent);
    const TBGRAPixel middle = b.GetPixelAt(50, 0);
    // Without premultiplying, red fades to 128 and blue rises to 127 at alpha 128. Premultiplied
    // interpolation would weaken the blue, because its stop has alpha 0.
    EXPECT_NEAR(middle.red, 128, 2);
    EXPECT_EQ(middle.green, 0);
    EXPECT_NEAR(middle.blue, 127, 2);
    EXPECT_NEAR(middle.alpha, 128, 1);
}

namespace {

// A gradient builder, probe pixels with the colours expected, and the allowed difference per
// channel.
struct GradientCase {
    const char *name;
    std::function<CanvasGradientPtr(Canvas2D &)> make;
    // Pixels of a 100 x 100 fill over white.
    std::vector<std::pair<TPoint, TBGRAPixel>> probes;
    int tolerance;
};

void PrintTo(const GradientCase &c, std::ostream *os)
{
    *os << c.name;
}

class Gradients : public ::testing::TestWithParam<GradientCase> {};

// Shorthand for an opaque grey of level v.
const auto Grey2 = [](int v) { return BGRA(v, v, v); };

// Gives any gradient the black-to-white stops at 0 and 1.
CanvasGradientPtr WithStops(CanvasGradientPtr g)
{
    g->addColorStop(0, Black);
    g->addColorStop(1, White);
    return g;
}

} // namespace

TEST_P(Gradients, PaintAsSvgDoes)
{
    const GradientCase &k = GetParam();
    const TBGRABitmap b = FillWithGradient(100, 100, k.make);
    for (const auto &[p, expected] : k.probes) {
        const TBGRAPixel actual = b.GetPixelAt(p.X, p.Y);
        EXPECT_NEAR(actual.red, expected.red, k.tolerance) << p.X << "," << p.Y;
        EXPECT_NEAR(actual.green, expected.green, k.tolerance) << p.X << "," << p.Y;
        EXPECT_NEAR(actual.blue, expected.blue, k.tolerance) << p.X << "," << p.Y;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, Gradients,
    ::testing::Values(GradientCase{"no_stops_paints_nothing",
                                   [](Canvas2D &c) {
                                       // A gradient without stops must leave the white background
                                       // showing.
                                       return c.createLinearGradient({0, 0}, {100, 0});
                                   },
                                   {{{50, 50}, White}, {{1, 1}, White}},
                                   0},
                      GradientCase{"pads_with_end_colours",
                                   [](Canvas2D &c) {
                                       // Pixel 50's centre 50.5 gives t = 25.5 / 50 = 0.51, so
                                       // grey 130. Before 25 and after 75 the end colours pad.
                                       return WithStops(c.createLinearGradient({25, 0}, {75, 0}));
                                   },
                                   {{{10, 50}, Black}, {{90, 50}, White}, {{50, 50}, Grey2(130)}},
                                   1},
                      GradientCase{"zero_length_paints_last_colour",
                                   [](Canvas2D &c) {
                                       // Start and end coincide, so there is no direction, and the
                                       // whole area takes the last stop's colour.
                                       CanvasGradientPtr g = c.createLinearGradient({30, 30}, {30, 30});
                                       g->addColorStop(0, Black);
                                       g->addColorStop(1, Red);
                                       return g;
                                   },
                                   {{{10, 10}, Red}, {{90, 90}, Red}},
                                   0},
                      GradientCase{"radial_zero_outer_radius_paints_last_colour",
                                   [](Canvas2D &c) {
                                       // An outer radius of 0 gives the last colour everywhere,
                                       // even at the centre.
                                       CanvasGradientPtr g = c.createRadialGradient({50, 50}, 10, {50, 50}, 0);
                                       g->addColorStop(0, Black);
                                       g->addColorStop(1, Red);
                                       return g;
                                   },
                                   {{{50, 50}, Red}, {{5, 5}, Red}},
                                   0},
                      GradientCase{"radial_negative_radius_paints_nothing",
                                   [](Canvas2D &c) {
                                       // A negative radius paints nothing at all.
                                       return WithStops(c.createRadialGradient({50, 50}, -1, {50, 50}, 40));
                                   },
                                   {{{50, 50}, White}, {{5, 5}, White}},
                                   0},
                      // Offset 0 on the first circle (a point at the centre), 1 on the second (radius 40).
                      GradientCase{"radial_offset_zero_on_first_circle",
                                   [](Canvas2D &c) {
                                       // Pixel 70's centre (70.5, 50.5) lies 20.5 from the centre:
                                       // 20.5 / 40 * 255 = 131. Pixel 50's centre lies 0.7 away,
                                       // giving about 5.
                                       return WithStops(c.createRadialGradient({50, 50}, 0, {50, 50}, 40));
                                   },
                                   {{{50, 50}, Grey2(5)}, {{70, 50}, Grey2(131)}, {{95, 50}, White}},
                                   3},
                      // The outer circle first and the focal point second, as SVG's focal gradients are made:
                      // along the x axis t = (x - 30) / 60 to the right of the focus, (30 - x) / 20 to its left.
                      GradientCase{
                          "radial_flipped_offset_zero_on_second_circle",
                          [](Canvas2D &c) {
                              // The final true flips the two circles. Pixel 70 then gives t = 40.5
                              // / 60 = 0.675, grey 172, and pixel 10 gives (30 - 10.5) / 20 =
                              // 0.975, grey 249.
                              return WithStops(c.createRadialGradient({50, 50}, 40, {30, 50}, 0, true));
                          },
                          {{{30, 50}, Grey2(6)}, {{70, 50}, Grey2(172)}, {{10, 50}, Grey2(249)}, {{95, 50}, White}},
                          3},
                      // From 0 to 20: pixel 30 lies at t = 1.525.
                      GradientCase{"repeat",
                                   [](Canvas2D &c) {
                                       // Repeating keeps the fraction 0.525 of t = 1.525: 0.525 *
                                       // 255 = 134.
                                       CanvasGradientPtr g = WithStops(c.createLinearGradient({0, 0}, {20, 0}));
                                       g->setRepetition(TBGRAGradientRepetition::grRepeat);
                                       return g;
                                   },
                                   {{{30, 50}, Grey2(134)}},
                                   2},
                      GradientCase{"reflect",
                                   [](Canvas2D &c) {
                                       // Reflecting runs the second period backwards: 1 - 0.525 =
                                       // 0.475, giving 121.
                                       CanvasGradientPtr g = WithStops(c.createLinearGradient({0, 0}, {20, 0}));
                                       g->setRepetition(TBGRAGradientRepetition::grReflect);
                                       return g;
                                   },
                                   {{{30, 50}, Grey2(121)}},
                                   2},
                      GradientCase{"sine_draws_as_reflect",
                                   [](Canvas2D &c) {
                                       CanvasGradientPtr g = WithStops(c.createLinearGradient({0, 0}, {20, 0}));
                                       // The sine mode must match the reflect case exactly, within
                                       // the same tolerance.
                                       g->setRepetition(TBGRAGradientRepetition::grSine);
                                       return g;
                                   },
                                   {{{30, 50}, Grey2(121)}},
                                   2},
                      // sRGB 0.5 of linear light is 188 levels.
                      GradientCase{"linear_rgb",
                                   [](Canvas2D &c) {
                                       // Pixel 50's centre lies at t = 0.5 of the span 0.5..99.5,
                                       // and pixel 10's at t = 10 / 99.
                                       CanvasGradientPtr g = WithStops(c.createLinearGradient({0.5f, 0}, {99.5f, 0}));
                                       g->setLinearRGB(true);
                                       return g;
                                   },
                                   {{{50, 50}, Grey2(188)}, {{10, 50}, Grey2(90)}, {{90, 50}, Grey2(244)}},
                                   1},
                      GradientCase{"stored_values_by_default_even_when_blending_linearly",
                                   [](Canvas2D &c) {
                                       // Blending the canvas linearly must not switch a gradient
                                       // to linear-light interpolation. The middle stays at 128.
                                       c.linearBlend(true);
                                       return WithStops(c.createLinearGradient({0.5f, 0}, {99.5f, 0}));
                                   },
                                   {{{50, 50}, Grey2(128)}},
                                   1}),
    [](const auto &info) { return std::string(info.param.name); });

namespace {

// The filter and the grey expected at two columns of the enlarged image.
struct ImageCase {
    TResampleFilter filter;
    int pixel37, pixel62;
};

} // namespace

// One black and one white pixel are stretched to 100. The source centres land at x 25 and 75, and
// pixel 37's centre 37.5 lies a quarter of the way between them. Linear gives 0.25 * 255 = 64 and
// 191. Half-cosine gives (1 - cos(pi / 4)) / 2 * 255 = 37 and 218. Box keeps the hard edge at 50.
TEST(Canvas2D, DrawImageEnlargesWithTheFilter)
{
    const TBGRABitmap source = [] {
        TBGRABitmap b(2, 1, Black);
        b.SetPixelAt(1, 0, White);
        return b;
    }();
    for (const ImageCase &k : {ImageCase{TResampleFilter::rfBox, 0, 255}, ImageCase{TResampleFilter::rfLinear, 64, 191},
                               ImageCase{TResampleFilter::rfHalfCosine, 37, 218}}) {
        const TBGRABitmap b = Draw(100, 1, [&](Canvas2D &c) { c.drawImage(source, 0, 0, 100, 1, k.filter); });
        EXPECT_EQ(Grey(b, 37), k.pixel37) << static_cast<int>(k.filter);
        EXPECT_EQ(Grey(b, 62), k.pixel62) << static_cast<int>(k.filter);
    }
}

// Four stripes shrunk to two pixels average each black-white pair to about 128.
TEST(Canvas2D, DrawImageShrinksByAveragingWeightedByAlpha)
{
    TBGRABitmap stripes(4, 1, Black);
    stripes.SetPixelAt(1, 0, White);
    stripes.SetPixelAt(3, 0, White);
    TBGRABitmap redAndClear(2, 1, BGRAPixelTransparent);
    redAndClear.SetPixelAt(0, 0, Red);
    for (TResampleFilter filter : {TResampleFilter::rfLinear, TResampleFilter::rfHalfCosine}) {
        const TBGRABitmap b = Draw(2, 1, [&](Canvas2D &c) { c.drawImage(stripes, 0, 0, 2, 1, filter); });
        EXPECT_NEAR(Grey(b, 0), 128, 1);
        EXPECT_NEAR(Grey(b, 1), 128, 1);

        TBGRABitmap clear(1, 1, BGRAPixelTransparent);
        // Averaging opaque red with clear must weight colour by alpha. The colour stays full red
        // at half coverage, not darkened towards black.
        Canvas2D(clear).drawImage(redAndClear, 0, 0, 1, 1, filter);
        EXPECT_EQ(clear.GetPixelAt(0, 0).red, 255);
        EXPECT_NEAR(clear.GetPixelAt(0, 0).alpha, 128, 1);
    }
}

TEST(Canvas2D, DrawImageFollowsTransformAndClip)
{
    // Mapped through translate(10, 10) and scale(2, 2), the 10 by 10 image covers device 10..30 on
    // both axes, and the clip cuts it at x 25.
    const TBGRABitmap source(4, 4, Red);
    const TBGRABitmap b = Draw(40, 40, [&](Canvas2D &c) {
        c.beginPath();
        Rect(c, 0, 0, 25, 40);
        c.clip();
        c.translate(10, 10);
        c.scale(2, 2);
        c.drawImage(source, 0, 0, 10, 10, TResampleFilter::rfLinear);
        c.drawImage(source, 0, 0, 0, 10, TResampleFilter::rfLinear);   // no width: nothing
        c.drawImage(source, 0, 0, 10, -10, TResampleFilter::rfLinear); // negative height: nothing
    });
    EXPECT_EQ(b.GetPixelAt(15, 15), Red);
    EXPECT_EQ(b.GetPixelAt(9, 15), White);
    EXPECT_EQ(b.GetPixelAt(27, 15), White) << "clipped";
    EXPECT_EQ(b.GetPixelAt(15, 31), White);
    // A flipped image of height -10 would cover device y -10..10, which includes this pixel.
    EXPECT_EQ(b.GetPixelAt(15, 5), White) << "negative height";
}

// Each call given NaN or an infinity must be dropped whole. The transform stays the identity, the
// miter limit keeps its default of 10, and the path stays the triangle (10,10), (30,10), (30,30).
TEST(Canvas2D, NonFiniteArgumentsAreIgnored)
{
    const TBGRABitmap b = Draw(40, 40, [](Canvas2D &c) {
        c.fillStyle(Black);
        c.translate(NAN, 0);
        c.scale(INFINITY, 1);
        c.rotate(NAN);
        c.transform({NAN, 0, 0, 0, 1, 0});
        c.setTransform({1, 0, INFINITY, 0, 1, 0});
        c.miterLimit(NAN);
        c.beginPath();
        c.moveTo(10, 10);
        c.lineTo(NAN, 30); // ignored: the triangle below keeps its corners
        c.lineTo(30, 10);
        c.bezierCurveTo(30, 10, INFINITY, 20, 30, 30);
        c.lineTo(30, 30);
        c.arc(NAN, 0, 5);
        c.ellipse(20, 20, 5, INFINITY);
        c.roundRect(0, 0, NAN, 10, 1, 1);
        c.closePath();
        c.fill();
        c.drawImage(TBGRABitmap(1, 1, Red), NAN, 0, 10, 10, TResampleFilter::rfBox);
        EXPECT_TRUE(IsAffineMatrixIdentity(c.getTransform()));
        EXPECT_EQ(c.miterLimit(), 10);
    });
    EXPECT_EQ(Ink(b, 27, 13), 255);
    // Outside the triangle, below its diagonal.
    EXPECT_EQ(Ink(b, 12, 25), 0);
    // Untouched, so neither the non-finite shapes nor the non-finite image drew anything near the
    // origin.
    EXPECT_EQ(b.GetPixelAt(1, 1), White);
}

// The second scale overflows the transform to infinity. Fills and strokes under it paint nothing,
// and restore brings back a usable transform.
TEST(Canvas2D, OverflowingTransformsDrawNothingUntilRestored)
{
    const TBGRABitmap b = Draw(40, 40, [](Canvas2D &c) {
        c.fillStyle(Black);
        c.save();
        c.scale(1e30f, 1e30f);
        c.scale(1e30f, 1e30f); // infinite
        c.beginPath();
        Rect(c, 0, 0, 1, 1);
        c.fill();
        c.lineWidth(2);
        c.stroke();
        c.restore();
        c.beginPath();
        Rect(c, 0, 0, 10, 10);
        c.fill();
    });
    EXPECT_EQ(Ink(b, 5, 5), 255);
    // The tiny rectangle scaled to infinity must not have flooded the canvas.
    EXPECT_EQ(Ink(b, 20, 20), 0);
}

// A rectangle far larger than any float grid must still fill the canvas. A 2e7-long line of
// 0.01-wide dashes must still finish stroking.
TEST(Canvas2D, HugeCoordinatesAndDashCountsStayBounded)
{
    const TBGRABitmap b = Draw(40, 40, [](Canvas2D &c) {
        c.fillStyle(Black);
        c.beginPath();
        Rect(c, -1e30f, -1e30f, 2e30f, 2e30f);
        c.fill();
        c.strokeStyle(Red);
        c.lineWidth(1);
        c.setLineDash({0.01f, 0.01f});
        Line(c, -1e7f, 20, 1e7f, 20);
        c.stroke();
    });
    EXPECT_EQ(Ink(b, 5, 5), 255);
}

namespace {

// Fills, strokes short and long, gradients, a masked clip, a picture and fills over it, and more
// paintings than one batch holds.
void DrawScene(Canvas2D &c)
{
    c.fillStyle(Red);
    c.beginPath();
    c.ellipse(30, 30, 25, 18);
    c.fill();
    c.strokeStyle(Blue);
    c.lineWidth(3);
    c.beginPath();
    c.moveTo(5, 70);
    // 2999 short segments make one long polyline stroked in a single call.
    for (int i = 1; i < 3000; ++i)
        c.lineTo(5 + i * 0.03f, 70 + 8 * std::sin(i * 0.05f));
    c.stroke();
    c.save();
    c.beginPath();
    c.arc(60, 60, 30);
    c.clip();
    CanvasGradientPtr gradient = c.createLinearGradient({20, 0}, {100, 0});
    gradient->addColorStop(0, Black);
    gradient->addColorStop(1, BGRA(0, 200, 0, 128));
    c.fillStyle(gradient);
    c.beginPath();
    Rect(c, 20, 20, 80, 80);
    c.fill();
    c.restore();
    TBGRABitmap picture(4, 4, BGRA(200, 100, 0, 180));
    c.drawImage(picture, 40, 10, 30, 30, TResampleFilter::rfBox);
    c.fillStyle(BGRA(0, 0, 255, 100));
    // 300 separate semi-transparent fills, each with its own path.
    for (int i = 0; i < 300; ++i) {
        c.beginPath();
        Rect(c, float(i % 20) * 5.3f, float(i / 20) * 6.1f, 7, 5);
        c.fill();
    }
}

} // namespace

// Several scene parts are semi-transparent, so a scene drawn twice differs from one drawn once.
// Deferred painting must produce the same pixels as two immediate passes.
TEST(Canvas2D, DeferredPaintingPaintsWhatImmediatePaintingDoes)
{
    const TBGRABitmap immediate = Draw(110, 100, DrawScene);
    const TBGRABitmap deferred = Draw(110, 100, [](Canvas2D &c) {
        // deferPainting is called twice in a row, and the result must still match the immediate
        // passes.
        c.deferPainting();
        c.deferPainting();
        DrawScene(c);
        c.finishDeferredPainting();
        DrawScene(c);
        c.finishDeferredPainting();
    });
    const TBGRABitmap twice = Draw(110, 100, [](Canvas2D &c) {
        DrawScene(c);
        DrawScene(c);
    });
    // Shows the scene is not idempotent, so the comparison below can tell a dropped or doubled
    // scene.
    EXPECT_NE(immediate.AsQImage(), twice.AsQImage());
    EXPECT_EQ(deferred.AsQImage(), twice.AsQImage());
    // What is still queued when the canvas ends is painted.
    const TBGRABitmap unfinished = Draw(110, 100, [](Canvas2D &c) {
        c.deferPainting();
        DrawScene(c);
    });
    // Painting still queued, with no finishDeferredPainting call, must appear once the drawing
    // ends.
    EXPECT_EQ(unfinished.AsQImage(), immediate.AsQImage());
}
