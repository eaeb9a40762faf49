#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

// FillOrder 2 stores the bits of every byte of a chunk least significant first, compressed data as well: the chunk
// with each byte's bits reversed, as the decompressors and sample readers take them, is written into `buffer`,
// which a reader keeps from chunk to chunk. The result lies at the buffer's start.
std::span<const uint8_t> ReverseBitsInto(std::span<const uint8_t> input, std::vector<uint8_t> &buffer);

// The three decompressors of TIFF strips and tiles. Each works on one whole chunk;
// an empty result tells the caller to skip the chunk.

// TIFF LZW (codes of 9 to 12 bits, either bit order). Decoding ends once `outputLimit`
// bytes exist, which is all the caller can use. Raises "LZW code out of bounds".
// The bytes are decoded into `buffer`, which a reader keeps from chunk to chunk: it only grows,
// so the chunks of a picture share one block. The result lies at the buffer's start.
std::span<const uint8_t> DecodeLzwChunk(std::span<const uint8_t> input, std::vector<uint8_t> &buffer,
                                        size_t outputLimit = SIZE_MAX);

// PackBits. A run announcing more bytes than the chunk holds ends the data; the missing
// bytes stay 0. Decoding ends once `outputLimit` bytes exist. Never raises.
std::vector<uint8_t> DecodePackBitsChunk(std::span<const uint8_t> input, size_t outputLimit = SIZE_MAX);
// The same into `buffer`, which a reader keeps from chunk to chunk: it only grows, so the chunks of a picture
// share one block. The result lies at the buffer's start.
std::span<const uint8_t> DecodePackBitsInto(std::span<const uint8_t> input, std::vector<uint8_t> &buffer,
                                            size_t outputLimit = SIZE_MAX);

struct TInflateResult {
    bool Success = false;
    std::vector<uint8_t> Bytes;
    std::string Message;
};

// zlib data. The output starts at `sizeGuess` (the input size when 0) and grows as needed,
// but inflating stops once `outputLimit` bytes exist.
TInflateResult InflateChunk(std::span<const uint8_t> input, size_t sizeGuess, size_t outputLimit = SIZE_MAX);

struct libdeflate_decompressor;

// zlib data inflated in one call where the whole chunk is at hand, several times quicker than zlib's streaming.
// A chunk it cannot take whole (damaged, or holding more than `room` bytes) gets no answer: InflateChunk then
// decides, with its own limit and messages, so every chunk decodes as the streaming road alone would.
class WholeChunkInflater {
public:
    WholeChunkInflater();
    ~WholeChunkInflater();
    WholeChunkInflater(const WholeChunkInflater &) = delete;
    WholeChunkInflater &operator=(const WholeChunkInflater &) = delete;

    // The chunk's first `outputLimit` bytes (fewer when it holds fewer), inflated into `buffer`, which a reader
    // keeps from chunk to chunk: it only grows. The result lies at the buffer's start.
    std::optional<std::span<const uint8_t>> Inflate(std::span<const uint8_t> input, size_t room, size_t outputLimit,
                                                    std::vector<uint8_t> &buffer);

private:
    struct FreeDecompressor {
        void operator()(libdeflate_decompressor *decompressor) const;
    };
    std::unique_ptr<libdeflate_decompressor, FreeDecompressor> decompressor_;
};
