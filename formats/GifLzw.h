#pragma once

#include "BGRABitmap.h"
#include "Streams.h"

#include <array>
#include <cstdint>
#include <span>
#include <vector>

// The smallest n from 0 to 30 with 2^n at least `count`.
int GifBitDepth(int64_t count);

// Decodes one frame's image data (minimum code size byte, sub-blocks, block terminator) straight
// into `bitmap`, undoing interlacing. Indices equal to `transparentIndex` or outside `palette`
// leave their pixel untouched. The stream ends up after the block terminator.
void DecodeGifLzw(TStream &stream, TBGRABitmap &bitmap, std::span<const TBGRAPixel> palette, int transparentIndex,
                  bool interlaced);

// Table steps (prefix links followed and indices copied) of every decode on this thread so far: decoding
// costs steps in proportion to the indices it writes, not to the data that follows a full frame.
uint64_t GifLzwTableSteps();

// Encodes width x height colour indices (rows from the top) as GIF image data: minimum code
// size byte, sub-blocks and block terminator. `bitDepth` is the number of index bits (at most 8).
void EncodeGifLzw(TStream &stream, std::span<const uint8_t> indices, int width, int height, int bitDepth);

// Pieces shared by the GIF encoders.

// Packs codes of varying width into bytes, least significant bit first.
class GifCodePacker {
public:
    void Write(int code, int width);
    // Writes the whole sub-blocks of 255 bytes packed so far to `stream`, keeping the rest for later codes.
    void WriteFullSubBlocks(TStream &stream);
    // The packed bytes, the last one padded with zero bits.
    std::vector<uint8_t> Finish();

private:
    uint32_t bits_ = 0;
    int bitCount_ = 0;
    std::vector<uint8_t> bytes_;
};

// Writes `data` as sub-blocks of at most 255 bytes, each behind its length byte (no terminator).
void WriteGifSubBlocks(TStream &stream, std::span<const uint8_t> data);

// The strings an LZW encoder has coded so far: each is an earlier string's code extended by one index.
// Lookups hash, so extending a string costs the same whatever the table holds.
class GifStringTable {
public:
    GifStringTable() { Clear(); }
    void Clear();
    // Code of the string `prefix` followed by `index`, -1 when there is none.
    int Find(int prefix, uint8_t index) const;
    void Add(int prefix, uint8_t index, int code);

private:
    static constexpr int SlotCount = 8192;
    size_t SlotOf(uint32_t key) const;

    std::array<uint32_t, SlotCount> keys_{};
    std::array<uint16_t, SlotCount> codes_{};
};
