#include "StrokeSections.h"

#include <QPainterPathStroker>
#include <cmath>

namespace {

// Segments in a section before it is cut: its outline, a few elements for each segment, stays a
// small allocation.
constexpr int SectionSegments = 256;

// The flat ends of a cut are the cut segment's direction turned a quarter and carried half the
// pen's width out: the two ends meet on one line only while that direction is known far more
// finely than the pen is wide. A segment a millionth of the width long still gives it to within
// a billionth of a pixel; a fine line drawn with a broad pen, all of whose steps are shorter than
// the pen is wide, is still cut.
constexpr qreal ShortestCutPerWidth = 1e-6;

using OutlineSink = std::function<void(const QPainterPath &outline)>;

// Cuts sub-paths into sections ending flat and hands on their outlines.
class SectionCutter {
public:
    SectionCutter(const StrokePen &pen, const OutlineSink &outline)
        : outline_(outline), cap_(pen.cap), halfWidth_(pen.width / 2), shortestCut_(pen.width * ShortestCutPerWidth)
    {
        StrokePen flat = pen;
        flat.cap = Qt::FlatCap;
        flat.ApplyTo(stroker_);
        // The stroker walks every outline round the same way; a half disc laid on an end must
        // too, or under the nonzero rule it would cancel what it overlaps.
        QPainterPath segment;
        segment.moveTo(0, 0);
        segment.lineTo(1, 0);
        outlineTurn_ = Turn(stroker_.createStroke(segment));
    }

    // Outlines the sub-path of the elements first to end - 1 in sections; false when it is left
    // whole: when it is short, closed without a segment long enough to cut, or open with ends of
    // its own on segments too short to tell their direction.
    bool Cut(const QPainterPath &lines, int first, int end)
    {
        const int count = end - first;
        if (count <= 2 * SectionSegments + 1)
            return false;
        auto at = [&](int k) { return QPointF(lines.elementAt(first + k)); };
        if (at(0) == at(count - 1))
            return CutClosed(count, at);
        if (cap_ == Qt::FlatCap) {
            Follow(count, at);
            return true;
        }
        const QPointF start = at(0), second = at(1), last = at(count - 1), beforeLast = at(count - 2);
        if (!LongEnough(start, second) || !LongEnough(beforeLast, last))
            return false;
        if (cap_ == Qt::SquareCap) {
            // A square end is the line going on flat for half the pen's width.
            const QPointF newStart = start + Towards(second, start) * halfWidth_;
            const QPointF newLast = last + Towards(beforeLast, last) * halfWidth_;
            Follow(count, [&](int k) { return k == 0 ? newStart : k == count - 1 ? newLast : at(k); });
        } else {
            // A round end is a half disc laid on the flat one.
            Follow(count, at);
            outline_(RoundEnd(start, second));
            outline_(RoundEnd(last, beforeLast));
        }
        return true;
    }

private:
    // The direction from `from` to `to`, one unit long.
    static QPointF Towards(const QPointF &from, const QPointF &to)
    {
        const QPointF step = to - from;
        return step / std::hypot(step.x(), step.y());
    }

    // The half disc beyond `end`, on the side away from `inner`, the next point of the line.
    QPainterPath RoundEnd(const QPointF &end, const QPointF &inner) const
    {
        const QPointF out = Towards(inner, end), side(-out.y(), out.x());
        // The painter's angles are in degrees, counter-clockwise on a screen whose y grows down.
        const auto angle = [](const QPointF &v) { return std::atan2(-v.y(), v.x()) * 180 / M_PI; };
        const double from = angle(side), middle = angle(out);
        const double sweep = std::remainder(middle - from, 360.0) > 0 ? 180 : -180;
        QPainterPath cap;
        cap.moveTo(end + side * halfWidth_);
        cap.arcTo(QRectF(end.x() - halfWidth_, end.y() - halfWidth_, 2 * halfWidth_, 2 * halfWidth_), from, sweep);
        cap.closeSubpath();
        return Turn(cap) == outlineTurn_ ? cap : cap.toReversed();
    }

    // The way a closed path turns, by the sign of the area its points enclose.
    static bool Turn(const QPainterPath &path)
    {
        double twiceArea = 0;
        for (int i = 0; i < path.elementCount(); ++i) {
            const QPointF a = path.elementAt(i), b = path.elementAt((i + 1) % path.elementCount());
            twiceArea += a.x() * b.y() - b.x() * a.y();
        }
        return twiceArea > 0;
    }

    template <typename PointAt> bool CutClosed(int count, PointAt &&at)
    {
        int cut = 0;
        while (cut + 1 < count && !LongEnough(at(cut), at(cut + 1)))
            ++cut;
        if (cut + 1 == count)
            return false;
        // From the middle of that segment all round to it again.
        const QPointF middle = (at(cut) + at(cut + 1)) / 2;
        Follow(count + 1, [&](int k) {
            if (k == 0 || k == count)
                return middle;
            const int index = cut + k;
            return at(index < count ? index : index - (count - 1));
        });
        return true;
    }

    bool LongEnough(const QPointF &from, const QPointF &to) const
    {
        const QPointF step = to - from;
        return QPointF::dotProduct(step, step) >= shortestCut_ * shortestCut_;
    }

    // Outlines the points at(0) .. at(count - 1) in sections. A section that ends where it starts
    // is taken by the stroker for a closed one and joined there; that adds nothing, as the line
    // cut there runs on through the point both ways, and its width holds any join.
    template <typename PointAt> void Follow(int count, PointAt &&at)
    {
        QPainterPath section;
        QPointF from = at(0);
        section.moveTo(from);
        int segments = 0;
        for (int k = 1; k < count; ++k) {
            const QPointF to = at(k);
            if (segments >= SectionSegments && LongEnough(from, to)) {
                const QPointF middle = (from + to) / 2;
                section.lineTo(middle);
                outline_(stroker_.createStroke(section));
                section.clear();
                section.moveTo(middle);
                segments = 0;
            }
            section.lineTo(to);
            ++segments;
            from = to;
        }
        outline_(stroker_.createStroke(section));
    }

    const OutlineSink &outline_;
    const Qt::PenCapStyle cap_;
    const qreal halfWidth_;
    QPainterPathStroker stroker_;
    bool outlineTurn_ = false;
    const qreal shortestCut_;
};

} // namespace

void StrokePen::ApplyTo(QPainterPathStroker &stroker) const
{
    stroker.setWidth(width);
    stroker.setCapStyle(cap);
    stroker.setJoinStyle(join);
    stroker.setMiterLimit(miterLimit);
}

void StrokeInSections(const QPainterPath &lines, const StrokePen &pen, const OutlineSink &outline)
{
    QPainterPathStroker capped;
    pen.ApplyTo(capped);
    SectionCutter cutter(pen, outline);
    // Sub-paths outlined whole are gathered up to a section's size: sub-paths meet in no join.
    QPainterPath whole;
    int wholeSegments = 0;
    const int count = lines.elementCount();
    for (int first = 0; first < count;) {
        int end = first + 1;
        while (end < count && !lines.elementAt(end).isMoveTo())
            ++end;
        if (!cutter.Cut(lines, first, end)) {
            whole.moveTo(lines.elementAt(first));
            for (int i = first + 1; i < end; ++i)
                whole.lineTo(lines.elementAt(i));
            wholeSegments += end - first;
            if (wholeSegments >= SectionSegments) {
                outline(capped.createStroke(whole));
                whole = QPainterPath();
                wholeSegments = 0;
            }
        }
        first = end;
    }
    if (!whole.isEmpty())
        outline(capped.createStroke(whole));
}
