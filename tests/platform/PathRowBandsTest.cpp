// Long paths cut into bands of pixel rows: the bands filled one after the other paint what the
// whole path paints, and the canvas fills and strokes long paths as it does short ones.
#include "PathRowBands.h"
#include "Canvas2D.h"
#include "ImageOracle.h"

#include <QImage>
#include <QPainter>
#include <QPainterPathStroker>
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <optional>

namespace {

constexpr int Side = 64;

QImage Blank()
{
    QImage image(Side, Side, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    return image;
}

void PrepareToFill(QPainter &painter)
{
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::black);
}

QImage Painted(const std::vector<QPainterPath> &paths)
{
    QImage image = Blank();
    QPainter painter(&image);
    PrepareToFill(painter);
    for (const QPainterPath &path : paths)
        painter.drawPath(path);
    return image;
}

QImage Filled(const PathRowBands &bands)
{
    QImage image = Blank();
    QPainter painter(&image);
    PrepareToFill(painter);
    bands.Fill(painter);
    return image;
}

// Rows of short zigzag steps closer than a pixel, as a detailed coastline has them, from above
// the picture to below it: every row of pixels is crossed by many overlapping edges.
QPainterPath Coastline(Qt::FillRule rule)
{
    QPainterPath path;
    path.setFillRule(rule);
    path.moveTo(-3, -8);
    for (int i = 0; i < 20000; ++i)
        path.lineTo((i % 400) * 0.18 - 3, -8 + i / 400 * 1.6 + (i % 2) * 0.7 + (i % 400) * 0.004);
    return path;
}

// A rotated square with a hole of either direction, each side cut into many collinear steps.
QPainterPath Rings(Qt::FillRule rule, bool holeClockwise)
{
    auto addSquare = [](QPainterPath &path, double half, bool clockwise) {
        const double angle = std::numbers::pi / 7;
        auto at = [&](double x, double y) {
            return QPointF(32 + x * std::cos(angle) - y * std::sin(angle),
                           32 + x * std::sin(angle) + y * std::cos(angle));
        };
        const QPointF corners[] = {{-half, -half}, {half, -half}, {half, half}, {-half, half}};
        path.moveTo(at(corners[0].x(), corners[0].y()));
        for (int side = 0; side < 4; ++side) {
            const QPointF from = corners[clockwise ? side : (4 - side) % 4];
            const QPointF to = corners[clockwise ? (side + 1) % 4 : 3 - side];
            for (int step = 1; step <= 1000; ++step) {
                const QPointF p = from + (to - from) * (step / 1000.0);
                path.lineTo(at(p.x(), p.y()));
            }
        }
        path.closeSubpath();
    };
    QPainterPath path;
    path.setFillRule(rule);
    addSquare(path, 26, true);
    addSquare(path, 12, holeClockwise);
    return path;
}

// Thin spikes from near the centre to beyond the picture: each edge crosses most rows, so the
// bands stay few, as an edge is copied into every band it crosses.
QPainterPath Sunburst()
{
    QPainterPath path;
    const int corners = 2400;
    for (int i = 0; i <= corners; ++i) {
        const double angle = 2 * std::numbers::pi * i / corners, radius = i % 2 ? 40 : 2;
        const QPointF p(32 + radius * std::cos(angle), 32 + radius * std::sin(angle));
        i == 0 ? path.moveTo(p) : path.lineTo(p);
    }
    return path;
}

struct BandCase {
    const char *name;
    QPainterPath path;
};

void PrintTo(const BandCase &c, std::ostream *os)
{
    *os << c.name;
}

class RowBands : public testing::TestWithParam<BandCase> {};

} // namespace

TEST_P(RowBands, FillAsTheWholePathDoes)
{
    const QPainterPath &path = GetParam().path;
    const PathRowBands bands(path, Side);
    ASSERT_GT(bands.Count(), 1);
    std::vector<QPainterPath> bandPaths;
    double previousBottom = 0;
    for (int band = 0; band < bands.Count(); ++band) {
        const QPainterPath &bandPath = bandPaths.emplace_back(bands.Band(band));
        const QRectF box = bandPath.boundingRect();
        EXPECT_GE(box.top(), previousBottom);
        EXPECT_LE(box.bottom(), Side);
        EXPECT_EQ(bandPath.fillRule(), path.fillRule());
        previousBottom = std::floor(box.bottom());
    }
    // Bands of one sub-path are drawn as polygons straight from the points, the others as paths.
    const QImage filled = Filled(bands);
    EXPECT_EQ(filled, Painted(bandPaths));
    // The points where a band's line cuts an edge are rounded to the rasteriser's 1/64 pixel:
    // a fraction of a level for each edge cut within one pixel, dozens of them in the
    // sunburst's pixels near its centre.
    EXPECT_LE(LargestAlphaDifference(filled, Painted({path})), 8);
}

INSTANTIATE_TEST_SUITE_P(Paths, RowBands,
                         testing::Values(BandCase{"CoastlineNonZero", Coastline(Qt::WindingFill)},
                                         BandCase{"CoastlineEvenOdd", Coastline(Qt::OddEvenFill)},
                                         BandCase{"HoleAgainstNonZero", Rings(Qt::WindingFill, false)},
                                         BandCase{"HoleAlongNonZero", Rings(Qt::WindingFill, true)},
                                         BandCase{"HoleAlongEvenOdd", Rings(Qt::OddEvenFill, true)},
                                         BandCase{"Sunburst", Sunburst()}),
                         [](const auto &info) { return info.param.name; });

TEST(RowBands, DenseBandsFillInColumns)
{
    // Sweeps to and fro across two rows in steps of 1/32 pixel, every point and every cut on the
    // band line on the rasteriser's grid. The path is within what the painter fills exactly, but
    // its bands are not, so they are filled in columns. Bands are as many as the path's edges
    // allow in a picture half as high, so each is one row.
    for (const Qt::FillRule rule : {Qt::WindingFill, Qt::OddEvenFill}) {
        QPainterPath path;
        path.setFillRule(rule);
        path.moveTo(2, 20.5);
        for (int i = 1; i < 46000; ++i) {
            const int step = i % 3700, x = step < 1850 ? step : 3700 - step;
            path.lineTo(2 + x / 32.0, i % 2 ? 21.5 : 20.5);
        }
        const PathRowBands bands(path, Side / 2);
        bool dense = false;
        for (int band = 0; band < bands.Count(); ++band)
            dense = dense || bands.Band(band).elementCount() > 65535;
        ASSERT_TRUE(dense);
        EXPECT_LE(LargestAlphaDifference(Filled(bands), Painted({path})), 2) << rule;
    }
}

TEST(RowBands, ColumnsTooDenseForOnePolygonFillAsThePathDoes)
{
    // A fan of 36,000 thin triangles from one point across the picture, side by side, over the
    // line between two rows: however narrow, a column of the upper band holds more points than
    // the painter fills as one polygon. Filled as polygons, such columns painted little or nothing.
    constexpr int triangles = 36000;
    for (const Qt::FillRule rule : {Qt::WindingFill, Qt::OddEvenFill}) {
        QPainterPath path;
        path.setFillRule(rule);
        const QPointF hub(2, 20.5);
        path.moveTo(hub);
        for (int i = 0; i < triangles; ++i) {
            const double top = 20.1 + 1.8 * i / triangles, bottom = 20.1 + 1.8 * (i + 1) / triangles;
            path.lineTo(60, top);
            path.lineTo(60, bottom);
            path.lineTo(hub);
        }
        const PathRowBands bands(path, Side / 2);
        bool dense = false;
        for (int band = 0; band < bands.Count(); ++band)
            dense = dense || bands.Band(band).elementCount() > 65535;
        ASSERT_TRUE(dense);
        EXPECT_LE(LargestAlphaDifference(Filled(bands), Painted({path})), 2) << rule;
    }
}

TEST(RowBands, PathsDrawnWhole)
{
    QPainterPath curved = Coastline(Qt::WindingFill);
    curved.cubicTo(10, 10, 20, 20, 30, 0);
    QPainterPath outside = Coastline(Qt::WindingFill);
    outside.translate(0, 200);
    QPainterPath small;
    small.addRect(5, 5, 20, 20);
    const struct {
        const char *name;
        QPainterPath path;
    } cases[] = {
        {"short", small},
        {"curved", curved},
        {"outside", outside},
    };
    for (const auto &c : cases)
        EXPECT_EQ(PathRowBands(c.path, Side).Count(), 0) << c.name;
}

TEST(Canvas2D, LongFillDrawsAsItsShortEquivalent)
{
    // Each side of the long outline is cut into many collinear steps.
    const TPointF corners[] = {{4, 10}, {60, 2}, {56, 62}, {8, 50}, {4, 10}};
    std::optional<TBGRABitmap> pictures[2];
    for (int steps : {1, 2000}) {
        TBGRABitmap &picture = pictures[steps > 1].emplace(Side, Side);
        Canvas2D canvas(picture);
        canvas.beginPath();
        canvas.moveTo(corners[0]);
        for (int side = 0; side < 4; ++side)
            for (int step = 1; step <= steps; ++step) {
                const float t = static_cast<float>(step) / steps;
                canvas.lineTo(corners[side].x + (corners[side + 1].x - corners[side].x) * t,
                              corners[side].y + (corners[side + 1].y - corners[side].y) * t);
            }
        canvas.fill();
    }
    EXPECT_LE(LargestAlphaDifference(pictures[0]->AsQImage(), pictures[1]->AsQImage()), 3);
}

TEST(Canvas2D, LongStrokeDrawsItsWholeOutline)
{
    QPainterPath steps;
    steps.moveTo(2, 2);
    for (int i = 0; i < 6000; ++i)
        steps.lineTo(2 + (i % 300) * 0.2f, 2 + i / 300 * 3.0f + (i % 2) * 0.8f);
    const struct {
        const char *cap, *join;
        Qt::PenCapStyle qtCap;
        Qt::PenJoinStyle qtJoin;
    } pens[] = {
        {"butt", "miter", Qt::FlatCap, Qt::SvgMiterJoin},
        {"butt", "round", Qt::FlatCap, Qt::RoundJoin},
        {"round", "bevel", Qt::RoundCap, Qt::BevelJoin},
    };
    for (const auto &pen : pens) {
        TBGRABitmap picture(Side, Side);
        {
            Canvas2D canvas(picture);
            canvas.lineWidth(1.5f);
            canvas.lineCap(pen.cap);
            canvas.lineJoin(pen.join);
            canvas.beginPath();
            for (int i = 0; i < steps.elementCount(); ++i)
                canvas.lineTo(static_cast<float>(steps.elementAt(i).x), static_cast<float>(steps.elementAt(i).y));
            canvas.stroke();
        }
        // The canvas's miter limit is SVG's 10.
        QPainterPathStroker stroker;
        stroker.setWidth(1.5);
        stroker.setCapStyle(pen.qtCap);
        stroker.setJoinStyle(pen.qtJoin);
        stroker.setMiterLimit(10);
        QPainterPath outline = stroker.createStroke(steps);
        outline.setFillRule(Qt::WindingFill);
        EXPECT_LE(LargestAlphaDifference(picture.AsQImage(), Painted({outline})), 8) << pen.cap << " " << pen.join;
    }
}
