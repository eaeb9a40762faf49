#pragma once

#include "ImagingTypes.h"

namespace Imaging {

// Converts the picture in place to the target format. Ordinary formats convert pixel by pixel
// through one wide intermediate pixel; Index8 is made by a colour reduction (exact for pictures
// of at most 256 colours), Binary by the threshold option, block formats through the block
// codec. False when the picture is not valid or the target unknown.
bool ConvertPixelFormat(TImageData &image, TImageFormat target);

// IEEE half-precision floats as 16-bit patterns.
float HalfToFloat(uint16_t half);
uint16_t FloatToHalf(float value);

} // namespace Imaging
