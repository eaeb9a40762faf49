#include "CurveFlattening.h"

#include "Exceptions.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace {

// Curves are cut into lines this close to the true curve, in device pixels. The painter's own
// cutting is coarser and always falls inside a convex curve, which takes about 0.04 pixel
// off every edge of a circle (10 levels of coverage on average).
constexpr double FlatnessInPixels = 0.01;
constexpr int MaxSegmentsPerCurve = 1024;
// Halving a curve four times its size each time brings the largest finite one down to an even
// cut long before this.
constexpr int MaxSplitDepth = 160;

struct Cubic {
    QPointF p0, p1, p2, p3;

    QPointF At(double t) const
    {
        const double u = 1 - t;
        return u * u * u * p0 + 3 * u * u * t * p1 + 3 * u * t * t * p2 + t * t * t * p3;
    }

    QRectF Hull() const
    {
        const double left = std::min({p0.x(), p1.x(), p2.x(), p3.x()});
        const double right = std::max({p0.x(), p1.x(), p2.x(), p3.x()});
        const double top = std::min({p0.y(), p1.y(), p2.y(), p3.y()});
        const double bottom = std::max({p0.y(), p1.y(), p2.y(), p3.y()});
        return QRectF(QPointF(left, top), QPointF(right, bottom));
    }

    // The two halves at t = 1/2 (de Casteljau).
    std::pair<Cubic, Cubic> Halves() const
    {
        const QPointF a = (p0 + p1) / 2, b = (p1 + p2) / 2, c = (p2 + p3) / 2;
        const QPointF d = (a + b) / 2, e = (b + c) / 2, middle = (d + e) / 2;
        return {{p0, a, d, middle}, {middle, e, c, p3}};
    }
};

// The steps of an even cut within the flatness, not yet held to the most a curve gets.
double WantedSteps(const Cubic &c)
{
    // A cubic cut into n equal steps of t strays at most 3/4 L / n^2 from the curve,
    // L being the larger second difference of its control points.
    const QPointF d1 = c.p0 - 2 * c.p1 + c.p2, d2 = c.p1 - 2 * c.p2 + c.p3;
    // Squared lengths and one root: hypot's care for overflow costs more than the rest of a
    // short curve's cutting, and an overflow here only asks for the most steps.
    const double l = std::sqrt(std::max(QPointF::dotProduct(d1, d1), QPointF::dotProduct(d2, d2)));
    return std::ceil(std::sqrt(0.75 * l / FlatnessInPixels));
}

int EvenSteps(double wanted)
{
    return std::isfinite(wanted) ? std::clamp(static_cast<int>(std::min(wanted, 1e9)), 1, MaxSegmentsPerCurve)
                                 : MaxSegmentsPerCurve;
}

// Closed intervals: a curve lying flat along the area's edge still touches it.
bool Misses(const QRectF &box, const QRectF &area)
{
    return box.right() < area.left() || box.left() > area.right() || box.bottom() < area.top() ||
           box.top() > area.bottom();
}

bool Inside(const QRectF &box, const QRectF &area)
{
    return box.left() >= area.left() && box.right() <= area.right() && box.top() >= area.top() &&
           box.bottom() <= area.bottom();
}

// Hands each piece of the curve to `cut` with the number of even steps it is cut into.
template <typename Cut> void PlanCurve(const Cubic &c, const QRectF &visible, bool keepLengths, int depth, Cut &&cut)
{
    const QRectF hull = c.Hull();
    if (!keepLengths && Misses(hull, visible)) {
        cut(c, 1);
        return;
    }
    const double wanted = WantedSteps(c);
    // A piece of a curve too large for the even cut is halved until it is no larger than the
    // area: the piece that crosses into it then costs lines for its own size only.
    const bool evenCutFits = std::isfinite(wanted) && wanted <= MaxSegmentsPerCurve;
    const bool small = hull.width() <= visible.width() && hull.height() <= visible.height();
    if ((evenCutFits && (depth == 0 || small)) || keepLengths || depth >= MaxSplitDepth || Inside(hull, visible)) {
        cut(c, EvenSteps(wanted));
        return;
    }
    const auto [first, second] = c.Halves();
    PlanCurve(first, visible, keepLengths, depth + 1, cut);
    PlanCurve(second, visible, keepLengths, depth + 1, cut);
}

// Calls `line` for each element that is not part of a curve and `curve` for each curve.
template <typename Line, typename Curve> void ForEachElement(const QPainterPath &path, Line &&line, Curve &&curve)
{
    const int count = path.elementCount();
    for (int i = 0; i < count; ++i) {
        const QPainterPath::Element e = path.elementAt(i);
        if (e.isCurveTo()) {
            if (i + 2 < count)
                curve(Cubic{path.elementAt(i - 1), e, path.elementAt(i + 1), path.elementAt(i + 2)});
            i += 2;
        } else {
            line(e);
        }
    }
}

[[noreturn]] void Refuse()
{
    throw Exception("Drawing too complex");
}

} // namespace

void CurveFlattener::Charge(size_t elements)
{
    if (elements > MaxLinesPerPath || elements > MaxLinesPerDrawing - linesMade_)
        Refuse();
    linesMade_ += elements;
}

QPainterPath CurveFlattener::Flatten(const QPainterPath &path, const QRectF &visible, bool keepLengths)
{
    bool hasCurves = false;
    for (int i = 0; i < path.elementCount() && !hasCurves; ++i)
        hasCurves = path.elementAt(i).isCurveTo();
    if (!hasCurves)
        return path;
    // Counted first, so that a refused path allocates nothing and an accepted one grows once.
    size_t kept = 0, made = 0;
    ForEachElement(
        path, [&](const QPainterPath::Element &) { ++kept; },
        [&](const Cubic &c) {
            PlanCurve(c, visible, keepLengths, 0, [&](const Cubic &, int steps) {
                made += static_cast<size_t>(steps);
                if (made > MaxLinesPerPath)
                    Refuse();
            });
        });
    Charge(made);
    QPainterPath result;
    result.setFillRule(path.fillRule());
    result.reserve(static_cast<int>(std::min<size_t>(kept + made, INT_MAX)));
    ForEachElement(
        path,
        [&](const QPainterPath::Element &e) {
            if (e.isMoveTo())
                result.moveTo(e);
            else
                result.lineTo(e);
        },
        [&](const Cubic &c) {
            PlanCurve(c, visible, keepLengths, 0, [&](const Cubic &piece, int steps) {
                for (int k = 1; k <= steps; ++k)
                    result.lineTo(piece.At(static_cast<double>(k) / steps));
            });
        });
    return result;
}

QPainterPath HeldWithin(const QPainterPath &lines, const QRectF &area)
{
    const QRectF box = lines.controlPointRect();
    if (lines.isEmpty() || Inside(box, area))
        return lines;
    const double left = area.left(), right = area.right(), top = area.top(), bottom = area.bottom();
    const auto held = [&](const QPointF &p) {
        return QPointF(std::clamp(p.x(), left, right), std::clamp(p.y(), top, bottom));
    };
    // The sides of the area a point lies on, one bit each.
    const auto sides = [&](const QPointF &p) {
        return (p.x() == left ? 1 : 0) | (p.x() == right ? 2 : 0) | (p.y() == top ? 4 : 0) | (p.y() == bottom ? 8 : 0);
    };
    QPainterPath result;
    result.setFillRule(lines.fillRule());
    result.reserve(lines.elementCount());
    QPointF from, last;
    // The sides shared by the last two points of the sub-path so far; none until it has two.
    int lastStepSides = 0;
    // A run of points along one side is kept as its two ends: along a side the area's rows are
    // crossed as often, and in the same directions, as by the one line between the ends, and along
    // the top or bottom nothing is crossed at all. What the path moved onto the sides then costs
    // the rasteriser a few edges, however many points were moved there.
    const auto lineTo = [&](const QPointF &p) {
        const QPointF h = held(p);
        if (h == last)
            return;
        const int stepSides = sides(last) & sides(h);
        if (lastStepSides & stepSides)
            result.setElementPositionAt(result.elementCount() - 1, h.x(), h.y());
        else
            result.lineTo(h);
        lastStepSides = stepSides;
        last = h;
    };
    for (int i = 0; i < lines.elementCount(); ++i) {
        const QPointF to = lines.elementAt(i);
        if (lines.elementAt(i).isMoveTo()) {
            last = held(to);
            result.moveTo(last);
            lastStepSides = 0;
            from = to;
            continue;
        }
        // Cut where the line crosses a side's line: each piece then lies wholly on one side of each.
        double cuts[4];
        int count = 0;
        const auto cutAt = [&](double a, double b, double edge) {
            if ((a < edge && b > edge) || (a > edge && b < edge))
                cuts[count++] = (edge - a) / (b - a);
        };
        cutAt(from.x(), to.x(), left);
        cutAt(from.x(), to.x(), right);
        cutAt(from.y(), to.y(), top);
        cutAt(from.y(), to.y(), bottom);
        // At most four, put in order in place.
        for (int k = 1; k < count; ++k)
            for (int j = k; j > 0 && cuts[j] < cuts[j - 1]; --j)
                std::swap(cuts[j], cuts[j - 1]);
        for (int k = 0; k < count; ++k)
            lineTo(from + cuts[k] * (to - from));
        lineTo(to);
        from = to;
    }
    return result;
}
