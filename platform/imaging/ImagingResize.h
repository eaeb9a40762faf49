#pragma once

#include "ImagingTypes.h"

// Resampling of the kit's pictures to another size.
namespace Imaging {

enum TResizeFilter { rfNearest, rfBilinear };

// Replaces the picture by one of the new size in the same format. Nearest-neighbour sampling
// copies whole pixels; bilinear sampling weighs the four source pixels around each target
// pixel's centre, so halving a side averages pairs. Block formats and Binary are resized in
// their nearest ordinary format and converted back. False, with the picture unchanged, for an
// invalid picture or for empty sides.
bool ResizeImage(TImageData &image, int32_t width, int32_t height, TResizeFilter filter);

} // namespace Imaging
