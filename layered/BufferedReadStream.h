#pragma once

#include "Exceptions.h"
#include "Streams.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

// Reads another stream through a block held in memory, from that stream's position on: a parser
// taking a few bytes at a time then costs the other stream one read per block, not one per field.
// The other stream's size is taken once; writing and resizing fail.
class TBufferedReadStream : public TStream {
public:
    explicit TBufferedReadStream(TStream &source) : source_(source), size_(source.Size()), position_(source.Position())
    {
    }

    int64_t Read(void *buffer, int64_t count) override
    {
        auto *out = static_cast<uint8_t *>(buffer);
        int64_t done = 0;
        while (done < count && position_ < size_) {
            if (position_ < blockStart_ || position_ >= blockStart_ + static_cast<int64_t>(block_.size()))
                Fill();
            if (block_.empty())
                break;
            const int64_t offset = position_ - blockStart_;
            const int64_t taken = std::min(count - done, static_cast<int64_t>(block_.size()) - offset);
            std::memcpy(out + done, block_.data() + offset, static_cast<size_t>(taken));
            done += taken;
            position_ += taken;
        }
        return done;
    }
    int64_t Write(const void *, int64_t) override { return 0; }
    int64_t Size() const override { return size_; }
    void SetSize(int64_t) override { throw EStreamError("Stream is read-only"); }
    int64_t Position() const override { return position_; }
    void SetPosition(int64_t position) override { position_ = std::max<int64_t>(0, position); }

private:
    static constexpr int64_t BlockSize = 1 << 16;

    void Fill()
    {
        source_.SetPosition(position_);
        block_.resize(BlockSize);
        const int64_t got = source_.Read(block_.data(), BlockSize);
        block_.resize(static_cast<size_t>(std::max<int64_t>(0, got)));
        blockStart_ = position_;
    }

    TStream &source_;
    int64_t size_;
    int64_t position_;
    std::vector<uint8_t> block_;
    int64_t blockStart_ = 0;
};
