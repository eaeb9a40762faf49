/*
 * Writes and reads the decoder's answer. The writer sends a 12-byte header and then the whole body
 * through a raw descriptor. The reader is fed by its caller, who asks Room() where the next bytes
 * go and reports them through Received(). Once the twelfth header byte arrives, the header is read
 * and sets the body's buffer and size, so body bytes land in place.
 */
#include "FreeImageAnswer.h"

#include "ByteReader.h"
#include "ByteWriter.h"
#include "CheckedSize.h"

#include <cerrno>
#include <unistd.h>

namespace {

// This is the header's first word, and any other value marks the answer broken.
enum TAnswerKind : uint32_t { PictureAnswer = 1, FailureAnswer = 2 };

// The decoder's messages are a sentence naming the file; anything longer is no message of its.
constexpr uint32_t MaxFailureLength = 64 * 1024;

bool WriteAll(int descriptor, const void *data, size_t count)
{
    const auto *bytes = static_cast<const uint8_t *>(data);
    while (count > 0) {
        const ssize_t written = ::write(descriptor, bytes, count);
        // A write interrupted by a signal is retried, while zero or any other error gives up. A
        // partial write carries on from where it stopped.
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        bytes += written;
        count -= static_cast<size_t>(written);
    }
    return true;
}

bool WriteHeader(int descriptor, TAnswerKind kind, uint32_t first, uint32_t second)
{
    uint8_t header[12];
    StoreU32LE(header, kind);
    StoreU32LE(header + 4, first);
    StoreU32LE(header + 8, second);
    return WriteAll(descriptor, header, sizeof header);
}

} // namespace

bool WriteFreeImagePicture(int descriptor, const TBGRABitmap &bitmap)
{
    return WriteHeader(descriptor, PictureAnswer, static_cast<uint32_t>(bitmap.Width()),
                       static_cast<uint32_t>(bitmap.Height())) &&
           WriteAll(descriptor, bitmap.Data(), bitmap.PixelCount() * sizeof(TBGRAPixel));
}

bool WriteFreeImageFailure(int descriptor, const std::string &message)
{
    // A longer message is cut to the reader's limit, so the reader never rejects it. For example,
    // a 70,000-byte message goes out as its first 65,536 bytes.
    const std::string sent = message.substr(0, MaxFailureLength);
    return WriteHeader(descriptor, FailureAnswer, static_cast<uint32_t>(sent.size()), 0) &&
           WriteAll(descriptor, sent.data(), sent.size());
}

std::span<uint8_t> TFreeImageAnswer::Room()
{
    if (broken_)
        return {};
    // Until all 12 header bytes have come, the room is only the rest of the header, so one read
    // never spills into the body.
    if (headerReceived_ < sizeof header_)
        return {header_ + headerReceived_, sizeof header_ - headerReceived_};
    // The body goes into the picture's pixels or the message's characters, whichever the header
    // chose. A zero-length message gives an empty span, so that answer is whole at once.
    uint8_t *body =
        picture_ ? reinterpret_cast<uint8_t *>(picture_->Data()) : reinterpret_cast<uint8_t *>(failure_.data());
    return {body + bodyReceived_, bodySize_ - bodyReceived_};
}

void TFreeImageAnswer::Received(size_t count)
{
    // Callers must report no more bytes than Room() offered, so the header count stops at exactly
    // 12.
    if (headerReceived_ < sizeof header_) {
        headerReceived_ += count;
        if (headerReceived_ == sizeof header_)
            ReadHeader();
    } else {
        bodyReceived_ += count;
    }
}

void TFreeImageAnswer::ReadHeader()
{
    const uint32_t kind = LoadU32LE(header_);
    const uint32_t first = LoadU32LE(header_ + 4);
    const uint32_t second = LoadU32LE(header_ + 8);
    if (kind == PictureAnswer) {
        // A size past the limit raises here, before any pixel memory is allocated.
        CheckedSize::RequireImageSize(first, second);
        picture_.emplace(static_cast<int>(first), static_cast<int>(second));
        bodySize_ = picture_->PixelCount() * sizeof(TBGRAPixel);
    } else if (kind == FailureAnswer && first <= MaxFailureLength) {
        failure_.resize(first);
        bodySize_ = first;
    } else {
        broken_ = true;
    }
}
