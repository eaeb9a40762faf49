#pragma once

#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <vector>

// Inflates raw deflate data (no zlib or gzip wrapper) held in memory into buffers the caller sizes.
// Data that stops early gives the stream's read error (zlib sets no message then); damaged data gives
// zlib's own message.
class RawInflater {
public:
    RawInflater(const uint8_t *data, size_t size);
    explicit RawInflater(const std::vector<uint8_t> &data) : RawInflater(data.data(), data.size()) {}
    ~RawInflater();
    RawInflater(const RawInflater &) = delete;
    RawInflater &operator=(const RawInflater &) = delete;

    // Fills `out` whole or raises.
    void Fill(uint8_t *out, size_t size);
    // Starts over on other deflate data, keeping the memory of the state: many small streams in a row
    // then cost one set-up.
    void Restart(const uint8_t *data, size_t size);

    // The most bytes `compressedSize` bytes of deflate data can produce: a length and distance pair takes
    // at least two bits and gives at most 258 bytes.
    static uint64_t MaxOutputOf(uint64_t compressedSize) { return compressedSize * 1032 + 1032; }

private:
    z_stream z_{};
};
