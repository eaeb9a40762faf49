// Paths whose ink falls into groups of columns apart, such as the words of a line of text, are
// filled group by group and paint what the whole path paints.
#include "InkColumnGroups.h"
#include "PathRowBands.h"

#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

namespace {

constexpr int Width = 96, Height = 32;

// A square ring at (left, top): an outer outline and a hole running against or along it.
void AddRing(QPainterPath &path, double left, double top, double side, bool holeAlong)
{
    path.moveTo(left, top);
    path.lineTo(left + side, top);
    path.lineTo(left + side, top + side);
    path.lineTo(left, top + side);
    path.closeSubpath();
    const double inset = side / 4, far = side - inset;
    path.moveTo(left + inset, top + inset);
    if (holeAlong) {
        path.lineTo(left + far, top + inset);
        path.lineTo(left + far, top + far);
        path.lineTo(left + inset, top + far);
    } else {
        path.lineTo(left + inset, top + far);
        path.lineTo(left + far, top + far);
        path.lineTo(left + far, top + inset);
    }
    path.closeSubpath();
}

// Rings in a row at fractions of a pixel: the first two share a pixel column, the third (with a
// square over its hole) and the fourth lie apart from the rest, a triangle reaches under the fifth.
QPainterPath Row(Qt::FillRule rule, bool holeAlong)
{
    QPainterPath path;
    path.setFillRule(rule);
    AddRing(path, 2.3, 3.6, 10.9, holeAlong);
    AddRing(path, 13.25, 5.2, 9.1, !holeAlong);
    AddRing(path, 27.45, 2.05, 12.3, holeAlong);
    AddRing(path, 44.5, 8.75, 7.5, holeAlong);
    path.moveTo(55.2, 20.1);
    path.lineTo(61.5, 28.7);
    path.lineTo(53.1, 29.3);
    path.closeSubpath();
    AddRing(path, 60.99, 4.4, 14.2, !holeAlong);
    path.addRect(30.5, 5.1, 6.15, 6.15);
    return path;
}

QImage Filled(const QPainterPath &path, const QTransform &transform, bool inGroups)
{
    QImage image(Width, Height, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(20, 90, 160, 200));
    painter.setWorldTransform(transform);
    if (inGroups)
        FillLinePath(painter, path, Height);
    else
        painter.drawPath(path);
    return image;
}

} // namespace

TEST(InkColumnGroups, GroupsPaintWhatTheWholePathPaints)
{
    const struct {
        const char *name;
        QTransform transform;
        int groups;
    } cases[] = {
        {"in device pixels", QTransform(), 4},
        {"moved by whole pixels", QTransform::fromTranslate(-3, 2), 4},
        {"moved by a fraction of a pixel", QTransform::fromTranslate(0.6, 0), 4},
        {"scaled", QTransform::fromScale(1.1, 0.9), 1},
    };
    for (const auto &c : cases) {
        for (const Qt::FillRule rule : {Qt::WindingFill, Qt::OddEvenFill}) {
            for (const bool holeAlong : {false, true}) {
                const QPainterPath path = Row(rule, holeAlong);
                EXPECT_EQ(InkColumnGroups(path, c.transform).Count(), c.groups) << c.name;
                EXPECT_EQ(Filled(path, c.transform, true), Filled(path, c.transform, false))
                    << c.name << ", rule " << rule << (holeAlong ? ", hole along" : ", hole against");
            }
        }
    }
}

TEST(InkColumnGroups, ShapesSharingAPixelColumnStayTogether)
{
    QPainterPath path;
    path.addRect(2, 2, 8.5, 10);
    path.addRect(10.7, 2, 5, 10);
    path.addRect(17, 2, 5, 10);
    const InkColumnGroups groups(path, QTransform());
    ASSERT_EQ(groups.Count(), 2);
    EXPECT_EQ(groups.Group(0).boundingRect(), QRectF(2, 2, 13.7, 10));
    EXPECT_EQ(groups.Group(1).boundingRect(), QRectF(17, 2, 5, 10));
}

TEST(InkColumnGroups, CurvesAndFarPointsKeepThePathWhole)
{
    QPainterPath curved = Row(Qt::WindingFill, false);
    curved.moveTo(80, 10);
    curved.cubicTo(85, 2, 90, 2, 92, 10);
    QPainterPath far = Row(Qt::WindingFill, false);
    far.addRect(1e6, 5, 4, 4);
    EXPECT_EQ(InkColumnGroups(curved, QTransform()).Count(), 1);
    EXPECT_EQ(InkColumnGroups(far, QTransform()).Count(), 1);
}
