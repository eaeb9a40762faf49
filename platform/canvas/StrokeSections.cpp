#include "StrokeSections.h"

#include <QPainterPathStroker>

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
        : outline_(outline), cap_(pen.cap), shortestCut_(pen.width * ShortestCutPerWidth)
    {
        StrokePen flat = pen;
        flat.cap = Qt::FlatCap;
        flat.ApplyTo(stroker_);
    }

    // Outlines the sub-path of the elements first to end - 1 in sections; false when it is left
    // whole: when it is short, open with ends of its own, or closed without a segment long
    // enough to cut.
    bool Cut(const QPainterPath &lines, int first, int end)
    {
        const int count = end - first;
        if (count <= 2 * SectionSegments + 1)
            return false;
        auto at = [&](int k) { return QPointF(lines.elementAt(first + k)); };
        if (at(0) == at(count - 1))
            return CutClosed(count, at);
        if (cap_ != Qt::FlatCap)
            return false;
        Follow(count, at);
        return true;
    }

private:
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
    QPainterPathStroker stroker_;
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
