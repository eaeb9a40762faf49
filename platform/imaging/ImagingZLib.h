#pragma once

#include "ImagingTypes.h"

#include <cstddef>
#include <cstdint>
#include <memory>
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

// Inflates zlib data a piece at a time, for readers that keep only part of what it holds: the
// bytes come out as DecompressBuf would give them, and corrupt data raises as there.
class TInflater {
public:
    // The data must outlive the inflater.
    TInflater(const uint8_t *data, size_t size);
    ~TInflater();
    TInflater(const TInflater &) = delete;
    TInflater &operator=(const TInflater &) = delete;

    // Fills `out` with up to `size` bytes and gives how many came: fewer only where the data ends.
    size_t Read(uint8_t *out, size_t size);

private:
    struct State;
    std::unique_ptr<State> state_;
};

} // namespace Imaging
