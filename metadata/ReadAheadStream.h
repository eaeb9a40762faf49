#pragma once

#include "Streams.h"

#include <cstdint>
#include <vector>

// Reads another stream through a buffer of its own, for readers that walk a file in many small steps:
// every step on a file stream is a system call, and so is every question for its size. The size is taken
// once, when reading starts; the stream is read-only.
class TReadAheadStream : public TStream {
public:
    static constexpr int64_t DefaultBufferSize = 64 * 1024;

    explicit TReadAheadStream(TStream &source, int64_t bufferSize = DefaultBufferSize);

    int64_t Read(void *buffer, int64_t count) override;
    int64_t Write(const void *, int64_t) override { return 0; }
    int64_t Size() const override { return size_; }
    void SetSize(int64_t newSize) override;
    int64_t Position() const override { return position_; }
    void SetPosition(int64_t position) override { position_ = position < 0 ? 0 : position; }

private:
    // Bytes at the position that the buffer already holds, copied out.
    int64_t ReadBuffered(uint8_t *out, int64_t count);

    TStream &source_;
    int64_t size_;
    std::vector<uint8_t> buffer_;
    // The stream position of the buffer's first byte, and how many bytes it holds.
    int64_t bufferStart_ = 0;
    int64_t bufferFill_ = 0;
    int64_t position_;
};
