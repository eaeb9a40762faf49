/*
 * Compares two bitmaps pixel by pixel on alpha-premultiplied channels, taking each pixel's largest
 * channel difference. Pixels whose reference 3 x 3 neighbourhood is uniform feed the worst flat
 * difference; the others count as edge pixels, whose share within the level bound and mean
 * difference are worked out at the end. Passes and Summary only read the filled result.
 */
#include "ReferenceComparison.h"

#include <QImage>
#include <QString>
#include <algorithm>
#include <cstdlib>
#include <sstream>

namespace testsupport {

namespace {

// The edge level bound that edgeWithin32 counts against and Summary prints.
constexpr int EdgeLevelBound = 32;

std::array<int, 4> Premultiplied(TBGRAPixel p)
{
    // Rounds to nearest: red 200 at alpha 128 gives (25600 + 127) / 255 = 100.
    auto channel = [&](uint8_t v) { return (v * p.alpha + 127) / 255; };
    return {channel(p.red), channel(p.green), channel(p.blue), p.alpha};
}

bool FlatAround(const TBGRABitmap &b, int x, int y)
{
    const TBGRAPixel centre = b.GetPixelAt(x, y);
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
            // Clamping repeats border pixels, so outside neighbours compare the edge pixel with
            // itself and a 1 x 1 picture is flat.
            const int nx = std::clamp(x + dx, 0, b.Width() - 1), ny = std::clamp(y + dy, 0, b.Height() - 1);
            if (!(b.GetPixelAt(nx, ny) == centre))
                return false;
        }
    return true;
}

} // namespace

bool ReferenceComparison::Passes(int flatTolerance, double edgeShare, double edgeMeanBound) const
{
    // With no edge pixels only the size and the flat tolerance decide.
    return sameSize && flatWorst <= flatTolerance &&
           (edgePixels == 0 || (edgeWithin32 >= edgeShare && edgeMean <= edgeMeanBound));
}

std::string ReferenceComparison::Summary() const
{
    std::ostringstream out;
    if (!sameSize)
        return "sizes differ";
    out << "flat worst " << flatWorst << "; " << edgePixels << " edge pixels of " << pixels << ", "
        << edgeWithin32 * 100 << "% within " << EdgeLevelBound << ", mean " << edgeMean;
    return out.str();
}

ReferenceComparison CompareWithReference(const TBGRABitmap &ours, const TBGRABitmap &reference)
{
    ReferenceComparison result;
    // An empty picture is reported as a size mismatch so it can never pass.
    if (ours.Width() != reference.Width() || ours.Height() != reference.Height() || ours.Empty()) {
        result.sameSize = false;
        return result;
    }
    int edgeWithin = 0;
    double edgeSum = 0;
    for (int y = 0; y < ours.Height(); ++y)
        for (int x = 0; x < ours.Width(); ++x) {
            const auto a = Premultiplied(ours.GetPixelAt(x, y)), b = Premultiplied(reference.GetPixelAt(x, y));
            int difference = 0;
            for (size_t i = 0; i < 4; ++i)
                difference = std::max(difference, std::abs(a[i] - b[i]));
            ++result.pixels;
            // Flatness is judged on the reference alone, so a stray edge in ours still counts
            // against the flat tolerance.
            if (FlatAround(reference, x, y)) {
                result.flatWorst = std::max(result.flatWorst, difference);
            } else {
                ++result.edgePixels;
                edgeSum += difference;
                edgeWithin += difference <= EdgeLevelBound;
            }
        }
    // Without edge pixels the defaults of share 1 and mean 0 stay.
    if (result.edgePixels > 0) {
        result.edgeWithin32 = static_cast<double>(edgeWithin) / result.edgePixels;
        result.edgeMean = edgeSum / result.edgePixels;
    }
    return result;
}

TBGRABitmap LoadReferencePicture(const std::string &path)
{
    QImage image;
    // On failure the empty bitmap makes CompareWithReference report differing sizes.
    if (!image.load(QString::fromStdString(path), "PNG"))
        return {};
    return TBGRABitmap::FromQImage(image);
}

} // namespace testsupport
