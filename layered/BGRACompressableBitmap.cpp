/*
 * Keeps a 32-bit picture as the rectangle around its non-transparent pixels, stored as BGRA bytes
 * that are deflated in chunks and read back. AssignBitmap fills pixels_ with that rectangle's
 * rows, and CompressNextChunk moves them into chunks_ until pixels_ is dropped. WriteContainer and
 * ReadContainer carry size, caption, bounds, row order and chunks through a stream, and
 * InflateChunks plus ToBitmap rebuild the picture. An absent pixels_ means nothing is pending
 * beside the chunks; an empty one is a stored picture without pixel bytes.
 */
#include "BGRACompressableBitmap.h"

#include "BGRADrawing.h"
#include "ByteReader.h"
#include "ByteWriter.h"
#include "CheckedSize.h"
#include "Exceptions.h"
#include "PixelBytes.h"
#include "RawInflater.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>

namespace {

// Part of the format: readers expect no chunk to hold more pixel bytes.
constexpr int64_t ChunkPixelBytes = 524288;

// Integers of the container are read plainly: bytes missing at the end count as 0.
int32_t ReadInt32(TStream &stream)
{
    // Zero-filled so that a short read leaves the missing bytes at 0.
    uint8_t bytes[4] = {};
    stream.Read(bytes, 4);
    return static_cast<int32_t>(LoadU32LE(bytes));
}

std::vector<uint8_t> DeflateRaw(const uint8_t *data, size_t size, int level)
{
    z_stream z{};
    // A window-bits value of -15 asks zlib for raw deflate: a 32 KiB window, no zlib header and no
    // checksum.
    if (deflateInit2(&z, level, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        throw Exception("Cannot start deflate compression");
    // deflateBound gives the largest output this input can need, so the single Z_FINISH call below
    // can finish within this buffer.
    std::vector<uint8_t> out(deflateBound(&z, static_cast<uLong>(size)));
    z.next_in = const_cast<Bytef *>(data);
    z.avail_in = static_cast<uInt>(size);
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(out.size());
    const int status = deflate(&z, Z_FINISH);
    // Trimmed to the bytes produced; the status is checked only after deflateEnd, so zlib's state
    // is freed on failure too.
    out.resize(z.total_out);
    deflateEnd(&z);
    if (status != Z_STREAM_END)
        throw Exception("Deflate compression failed");
    return out;
}

void FlipVertically(TBGRABitmap &bitmap)
{
    TurnRowsUpsideDown(reinterpret_cast<uint8_t *>(bitmap.Data()), bitmap.Width() * sizeof(TBGRAPixel),
                       bitmap.Height());
}

// Copies as many pixel bytes as the stream holds; the rest stays as it is (transparent).
void CopyPixelBytes(TBGRABitmap &bitmap, const std::vector<uint8_t> &pixels)
{
    // Clamped both ways: a short stream leaves the bitmap's tail untouched, and a long one is cut
    // at 4 bytes per bitmap pixel.
    const size_t bytes = std::min(pixels.size(), bitmap.PixelCount() * 4);
    if (bytes > 0)
        std::memcpy(bitmap.Data(), pixels.data(), bytes);
}

bool IsZero(TBGRAPixel p)
{
    return p == BGRAPixelTransparent;
}

} // namespace

TBGRACompressableBitmap::TBGRACompressableBitmap(const TBGRABitmap &bitmap, const std::string &caption)
{
    AssignBitmap(&bitmap, caption);
}

void TBGRACompressableBitmap::AssignBitmap(const TBGRABitmap *bitmap, const std::string &caption)
{
    chunks_.clear();
    pixels_.reset();
    compressedSoFar_ = 0;
    lineOrder_ = 0;
    left_ = top_ = right_ = bottom_ = 0;
    if (!bitmap) {
        width_ = height_ = 0;
        caption_.clear();
        return;
    }
    width_ = bitmap->Width();
    height_ = bitmap->Height();
    caption_ = caption;
    // With left starting at width_ and right at 0, an all-transparent 4x4 picture ends with left 4
    // and right 0, so right <= left.
    int left = width_, top = height_, right = 0, bottom = 0;
    for (int y = 0; y < height_; ++y) {
        const TBGRAPixel *row = bitmap->ScanLine(y);
        for (int x = 0; x < width_; ++x)
            if (!IsZero(row[x])) {
                left = std::min(left, x);
                right = std::max(right, x + 1);
                top = std::min(top, y);
                bottom = std::max(bottom, y + 1);
            }
    }
    // Made before the empty check: an all-transparent picture is stored as an empty pixel stream
    // with bounds of 0, which ToBitmap turns back into a transparent width_ by height_ picture.
    pixels_.emplace();
    if (right <= left)
        return;
    left_ = left;
    top_ = top;
    right_ = right;
    bottom_ = bottom;
    for (int y = top; y < bottom; ++y) {
        const auto *row = reinterpret_cast<const uint8_t *>(bitmap->ScanLine(y) + left);
        pixels_->insert(pixels_->end(), row, row + size_t(right - left) * 4);
    }
}

bool TBGRACompressableBitmap::CompressNextChunk()
{
    if (chunks_.empty())
        compressedSoFar_ = 0;
    if (!pixels_ || pixels_->empty())
        return false;
    const auto size = static_cast<int64_t>(pixels_->size());
    // Each chunk deflates its 4-byte little-endian length followed by at most ChunkPixelBytes of
    // pixels. For 1,200,000 pixel bytes, the calls make chunks of 524288, 524288 and 151424 bytes;
    // the third call also drops pixels_, and the fourth returns false.
    if (compressedSoFar_ < size) {
        const int64_t length = std::min(ChunkPixelBytes, size - compressedSoFar_);
        std::vector<uint8_t> plain;
        AppendU32LE(plain, static_cast<uint32_t>(length));
        plain.insert(plain.end(), pixels_->begin() + compressedSoFar_, pixels_->begin() + compressedSoFar_ + length);
        chunks_.push_back(DeflateRaw(plain.data(), plain.size(), compressionLevel_));
        compressedSoFar_ += length;
    }
    // Once every byte is in a chunk, the uncompressed copy is freed; this call still returns true.
    if (compressedSoFar_ >= size)
        pixels_.reset();
    return true;
}

void TBGRACompressableBitmap::WriteContainer(TStream &stream)
{
    while (CompressNextChunk()) {
    }
    WriteU32LE(stream, static_cast<uint32_t>(width_));
    WriteU32LE(stream, static_cast<uint32_t>(height_));
    WriteU32LE(stream, static_cast<uint32_t>(caption_.size()));
    stream.WriteBuffer(caption_.data(), static_cast<int64_t>(caption_.size()));
    if (width_ == 0 || height_ == 0)
        return;
    for (const int32_t side : {left_, top_, right_, bottom_, lineOrder_})
        WriteU32LE(stream, static_cast<uint32_t>(side));
    WriteU32LE(stream, static_cast<uint32_t>(chunks_.size()));
    for (const std::vector<uint8_t> &chunk : chunks_) {
        WriteU32LE(stream, static_cast<uint32_t>(chunk.size()));
        stream.WriteBuffer(chunk.data(), static_cast<int64_t>(chunk.size()));
    }
}

void TBGRACompressableBitmap::ReadContainer(TStream &stream)
{
    chunks_.clear();
    pixels_.reset();
    width_ = ReadInt32(stream);
    height_ = ReadInt32(stream);
    const int32_t captionLength = ReadInt32(stream);
    RequireInStream(captionLength, stream);
    caption_.assign(static_cast<size_t>(captionLength), '\0');
    stream.ReadBuffer(caption_.data(), captionLength);
    CheckedSize::RequireImageSize(width_, height_);
    left_ = top_ = right_ = bottom_ = lineOrder_ = 0;
    // Zero width or height means no further fields follow, as in WriteContainer; the empty pixel
    // stream marks the picture as stored.
    if (width_ == 0 || height_ == 0) {
        pixels_.emplace();
        return;
    }
    left_ = ReadInt32(stream);
    top_ = ReadInt32(stream);
    right_ = ReadInt32(stream);
    bottom_ = ReadInt32(stream);
    lineOrder_ = ReadInt32(stream);
    // Bounds that have an area but are not the whole picture are checked as an image size of their
    // own, because ToBitmap allocates a bitmap of that size.
    if (!BoundsAreWholePicture() && BoundsHaveArea())
        CheckedSize::RequireImageSize(int64_t{right_} - left_, int64_t{bottom_} - top_);
    const int32_t count = ReadInt32(stream);
    // Every chunk takes at least its four-byte size.
    RequireInStream(int64_t{count} * 4, stream);
    for (int32_t i = 0; i < count; ++i) {
        const int32_t size = ReadInt32(stream);
        RequireInStream(size, stream);
        std::vector<uint8_t> chunk(static_cast<size_t>(size));
        stream.ReadBuffer(chunk.data(), size);
        chunks_.push_back(std::move(chunk));
    }
    // With no chunks, the pixel stream is made empty here; otherwise it stays absent until
    // InflateChunks.
    if (count == 0)
        pixels_.emplace();
}

bool TBGRACompressableBitmap::BoundsAreWholePicture() const
{
    return left_ == 0 && top_ == 0 && right_ == width_ && bottom_ == height_;
}

bool TBGRACompressableBitmap::BoundsHaveArea() const
{
    const int64_t w = int64_t{right_} - left_, h = int64_t{bottom_} - top_;
    // Two negative extents also count as an area, so such bounds go through the same size checks
    // as positive ones instead of falling back to the whole picture.
    return (w > 0 && h > 0) || (w < 0 && h < 0);
}

int64_t TBGRACompressableBitmap::PixelBytesNeeded() const
{
    // Bounds from 2,3 to 6,5 need 4 x 2 x 4 = 32 bytes; bounds without area, or covering the whole
    // picture, need width_ x height_ x 4.
    if (!BoundsAreWholePicture() && BoundsHaveArea())
        return (int64_t{right_} - left_) * (int64_t{bottom_} - top_) * 4;
    return int64_t{width_} * height_ * 4;
}

void TBGRACompressableBitmap::InflateChunk(RawInflater &inflater)
{
    uint8_t lengthBytes[4];
    inflater.Fill(lengthBytes, 4);
    const uint32_t length = LoadU32LE(lengthBytes);
    // A chunk announcing more than the picture can hold is inflated only as far as the picture needs.
    const int64_t room = std::max<int64_t>(0, PixelBytesNeeded() - static_cast<int64_t>(pixels_->size()));
    const auto wanted = static_cast<size_t>(std::min<int64_t>(length, room));
    const size_t before = pixels_->size();
    // The stream grows before filling; if inflating fails, it is shrunk back so pixels_ holds only
    // inflated bytes. Example: with 32 bytes needed, 24 present and 100 announced, only 8 bytes
    // are inflated and the rest of the chunk stays unread.
    pixels_->resize(before + wanted);
    try {
        inflater.Fill(pixels_->data() + before, wanted);
    } catch (...) {
        pixels_->resize(before);
        throw;
    }
}

void TBGRACompressableBitmap::InflateChunks()
{
    if (!pixels_ && !chunks_.empty())
        pixels_.emplace();
    // The chunks inflated are dropped together: dropping each from the front would move all the
    // others every time, quadratic in a file of many tiny chunks.
    size_t inflated = 0;
    std::optional<RawInflater> inflater;
    try {
        for (; inflated < chunks_.size(); ++inflated) {
            const std::vector<uint8_t> &chunk = chunks_[inflated];
            if (inflater)
                inflater->Restart(chunk.data(), chunk.size());
            else
                inflater.emplace(chunk);
            InflateChunk(*inflater);
        }
    } catch (...) {
        // Chunks already inflated are dropped before rethrowing, so the failing chunk and those
        // after it remain, while pixels_ keeps what the earlier chunks gave.
        DropInflatedChunks(inflated);
        throw;
    }
    DropInflatedChunks(inflated);
}

void TBGRACompressableBitmap::DropInflatedChunks(size_t count)
{
    // Erasing from the front moves each remaining record once, which is what the counter adds.
    chunkRecordsMoved_ += chunks_.size() - count;
    chunks_.erase(chunks_.begin(), chunks_.begin() + static_cast<ptrdiff_t>(count));
}

std::unique_ptr<TBGRABitmap> TBGRACompressableBitmap::ToBitmap()
{
    InflateChunks();
    // Absent pixels after inflating mean nothing was stored, as for a default-constructed object
    // or one assigned no bitmap.
    if (!pixels_)
        return nullptr;
    auto result = std::make_unique<TBGRABitmap>(width_, height_);
    // A partial rectangle is built as its own bitmap, flipped when lineOrder_ is non-zero, and set
    // into the result at left_, top_; the rest of the result stays as created.
    if (!BoundsAreWholePicture() && BoundsHaveArea()) {
        const int64_t w = int64_t{right_} - left_, h = int64_t{bottom_} - top_;
        CheckedSize::RequireImageSize(w, h);
        TBGRABitmap part(static_cast<int>(w), static_cast<int>(h));
        CopyPixelBytes(part, *pixels_);
        if (lineOrder_ != 0)
            FlipVertically(part);
        PutImage(*result, left_, top_, part, TDrawMode::dmSet);
    } else {
        CopyPixelBytes(*result, *pixels_);
        if (lineOrder_ != 0)
            FlipVertically(*result);
    }
    return result;
}

int64_t TBGRACompressableBitmap::StoredSize() const
{
    int64_t total = 0;
    for (const std::vector<uint8_t> &chunk : chunks_)
        total += static_cast<int64_t>(chunk.size());
    return total + (pixels_ ? static_cast<int64_t>(pixels_->size()) : 0);
}
