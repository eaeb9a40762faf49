#pragma once

#include <QPainter>
#include <QPainterPath>
#include <QRectF>
#include <memory>
#include <span>
#include <vector>

// A device path of straight lines as the painter's rasteriser sees it: its points on the
// rasteriser's grid of 1/64 pixel, in flat arrays. A path of millions of edges is far faster to
// walk this way than element by element, and can be written here section by section without ever
// being a painter path.
class GridOutline {
public:
    // A plain pair, so that arrays of millions of them are copied as bytes.
    struct Point {
        double x, y;
    };

    GridOutline() = default;
    // The outline of `lines`; false when the path holds a curve.
    bool Read(const QPainterPath &lines);

    // Room for `points` in all, so that writing up to that many never moves the points.
    void Reserve(size_t points);
    // Appends the sub-paths of a path of straight lines; false, with nothing appended, when the
    // path holds a curve.
    bool Append(const QPainterPath &lines);

    size_t PointCount() const { return count_; }
    const Point *Points() const { return points_.get(); }
    // One past the last point of each sub-path.
    const std::vector<size_t> &SubpathEnds() const { return subpathEnds_; }
    // The box of the points, empty when there are none.
    QRectF Bounds() const;
    QPainterPath ToPath(Qt::FillRule rule) const;

private:
    // Left unset until written: clearing tens of megabytes first would cost about as much again.
    std::unique_ptr<Point[]> points_;
    size_t count_ = 0, room_ = 0;
    std::vector<size_t> subpathEnds_;
    double left_ = 0, top_ = 0, right_ = 0, bottom_ = 0;
};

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
// The bands' points are kept in one array and handed to the painter as they are, one polygon
// for each band: a path of millions of edges makes tens of millions of band points, which as
// painter paths would cost a call each to build and a copy each to draw. A band of more points
// than the painter fills quickly is filled in columns, cut the same way.
class PathRowBands {
public:
    // No bands when the path is short, holds a curve or would fit one band: it is drawn whole.
    PathRowBands(const QPainterPath &lines, int rows);
    PathRowBands(const GridOutline &outline, Qt::FillRule rule, int rows);

    int Count() const { return static_cast<int>(bands_.size()); }
    // One band as a painter path of its polygon.
    QPainterPath Band(int index) const;
    // Fills every band with the painter's brush, under the path's fill rule.
    void Fill(QPainter &painter) const;

private:
    // Where a band's points lie in the shared array, and where its last sub-path starts.
    struct BandExtent {
        size_t firstPoint, pointEnd, subpathStart;
    };
    // Points are set one by one where they go, so their room is left unset until then.
    struct FreePoints {
        size_t room;
        void operator()(QPointF *points) const { std::allocator<QPointF>().deallocate(points, room); }
    };
    void Cut(const GridOutline &outline, int rows);
    // A band's points, drawn as one polygon.
    std::span<const QPointF> Polygon(int index) const;

    Qt::FillRule fillRule_;
    std::vector<BandExtent> bands_;
    std::unique_ptr<QPointF[], FreePoints> points_;
};

// Fills a device path of straight lines as painter.drawPath does: group by group where its ink
// falls into groups of columns apart, each in row bands of a picture `rows` high when it is long.
void FillLinePath(QPainter &painter, const QPainterPath &lines, int rows);
// Fills an outline as FillLinePath fills the path of its points.
void FillGridOutline(QPainter &painter, const GridOutline &outline, Qt::FillRule rule, int rows);
