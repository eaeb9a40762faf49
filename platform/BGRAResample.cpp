/*
 * Resizes a bitmap in two separable passes. A weight table per axis says which source pixels make
 * each destination column or row. The horizontal pass sums weighted, alpha-premultiplied samples
 * into a float buffer of the new width and the source height. The vertical pass sums that buffer
 * into the result and divides the alpha back out. The two public functions differ only in the
 * filter used when enlarging.
 */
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
std::vector<Contribution> Contributions(int sourceLength, int destLength, TResampleFilter filter)
{
    std::vector<Contribution> result(static_cast<size_t>(destLength));
    const double scale = static_cast<double>(sourceLength) / destLength;
    for (int d = 0; d < destLength; ++d) {
        Contribution &c = result[static_cast<size_t>(d)];
        // Example, shrinking 10 to 4 (scale 2.5): destination 1 covers source 2.5 to 5.0, so
        // pixels 2, 3 and 4 weigh 0.2, 0.4 and 0.4, which sum to 1.
        if (scale >= 1) {
            const double start = d * scale, end = (d + 1) * scale;
            c.first = static_cast<int>(std::floor(start));
            const int last = std::min(sourceLength - 1, static_cast<int>(std::ceil(end)) - 1);
            for (int s = c.first; s <= last; ++s)
                c.weights.push_back(
                    static_cast<float>((std::min<double>(s + 1, end) - std::max<double>(s, start)) / scale));
        } else {
            // Example, enlarging 2 to 4 (scale 0.5): destination 1 centres on 0.25, giving weights
            // 0.75 and 0.25 to pixels 0 and 1, and the half-cosine filter turns 0.25 into about
            // 0.146. The clamp gives destination 0 the whole weight of pixel 0.
            const double center = std::clamp((d + 0.5) * scale - 0.5, 0.0, sourceLength - 1.0);
            c.first = static_cast<int>(std::floor(center));
            double fraction = center - c.first;
            if (filter == TResampleFilter::rfHalfCosine)
                fraction = (1 - std::cos(fraction * std::numbers::pi)) / 2;
            c.weights.push_back(static_cast<float>(1 - fraction));
            // At the last source pixel only one weight is kept, so no sample past the row's end is
            // read.
            if (c.first + 1 < sourceLength)
                c.weights.push_back(static_cast<float>(fraction));
        }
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

TBGRABitmap Resample(const TBGRABitmap &source, int width, int height, TResampleFilter filter)
{
    TBGRABitmap result(std::max(0, width), std::max(0, height));
    // Returning here when either bitmap is empty keeps Contributions from dividing by a zero
    // destination length.
    if (result.Empty() || source.Empty())
        return result;
    const auto columns = Contributions(source.Width(), width, filter);
    const auto rows = Contributions(source.Height(), height, filter);

    // Horizontal pass into a premultiplied buffer of width x source height.
    CheckedSize::RequireImageSize(width, source.Height());
    std::vector<FloatPixel> horizontal(static_cast<size_t>(width) * static_cast<size_t>(source.Height()));
    for (int y = 0; y < source.Height(); ++y) {
        const TBGRAPixel *row = source.ScanLine(y);
        FloatPixel *out = horizontal.data() + static_cast<size_t>(y) * static_cast<size_t>(width);
        for (int x = 0; x < width; ++x) {
            const Contribution &c = columns[static_cast<size_t>(x)];
            FloatPixel sum;
            for (size_t i = 0; i < c.weights.size(); ++i) {
                const TBGRAPixel p = row[c.first + static_cast<int>(i)];
                // Each colour is weighted by alpha as well as by the filter, so sum.a collects
                // alpha while the colour sums hold colour times alpha.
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
                const FloatPixel &p =
                    horizontal[static_cast<size_t>(c.first + static_cast<int>(i)) * static_cast<size_t>(width) +
                               static_cast<size_t>(x)];
                sum.r += c.weights[i] * p.r;
                sum.g += c.weights[i] * p.g;
                sum.b += c.weights[i] * p.b;
                sum.a += c.weights[i] * p.a;
            }
            // Dividing by sum.a undoes the premultiplication: averaging opaque red with a fully
            // transparent pixel at 0.5 each gives alpha 128 and red 255, not 128. A zero alpha
            // gives the canonical transparent pixel and avoids dividing by zero.
            const uint8_t alpha = ToByte(sum.a);
            out[x] = alpha == 0
                         ? BGRAPixelTransparent
                         : TBGRAPixel{ToByte(sum.r / sum.a), ToByte(sum.g / sum.a), ToByte(sum.b / sum.a), alpha};
        }
    }
    // The resolution is carried over unchanged and is not scaled by the change of size.
    result.ResolutionX = source.ResolutionX;
    result.ResolutionY = source.ResolutionY;
    result.ResolutionUnit = source.ResolutionUnit;
    return result;
}

} // namespace

TBGRABitmap FineResample(const TBGRABitmap &source, int width, int height)
{
    return Resample(source, width, height, TResampleFilter::rfLinear);
}

TBGRABitmap HalfCosineResample(const TBGRABitmap &source, int width, int height)
{
    return Resample(source, width, height, TResampleFilter::rfHalfCosine);
}
