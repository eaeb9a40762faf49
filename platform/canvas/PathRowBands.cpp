#include "PathRowBands.h"

#include "InkColumnGroups.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <type_traits>

namespace {

// Each band costs the painter a setup of its own, so a band holds about this many edges at
// least; smaller paths are drawn whole.
constexpr double MinEdgesPerBand = 1024;
// An edge is copied into every band it crosses: narrower bands are taken only while the
// copies stay within this multiple of the edges.
constexpr double MaxCopiesPerEdge = 2;
// Band heights are powers of two rows, up to one band for the tallest picture.
constexpr int BandHeightSteps = 32;
// The painter fills a polygon of more points than this many times more slowly, allocating and
// clearing memory for it again and again, or gives up and fills nothing: a band with more is
// filled in as few columns as keep each at about this many, leaving room for the points a column
// adds. A column still larger, its points all within a pixel or two, is drawn as a path, which
// the painter fills at any size.
constexpr size_t PainterPolygonLimit = 65535;
constexpr size_t PointsPerColumn = 49152;
constexpr size_t ColumnSampleStep = 16;

using GridPoint = GridOutline::Point;

// Helpers used for each of tens of millions of points are inlined even in unoptimised builds,
// and the points handed to the painter as QPointF are written and read as plain pairs: in a
// sanitizer build a call for each point costs more than the cutting itself.
static_assert(sizeof(QPointF) == sizeof(GridPoint) && std::is_trivially_copyable_v<QPointF>);

[[gnu::always_inline]] inline void Store(QPointF *at, const GridPoint &p)
{
    std::memcpy(static_cast<void *>(at), &p, sizeof p);
}

[[gnu::always_inline]] inline GridPoint Load(const QPointF *at)
{
    GridPoint p;
    std::memcpy(&p, static_cast<const void *>(at), sizeof p);
    return p;
}

// The rasteriser works on coordinates in 1/64 pixel. Where a band's line cuts an edge is found
// on the edge as it would see it: a shallow edge cut on the exact line would move along the row
// by its slope times the rounding.
[[gnu::always_inline]] inline GridPoint OnRasterGrid(double x, double y)
{
    return {std::round(x * 64) / 64, std::round(y * 64) / 64};
}

QPainterPath PolygonPath(std::span<const QPointF> polygon, Qt::FillRule rule)
{
    QPainterPath path;
    path.setFillRule(rule);
    path.reserve(static_cast<int>(polygon.size()));
    path.moveTo(polygon.front());
    for (const QPointF &p : polygon.subspan(1))
        path.lineTo(p);
    return path;
}

void DrawPolygon(QPainter &painter, std::span<const QPointF> polygon, Qt::FillRule rule)
{
    if (polygon.size() <= PainterPolygonLimit)
        painter.drawPolygon(polygon.data(), static_cast<int>(polygon.size()), rule);
    else
        painter.drawPath(PolygonPath(polygon, rule));
}

// Calls edge(from, to, subpath) for every edge that is not horizontal, the closing edge of
// each sub-path included.
template <typename EdgeFunction> void ForEachEdge(const GridOutline &outline, EdgeFunction &&edge)
{
    const GridPoint *points = outline.Points();
    const std::vector<size_t> &subpathEnds = outline.SubpathEnds();
    size_t start = 0;
    for (size_t subpath = 0; subpath < subpathEnds.size(); ++subpath) {
        const size_t end = subpathEnds[subpath];
        for (size_t i = start + 1; i < end; ++i)
            if (points[i].y != points[i - 1].y)
                edge(points[i - 1], points[i], subpath);
        if (points[end - 1].y != points[start].y)
            edge(points[end - 1], points[start], subpath);
        start = end;
    }
}

// The rows an edge crosses within the picture, first and last; false when it crosses none.
[[gnu::always_inline]] inline bool RowsCrossed(const GridPoint &from, const GridPoint &to, int rows, int &first,
                                               int &last)
{
    double low = from.y < to.y ? from.y : to.y, high = from.y < to.y ? to.y : from.y;
    if (low < 0)
        low = 0;
    if (high > rows)
        high = rows;
    if (!(low < high))
        return false;
    first = static_cast<int>(std::floor(low));
    last = static_cast<int>(std::ceil(high)) - 1;
    return true;
}

// How the edges meet the rows: how many cross the picture, how many start in each row and how
// many cross each line between two rows. An edge copied into every band it crosses makes one
// part in its first band and one more for each band line it crosses, so these give the parts of
// every band without walking the edges again.
struct RowCrossings {
    RowCrossings(const GridOutline &outline, int rows)
        : firstRow(static_cast<size_t>(rows)), crossingLine(static_cast<size_t>(rows) + 1)
    {
        // Counted as differences first: +1 below an edge's first row, -1 below its last.
        int64_t *starting = firstRow.data(), *crossing = crossingLine.data();
        ForEachEdge(outline, [&](const GridPoint &from, const GridPoint &to, size_t) {
            int first, last;
            if (!RowsCrossed(from, to, rows, first, last))
                return;
            ++edges;
            ++starting[first];
            ++crossing[first + 1];
            --crossing[last + 1];
        });
        for (int line = 1; line <= rows; ++line)
            crossing[line] += crossing[line - 1];
    }

    // The parts all edges make in bands of 2^shift rows.
    int64_t Parts(int shift) const
    {
        int64_t parts = edges;
        const size_t step = size_t(1) << shift;
        for (size_t line = step; line + 1 < crossingLine.size(); line += step)
            parts += crossingLine[line];
        return parts;
    }

    // The parts the edges make in one band of 2^shift rows: those starting in it and those
    // crossing its top line.
    int64_t PartsInBand(int band, int shift) const
    {
        const size_t top = size_t(band) << shift, bottom = std::min(top + (size_t(1) << shift), firstRow.size());
        int64_t parts = crossingLine[top];
        for (size_t row = top; row < bottom; ++row)
            parts += firstRow[row];
        return parts;
    }

    int64_t edges = 0;
    // Edges by their first row.
    std::vector<int64_t> firstRow;
    // Indexed by the line above each row: line r lies between rows r - 1 and r.
    std::vector<int64_t> crossingLine;
};

// Where a band's sub-path stands: which sub-path of the whole it follows, and its last point.
struct BandEnd {
    size_t subpath = SIZE_MAX;
    GridPoint last{};
};

// Hands each band the parts of the edges that cross it: add(band, point, startsSubpath). Each
// band keeps the part of an edge between its lines and the rest moved onto them.
template <typename AddPoint>
void CutIntoBands(const GridOutline &outline, int rows, int shift, int bandCount, AddPoint &&add)
{
    std::vector<BandEnd> ends(static_cast<size_t>(bandCount));
    BandEnd *bandEnds = ends.data();
    const double bandHeight = std::ldexp(1.0, shift);
    ForEachEdge(outline, [&](const GridPoint &from, const GridPoint &to, size_t subpath) {
        int first, last;
        if (!RowsCrossed(from, to, rows, first, last))
            return;
        const double dx = to.x - from.x, dy = to.y - from.y;
        for (int band = first >> shift; band <= last >> shift; ++band) {
            const double top = band * bandHeight, bottom = band + 1 == bandCount ? rows : top + bandHeight;
            GridPoint entry = from, exit = to;
            if (entry.y < top || entry.y > bottom) {
                entry.y = entry.y < top ? top : bottom;
                entry.x = from.x + dx * ((entry.y - from.y) / dy);
            }
            if (exit.y < top || exit.y > bottom) {
                exit.y = exit.y < top ? top : bottom;
                exit.x = from.x + dx * ((exit.y - from.y) / dy);
            }
            BandEnd &end = bandEnds[band];
            if (end.subpath != subpath) {
                add(band, entry, true);
                end.subpath = subpath;
            } else if (end.last.x != entry.x || end.last.y != entry.y) {
                // Since the band's last point the sub-path stayed outside the band or ran
                // horizontally, so both points lie on one row line.
                add(band, entry, false);
            }
            add(band, exit, false);
            end.last = exit;
        }
    });
}

// Fills a band's polygon in columns of whole pixels. As a band keeps the parts of the edges
// within its rows, a column keeps the parts within its pixel columns and moves the rest onto its
// side lines, where they add to the pixels on their right the winding they added before. Right
// of the column the windings sum to nothing, so each column paints only its own pixels. A run of
// points on one side line is kept as its ends: the winding along a vertical line adds up.
class ColumnFiller {
public:
    explicit ColumnFiller(Qt::FillRule rule) : fillRule_(rule) {}

    void Fill(QPainter &painter, std::span<const QPointF> polygon)
    {
        const QSize size = painter.device() ? QSize(painter.device()->width(), painter.device()->height()) : QSize();
        const QRectF visible = painter.worldTransform().inverted().mapRect(QRectF(QPointF(0, 0), size));
        if (!(visible.left() < visible.right()))
            return;
        const double first = std::floor(visible.left()), end = std::ceil(visible.right());
        const size_t columns = static_cast<size_t>(end - first);
        // Where the points lie is judged from a sample of them: the columns need only be about even.
        pointsByColumn_.assign(columns, 0);
        for (size_t i = 0; i < polygon.size(); i += ColumnSampleStep)
            ++pointsByColumn_[static_cast<size_t>(
                std::clamp(std::floor(polygon[i].x()) - first, 0.0, double(columns - 1)))];
        const size_t samples = (polygon.size() + ColumnSampleStep - 1) / ColumnSampleStep;
        const size_t columnCount = (polygon.size() + PointsPerColumn - 1) / PointsPerColumn;
        const size_t samplesPerColumn = (samples + columnCount - 1) / columnCount;
        size_t left = 0, gathered = 0;
        for (size_t column = 0; column < columns; ++column) {
            gathered += pointsByColumn_[column];
            if (gathered >= samplesPerColumn || column + 1 == columns) {
                FillColumns(painter, polygon, first + double(left), first + double(column + 1));
                left = column + 1;
                gathered = 0;
            }
        }
    }

private:
    // Walks the whole polygon once for each column: a point costs a few comparisons there, far
    // less than the painter's slow way costs it.
    void FillColumns(QPainter &painter, std::span<const QPointF> polygon, double left, double right)
    {
        const size_t count = polygon.size();
        // Each edge adds at most three points.
        if (room_ < 3 * count + 1) {
            room_ = 3 * count + 1;
            points_ = std::make_unique_for_overwrite<QPointF[]>(room_);
        }
        QPointF *out = points_.get(), *const begin = out;
        // Adds (x, y), or moves the last point there when it and the one before lie on the same
        // vertical line.
        auto add = [&](double x, double y) {
            if (out - begin >= 2 && Load(out - 1).x == x && Load(out - 2).x == x)
                Store(out - 1, {x, y});
            else
                Store(out++, {x, y});
        };
        const QPointF *points = polygon.data();
        double fromX = Load(points).x, fromY = Load(points).y;
        add(fromX < left ? left : fromX > right ? right : fromX, fromY);
        for (size_t i = 0; i < count; ++i) {
            const GridPoint to = Load(points + (i + 1 < count ? i + 1 : 0));
            const double toX = to.x, toY = to.y;
            if (fromX != toX) {
                const double first = fromX < toX ? left : right, second = fromX < toX ? right : left;
                if ((fromX - first) * (toX - first) < 0)
                    add(first, fromY + (toY - fromY) * ((first - fromX) / (toX - fromX)));
                if ((fromX - second) * (toX - second) < 0)
                    add(second, fromY + (toY - fromY) * ((second - fromX) / (toX - fromX)));
            }
            // The last edge closes the polygon on its first point.
            if (i + 1 < count)
                add(toX < left ? left : toX > right ? right : toX, toY);
            fromX = toX;
            fromY = toY;
        }
        DrawPolygon(painter, {begin, out}, fillRule_);
    }

    const Qt::FillRule fillRule_;
    std::vector<size_t> pointsByColumn_;
    // Room for one column's polygon, kept from band to band.
    std::unique_ptr<QPointF[]> points_;
    size_t room_ = 0;
};

} // namespace

bool GridOutline::Read(const QPainterPath &lines)
{
    count_ = 0;
    subpathEnds_.clear();
    Reserve(static_cast<size_t>(lines.elementCount()));
    return Append(lines);
}

void GridOutline::Reserve(size_t points)
{
    if (points <= room_)
        return;
    auto larger = std::make_unique_for_overwrite<Point[]>(points);
    std::copy_n(points_.get(), count_, larger.get());
    points_ = std::move(larger);
    room_ = points;
}

bool GridOutline::Append(const QPainterPath &lines)
{
    const int count = lines.elementCount();
    if (count == 0)
        return true;
    if (count_ + static_cast<size_t>(count) > room_)
        Reserve(std::max(count_ + static_cast<size_t>(count), room_ + room_ / 2));
    const size_t subpaths = subpathEnds_.size();
    const size_t lastSubpathEnd = subpaths > 0 ? subpathEnds_.back() : 0;
    // Millions of points pass here: plain locals and one pointer, no call per point beyond the
    // rounding.
    Point *points = points_.get();
    size_t n = count_;
    const Point first = OnRasterGrid(lines.elementAt(0).x, lines.elementAt(0).y);
    double left = n > 0 ? left_ : first.x, right = n > 0 ? right_ : first.x;
    double top = n > 0 ? top_ : first.y, bottom = n > 0 ? bottom_ : first.y;
    for (int i = 0; i < count; ++i) {
        const QPainterPath::Element &e = lines.elementAt(i);
        if (e.type == QPainterPath::CurveToElement) {
            subpathEnds_.resize(subpaths);
            if (subpaths > 0)
                subpathEnds_.back() = lastSubpathEnd;
            return false;
        }
        if (e.type == QPainterPath::MoveToElement || subpathEnds_.empty()) {
            if (!subpathEnds_.empty())
                subpathEnds_.back() = n;
            subpathEnds_.push_back(n);
        }
        const Point p = OnRasterGrid(e.x, e.y);
        left = p.x < left ? p.x : left;
        right = p.x > right ? p.x : right;
        top = p.y < top ? p.y : top;
        bottom = p.y > bottom ? p.y : bottom;
        points[n++] = p;
    }
    count_ = n;
    subpathEnds_.back() = n;
    left_ = left, right_ = right, top_ = top, bottom_ = bottom;
    return true;
}

QRectF GridOutline::Bounds() const
{
    return count_ == 0 ? QRectF() : QRectF(QPointF(left_, top_), QPointF(right_, bottom_));
}

QPainterPath GridOutline::ToPath(Qt::FillRule rule) const
{
    QPainterPath path;
    path.setFillRule(rule);
    path.reserve(static_cast<int>(std::min<size_t>(count_, INT_MAX)));
    size_t start = 0;
    for (const size_t end : subpathEnds_) {
        for (size_t i = start; i < end; ++i)
            i == start ? path.moveTo(points_[i].x, points_[i].y) : path.lineTo(points_[i].x, points_[i].y);
        start = end;
    }
    return path;
}

PathRowBands::PathRowBands(const QPainterPath &lines, int rows) : fillRule_(lines.fillRule())
{
    if (rows <= 0 || lines.elementCount() < 2 * MinEdgesPerBand)
        return;
    GridOutline outline;
    if (outline.Read(lines))
        Cut(outline, rows);
}

PathRowBands::PathRowBands(const GridOutline &outline, Qt::FillRule rule, int rows) : fillRule_(rule)
{
    if (rows > 0 && outline.PointCount() >= 2 * MinEdgesPerBand)
        Cut(outline, rows);
}

void PathRowBands::Cut(const GridOutline &outline, int rows)
{
    const RowCrossings crossings(outline, rows);
    const double maxBands = std::floor(double(crossings.edges) / MinEdgesPerBand);
    int shift = 0;
    while (shift + 1 < BandHeightSteps && (((rows - 1) >> shift) + 1 > maxBands ||
                                           double(crossings.Parts(shift)) > MaxCopiesPerEdge * double(crossings.edges)))
        ++shift;
    const int bandCount = ((rows - 1) >> shift) + 1;
    if (bandCount < 2)
        return;

    // Each part adds at most two points to its band and starts at most one sub-path, which
    // adds two more: room for that much is set aside for every band, and the edges are cut in
    // one walk, each point written where its band's points go on. Room never written is never
    // touched.
    bands_.resize(static_cast<size_t>(bandCount));
    size_t pointRoom = 0;
    for (int band = 0; band < bandCount; ++band) {
        const size_t room = 4 * static_cast<size_t>(crossings.PartsInBand(band, shift));
        // A band, and each column of it, is handed to the painter with an int count.
        if (room > size_t(INT_MAX) / 3) {
            bands_.clear();
            return;
        }
        bands_[static_cast<size_t>(band)] = {pointRoom, pointRoom, pointRoom};
        pointRoom += room;
    }
    points_ =
        std::unique_ptr<QPointF[], FreePoints>(std::allocator<QPointF>().allocate(pointRoom), FreePoints{pointRoom});
    QPointF *points = points_.get();
    BandExtent *bands = bands_.data();
    // A band's sub-paths make one polygon: each is closed and the polygon goes back to the
    // band's first point before the next begins, so every line to a sub-path's start is drawn
    // once each way and adds nothing.
    CutIntoBands(outline, rows, shift, bandCount, [&](int band, const GridPoint &p, bool startsSubpath) {
        BandExtent &at = bands[band];
        if (startsSubpath && at.pointEnd != at.firstPoint) {
            Store(points + at.pointEnd++, Load(points + at.subpathStart));
            if (at.subpathStart != at.firstPoint)
                Store(points + at.pointEnd++, Load(points + at.firstPoint));
            at.subpathStart = at.pointEnd;
        }
        Store(points + at.pointEnd++, p);
    });
    for (BandExtent &band : bands_)
        if (band.subpathStart != band.firstPoint)
            Store(points + band.pointEnd++, Load(points + band.subpathStart));
    // Bands no edge crosses are left out.
    std::erase_if(bands_, [](const BandExtent &band) { return band.pointEnd == band.firstPoint; });
}

std::span<const QPointF> PathRowBands::Polygon(int index) const
{
    const BandExtent &band = bands_[static_cast<size_t>(index)];
    return {points_.get() + band.firstPoint, band.pointEnd - band.firstPoint};
}

QPainterPath PathRowBands::Band(int index) const
{
    return PolygonPath(Polygon(index), fillRule_);
}

void PathRowBands::Fill(QPainter &painter) const
{
    ColumnFiller columns(fillRule_);
    for (int index = 0; index < Count(); ++index) {
        const std::span<const QPointF> polygon = Polygon(index);
        if (polygon.size() <= PainterPolygonLimit)
            painter.drawPolygon(polygon.data(), static_cast<int>(polygon.size()), fillRule_);
        else
            columns.Fill(painter, polygon);
    }
}

void FillLinePath(QPainter &painter, const QPainterPath &lines, int rows)
{
    const InkColumnGroups groups(lines, painter.worldTransform());
    for (int index = 0; index < groups.Count(); ++index) {
        const QPainterPath group = groups.Group(index);
        const PathRowBands bands(group, rows);
        if (bands.Count() == 0)
            painter.drawPath(group);
        else
            bands.Fill(painter);
    }
}

void FillGridOutline(QPainter &painter, const GridOutline &outline, Qt::FillRule rule, int rows)
{
    const PathRowBands bands(outline, rule, rows);
    if (bands.Count() == 0)
        painter.drawPath(outline.ToPath(rule));
    else
        bands.Fill(painter);
}
