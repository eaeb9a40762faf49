#pragma once

#include <QPainterPath>
#include <functional>

class QPainterPathStroker;

// How a solid line is drawn, in the units of the path it follows.
struct StrokePen {
    qreal width;
    Qt::PenCapStyle cap;
    Qt::PenJoinStyle join;
    qreal miterLimit;

    void ApplyTo(QPainterPathStroker &stroker) const;
};

// Outlines a solid line along a path of straight lines in sections of a few hundred segments,
// handing each section's outline to `outline`. Filled together under the nonzero rule, the
// sections' outlines paint what the outline of the whole path paints.
//
// The painter's stroker grows one outline for the whole path: for a path of millions of points
// that is hundreds of megabytes, copied again each time it grows. A section's outline stays small.
// A sub-path is cut in the middle of a segment, the sections on both sides ending flat there: both
// ends lie on one line, crossed in opposite directions, so their edges cancel and every join
// lies whole within one section. A closed sub-path is cut the same way all round. An open sub-path
// with square ends goes on flat for half the pen's width at each; one with round ends gets a half
// disc laid on each flat end.
void StrokeInSections(const QPainterPath &lines, const StrokePen &pen,
                      const std::function<void(const QPainterPath &outline)> &outline);
