#include "PathRowBands.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <memory>

namespace {

// Each band costs the painter a setup of its own, so a band holds about this many edges at
// least; smaller paths are drawn whole.
constexpr double MinEdgesPerBand = 1024;
// An edge is copied into every band it crosses: narrower bands are taken only while the
// copies stay within this multiple of the edges.
constexpr double MaxCopiesPerEdge = 2;
// Band heights are powers of two rows, up to one band for the tallest picture.
constexpr int BandHeightSteps = 32;

// A plain pair, so that arrays of millions of them are copied as bytes. The loops below read
// them through pointers and keep to plain arithmetic: in a sanitizer build every call and
// checked index is paid for each of the millions of points of a long path.
struct GridPoint {
    double x, y;
};

// The rasteriser works on coordinates in 1/64 pixel. Where a band's line cuts an edge is found
// on the edge as it would see it: a shallow edge cut on the exact line would move along the row
// by its slope times the rounding.
GridPoint OnRasterGrid(double x, double y)
{
    return {std::round(x * 64) / 64, std::round(y * 64) / 64};
}

// The path's points on the raster grid, read once: the path's own elements are far slower to
// reach one by one than a flat array.
struct GridOutline {
    // Left unset until read: clearing tens of megabytes first would cost about as much again.
    std::unique_ptr<GridPoint[]> points;
    // One past the last point of each sub-path.
    std::vector<size_t> subpathEnds;
};

// False when the path holds a curve.
bool ReadOutline(const QPainterPath &path, GridOutline &outline)
{
    const int count = path.elementCount();
    outline.points = std::make_unique_for_overwrite<GridPoint[]>(static_cast<size_t>(count));
    GridPoint *points = outline.points.get();
    for (int i = 0; i < count; ++i) {
        const QPainterPath::Element &e = path.elementAt(i);
        if (e.type == QPainterPath::CurveToElement)
            return false;
        if (e.type == QPainterPath::MoveToElement && i > 0)
            outline.subpathEnds.push_back(static_cast<size_t>(i));
        points[i] = OnRasterGrid(e.x, e.y);
    }
    if (count > 0)
        outline.subpathEnds.push_back(static_cast<size_t>(count));
    return true;
}

// Calls edge(from, to, subpath) for every edge that is not horizontal, the closing edge of
// each sub-path included.
template <typename EdgeFunction> void ForEachEdge(const GridOutline &outline, EdgeFunction &&edge)
{
    const GridPoint *points = outline.points.get();
    size_t start = 0;
    for (size_t subpath = 0; subpath < outline.subpathEnds.size(); ++subpath) {
        const size_t end = outline.subpathEnds[subpath];
        for (size_t i = start + 1; i < end; ++i)
            if (points[i].y != points[i - 1].y)
                edge(points[i - 1], points[i], subpath);
        if (points[end - 1].y != points[start].y)
            edge(points[end - 1], points[start], subpath);
        start = end;
    }
}

// The rows an edge crosses within the picture, first and last; false when it crosses none.
bool RowsCrossed(const GridPoint &from, const GridPoint &to, int rows, int &first, int &last)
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

} // namespace

PathRowBands::PathRowBands(const QPainterPath &lines, int rows) : fillRule_(lines.fillRule())
{
    if (rows <= 0 || lines.elementCount() < 2 * MinEdgesPerBand)
        return;
    GridOutline outline;
    if (!ReadOutline(lines, outline))
        return;
    const RowCrossings crossings(outline, rows);
    const double maxBands = std::floor(double(crossings.edges) / MinEdgesPerBand);
    int shift = 0;
    while (shift + 1 < BandHeightSteps && (((rows - 1) >> shift) + 1 > maxBands ||
                                           double(crossings.Parts(shift)) > MaxCopiesPerEdge * double(crossings.edges)))
        ++shift;
    const int bandCount = ((rows - 1) >> shift) + 1;
    if (bandCount < 2)
        return;

    // Each part adds at most two points to its band and starts at most one sub-path: room for
    // that much is set aside for every band, and the edges are cut in one walk, each point
    // written where its band's points go on. Room never written is never touched.
    bands_.resize(static_cast<size_t>(bandCount));
    size_t pointRoom = 0, subpathRoom = 0;
    for (int band = 0; band < bandCount; ++band) {
        const size_t parts = static_cast<size_t>(crossings.PartsInBand(band, shift));
        bands_[static_cast<size_t>(band)] = {pointRoom, pointRoom, subpathRoom, subpathRoom};
        pointRoom += 2 * parts;
        subpathRoom += parts;
    }
    points_ =
        std::unique_ptr<QPointF[], FreePoints>(std::allocator<QPointF>().allocate(pointRoom), FreePoints{pointRoom});
    subpathStarts_ = std::make_unique_for_overwrite<size_t[]>(subpathRoom);
    QPointF *points = points_.get();
    size_t *subpathStarts = subpathStarts_.get();
    BandExtent *bands = bands_.data();
    CutIntoBands(outline, rows, shift, bandCount, [&](int band, const GridPoint &p, bool startsSubpath) {
        BandExtent &at = bands[band];
        if (startsSubpath)
            subpathStarts[at.subpathEnd++] = at.pointEnd;
        std::construct_at(points + at.pointEnd++, p.x, p.y);
    });
    // Bands no edge crosses are left out.
    std::erase_if(bands_, [](const BandExtent &band) { return band.pointEnd == band.firstPoint; });
}

std::span<const QPointF> PathRowBands::SubpathPoints(const BandExtent &band, size_t subpath) const
{
    const size_t first = subpathStarts_[subpath];
    const size_t end = subpath + 1 < band.subpathEnd ? subpathStarts_[subpath + 1] : band.pointEnd;
    return {points_.get() + first, end - first};
}

QPainterPath PathRowBands::Band(int index) const
{
    const BandExtent &band = bands_[static_cast<size_t>(index)];
    QPainterPath path;
    path.setFillRule(fillRule_);
    for (size_t subpath = band.firstSubpath; subpath < band.subpathEnd; ++subpath) {
        const std::span<const QPointF> points = SubpathPoints(band, subpath);
        path.moveTo(points.front());
        for (const QPointF &p : points.subspan(1))
            path.lineTo(p);
    }
    return path;
}

void PathRowBands::Fill(QPainter &painter) const
{
    for (int index = 0; index < Count(); ++index) {
        const BandExtent &band = bands_[static_cast<size_t>(index)];
        const std::span<const QPointF> points = SubpathPoints(band, band.firstSubpath);
        // A band of one sub-path is the painter's polygon, drawn from the array itself.
        if (band.subpathEnd - band.firstSubpath == 1 && points.size() <= size_t(INT_MAX))
            painter.drawPolygon(points.data(), static_cast<int>(points.size()), fillRule_);
        else
            painter.drawPath(Band(index));
    }
}

void FillLinePath(QPainter &painter, const QPainterPath &lines, int rows)
{
    const PathRowBands bands(lines, rows);
    if (bands.Count() == 0)
        painter.drawPath(lines);
    else
        bands.Fill(painter);
}
