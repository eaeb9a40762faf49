#pragma once

#include "BGRABitmap.h"

#include <string>

namespace testsupport {

// cairo (behind rsvg-convert) and QPainter place flat colours alike but round differently on the way.
constexpr int FlatToleranceAgainstCairo = 8;

// How a drawing of ours compares with another renderer's picture of the same drawing. Two
// correct antialiasing rasterisers agree exactly where the picture is flat but differ at
// edges (measured between QPainter and cairo: up to 60 levels at the tips of a star, 75 at the
// self-crossing of a cubic, yet 99.7% of edge pixels within 32 and a mean under 2). Channels
// are compared premultiplied by alpha, so colours under little coverage weigh little.
struct ReferenceComparison {
    int pixels = 0;
    int flatWorst = 0;       // largest channel difference where the reference's 3 x 3 neighbourhood is flat
    int edgePixels = 0;      // pixels whose reference neighbourhood is not flat
    double edgeWithin32 = 1; // share of those within 32 levels
    double edgeMean = 0;     // mean of their largest channel difference
    bool sameSize = true;

    // Flat pixels within `flatTolerance`; of the others at least `edgeShare` within 32 levels
    // and a mean of at most `edgeMeanBound`.
    bool Passes(int flatTolerance, double edgeShare = 0.99, double edgeMeanBound = 4) const;
    std::string Summary() const;
};

ReferenceComparison CompareWithReference(const TBGRABitmap &ours, const TBGRABitmap &reference);

// A PNG picture made by a reference renderer; empty when it cannot be read.
TBGRABitmap LoadReferencePicture(const std::string &path);

} // namespace testsupport
