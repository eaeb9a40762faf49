#pragma once

#include "ImagingTypes.h"

#include <functional>

namespace Imaging {

// Converts the picture in place to the target format. Ordinary formats convert pixel by pixel
// through one wide intermediate pixel; Index8 is made by a colour reduction (exact for pictures
// of at most 256 colours), Binary by the threshold option, block formats through the block
// codec. False when the picture is not valid or the target unknown; a block format without its
// codec raises.
bool ConvertPixelFormat(TImageData &image, TImageFormat target);

// Decodes or encodes block-compressed pictures; the block formats' own unit installs it.
// Decoding gives the format's nearest ordinary format, encoding takes it.
struct TBlockCodec {
    std::function<void(const TImageData &blocks, TImageData &pixels)> Decode;
    std::function<void(const TImageData &pixels, TImageFormat blockFormat, TImageData &blocks)> Encode;
};
void SetBlockCodec(TBlockCodec codec);

// IEEE half-precision floats as 16-bit patterns.
float HalfToFloat(uint16_t half);
uint16_t FloatToHalf(float value);

} // namespace Imaging
