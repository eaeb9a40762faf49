#pragma once

#include <QPointF>
#include <algorithm>
#include <cmath>

// Curves are cut into lines this close to the true curve, in device pixels. The painter's own
// cutting is coarser and always falls inside a convex curve, which takes about 0.04 pixel
// off every edge of a circle (10 levels of coverage on average).
constexpr double FlatnessInPixels = 0.01;
constexpr int MaxSegmentsPerCurve = 1024;

// Calls lineTo(point) for the ends of the lines a cubic Bezier curve in device pixels is cut
// into, from p0 (left out) to p3.
template <typename LineTo>
inline void FlattenCubic(const QPointF &p0, const QPointF &p1, const QPointF &p2, const QPointF &p3, LineTo &&lineTo)
{
    // A cubic cut into n equal steps of t strays at most 3/4 L / n^2 from the curve,
    // L being the larger second difference of its control points.
    const QPointF d1 = p0 - 2 * p1 + p2, d2 = p1 - 2 * p2 + p3;
    // Squared lengths and one root: hypot's care for overflow costs more than the rest of a
    // short curve's cutting, and an overflow here only asks for the most steps.
    const double l = std::sqrt(std::max(QPointF::dotProduct(d1, d1), QPointF::dotProduct(d2, d2)));
    const double wanted = std::ceil(std::sqrt(0.75 * l / FlatnessInPixels));
    const int n = std::isfinite(wanted) ? std::clamp(static_cast<int>(std::min(wanted, 1e9)), 1, MaxSegmentsPerCurve)
                                        : MaxSegmentsPerCurve;
    for (int k = 1; k <= n; ++k) {
        const double t = static_cast<double>(k) / n, u = 1 - t;
        lineTo(u * u * u * p0 + 3 * u * u * t * p1 + 3 * u * t * t * p2 + t * t * t * p3);
    }
}
