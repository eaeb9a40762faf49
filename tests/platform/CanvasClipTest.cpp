// Clipping through coverage masks: what a clipped drawing leaves inside and outside its clip, layers
// laid over the picture, and masks made for each element when none may be kept.
#include "CanvasClip.h"
#include "Canvas2D.h"

#include <gtest/gtest.h>

#include <QPainter>
#include <cmath>
#include <cstdlib>
#include <functional>

namespace {

// The size of every picture Render makes; the gradient and the two whole-picture rectangles are
// drawn from 0,0 to exactly this size.
constexpr int Width = 60, Height = 40;

// A clip and the test of which pixels it surely keeps or surely removes; the outline is drawn
// after a beginPath and is followed by clip().
struct ClipShape {
    const char *name;
    std::function<void(Canvas2D &)> outline;
    // Whether a pixel centre lies this far inside or outside the clip, in pixels.
    std::function<double(double x, double y)> signedDistance; // negative inside
};

// Largest of the four signed gaps to the sides, negative only inside all four: for the rectangle
// 12,7,42,31 the centre 20,10 gives max(-8, -22, -3, -21) = -3. Outside a corner this is the
// nearer gap, not the true distance, which is enough for the 0.75 margins it is compared with.
double RectDistance(double x, double y, double left, double top, double right, double bottom)
{
    return std::max({left - x, x - right, top - y, y - bottom});
}

// Rectangle distances use left plus width for the far sides: 12 + 30 = 42 and 7 + 24 = 31.
std::vector<ClipShape> ClipShapes()
{
    return {
        {"a circle", [](Canvas2D &c) { c.arc(30, 20, 14.3f); },
         [](double x, double y) { return std::hypot(x - 30, y - 20) - 14.3; }},
        {"a rectangle on whole pixels", [](Canvas2D &c) { c.roundRect(12, 7, 30, 24, 0, 0); },
         [](double x, double y) { return RectDistance(x, y, 12, 7, 42, 31); }},
        {"a rectangle between pixels", [](Canvas2D &c) { c.roundRect(12.5f, 7.25f, 30, 24, 0, 0); },
         [](double x, double y) { return RectDistance(x, y, 12.5, 7.25, 42.5, 31.25); }},
        {"a circle inside a rectangle inside an ellipse",
         [](Canvas2D &c) {
             // The ellipse and the rectangle are clipped here and the arc is left as the current
             // path for the caller's clip(), making a chain of three clips. The circle, spanning
             // 15.7 to 44.3 across and 5.7 to 34.3 down, lies within both, so the circle's
             // distance alone judges the whole chain.
             c.ellipse(30, 20, 29, 19);
             c.clip();
             c.beginPath();
             c.roundRect(5, 3, 50, 34, 0, 0);
             c.clip();
             c.beginPath();
             c.arc(30, 20, 14.3f);
         },
         [](double x, double y) { return std::hypot(x - 30, y - 20) - 14.3; }},
    };
}

struct Drawing {
    const char *name;
    std::function<void(Canvas2D &)> draw;
};

// Each drawing paints through a different source (gradient, plain translucent colour, stroke,
// resampled picture), so each kind is checked under each clip.
std::vector<Drawing> Drawings()
{
    return {
        {"a gradient fill",
         [](Canvas2D &c) {
             CanvasGradientPtr gradient = c.createLinearGradient({5, 0}, {55, 0});
             gradient->addColorStop(0, BGRA(255, 0, 0));
             gradient->addColorStop(1, BGRA(0, 0, 255, 128));
             c.fillStyle(gradient);
             c.beginPath();
             c.roundRect(0, 0, Width, Height, 0, 0);
             c.fill();
         }},
        {"a translucent fill",
         [](Canvas2D &c) {
             c.fillStyle(BGRA(20, 200, 90, 150));
             c.beginPath();
             c.arc(25, 20, 18);
             c.fill();
         }},
        {"a stroke",
         [](Canvas2D &c) {
             c.strokeStyle(BGRA(0, 0, 0, 220));
             c.lineWidth(3);
             c.beginPath();
             c.moveTo(2, 3);
             c.lineTo(58, 37);
             c.lineTo(10, 35);
             c.stroke();
         }},
        {"a picture",
         [](Canvas2D &c) {
             // One opaque blue pixel in a translucent picture, stretched to 52 x 36, gives a hard
             // block edge inside the clips.
             TBGRABitmap picture(4, 4, BGRA(200, 100, 0, 200));
             picture.SetPixelAt(1, 1, BGRA(0, 0, 255));
             c.drawImage(picture, 3, 2, 52, 36, TResampleFilter::rfBox);
         }},
    };
}

// Each call starts from a fresh picture in the given background, so clipped and unclipped renders
// begin alike.
TBGRABitmap Render(TBGRAPixel background, const std::function<void(Canvas2D &)> &steps)
{
    TBGRABitmap bitmap(Width, Height, background);
    Canvas2D canvas(bitmap);
    steps(canvas);
    return bitmap;
}

// Largest per-channel gap: 10,20,30,40 against 12,20,29,40 gives 2.
int LargestDifference(TBGRAPixel a, TBGRAPixel b)
{
    return std::max(
        {std::abs(a.red - b.red), std::abs(a.green - b.green), std::abs(a.blue - b.blue), std::abs(a.alpha - b.alpha)});
}

} // namespace

// Inside the clip a clipped drawing paints what it would unclipped, whatever it paints and on an
// opaque or translucent picture; outside the clip the picture stays as it was.
TEST(CanvasClip, InsideAsUnclippedOutsideUntouched)
{
    // One opaque and one translucent background, so clipping is checked against blending onto
    // both.
    const TBGRAPixel backgrounds[] = {BGRA(255, 255, 255), BGRA(40, 90, 200, 90)};
    for (const TBGRAPixel background : backgrounds) {
        for (const Drawing &drawing : Drawings()) {
            const TBGRABitmap unclipped = Render(background, drawing.draw);
            for (const ClipShape &shape : ClipShapes()) {
                const TBGRABitmap clipped = Render(background, [&](Canvas2D &c) {
                    c.beginPath();
                    shape.outline(c);
                    c.clip();
                    drawing.draw(c);
                });
                // Pixels within 0.75 of the edge are left out, as the clip covers only part of
                // them. For the circle the inside holds about π × 13.55² ≈ 577 pixels and the
                // outside about 2400 − π × 15.05² ≈ 1689.
                int inside = 0, outside = 0;
                for (int y = 0; y < Height; ++y) {
                    for (int x = 0; x < Width; ++x) {
                        // Pixels are judged at their centres.
                        const double distance = shape.signedDistance(x + 0.5, y + 0.5);
                        const TBGRAPixel pixel = clipped.GetPixelAt(x, y);
                        if (distance < -0.75) {
                            ++inside;
                            // Inside, rounding through the mask may move a channel by one level;
                            // outside, the background must be untouched.
                            ASSERT_LE(LargestDifference(pixel, unclipped.GetPixelAt(x, y)), 1)
                                << drawing.name << " clipped by " << shape.name << " at " << x << "," << y;
                        } else if (distance > 0.75) {
                            ++outside;
                            ASSERT_EQ(pixel, background)
                                << drawing.name << " clipped by " << shape.name << " at " << x << "," << y;
                        }
                    }
                }
                // Guards against a clip or margin that leaves too few pixels judged for the test
                // to mean anything.
                EXPECT_GT(inside, 300) << shape.name;
                EXPECT_GT(outside, 300) << shape.name;
            }
        }
    }
}

// An edge pixel takes the part of the clip that covers it, and a rectangle on whole pixels clips
// to exactly its pixels.
TEST(CanvasClip, EdgesAreCoveredByTheirPart)
{
    struct Probe {
        int x, ink;
    };
    struct Case {
        float left, right;
        Probe probes[4];
    };
    // Ink on row 20: a clip from 10.25 covers pixel 10 by 0.75, 255 × 0.75 ≈ 191, and pixel 40 by
    // 0.25, ≈ 64. A clip from 10 to 40 covers exactly pixels 10 to 39.
    const Case cases[] = {
        {10.25f, 40.25f, {{9, 0}, {10, 191}, {39, 255}, {40, 64}}},
        {10, 40, {{9, 0}, {10, 255}, {39, 255}, {40, 0}}},
    };
    for (const Case &c : cases) {
        const TBGRABitmap b = Render(BGRA(255, 255, 255), [&](Canvas2D &canvas) {
            canvas.beginPath();
            // The clip spans rows 5 to 35, so row 20 is wholly inside it and rows 4 and 35 wholly
            // outside.
            canvas.roundRect(c.left, 5, c.right - c.left, 30, 0, 0);
            canvas.clip();
            canvas.fillStyle(BGRA(0, 0, 0));
            canvas.beginPath();
            canvas.roundRect(0, 0, Width, Height, 0, 0);
            canvas.fill();
        });
        for (const Probe &probe : c.probes)
            EXPECT_NEAR(255 - b.GetPixelAt(probe.x, 20).green, probe.ink, 1) << c.left << " at " << probe.x;
        EXPECT_EQ(b.GetPixelAt(20, 4), BGRA(255, 255, 255));
        EXPECT_EQ(b.GetPixelAt(20, 35), BGRA(255, 255, 255));
    }
}

// Masks made for each element, when none may be kept, cover what kept masks cover: for one clip,
// for a chain of clips and for a chain that ends with a rectangle.
TEST(CanvasClipMasks, MadeForEachLayerWhenNoneMayBeKept)
{
    const QRect canvas(0, 0, Width, Height);
    const auto outline = [](const std::function<void(QPainterPath &)> &add) {
        QPainterPath path;
        add(path);
        return std::make_shared<const CanvasClipOutline>(path);
    };
    // A triangle, a quadrilateral and a rectangle on whole pixels whose repeated first point
    // closes it; the assertion below makes sure the last chain really ends with a rectangle.
    const CanvasClipOutlinePtr outlines[] = {
        outline([](QPainterPath &p) {
            p.addPolygon(QPolygonF({{3.5, 2}, {57, 9.25}, {30, 38.5}}));
        }),
        outline([](QPainterPath &p) {
            p.addPolygon(QPolygonF({{0, 20.5}, {59.5, 15}, {59.5, 38}, {0, 39.75}}));
        }),
        outline([](QPainterPath &p) {
            p.addPolygon(QPolygonF({{10, 10}, {50, 10}, {50, 35}, {10, 35}, {10, 10}}));
        }),
    };
    ASSERT_TRUE(outlines[2]->isPixelRectangle());
    // Each chain links to the one before and keeps its parent's bounds intersected with its own
    // outline's, so chains[2] clips by all three outlines.
    CanvasClipChainPtr chains[3];
    for (int i = 0; i < 3; ++i) {
        auto chain = std::make_shared<CanvasClipChain>();
        chain->parent = i ? chains[i - 1] : nullptr;
        chain->outline = outlines[i];
        chain->bounds = (i ? chains[i - 1]->bounds : canvas) & outlines[i]->bounds();
        chain->masked = true;
        chains[i] = chain;
    }
    for (const CanvasClipChainPtr &chain : chains) {
        // The layer is moved and narrowed inside the bounds (left +2, top +1, right −3), so the
        // masks must be read at an offset.
        const QRect area = chain->bounds.adjusted(2, 1, -3, 0);
        QImage kept(area.size(), QImage::Format_ARGB32_Premultiplied);
        kept.fill(QColor(200, 30, 60, 240));
        QImage made = kept.copy();
        // keepingNone gets 0 as its second argument, so its masks are made for each Apply.
        CanvasClipMasks keeping(canvas), keepingNone(canvas, 0);
        keeping.Apply(chain, kept, area.topLeft());
        keeping.Apply(chain, kept, area.topLeft()); // twice: from the kept masks
        keepingNone.Apply(chain, made, area.topLeft());
        // Both layers go through the same two passes, so the kept masks and the masks made for
        // each element must give equal pixels.
        keepingNone.Apply(chain, made, area.topLeft());
        EXPECT_EQ(kept, made);
        // A pixel near the bottom middle must still hold colour, so the match is not between two
        // emptied layers.
        EXPECT_NE(kept.pixel(area.width() / 2, area.height() - 3), 0u);
    }
}

// A layer laid over the picture at once gives what its pixels laid one by one give, whatever the
// runs of opaque, transparent and translucent pixels in its rows.
TEST(CanvasClip, LayerLaidAtOnceAsPixelByPixel)
{
    // An odd width, so the runs of pixel kinds end at varied places in each row.
    constexpr int width = 203, height = 3;
    QImage layer(width, height, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < height; ++y) {
        auto *row = reinterpret_cast<uint32_t *>(layer.scanLine(y));
        // Runs are 1 to 19 pixels long, (run × 7 + y × 3) mod 19 + 1: row 0 starts with runs of 1
        // and 8. The four kinds cycle opaque, transparent, half translucent, opaque, shifted by
        // one for each row.
        for (int x = 0, run = 0; x < width; ++run) {
            const uint32_t kinds[] = {0xff2050a0u, 0u, 0x80102040u, 0xffa0c0e0u};
            for (int i = 0; i < (run * 7 + y * 3) % 19 + 1 && x < width; ++i, ++x)
                row[x] = kinds[(run + y) % 4];
        }
    }
    // The picture is 4 wider and 2 taller than the layer, which is laid at 3,1, so margin pixels
    // the layer never touches must stay equal too.
    QImage atOnce(width + 4, height + 2, QImage::Format_RGBA8888);
    atOnce.fill(QColor(30, 200, 90, 140));
    QImage oneByOne = atOnce.copy();
    LayOverPicture(atOnce, layer, QPoint(3, 1));
    // Each pixel is laid alone as a 1 x 1 layer at the same place it takes in the whole.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            LayOverPicture(oneByOne, layer.copy(x, y, 1, 1), QPoint(3 + x, 1 + y));
    EXPECT_EQ(atOnce, oneByOne);
}
