#pragma once

#include "StrokeSections.h"

#include <QPainterPath>
#include <QTransform>
#include <vector>

// Outlines solid strokes along closed convex sub-paths of straight lines, as most shapes of a
// drawing are (circles, ellipses, rectangles with or without rounded corners), with miter joins.
// Each sub-path's stroke is a ring: the outer edge of the line, its joins made on the way, and the
// inner edge reversed, its offset lines meeting at the points where they cross.
//
// The painter's stroker outlines every segment's both sides and joins them, so each join adds a
// small loop on the inner side, which the painter must then fill as well: a stroked ellipse cut
// into a hundred lines becomes an outline of seven hundred points. The ring of the same stroke has
// two points for each of the path's, and covers the same area; where the loops covered part of a
// pixel twice, the painter's coverage adds both and the ring's counts the area once.
class ConvexRingStroker {
public:
    // The rings of every sub-path of `devicePath`, its curves cut into lines as the canvas cuts
    // them, outlined under `pen` in the user space `toUser` maps to and mapped back by `toDevice`,
    // one closed sub-path for each edge. False, with `deviceOutline` unspecified, when a sub-path
    // is open, not convex, turns round more than once or sharply at a corner, or when the joins are
    // not miters: the painter's stroker outlines those.
    bool Outline(const QPainterPath &devicePath, const QTransform &toUser, const StrokePen &pen,
                 const QTransform &toDevice, QPainterPath &deviceOutline);

private:
    // Reads the sub-path of the elements first to end - 1, in user space, into points_ and the
    // unit directions and lengths of its segments; false when it is open or has fewer than three
    // corners.
    bool ReadSubpath(const QPainterPath &devicePath, const QTransform &toUser, int first, int end);
    // Makes the outer and inner edges of the current sub-path; false when the ring cannot be made.
    bool MakeEdges(const StrokePen &pen);
    // Makes the inner edge of a sub-path whose inner corners leave some segment no room, where the
    // stroke covers more than the segments' offset lines enclose; false when no hole is left.
    bool MakeTightInnerEdge(double half, double side);

    // A segment's line moved inwards by half the line's width: inside are the points p with
    // normal . p >= offset.
    struct InsideLine {
        QPointF normal;
        double offset;
    };

    // Kept from stroke to stroke, so that a drawing of many shapes allocates only for its largest.
    std::vector<QPointF> points_, directions_, outer_, inner_;
    std::vector<double> lengths_;
    std::vector<InsideLine> lines_;
    std::vector<size_t> kept_;
};
