#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>

// Turns `rowCount` rows of `rowBytes` bytes each upside down in place, for pictures stored bottom row
// first.
inline void TurnRowsUpsideDown(uint8_t *rows, size_t rowBytes, size_t rowCount)
{
    if (rowCount < 2)
        return;
    for (uint8_t *top = rows, *bottom = rows + (rowCount - 1) * rowBytes; top < bottom;
         top += rowBytes, bottom -= rowBytes)
        std::swap_ranges(top, top + rowBytes, bottom);
}

// Exchanges the two bytes of every 16-bit sample in the first `size` bytes, between a file's big-endian
// order and the little-endian order of memory; an odd last byte stays as it is.
inline void SwapSampleBytes16(uint8_t *samples, size_t size)
{
    for (size_t at = 0; at + 1 < size; at += 2)
        std::swap(samples[at], samples[at + 1]);
}
