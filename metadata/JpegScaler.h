#pragma once

#include <cstdint>
#include <vector>

// Decodes a JPEG, stretches it so that its longer side is `size` pixels (the other
// side keeping the proportion, both rounded, at least 1) and encodes it again at
// the encoder's default quality. Raises FPImageException for data that is no JPEG.
std::vector<uint8_t> ScaleJpegBytes(const std::vector<uint8_t> &jpeg, int size);
