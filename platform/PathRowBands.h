#pragma once

#include <QPainter>
#include <QPainterPath>
#include <memory>
#include <span>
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
// The bands' points are kept in one array and handed to the painter as they are: a path of
// millions of edges makes tens of millions of band points, which as painter paths would cost
// a call each to build and a copy each to draw.
class PathRowBands {
public:
    // No bands when the path is short, holds a curve or would fit one band: it is drawn whole.
    PathRowBands(const QPainterPath &lines, int rows);

    int Count() const { return static_cast<int>(bands_.size()); }
    // One band as a painter path of its sub-paths.
    QPainterPath Band(int index) const;
    // Fills every band with the painter's brush, under the path's fill rule.
    void Fill(QPainter &painter) const;

private:
    // Where a band's points and sub-paths lie in the shared arrays.
    struct BandExtent {
        size_t firstPoint, pointEnd, firstSubpath, subpathEnd;
    };
    // Points are set one by one where they go, so their room is left unset until then.
    struct FreePoints {
        size_t room;
        void operator()(QPointF *points) const { std::allocator<QPointF>().deallocate(points, room); }
    };
    std::span<const QPointF> SubpathPoints(const BandExtent &band, size_t subpath) const;

    Qt::FillRule fillRule_;
    std::vector<BandExtent> bands_;
    std::unique_ptr<QPointF[], FreePoints> points_;
    // The index of the first point of every sub-path.
    std::unique_ptr<size_t[]> subpathStarts_;
};

// Fills a device path of straight lines as painter.drawPath does, in row bands of a picture
// `rows` high when the path is long.
void FillLinePath(QPainter &painter, const QPainterPath &lines, int rows);
