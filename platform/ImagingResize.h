#pragma once

#include "ImagingTypes.h"

// Resampling of the kit's pictures to another size.
namespace Imaging {

enum TResizeFilter { rfNearest };

// Replaces the picture by one of the new size in the same format. Nearest-neighbour sampling
// works on every format with whole bytes per pixel; false, with the picture unchanged, for
// others, for an invalid picture or for empty sides.
bool ResizeImage(TImageData &image, int32_t width, int32_t height, TResizeFilter filter);

} // namespace Imaging
