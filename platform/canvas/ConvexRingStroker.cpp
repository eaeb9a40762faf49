#include "ConvexRingStroker.h"

#include "CurveFlattening.h"

#include <cmath>

namespace {

// Corners that turn further than a right angle, the spikes of thin shapes, are left to the
// painter's stroker: its outline there is not the plain union of the segments' lines and joins.
constexpr double SharpestTurnCosine = 0;

double Cross(const QPointF &a, const QPointF &b)
{
    return a.x() * b.y() - a.y() * b.x();
}

} // namespace

bool ConvexRingStroker::Outline(const QPainterPath &devicePath, const QTransform &toUser, const StrokePen &pen,
                                const QTransform &toDevice, QPainterPath &deviceOutline)
{
    // At the tips of thin shapes the painter's bevel joins cover less than the union of the
    // segments' lines and the bevels: they are left to it.
    if (pen.join != Qt::SvgMiterJoin)
        return false;
    deviceOutline.clear();
    deviceOutline.setFillRule(Qt::WindingFill);
    const int count = devicePath.elementCount();
    for (int first = 0; first < count;) {
        int end = first + 1;
        while (end < count && !devicePath.elementAt(end).isMoveTo())
            ++end;
        if (!ReadSubpath(devicePath, toUser, first, end) || !MakeEdges(pen))
            return false;
        deviceOutline.moveTo(toDevice.map(outer_.front()));
        for (size_t i = 1; i < outer_.size(); ++i)
            deviceOutline.lineTo(toDevice.map(outer_[i]));
        deviceOutline.closeSubpath();
        deviceOutline.moveTo(toDevice.map(inner_.back()));
        for (size_t i = inner_.size() - 1; i-- > 0;)
            deviceOutline.lineTo(toDevice.map(inner_[i]));
        deviceOutline.closeSubpath();
        first = end;
    }
    return true;
}

bool ConvexRingStroker::ReadSubpath(const QPainterPath &devicePath, const QTransform &toUser, int first, int end)
{
    points_.clear();
    QPointF last = devicePath.elementAt(first);
    const QPointF start = last;
    auto add = [&](const QPointF &device) {
        last = device;
        const QPointF p = toUser.map(device);
        if (points_.empty() || p != points_.back())
            points_.push_back(p);
    };
    add(start);
    for (int i = first + 1; i < end; ++i) {
        const QPainterPath::Element &e = devicePath.elementAt(i);
        if (e.isCurveTo() && i + 2 < end) {
            const QPointF from = last;
            FlattenCubic(from, e, devicePath.elementAt(i + 1), devicePath.elementAt(i + 2), add);
            i += 2;
        } else {
            add(e);
        }
    }
    // The painter's stroker joins a sub-path that ends where it starts, and caps any other.
    if (last != start)
        return false;
    if (points_.size() > 1 && points_.back() == points_.front())
        points_.pop_back();
    const size_t n = points_.size();
    if (n < 3)
        return false;
    directions_.resize(n);
    lengths_.resize(n);
    for (size_t i = 0; i < n; ++i) {
        const QPointF step = points_[i + 1 < n ? i + 1 : 0] - points_[i];
        const double length = std::sqrt(QPointF::dotProduct(step, step));
        if (!(length > 0) || !std::isfinite(length))
            return false;
        directions_[i] = step / length;
        lengths_[i] = length;
    }
    return true;
}

bool ConvexRingStroker::MakeEdges(const StrokePen &pen)
{
    const size_t n = points_.size();
    // Convex: every corner turns the same way and none turns back. Once round: the direction's
    // vertical part changes sign twice.
    double turn = 0;
    int signChanges = 0;
    double lastY = directions_[n - 1].y();
    for (size_t i = 0; i < n; ++i) {
        const QPointF &before = directions_[i == 0 ? n - 1 : i - 1], &after = directions_[i];
        const double cross = Cross(before, after);
        if (QPointF::dotProduct(before, after) < SharpestTurnCosine)
            return false;
        if (cross != 0) {
            if (turn != 0 && (cross > 0) != (turn > 0))
                return false;
            turn = cross;
        } else if (QPointF::dotProduct(before, after) < 0) {
            return false;
        }
        if (after.y() != 0) {
            if (lastY != 0 && (after.y() > 0) != (lastY > 0))
                ++signChanges;
            lastY = after.y();
        }
    }
    if (turn == 0 || signChanges != 2)
        return false;
    const double half = pen.width / 2;
    // Outward is right of the way for a sub-path turning left, left for one turning right.
    const double side = turn > 0 ? 1 : -1;
    const double limitSquared = pen.miterLimit * pen.miterLimit;
    outer_.clear();
    inner_.clear();
    // How far each corner's inner point lies back along its segments, which must leave room.
    double previousInset = 0, firstInset = 0;
    bool roomy = true;
    for (size_t i = 0; i < n; ++i) {
        const QPointF &before = directions_[i == 0 ? n - 1 : i - 1], &after = directions_[i];
        const QPointF normalBefore(side * before.y(), -side * before.x()),
            normalAfter(side * after.y(), -side * after.x());
        const double dot = QPointF::dotProduct(before, after);
        // Where the offset lines of the two segments cross, from the corner, in half widths.
        const QPointF miter = (normalBefore + normalAfter) / (1 + dot);
        const QPointF &corner = points_[i];
        // The miter's length over the line's width is 1 / cos(turn / 2), its square 2 / (1 + dot).
        if (2 > limitSquared * (1 + dot)) {
            outer_.push_back(corner + half * normalBefore);
            outer_.push_back(corner + half * normalAfter);
        } else {
            outer_.push_back(corner + half * miter);
        }
        inner_.push_back(corner - half * miter);
        const double inset = half * std::abs(Cross(before, after)) / (1 + dot);
        if (i == 0)
            firstInset = inset;
        else
            roomy = roomy && previousInset + inset <= lengths_[i - 1];
        previousInset = inset;
    }
    roomy = roomy && previousInset + firstInset <= lengths_[n - 1];
    return roomy || MakeTightInnerEdge(half, side);
}

bool ConvexRingStroker::MakeTightInnerEdge(double half, double side)
{
    // Inside a convex sub-path, a point's distance from its edge is its least distance from the
    // segments' lines, so the hole is what lies at least half a width inside every line: the
    // lines moved inwards are cut with one another in the order they turn, and each one that a
    // later one makes useless is dropped.
    const size_t n = points_.size();
    lines_.clear();
    for (size_t i = 0; i < n; ++i) {
        const QPointF inwards(-side * directions_[i].y(), side * directions_[i].x());
        // A segment on the line of the one before adds nothing.
        if (i > 0 && directions_[i] == directions_[i - 1])
            continue;
        lines_.push_back({inwards, QPointF::dotProduct(inwards, points_[i]) + half});
    }
    auto inside = [](const QPointF &p, const InsideLine &line) {
        // A point on the line, give or take the rounding of where two lines cross, is inside.
        return QPointF::dotProduct(line.normal, p) >= line.offset - 1e-9 * (1 + std::abs(line.offset));
    };
    auto crossing = [](const InsideLine &a, const InsideLine &b) {
        const double det = Cross(a.normal, b.normal);
        return QPointF((a.offset * b.normal.y() - b.offset * a.normal.y()) / det,
                       (a.normal.x() * b.offset - b.normal.x() * a.offset) / det);
    };
    kept_.assign(lines_.size(), 0);
    size_t front = 0, back = 0;
    for (size_t i = 0; i < lines_.size(); ++i) {
        while (back - front >= 2 && !inside(crossing(lines_[kept_[back - 2]], lines_[kept_[back - 1]]), lines_[i]))
            --back;
        while (back - front >= 2 && !inside(crossing(lines_[kept_[front]], lines_[kept_[front + 1]]), lines_[i]))
            ++front;
        kept_[back++] = i;
    }
    while (back - front >= 3 &&
           !inside(crossing(lines_[kept_[back - 2]], lines_[kept_[back - 1]]), lines_[kept_[front]]))
        --back;
    while (back - front >= 3 &&
           !inside(crossing(lines_[kept_[front]], lines_[kept_[front + 1]]), lines_[kept_[back - 1]]))
        ++front;
    if (back - front < 3)
        return false;
    inner_.clear();
    for (size_t k = front; k < back; ++k)
        inner_.push_back(crossing(lines_[kept_[k == front ? back - 1 : k - 1]], lines_[kept_[k]]));
    // When the hole closes up, the cutting above is not sure to find that out: every corner of the
    // hole must be inside every line, or the painter's stroker outlines the path.
    for (const QPointF &corner : inner_)
        for (const InsideLine &line : lines_)
            if (!inside(corner, line))
                return false;
    return true;
}
