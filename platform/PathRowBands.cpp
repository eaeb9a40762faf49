#include "PathRowBands.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace {

// Each band costs the painter a setup of its own, so a band holds about this many edges at
// least; smaller paths are drawn whole.
constexpr double MinEdgesPerBand = 1024;
// An edge is copied into every band it crosses: narrower bands are taken only while the
// copies stay within this multiple of the edges.
constexpr double MaxCopiesPerEdge = 2;
// Band heights are powers of two rows, up to one band for the tallest picture.
constexpr int BandHeightSteps = 32;

bool HasCurves(const QPainterPath &path)
{
    for (int i = 0; i < path.elementCount(); ++i)
        if (path.elementAt(i).isCurveTo())
            return true;
    return false;
}

// The rasteriser works on coordinates in 1/64 pixel. Where a band's line cuts an edge is found
// on the edge as it would see it: a shallow edge cut on the exact line would move along the row
// by its slope times the rounding.
QPointF OnRasterGrid(double x, double y)
{
    return QPointF(std::round(x * 64) / 64, std::round(y * 64) / 64);
}

// Calls edge(from, to, contour) for every edge that is not horizontal, the closing edge of
// each sub-path included.
template <typename EdgeFunction> void ForEachEdge(const QPainterPath &path, EdgeFunction &&edge)
{
    int contour = -1;
    QPointF start, previous;
    auto closeContour = [&] {
        if (contour >= 0 && previous.y() != start.y())
            edge(previous, start, contour);
    };
    for (int i = 0; i < path.elementCount(); ++i) {
        const QPainterPath::Element e = path.elementAt(i);
        const QPointF p = OnRasterGrid(e.x, e.y);
        if (e.isMoveTo()) {
            closeContour();
            ++contour;
            start = p;
        } else if (p.y() != previous.y()) {
            edge(previous, p, contour);
        }
        previous = p;
    }
    closeContour();
}

// The rows an edge crosses within the picture, first and last; false when it crosses none.
bool RowsCrossed(QPointF from, QPointF to, int rows, int &first, int &last)
{
    const double low = std::max(std::min(from.y(), to.y()), 0.0);
    const double high = std::min(std::max(from.y(), to.y()), double(rows));
    if (!(low < high))
        return false;
    first = static_cast<int>(std::floor(low));
    last = static_cast<int>(std::ceil(high)) - 1;
    return true;
}

struct Band {
    QPainterPath path;
    QPointF last;
    int contour = -1;
};

// Adds the part of the edge between the band's lines, the rest moved onto them.
void AddToBand(Band &band, QPointF from, QPointF to, int contour, double top, double bottom)
{
    auto onLine = [&](double y) {
        return QPointF(from.x() + (to.x() - from.x()) * ((y - from.y()) / (to.y() - from.y())), y);
    };
    auto clamped = [&](QPointF p) { return p.y() < top ? onLine(top) : p.y() > bottom ? onLine(bottom) : p; };
    const QPointF entry = clamped(from), exit = clamped(to);
    if (band.contour != contour) {
        band.path.moveTo(entry);
        band.contour = contour;
    } else if (band.last != entry) {
        // Since the band's last point the sub-path stayed outside the band or ran
        // horizontally, so both points lie on one row line.
        band.path.lineTo(entry);
    }
    band.path.lineTo(exit);
    band.last = exit;
}

} // namespace

std::vector<QPainterPath> SplitIntoRowBands(const QPainterPath &lines, int rows)
{
    if (rows <= 0 || lines.elementCount() < 2 * MinEdgesPerBand || HasCurves(lines))
        return {};
    // Counts, for each band height of 2^k rows, how many band parts the edges make.
    std::array<double, BandHeightSteps> parts{};
    double edges = 0;
    ForEachEdge(lines, [&](QPointF from, QPointF to, int) {
        int first, last;
        if (!RowsCrossed(from, to, rows, first, last))
            return;
        ++edges;
        for (int k = 0; k < BandHeightSteps; ++k)
            parts[k] += (last >> k) - (first >> k) + 1;
    });
    const double maxBands = std::floor(edges / MinEdgesPerBand);
    int shift = 0;
    while (shift + 1 < BandHeightSteps &&
           (((rows - 1) >> shift) + 1 > maxBands || parts[shift] > MaxCopiesPerEdge * edges))
        ++shift;
    const int bandCount = ((rows - 1) >> shift) + 1;
    if (bandCount < 2)
        return {};

    std::vector<int> partsPerBand(bandCount);
    ForEachEdge(lines, [&](QPointF from, QPointF to, int) {
        int first, last;
        if (RowsCrossed(from, to, rows, first, last))
            for (int b = first >> shift; b <= last >> shift; ++b)
                ++partsPerBand[b];
    });
    std::vector<Band> bands(bandCount);
    for (int b = 0; b < bandCount; ++b) {
        bands[b].path.setFillRule(lines.fillRule());
        bands[b].path.reserve(partsPerBand[b] + 2);
    }
    const double bandHeight = std::ldexp(1.0, shift);
    ForEachEdge(lines, [&](QPointF from, QPointF to, int contour) {
        int first, last;
        if (!RowsCrossed(from, to, rows, first, last))
            return;
        for (int b = first >> shift; b <= last >> shift; ++b)
            AddToBand(bands[b], from, to, contour, b * bandHeight, std::min((b + 1) * bandHeight, double(rows)));
    });

    std::vector<QPainterPath> result;
    result.reserve(bandCount);
    for (Band &band : bands)
        if (!band.path.isEmpty())
            result.push_back(std::move(band.path));
    return result;
}
