#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>

// Exchanges the first and third samples, red and blue, of every whole pixel in the first `size` bytes:
// rows stored red first become the blue-first order of memory, and back. A pixel takes `pixelBytes`,
// each of its samples `sampleBytes`; a partial pixel at the end stays as it is.
inline void SwapRedAndBlue(uint8_t *pixels, size_t size, size_t pixelBytes, size_t sampleBytes)
{
    for (size_t at = 0; at + pixelBytes <= size; at += pixelBytes)
        std::swap_ranges(pixels + at, pixels + at + sampleBytes, pixels + at + 2 * sampleBytes);
}
