#pragma once

#include "BGRABitmap.h"

// How a picture is resampled when it is drawn at another size: rfBox takes the nearest source
// pixel; rfLinear and rfHalfCosine interpolate between the two nearest source pixels when
// enlarging, rfHalfCosine with the weights (1 - cos(pi t)) / 2, which keep edges a little
// crisper; both average the covered source area when shrinking.
enum class TResampleFilter { rfBox, rfLinear, rfHalfCosine };

// A copy of `source` at width x height for display: shrinking averages the source area under
// each destination pixel, enlarging interpolates linearly; colours are weighted by their
// alpha so transparent pixels do not darken the edges. A 0 size gives an empty bitmap.
// With a `window` in the copy's pixels, only that part of the copy is made, pixel for pixel as in
// the whole copy: a picture enlarged far beyond what is seen of it costs what is seen.
TBGRABitmap FineResample(const TBGRABitmap &source, int width, int height, const QRect &window = QRect());

// FineResample with half-cosine weights when enlarging.
TBGRABitmap HalfCosineResample(const TBGRABitmap &source, int width, int height, const QRect &window = QRect());

// The best-quality copy for pictures that are kept, not only shown: a Lanczos windowed sinc of three lobes,
// widened when shrinking, on alpha-weighted colours. Sharper than FineResample; edges may ring slightly.
TBGRABitmap BestQualityResample(const TBGRABitmap &source, int width, int height);
