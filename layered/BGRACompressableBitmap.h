#pragma once

#include "BGRABitmap.h"
#include "Streams.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class RawInflater;

// One 32-bit picture with its caption as LazPaint stores it: only the rectangle of pixels that are not
// all zero, cut into chunks of at most 524288 bytes, each deflated on its own (raw deflate, its
// uncompressed length as the first four bytes inside).
class TBGRACompressableBitmap {
public:
    TBGRACompressableBitmap() = default;
    // CreateFromBitmap.
    explicit TBGRACompressableBitmap(const TBGRABitmap &bitmap, const std::string &caption = {});

    // Forgets what was stored; with a bitmap, keeps its size, caption and the pixels of its bounds.
    void AssignBitmap(const TBGRABitmap *bitmap, const std::string &caption = {});
    // Compresses the next chunk of the pixels; false when nothing was left to compress.
    bool CompressNextChunk();
    void WriteContainer(TStream &stream);
    // Reads what WriteContainer wrote. Sizes, counts and lengths are checked against the bytes left
    // before anything is made from them.
    void ReadContainer(TStream &stream);
    // Inflates every chunk into the pixel stream, never past the bytes the picture needs.
    void InflateChunks();
    // The stored picture, or none when nothing is stored; pixels the stream does not reach stay transparent.
    std::unique_ptr<TBGRABitmap> ToBitmap();
    int64_t StoredSize() const;

    int Width() const { return width_; }
    int Height() const { return height_; }
    const std::string &Caption() const { return caption_; }
    size_t ChunkCount() const { return chunks_.size(); }
    // Chunk records moved within the list as inflated ones left it: the inflating's bookkeeping, for tests.
    uint64_t ChunkRecordsMoved() const { return chunkRecordsMoved_; }

private:
    bool BoundsAreWholePicture() const;
    bool BoundsHaveArea() const;
    int64_t PixelBytesNeeded() const;
    void InflateChunk(RawInflater &inflater);
    void DropInflatedChunks(size_t count);

    int32_t width_ = 0, height_ = 0;
    std::string caption_;
    int32_t left_ = 0, top_ = 0, right_ = 0, bottom_ = 0;
    std::vector<std::vector<uint8_t>> chunks_;
    std::optional<std::vector<uint8_t>> pixels_;
    int32_t lineOrder_ = 0;
    int64_t compressedSoFar_ = 0;
    int compressionLevel_ = 1;
    uint64_t chunkRecordsMoved_ = 0;
};
