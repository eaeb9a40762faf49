#pragma once

#include "BGRABitmap.h"

// A copy of `source` at width x height for display: shrinking averages the source area under
// each destination pixel, enlarging interpolates linearly; colours are weighted by their
// alpha so transparent pixels do not darken the edges. A 0 size gives an empty bitmap.
TBGRABitmap FineResample(const TBGRABitmap &source, int width, int height);
