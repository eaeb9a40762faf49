#include "BGRAResample.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <numbers>
#include <vector>

namespace {

// The source samples that make one destination sample along one axis, with their weights.
struct Contribution {
    int first = 0;
    std::vector<float> weights;
};

// Shrinking: each source pixel weighs by how much of it the destination pixel covers.
// Enlarging: interpolation between the two nearest source pixels, linear or half-cosine.
// Only the destination samples from `from` to `to` - 1 are made.
std::vector<Contribution> Contributions(int sourceLength, int destLength, int from, int to, TResampleFilter filter)
{
    std::vector<Contribution> result(static_cast<size_t>(to - from));
    const double scale = static_cast<double>(sourceLength) / destLength;
    for (int d = from; d < to; ++d) {
        Contribution &c = result[static_cast<size_t>(d - from)];
        if (scale >= 1) {
            const double start = d * scale, end = (d + 1) * scale;
            c.first = static_cast<int>(std::floor(start));
            const int last = std::min(sourceLength - 1, static_cast<int>(std::ceil(end)) - 1);
            for (int s = c.first; s <= last; ++s)
                c.weights.push_back(
                    static_cast<float>((std::min<double>(s + 1, end) - std::max<double>(s, start)) / scale));
        } else {
            const double center = std::clamp((d + 0.5) * scale - 0.5, 0.0, sourceLength - 1.0);
            c.first = static_cast<int>(std::floor(center));
            double fraction = center - c.first;
            if (filter == TResampleFilter::rfHalfCosine)
                fraction = (1 - std::cos(fraction * std::numbers::pi)) / 2;
            c.weights.push_back(static_cast<float>(1 - fraction));
            if (c.first + 1 < sourceLength)
                c.weights.push_back(static_cast<float>(fraction));
        }
    }
    return result;
}

// Lanczos windowed sinc with three lobes, the kernel image libraries use for their best downscaling.
double Lanczos3(double x)
{
    constexpr double Lobes = 3;
    if (x == 0)
        return 1;
    if (std::abs(x) >= Lobes)
        return 0;
    const double px = std::numbers::pi * x;
    return Lobes * std::sin(px) * std::sin(px / Lobes) / (px * px);
}

// Every source sample within three lobes of the destination sample's centre, the kernel stretched by the
// shrinking factor so that it also filters out what the smaller picture cannot hold; weights sum to 1.
std::vector<Contribution> LanczosContributions(int sourceLength, int destLength, int from, int to)
{
    std::vector<Contribution> result(static_cast<size_t>(to - from));
    const double scale = static_cast<double>(sourceLength) / destLength;
    const double stretch = std::max(1.0, scale);
    const double support = 3 * stretch;
    for (int d = from; d < to; ++d) {
        Contribution &c = result[static_cast<size_t>(d - from)];
        const double center = (d + 0.5) * scale;
        c.first = std::max(0, static_cast<int>(std::floor(center - support)));
        const int last = std::min(sourceLength - 1, static_cast<int>(std::ceil(center + support)));
        double total = 0;
        for (int s = c.first; s <= last; ++s) {
            const double weight = Lanczos3((s + 0.5 - center) / stretch);
            c.weights.push_back(static_cast<float>(weight));
            total += weight;
        }
        if (total != 0)
            for (float &weight : c.weights)
                weight = static_cast<float>(weight / total);
    }
    return result;
}

// Premultiplied red, green, blue and alpha.
struct FloatPixel {
    float r = 0, g = 0, b = 0, a = 0;
};

uint8_t ToByte(float v)
{
    return static_cast<uint8_t>(std::clamp(std::lround(v), 0L, 255L));
}

using ContributionsOf = std::vector<Contribution> (*)(int sourceLength, int destLength, int from, int to);

using FloatRow = std::vector<FloatPixel>;

// One source row filtered across into premultiplied pixels of the window's columns.
void FilterRow(const TBGRAPixel *row, const std::vector<Contribution> &columns, FloatRow &out)
{
    for (size_t x = 0; x < columns.size(); ++x) {
        const Contribution &c = columns[x];
        FloatPixel sum;
        for (size_t i = 0; i < c.weights.size(); ++i) {
            const TBGRAPixel p = row[c.first + static_cast<int>(i)];
            const float wa = c.weights[i] * p.alpha;
            sum.r += wa * p.red;
            sum.g += wa * p.green;
            sum.b += wa * p.blue;
            sum.a += wa;
        }
        out[x] = sum;
    }
}

void AddWeighted(FloatRow &sum, const FloatRow &row, float weight)
{
    for (size_t x = 0; x < sum.size(); ++x) {
        sum[x].r += weight * row[x].r;
        sum[x].g += weight * row[x].g;
        sum[x].b += weight * row[x].b;
        sum[x].a += weight * row[x].a;
    }
}

void StoreRow(const FloatRow &sum, TBGRAPixel *out)
{
    for (size_t x = 0; x < sum.size(); ++x) {
        const FloatPixel &p = sum[x];
        // Negative lobes can overshoot on both sides; a colour is only meaningful under some alpha.
        const uint8_t alpha = ToByte(p.a);
        out[x] = alpha == 0 ? BGRAPixelTransparent
                            : TBGRAPixel{ToByte(p.r / p.a), ToByte(p.g / p.a), ToByte(p.b / p.a), alpha};
    }
}

// Rows whose samples end first are finished first.
size_t EndOf(const Contribution &c)
{
    return static_cast<size_t>(c.first) + c.weights.size();
}

// Enlarging: each destination row is summed from the few filtered source rows under it, kept while the next
// destination rows still need them.
void ResampleEnlarging(const TBGRABitmap &source, const std::vector<Contribution> &columns,
                       const std::vector<Contribution> &rows, TBGRABitmap &result)
{
    std::deque<FloatRow> filtered;
    size_t firstFiltered = 0;
    FloatRow sum(columns.size());
    for (size_t y = 0; y < rows.size(); ++y) {
        const Contribution &c = rows[y];
        while (!filtered.empty() && firstFiltered < static_cast<size_t>(c.first)) {
            filtered.pop_front();
            ++firstFiltered;
        }
        if (filtered.empty())
            firstFiltered = static_cast<size_t>(c.first);
        while (firstFiltered + filtered.size() < EndOf(c)) {
            FloatRow &row = filtered.emplace_back(columns.size());
            FilterRow(source.ScanLine(static_cast<int>(firstFiltered + filtered.size() - 1)), columns, row);
        }
        std::fill(sum.begin(), sum.end(), FloatPixel{});
        for (size_t i = 0; i < c.weights.size(); ++i)
            AddWeighted(sum, filtered[static_cast<size_t>(c.first) - firstFiltered + i], c.weights[i]);
        StoreRow(sum, result.ScanLine(static_cast<int>(y)));
    }
}

// Shrinking: a destination row may stand for thousands of source rows, so each source row is filtered once
// and added into the few destination rows it falls under, in source order as when summed row by row.
void ResampleShrinking(const TBGRABitmap &source, const std::vector<Contribution> &columns,
                       const std::vector<Contribution> &rows, TBGRABitmap &result)
{
    size_t endRow = 0;
    for (const Contribution &c : rows)
        endRow = std::max(endRow, EndOf(c));
    // The sums of the destination rows from firstOpen to nextRow - 1.
    std::deque<FloatRow> open;
    size_t firstOpen = 0, nextRow = 0;
    FloatRow filtered(columns.size());
    for (size_t s = rows.empty() ? 0 : static_cast<size_t>(rows.front().first); s < endRow; ++s) {
        FilterRow(source.ScanLine(static_cast<int>(s)), columns, filtered);
        for (; nextRow < rows.size() && static_cast<size_t>(rows[nextRow].first) <= s; ++nextRow)
            open.emplace_back(columns.size());
        for (size_t y = firstOpen; y < nextRow; ++y)
            if (s < EndOf(rows[y]))
                AddWeighted(open[y - firstOpen], filtered, rows[y].weights[s - static_cast<size_t>(rows[y].first)]);
        for (; firstOpen < nextRow && EndOf(rows[firstOpen]) <= s + 1; ++firstOpen) {
            StoreRow(open.front(), result.ScanLine(static_cast<int>(firstOpen)));
            open.pop_front();
        }
    }
    for (; firstOpen < nextRow; ++firstOpen) {
        StoreRow(open.front(), result.ScanLine(static_cast<int>(firstOpen)));
        open.pop_front();
    }
    // Rows no source row reached are transparent.
    const FloatRow empty(columns.size());
    for (; firstOpen < rows.size(); ++firstOpen)
        StoreRow(empty, result.ScanLine(static_cast<int>(firstOpen)));
}

// The part `window` of the copy at width x height; the whole copy when the window is empty. Besides the
// copy it keeps only a few rows of floating-point pixels of the window's width.
TBGRABitmap Resample(const TBGRABitmap &source, int width, int height, QRect window, ContributionsOf contributions)
{
    if (window.isEmpty())
        window = QRect(0, 0, std::max(0, width), std::max(0, height));
    window &= QRect(0, 0, std::max(0, width), std::max(0, height));
    TBGRABitmap result(window.width(), window.height());
    if (result.Empty() || source.Empty())
        return result;
    const auto columns = contributions(source.Width(), width, window.left(), window.right() + 1);
    const auto rows = contributions(source.Height(), height, window.top(), window.bottom() + 1);
    if (source.Height() >= height)
        ResampleShrinking(source, columns, rows, result);
    else
        ResampleEnlarging(source, columns, rows, result);
    result.ResolutionX = source.ResolutionX;
    result.ResolutionY = source.ResolutionY;
    result.ResolutionUnit = source.ResolutionUnit;
    return result;
}

} // namespace

TBGRABitmap FineResample(const TBGRABitmap &source, int width, int height, const QRect &window)
{
    return Resample(source, width, height, window, [](int sourceLength, int destLength, int from, int to) {
        return Contributions(sourceLength, destLength, from, to, TResampleFilter::rfLinear);
    });
}

TBGRABitmap HalfCosineResample(const TBGRABitmap &source, int width, int height, const QRect &window)
{
    return Resample(source, width, height, window, [](int sourceLength, int destLength, int from, int to) {
        return Contributions(sourceLength, destLength, from, to, TResampleFilter::rfHalfCosine);
    });
}

TBGRABitmap BestQualityResample(const TBGRABitmap &source, int width, int height)
{
    return Resample(source, width, height, QRect(), LanczosContributions);
}
