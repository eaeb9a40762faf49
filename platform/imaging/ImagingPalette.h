#pragma once

#include "ImagingTypes.h"

#include <span>

namespace Imaging {

// Fills the palette with colours built from the bits of each entry's index: the highest redBits
// for red, the next greenBits for green, the lowest blueBits for blue, each spread evenly over
// 0..255, all with the given alpha. A 3-3-2 palette stands in for a missing colour table.
void FillCustomPalette(std::span<TColor32> palette, int redBits, int greenBits, int blueBits, uint8_t alpha);

} // namespace Imaging
