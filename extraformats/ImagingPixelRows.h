#pragma once

#include "ImagingTypes.h"

// Whole-picture steps the kit's readers share.
namespace Imaging {

// Turns the picture upside down, for files that store their bottom row first.
void FlipRows(TImageData &image);
// An A1R5G5B5 picture in which no pixel sets the alpha bit becomes X1R5G5B5: writers usually leave
// the bit clear, and such pictures are meant opaque.
void DropUnusedAlphaBit(TImageData &image);

} // namespace Imaging
