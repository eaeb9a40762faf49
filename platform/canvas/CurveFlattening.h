#pragma once

#include <QPainterPath>
#include <QRectF>
#include <cstddef>
#include <cstdint>

// Cuts the curves of device paths into lines, counting the lines it makes for one drawing.
//
// A curve is cut finely where its pixels can be seen and not at all where they cannot: cut evenly
// into steps of about 0.01 pixel of error, up to a number of steps, when it lies within the area
// that can be seen; replaced by one line to its end when its control points all lie outside that
// area; halved again and again when it is too large for the even cut and crosses the area's edge,
// so that only the pieces near the area are cut. A path or a drawing whose lines would pass a bound
// is refused with the reader's error rather than grown until memory runs out.
class CurveFlattener {
public:
    // Lines made for one path at most; with the lines it had, it stays one allocation far
    // below what an allocator refuses.
    static constexpr size_t MaxLinesPerPath = size_t{1} << 21;
    // Lines made for all paths of one drawing at most: each is filled or outlined after.
    static constexpr uint64_t MaxLinesPerDrawing = uint64_t{1} << 24;

    // The path with every curve replaced by lines; the path itself when it holds no curve.
    // `visible` is the device area whose pixels the path can change. A curve with every control
    // point outside it paints nothing there, and its hull holds no pixel of it: the line
    // between its ends paints the same under either fill rule. With `keepLengths` (a dashed line
    // runs along the lengths of the path) such a curve is cut as if it could be seen.
    // Throws Exception("Drawing too complex") when a bound is passed.
    QPainterPath Flatten(const QPainterPath &path, const QRectF &visible, bool keepLengths = false);

    // Charges `elements` added to one path elsewhere (glyph outlines), after checking them against
    // both bounds in the same way.
    void Charge(size_t elements);

    // Lines and elements made so far: for tests, which show by it how much work a drawing cost.
    uint64_t LinesMade() const { return linesMade_; }

private:
    uint64_t linesMade_ = 0;
};

// A path of lines to be filled, its parts outside `area` moved onto the edges of the area: what lies
// left or right of it onto the nearest side, keeping its rows, what lies above or below onto the top
// or bottom, where it covers nothing. Every ray from a point of the area crosses the same edges as
// before, so the fill within the area is unchanged under either rule; and no point lies so far out
// that the painter's rasteriser must cut the path up itself, which for lines a billion pixels long
// recursed until memory ran out. A run of points moved onto one side is kept as its two ends.
// The path itself when it lies within the area.
QPainterPath HeldWithin(const QPainterPath &lines, const QRectF &area);
