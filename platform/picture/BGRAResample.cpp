#include "BGRAResample.h"

#include "CheckedSize.h"

#include <algorithm>
#include <cmath>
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

// The part `window` of the copy at width x height; the whole copy when the window is empty.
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
    // The source rows the window's rows are made of.
    int firstRow = source.Height(), endRow = 0;
    for (const Contribution &c : rows) {
        firstRow = std::min(firstRow, c.first);
        endRow = std::max(endRow, c.first + static_cast<int>(c.weights.size()));
    }
    width = window.width();
    height = window.height();

    // Horizontal pass into a premultiplied buffer of the window's width x the source rows used.
    CheckedSize::RequireImageSize(width, std::max(0, endRow - firstRow));
    std::vector<FloatPixel> horizontal(static_cast<size_t>(width) *
                                       static_cast<size_t>(std::max(0, endRow - firstRow)));
    for (int y = firstRow; y < endRow; ++y) {
        const TBGRAPixel *row = source.ScanLine(y);
        FloatPixel *out = horizontal.data() + static_cast<size_t>(y - firstRow) * static_cast<size_t>(width);
        for (int x = 0; x < width; ++x) {
            const Contribution &c = columns[static_cast<size_t>(x)];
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

    for (int y = 0; y < height; ++y) {
        const Contribution &c = rows[static_cast<size_t>(y)];
        TBGRAPixel *out = result.ScanLine(y);
        for (int x = 0; x < width; ++x) {
            FloatPixel sum;
            for (size_t i = 0; i < c.weights.size(); ++i) {
                const FloatPixel &p = horizontal[static_cast<size_t>(c.first - firstRow + static_cast<int>(i)) *
                                                     static_cast<size_t>(width) +
                                                 static_cast<size_t>(x)];
                sum.r += c.weights[i] * p.r;
                sum.g += c.weights[i] * p.g;
                sum.b += c.weights[i] * p.b;
                sum.a += c.weights[i] * p.a;
            }
            // Negative lobes can overshoot on both sides; a colour is only meaningful under some alpha.
            const uint8_t alpha = ToByte(sum.a);
            out[x] = alpha == 0
                         ? BGRAPixelTransparent
                         : TBGRAPixel{ToByte(sum.r / sum.a), ToByte(sum.g / sum.a), ToByte(sum.b / sum.a), alpha};
        }
    }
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
