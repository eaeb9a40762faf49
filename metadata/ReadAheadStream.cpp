/*
 * Serves reads from a private buffer filled from the source stream at the current position, so
 * many small reads cost one source read per buffer-full. The position lives here and is pushed to
 * the source only before each refill or direct read.
 */
#include "ReadAheadStream.h"

#include "Exceptions.h"

#include <algorithm>
#include <cstring>

// The buffer holds at least one byte, so a refill can always make progress.
TReadAheadStream::TReadAheadStream(TStream &source, int64_t bufferSize)
    : source_(source), size_(source.Size()), buffer_(static_cast<size_t>(std::max<int64_t>(bufferSize, 1))),
      position_(source.Position())
{
}

void TReadAheadStream::SetSize(int64_t)
{
    throw EStreamError("Stream is read-only");
}

int64_t TReadAheadStream::ReadBuffered(uint8_t *out, int64_t count)
{
    // Returns 0 when the position lies outside the buffered window, which tells Read to refill.
    if (position_ < bufferStart_ || position_ >= bufferStart_ + bufferFill_)
        return 0;
    const int64_t n = std::min(count, bufferStart_ + bufferFill_ - position_);
    std::memcpy(out, buffer_.data() + (position_ - bufferStart_), static_cast<size_t>(n));
    position_ += n;
    return n;
}

int64_t TReadAheadStream::Read(void *buffer, int64_t count)
{
    auto *out = static_cast<uint8_t *>(buffer);
    int64_t done = 0;
    while (done < count) {
        if (const int64_t n = ReadBuffered(out + done, count - done); n > 0) {
            done += n;
            continue;
        }
        // The source position is set again each time, since a refill leaves it past the buffered
        // bytes.
        source_.SetPosition(position_);
        // A read as large as the buffer gains nothing from it.
        if (count - done >= static_cast<int64_t>(buffer_.size())) {
            const int64_t n = source_.Read(out + done, count - done);
            position_ += n;
            return done + n;
        }
        bufferStart_ = position_;
        bufferFill_ = source_.Read(buffer_.data(), static_cast<int64_t>(buffer_.size()));
        // A refill that yields nothing marks the end of the source.
        if (bufferFill_ == 0)
            break;
    }
    return done;
}
