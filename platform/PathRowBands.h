#pragma once

#include <QPainterPath>
#include <vector>

// Cuts a device path of straight lines into bands of whole pixel rows, each band a path of
// only the edges that cross its rows, for the painter's antialiasing rasteriser. That
// rasteriser keeps a small pool of pixel cells: when a path touches more pixels than the
// pool holds, it halves its band of rows and walks the whole path again for each half, so
// a path of millions of edges is walked hundreds of times. Filled band by band, each walk
// sees only its own edges.
//
// A pixel's coverage depends only on the parts of the edges within its row. Each band keeps
// those parts unchanged; the rest of an edge is moved onto the band's top or bottom line,
// where it is horizontal and covers nothing, so the bands filled one after the other paint
// what the whole path paints, under either fill rule.
//
// Returns nothing when the path is short, holds a curve or would fit one band: it is drawn
// whole.
std::vector<QPainterPath> SplitIntoRowBands(const QPainterPath &lines, int rows);
