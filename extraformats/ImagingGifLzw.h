#pragma once

#include "ImagingTypes.h"

#include <cstdint>
#include <span>
#include <vector>

// The LZW code streams of GIF frames, both ways.
namespace Imaging {

// Decodes one frame's image data (the minimum-code-size byte, then the data sub-blocks) into the
// Index8 picture's pixels, rows in interlace order when asked. Decoding stops at the end code, at
// the last row, or where the data ends; pixels not reached stay as they are. A minimum code size
// outside 2..9 raises "Error when decoding GIF LZW data".
void DecodeGifLzw(std::span<const uint8_t> data, TImageData &image, bool interlaced);
// Whether image data starting so can be decoded at all: the minimum code size is one DecodeGifLzw
// accepts. Lets a reader drop a frame before making its picture.
bool HasGifLzwCodeSize(std::span<const uint8_t> data);

// The image data of 8-bit indices: minimum code size 8, the codes in 255-byte sub-blocks, and the
// empty sub-block that ends them.
std::vector<uint8_t> EncodeGifLzw(std::span<const uint8_t> pixels);

} // namespace Imaging
