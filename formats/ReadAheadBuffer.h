#pragma once

#include "Streams.h"

#include <array>
#include <cstdint>

// Run-length data is read through a 2048-byte window instead of byte by byte. Past the end of
// the stream every byte reads as 0, so a truncated file decodes as zeros and cannot stall.
class ReadAheadBuffer {
public:
    explicit ReadAheadBuffer(TStream &stream) : stream_(stream) {}

    uint8_t Next()
    {
        if (position_ == length_ && !Refill())
            return 0;
        return buffer_[position_++];
    }

    // Where the next byte lies in the stream.
    int64_t StreamPosition() const { return stream_.Position() - (length_ - position_); }

    // Hands the bytes read ahead back to the stream, which then stands right after the consumed data.
    void GiveBack()
    {
        stream_.Seek(-(length_ - position_));
        length_ = position_ = 0;
    }

private:
    bool Refill()
    {
        const int64_t got = stream_.Read(buffer_.data(), static_cast<int64_t>(buffer_.size()));
        length_ = got > 0 ? static_cast<int>(got) : 0;
        position_ = 0;
        return length_ > 0;
    }

    TStream &stream_;
    std::array<uint8_t, 2048> buffer_{};
    int length_ = 0;
    int position_ = 0;
};
