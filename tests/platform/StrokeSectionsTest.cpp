// A long solid line outlined section by section paints what the stroker's outline of the whole path
// paints, for every join and end, open and closed.
#include "StrokeSections.h"
#include "CurveFlattening.h"
#include "ImageOracle.h"

#include <QImage>
#include <QPainter>
#include <QPainterPathStroker>
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace {

constexpr int Side = 96;

QImage Filled(const std::vector<QPainterPath> &outlines)
{
    QImage image(Side, Side, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::black);
    // Curves cut as finely as the canvas cuts them: the painter's own cutting is coarse enough
    // that two arcs of one circle made apart fill a few levels apart.
    CurveFlattener flattener;
    QPainterPath all;
    all.setFillRule(Qt::WindingFill);
    for (const QPainterPath &outline : outlines)
        all.addPath(flattener.Flatten(outline, QRectF(0, 0, Side, Side)));
    painter.drawPath(all);
    return image;
}

// Rows of zigzag steps, sharp and shallow turns alike, some steps repeated in place.
QPainterPath Zigzag()
{
    QPainterPath path;
    path.moveTo(4, 4);
    for (int i = 0; i < 3000; ++i) {
        const double x = 4 + (i % 300) * 0.29, y = 4 + i / 300 * 9 + (i % 2) * (i % 7 == 0 ? 4 : 1.5);
        path.lineTo(x, y);
        if (i % 97 == 0)
            path.lineTo(x, y);
    }
    return path;
}

// A zigzag of steps far shorter than the pen is wide, as a fine line drawn with a broad pen.
QPainterPath FineZigzag()
{
    QPainterPath path;
    path.moveTo(20, 40);
    for (int i = 1; i < 3000; ++i)
        path.lineTo(20 + i * 0.002, 40 + (i % 2) * 0.0015 + i * 0.001);
    return path;
}

// A closed star of many points and a second sub-path inside it.
QPainterPath Stars()
{
    QPainterPath path;
    for (const double radius : {44.0, 20.0}) {
        const int corners = 1400;
        for (int i = 0; i < corners; ++i) {
            const double angle = 2 * std::numbers::pi * i / corners, r = i % 2 ? radius : radius * 0.8;
            const QPointF p(48 + r * std::cos(angle), 48 + r * std::sin(angle));
            i == 0 ? path.moveTo(p) : path.lineTo(p);
        }
        path.closeSubpath();
    }
    return path;
}

// A square traced round and round: cuts fall where earlier ones fell, so sections start where
// they end, and the stroker joins their ends.
QPainterPath Laps()
{
    QPainterPath path;
    path.moveTo(10, 10);
    for (int lap = 0; lap < 300; ++lap) {
        path.lineTo(80, 10);
        path.lineTo(80, 80);
        path.lineTo(10, 80);
        path.lineTo(10, 10);
    }
    return path;
}

struct SectionCase {
    const char *name;
    QPainterPath path;
    Qt::PenCapStyle cap;
    Qt::PenJoinStyle join;
    // Alpha levels the sections may fill apart from the whole outline.
    int tolerance = 1;
};

void PrintTo(const SectionCase &c, std::ostream *os)
{
    *os << c.name;
}

class StrokeInSectionsTest : public testing::TestWithParam<SectionCase> {};

} // namespace

TEST_P(StrokeInSectionsTest, PaintsWhatTheWholeOutlinePaints)
{
    const SectionCase &c = GetParam();
    const StrokePen pen{2.5, c.cap, c.join, 4};
    std::vector<QPainterPath> sections;
    StrokeInSections(c.path, pen, [&](const QPainterPath &outline) { sections.push_back(outline); });
    QPainterPathStroker stroker;
    pen.ApplyTo(stroker);
    const QImage whole = Filled({stroker.createStroke(c.path)});
    EXPECT_GT(sections.size(), 1u);
    EXPECT_LE(LargestAlphaDifference(Filled(sections), whole), c.tolerance);
}

INSTANTIATE_TEST_SUITE_P(Lines, StrokeInSectionsTest,
                         testing::Values(SectionCase{"ZigzagMiter", Zigzag(), Qt::FlatCap, Qt::SvgMiterJoin},
                                         SectionCase{"ZigzagRound", Zigzag(), Qt::FlatCap, Qt::RoundJoin},
                                         SectionCase{"ZigzagBevel", Zigzag(), Qt::FlatCap, Qt::BevelJoin},
                                         SectionCase{"ZigzagRoundEnds", Zigzag(), Qt::RoundCap, Qt::SvgMiterJoin},
                                         // The square ends have the stroker's corners, but the first edge of the
                                         // flat outline is the stroker's two: they round a level or two apart.
                                         SectionCase{"ZigzagSquareEnds", Zigzag(), Qt::SquareCap, Qt::BevelJoin, 2},
                                         SectionCase{"StarsMiter", Stars(), Qt::RoundCap, Qt::SvgMiterJoin},
                                         SectionCase{"StarsRound", Stars(), Qt::FlatCap, Qt::RoundJoin},
                                         SectionCase{"LapsMiter", Laps(), Qt::FlatCap, Qt::SvgMiterJoin},
                                         SectionCase{"FineZigzagRound", FineZigzag(), Qt::FlatCap, Qt::RoundJoin},
                                         SectionCase{"FineZigzagMiter", FineZigzag(), Qt::FlatCap, Qt::SvgMiterJoin}),
                         [](const auto &info) { return info.param.name; });
