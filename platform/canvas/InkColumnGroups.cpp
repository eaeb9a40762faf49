/*
 * Splits a path of straight lines into groups of sub-paths whose device pixel columns do not meet.
 * The constructor measures each sub-path's horizontal extent after the translation. It then sweeps
 * the extents in order of their first column, merging every extent that reaches the previous ones.
 * Finally a counting sort fills subpaths_ and groupStarts_ group by group. Group rebuilds one
 * group from lines_'s elements, and when the constructor returns early, groupCount_ stays 1 and
 * Group hands back the whole path.
 */
#include "InkColumnGroups.h"

#include <QTransform>
#include <algorithm>
#include <cmath>
#include <numeric>

namespace {

// The painter rounds points to 1/64 pixel before it finds their cells; a column is taken as
// reached a little further out, so that no rounding makes two groups meet.
constexpr double RoundingMargin = 1.0 / 32;
// Far outside any picture the painter clips a path before rasterising it, which would make the
// groups differ from the whole; such paths are left whole.
constexpr double MaxCoordinate = 16384;

struct Extent {
    int firstElement, endElement;
    double left, right;
};

} // namespace

InkColumnGroups::InkColumnGroups(const QPainterPath &lines, const QTransform &toDevice) : lines_(lines)
{
    // Only identity and pure translations pass, so adding dx alone gives the device x.
    if (toDevice.type() > QTransform::TxTranslate)
        return;
    const int count = lines.elementCount();
    std::vector<Extent> extents;
    for (int i = 0; i < count; ++i) {
        const QPainterPath::Element &e = lines.elementAt(i);
        if (e.isCurveTo())
            return;
        const double x = e.x + toDevice.dx();
        if (!(std::abs(x) < MaxCoordinate) || !(std::abs(e.y + toDevice.dy()) < MaxCoordinate))
            return;
        if (e.isMoveTo() || extents.empty()) {
            if (!extents.empty())
                extents.back().endElement = i;
            // endElement starts at count, so the last sub-path runs to the end of the path. Each
            // later move sets the end of the previous sub-path. A path that starts without a move
            // also opens its first sub-path here.
            extents.push_back({i, count, x, x});
        }
        Extent &extent = extents.back();
        extent.left = std::min(extent.left, x);
        extent.right = std::max(extent.right, x);
    }
    if (extents.size() < 2)
        return;
    std::vector<int> byLeft(extents.size());
    std::iota(byLeft.begin(), byLeft.end(), 0);
    // The margin widens each extent. Left 10.0 and right 20.5 give columns floor(9.96875) = 9 to
    // floor(20.53125) = 20.
    auto firstColumn = [&](int k) { return std::floor(extents[size_t(k)].left - RoundingMargin); };
    auto lastColumn = [&](int k) { return std::floor(extents[size_t(k)].right + RoundingMargin); };
    std::stable_sort(byLeft.begin(), byLeft.end(), [&](int a, int b) { return firstColumn(a) < firstColumn(b); });
    std::vector<int> groupOf(extents.size());
    int group = 0;
    double reached = lastColumn(byLeft.front());
    for (const int k : byLeft) {
        // A new group begins only past the furthest column reached so far. With reached at 20, a
        // sub-path whose first column is 20 joins the current group, while one starting at 21
        // begins a new group.
        if (firstColumn(k) > reached)
            ++group;
        reached = std::max(reached, lastColumn(k));
        groupOf[size_t(k)] = group;
    }
    groupCount_ = group + 1;
    if (groupCount_ == 1)
        return;
    groupStarts_.assign(size_t(groupCount_) + 1, 0);
    // Counts are stored one slot later, so the partial sum turns them into start offsets. Because
    // k ascends, each group keeps the path's order.
    for (const int g : groupOf)
        ++groupStarts_[size_t(g) + 1];
    std::partial_sum(groupStarts_.begin(), groupStarts_.end(), groupStarts_.begin());
    subpaths_.resize(extents.size());
    std::vector<size_t> next(groupStarts_.begin(), groupStarts_.end() - 1);
    for (size_t k = 0; k < extents.size(); ++k)
        subpaths_[next[size_t(groupOf[k])]++] = {extents[k].firstElement, extents[k].endElement};
}

QPainterPath InkColumnGroups::Group(int index) const
{
    if (groupCount_ == 1)
        return lines_;
    QPainterPath path;
    // The fill rule is copied so that a group fills as it would within the whole path.
    path.setFillRule(lines_.fillRule());
    for (size_t k = groupStarts_[size_t(index)]; k < groupStarts_[size_t(index) + 1]; ++k) {
        const Subpath &subpath = subpaths_[k];
        for (int i = subpath.firstElement; i < subpath.endElement; ++i) {
            const QPainterPath::Element &e = lines_.elementAt(i);
            if (e.isMoveTo())
                path.moveTo(e.x, e.y);
            else
                path.lineTo(e.x, e.y);
        }
    }
    return path;
}
