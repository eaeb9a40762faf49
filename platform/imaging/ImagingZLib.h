#pragma once

#include "ImagingTypes.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// The imaging kit's zlib wrapper: whole buffers in, whole buffers out.
namespace Imaging {

// Raised with "zlib: " and zlib's text for the error.
class EDecompressionError : public EImagingError {
public:
    using EImagingError::EImagingError;
};

class ECompressionError : public EImagingError {
public:
    using EImagingError::EImagingError;
};

// Deflates a whole buffer into zlib data with the level (0-9) and zlib strategy given.
std::vector<uint8_t> CompressBuf(const uint8_t *data, size_t size, int level, int strategy);

// Inflates zlib data into a buffer of at most `outputSize` bytes. Inflating stops once that much
// is there, so data announcing more than the caller needs never costs more than that; data that
// ends early gives a shorter buffer. Corrupt data raises.
std::vector<uint8_t> DecompressBuf(const uint8_t *data, size_t size, size_t outputSize);

} // namespace Imaging
