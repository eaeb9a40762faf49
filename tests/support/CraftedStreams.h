#pragma once

#include <cstdint>
#include <vector>

// Compressed streams that the tests and the benchmarks craft alike, made in memory.

// One LZW code and the width it is written at.
struct LzwCode {
    int value;
    int width;
};

// The codes packed least significant bit first, as GIF packs them.
std::vector<uint8_t> PackedLzwCodes(const std::vector<LzwCode> &codes);

// GIF image data: the minimum code size, the packed codes cut into sub-blocks, and the terminator.
std::vector<uint8_t> GifImageData(int minimumCodeSize, const std::vector<LzwCode> &codes);

// A zlib stream of `mebibytes` MiB of zeros, made without a buffer of that size: after a full flush
// the compressor starts afresh, so every further MiB compresses to the same bytes.
std::vector<uint8_t> ZerosInZlib(uint32_t mebibytes);
