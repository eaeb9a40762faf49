#include "GifLzw.h"

#include "CheckedSize.h"
#include "Exceptions.h"
#include "PictureMemory.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr int MaxCodeCount = 4096;
// Above this the clear code would leave no room in a 4096-entry table.
constexpr int MaxMinimumCodeSize = 11;

struct InterlacePass {
    int startRow;
    int rowStep;
};
constexpr InterlacePass InterlacePasses[] = {{0, 8}, {4, 8}, {2, 4}, {1, 2}};

// The frame's indices in file order, as many as it has pixels (later ones are dropped), turned
// into pixels a row at a time as rows complete: one palette lookup per pixel, rows interlaced or not.
// Indices equal to the transparent one or outside the palette leave their pixel.
template <class Index> class GifIndexRows {
public:
    // `rootCount`: the indices the data can give, those below its clear code.
    GifIndexRows(TBGRABitmap &bitmap, std::span<const TBGRAPixel> palette, int transparentIndex, bool interlaced,
                 size_t rootCount)
        : bitmap_(bitmap), interlaced_(interlaced), width_(static_cast<size_t>(bitmap.Width())),
          capacity_(width_ * static_cast<size_t>(bitmap.Height())),
          indices_(AllocatePictureMemory<Index>(capacity_ + CopyChunk, false)),
          colorCount_(std::min(palette.size(), ColorSlots))
    {
        std::copy(palette.begin(), palette.begin() + static_cast<ptrdiff_t>(colorCount_), colors_.begin());
        if (transparentIndex >= 0 && static_cast<size_t>(transparentIndex) < colorCount_)
            transparent_ = static_cast<size_t>(transparentIndex);
        everyIndexHasAColor_ = transparent_ == SIZE_MAX && rootCount <= colorCount_;
    }

    // Every pixel has its index: what follows can only be dropped.
    bool Full() const { return count_ == capacity_; }
    // A plain frame stops decoding once every pixel has its index, an interlaced one once a pixel beyond
    // its last row arrives; a plain frame without pixels reads on to its end code.
    bool Finished() const { return interlaced_ ? dropped_ : capacity_ != 0 && Full(); }
    size_t Count() const { return count_; }

    void Append(Index index)
    {
        if (count_ < capacity_)
            indices_[count_++] = index;
        else
            dropped_ = true;
    }

    // A string that arrives when every pixel already has its index.
    void Drop() { dropped_ = true; }

    // Appends `length` indices found earlier at `start`. Copied forwards, so a string may reach into the
    // indices it is appending: in whole chunks while the source lies a chunk or more behind, so that no chunk
    // reads what it writes (the last chunk runs on into the room kept behind the indices), else one by one.
    void AppendCopy(size_t start, size_t length)
    {
        const size_t count = std::min(length, capacity_ - count_);
        dropped_ = dropped_ || count < length;
        Index *out = indices_.get() + count_;
        const Index *in = indices_.get() + start;
        if (count_ - start >= CopyChunk) {
            for (size_t i = 0; i < count; i += CopyChunk)
                std::memcpy(out + i, in + i, CopyChunk * sizeof(Index));
        } else {
            for (size_t i = 0; i < count; ++i)
                out[i] = in[i];
        }
        count_ += count;
    }

    // Appends a string given last index first.
    void AppendReversed(const Index *reversed, size_t length)
    {
        const size_t count = std::min(length, capacity_ - count_);
        dropped_ = dropped_ || count < length;
        for (size_t i = 0; i < count; ++i)
            indices_[count_ + i] = reversed[length - 1 - i];
        count_ += count;
    }

    // Writes the rows completed so far; with `all`, the last incomplete one too.
    void WriteRows(bool all)
    {
        if (width_ == 0)
            return;
        while (count_ - written_ >= width_ || (all && count_ > written_)) {
            const size_t count = std::min(width_, count_ - written_);
            if (TBGRAPixel *row = RowAt(static_cast<int>(written_ / width_)))
                WriteRow(indices_.get() + written_, row, count);
            written_ += count;
        }
    }

private:
    static constexpr size_t ColorSlots = 256;
    static constexpr size_t CopyChunk = 16 / sizeof(Index);

    TBGRAPixel *RowAt(int fileRow)
    {
        const int height = bitmap_.Height();
        if (!interlaced_)
            return fileRow < height ? bitmap_.ScanLine(fileRow) : nullptr;
        for (const InterlacePass &pass : InterlacePasses) {
            const int rows = std::max(0, (height - pass.startRow + pass.rowStep - 1) / pass.rowStep);
            if (fileRow < rows)
                return bitmap_.ScanLine(pass.startRow + fileRow * pass.rowStep);
            fileRow -= rows;
        }
        return nullptr;
    }

    void WriteRow(const Index *indices, TBGRAPixel *row, size_t count) const
    {
        if (everyIndexHasAColor_) {
            for (size_t x = 0; x < count; ++x)
                row[x] = colors_[indices[x]];
            return;
        }
        for (size_t x = 0; x < count; ++x) {
            const size_t index = indices[x];
            if (index < colorCount_ && index != transparent_)
                row[x] = colors_[index];
        }
    }

    TBGRABitmap &bitmap_;
    bool interlaced_;
    size_t width_;
    size_t capacity_;
    PictureBuffer<Index> indices_;
    size_t count_ = 0;
    bool dropped_ = false;
    size_t written_ = 0;
    size_t colorCount_;
    size_t transparent_ = SIZE_MAX;
    // No index is transparent or beyond the colours: every pixel takes its colour without a test.
    bool everyIndexHasAColor_ = false;
    std::array<TBGRAPixel, ColorSlots> colors_{};
};

// Takes codes out of the sub-blocks, least significant bit first.
class GifCodeReader {
public:
    explicit GifCodeReader(TStream &stream) : stream_(stream) {}

    bool EndOfData() const { return endOfData_; }

    // The next code; a sub-block length of 0 ends the data and reads as `endCode`.
    int Read(int width, int endCode)
    {
        while (bitCount_ < width) {
            if (blockRemaining_ == 0) {
                uint8_t length = 0;
                if (stream_.Read(&length, 1) != 1)
                    throw Exception("Unexpected end of stream");
                if (length == 0) {
                    endOfData_ = true;
                    return endCode;
                }
                // A short read keeps the earlier bytes of the buffer; the next length byte then fails.
                stream_.Read(block_.data(), length);
                blockPosition_ = 0;
                blockRemaining_ = length;
            }
            bits_ |= static_cast<uint32_t>(block_[blockPosition_++]) << bitCount_;
            bitCount_ += 8;
            --blockRemaining_;
        }
        const int code = static_cast<int>(bits_ & ((1u << width) - 1));
        bits_ >>= width;
        bitCount_ -= width;
        return code;
    }

private:
    TStream &stream_;
    uint32_t bits_ = 0;
    int bitCount_ = 0;
    std::array<uint8_t, 256> block_{};
    int blockPosition_ = 0;
    int blockRemaining_ = 0;
    bool endOfData_ = false;
};

// The decoder's code table: each entry is a prefix entry (or none) and a suffix index. While every
// code refers to entries already defined, an entry's string never changes, so it is copied from
// where it was first written (its start and length) instead of walking its prefixes. Data that
// refers to an entry before defining it makes strings that can change, even loop; from then until
// the next clear code every string is found by walking its prefixes.
template <class Index> class GifDecoderTable {
public:
    explicit GifDecoderTable(int minimumCodeSize)
        : clearCode_(1 << minimumCodeSize), initialWidth_(GifBitDepth(clearCode_ + 3))
    {
        for (int i = 0; i < MaxCodeCount; ++i) {
            const auto root = static_cast<Index>(i < clearCode_ ? i : 0);
            suffix_[static_cast<size_t>(i)] = root;
            first_[static_cast<size_t>(i)] = root;
            length_[static_cast<size_t>(i)] = 1;
        }
        prefix_.fill(NoPrefix);
        Reset();
    }

    // Prefix links followed and indices copied so far.
    uint64_t Steps() const { return steps_; }

    int ClearCode() const { return clearCode_; }
    int EndCode() const { return clearCode_ + 1; }
    int NextCode() const { return nextCode_; }
    int Width() const { return width_; }

    // Only entries below the next free code are ever stored, so only those need emptying: a clear code
    // costs what the codes since the last one added.
    void Reset()
    {
        if (nextCode_ > clearCode_) {
            std::fill(prefix_.begin() + clearCode_, prefix_.begin() + nextCode_, NoPrefix);
            std::fill(suffix_.begin() + clearCode_, suffix_.begin() + nextCode_, 0);
        }
        nextCode_ = clearCode_ + 2;
        width_ = initialWidth_;
        stable_ = true;
    }

    // Where the string last output was written, and whether all of it was.
    struct Place {
        size_t start = 0;
        bool whole = true;
    };
    Place LastPlace() const { return last_; }

    // A new entry: the prefix's string, written at `prefixPlace` just before the string that
    // starts with `suffix`.
    void Add(int prefix, Index suffix, Place prefixPlace)
    {
        if (nextCode_ == MaxCodeCount)
            return;
        const auto entry = static_cast<size_t>(nextCode_);
        prefix_[entry] = static_cast<int16_t>(prefix);
        suffix_[entry] = suffix;
        stable_ = stable_ && prefix < nextCode_ && prefixPlace.whole;
        if (stable_) {
            const auto from = static_cast<size_t>(prefix);
            first_[entry] = first_[from];
            length_[entry] = static_cast<uint16_t>(length_[from] + 1);
            start_[entry] = prefixPlace.start;
        }
        ++nextCode_;
        if (nextCode_ == (1 << width_) && nextCode_ < MaxCodeCount)
            ++width_;
    }

    bool Full() const { return nextCode_ == MaxCodeCount; }

    Index FirstIndex(int code)
    {
        if (stable_)
            return first_[static_cast<size_t>(code)];
        int steps = 0;
        for (; HasPrefix(code); ++steps)
            code = Prefix(code, steps);
        steps_ += static_cast<uint64_t>(steps);
        return suffix_[static_cast<size_t>(code)];
    }

    // Appends the string of `code`.
    void Output(int code, GifIndexRows<Index> &rows)
    {
        if (code >= nextCode_)
            stable_ = false;
        last_.start = rows.Count();
        const size_t entry = static_cast<size_t>(code);
        if (stable_) {
            if (code < clearCode_)
                rows.Append(suffix_[entry]);
            else
                rows.AppendCopy(start_[entry], length_[entry]);
            steps_ += length_[entry];
            last_.whole = rows.Count() - last_.start == length_[entry];
            return;
        }
        int length = 0;
        stack_[static_cast<size_t>(length++)] = suffix_[entry];
        while (HasPrefix(code)) {
            code = Prefix(code, length);
            stack_[static_cast<size_t>(length++)] = suffix_[static_cast<size_t>(code)];
        }
        steps_ += static_cast<uint64_t>(length);
        rows.AppendReversed(stack_.data(), static_cast<size_t>(length));
    }

private:
    static constexpr int16_t NoPrefix = -1;

    bool HasPrefix(int code) const { return prefix_[static_cast<size_t>(code)] != NoPrefix; }

    // A chain of more steps than the table has entries can only loop back on itself.
    int Prefix(int code, int stepsTaken) const
    {
        if (stepsTaken >= MaxCodeCount - 1)
            throw Exception("Circular reference in prefix");
        return prefix_[static_cast<size_t>(code)];
    }

    int clearCode_;
    int initialWidth_;
    int nextCode_ = MaxCodeCount;
    int width_ = 0;
    bool stable_ = true;
    uint64_t steps_ = 0;
    Place last_;
    std::array<int16_t, MaxCodeCount> prefix_{};
    std::array<Index, MaxCodeCount> suffix_{};
    std::array<Index, MaxCodeCount> first_{};
    std::array<uint16_t, MaxCodeCount> length_{};
    std::array<size_t, MaxCodeCount> start_{};
    std::array<Index, MaxCodeCount> stack_{};
};

// Once every pixel has its index, strings are no longer spelt out: the codes are only followed to find
// where the data ends, the table counting its entries for the code width. Until then each code costs
// table steps in proportion to the indices it writes.
template <class Index>
void DecodeCodes(GifCodeReader &codes, GifDecoderTable<Index> &table, GifIndexRows<Index> &pixels)
{
    const auto output = [&](int code) {
        if (pixels.Full())
            pixels.Drop();
        else
            table.Output(code, pixels);
    };
    // The first index of a string, needed only for an entry the table still has room for.
    const auto firstIndex = [&](int code) { return table.Full() || pixels.Full() ? Index{0} : table.FirstIndex(code); };
    // Data that does not start with a clear code has no string before its first code.
    int previous = -1;
    for (;;) {
        int code = codes.Read(table.Width(), table.EndCode());
        if (code == table.EndCode() || pixels.Finished() || codes.EndOfData())
            return;
        if (code == table.ClearCode()) {
            table.Reset();
            do
                code = codes.Read(table.Width(), table.EndCode());
            while (code == table.ClearCode());
            if (code == table.EndCode())
                return;
            output(code);
        } else if (code < table.NextCode()) {
            const auto previousPlace = table.LastPlace();
            output(code);
            if (previous >= 0)
                table.Add(previous, firstIndex(code), previousPlace);
        } else if (code == table.NextCode() && previous >= 0) {
            table.Add(previous, firstIndex(previous), table.LastPlace());
            output(code);
        } else {
            return;
        }
        pixels.WriteRows(false);
        previous = code;
    }
}

thread_local uint64_t tableSteps = 0;

} // namespace

uint64_t GifLzwTableSteps()
{
    return tableSteps;
}

int GifBitDepth(int64_t count)
{
    int depth = 0;
    while (depth < 30 && (int64_t{1} << depth) < count)
        ++depth;
    return depth;
}

namespace {

template <class Index>
void DecodeIndices(GifCodeReader &codes, int minimumCodeSize, TBGRABitmap &bitmap, std::span<const TBGRAPixel> palette,
                   int transparentIndex, bool interlaced)
{
    GifIndexRows<Index> rows(bitmap, palette, transparentIndex, interlaced, size_t{1} << minimumCodeSize);
    // The rows that were decoded are written even when the data then turns out broken.
    struct WriteOnExit {
        GifIndexRows<Index> &rows;
        ~WriteOnExit() { rows.WriteRows(true); }
    } writeOnExit{rows};
    GifDecoderTable<Index> table(minimumCodeSize);
    struct CountSteps {
        const GifDecoderTable<Index> &table;
        ~CountSteps() { tableSteps += table.Steps(); }
    } countSteps{table};
    DecodeCodes(codes, table, rows);
}

} // namespace

void DecodeGifLzw(TStream &stream, TBGRABitmap &bitmap, std::span<const TBGRAPixel> palette, int transparentIndex,
                  bool interlaced)
{
    const int minimumCodeSize = stream.ReadByte();
    GifCodeReader codes(stream);
    if (minimumCodeSize <= 8)
        DecodeIndices<uint8_t>(codes, minimumCodeSize, bitmap, palette, transparentIndex, interlaced);
    else if (minimumCodeSize <= MaxMinimumCodeSize)
        DecodeIndices<uint16_t>(codes, minimumCodeSize, bitmap, palette, transparentIndex, interlaced);
    if (!codes.EndOfData() && stream.ReadByte() != 0)
        throw Exception("Invalid GIF format: expecting block terminator");
}

void EncodeGifLzw(TStream &stream, std::span<const uint8_t> indices, int width, int height, int bitDepth)
{
    if (bitDepth > 8)
        throw Exception("Maximum bit depth is 8");
    bitDepth = std::max(bitDepth, 2);
    const uint64_t count =
        CheckedSize::Multiply(static_cast<uint64_t>(std::max(width, 0)), static_cast<uint64_t>(std::max(height, 0)));
    if (count > indices.size())
        throw Exception("Internal error");
    stream.WriteByte(static_cast<uint8_t>(bitDepth));

    const int clearCode = 1 << bitDepth;
    const int endCode = clearCode + 1;
    const int firstFreeCode = clearCode + 2;
    GifCodePacker packer;
    GifStringTable strings;
    int codeWidth = GifBitDepth(firstFreeCode + 1);
    int nextCode = firstFreeCode;
    const auto reset = [&] {
        strings.Clear();
        packer.Write(clearCode, codeWidth);
        codeWidth = GifBitDepth(firstFreeCode + 1);
        nextCode = firstFreeCode;
    };

    reset();
    size_t position = 0;
    while (position < count) {
        int current = indices[position++];
        if (current >= clearCode)
            throw Exception("Internal error");
        while (position < count) {
            const uint8_t index = indices[position];
            const int extended = strings.Find(current, index);
            if (extended < 0) {
                strings.Add(current, index, nextCode++);
                break;
            }
            current = extended;
            ++position;
        }
        packer.Write(current, codeWidth);
        if (nextCode < MaxCodeCount) {
            if ((1 << codeWidth) < nextCode)
                ++codeWidth;
        } else {
            reset();
        }
    }
    packer.Write(endCode, codeWidth);
    WriteGifSubBlocks(stream, packer.Finish());
    stream.WriteByte(0);
}

void GifCodePacker::Write(int code, int width)
{
    bits_ |= static_cast<uint32_t>(code) << bitCount_;
    bitCount_ += width;
    while (bitCount_ >= 8) {
        bytes_.push_back(static_cast<uint8_t>(bits_));
        bits_ >>= 8;
        bitCount_ -= 8;
    }
}

void GifCodePacker::WriteFullSubBlocks(TStream &stream)
{
    const auto whole = static_cast<ptrdiff_t>(bytes_.size() / 255 * 255);
    WriteGifSubBlocks(stream, std::span(bytes_.data(), static_cast<size_t>(whole)));
    bytes_.erase(bytes_.begin(), bytes_.begin() + whole);
}

std::vector<uint8_t> GifCodePacker::Finish()
{
    if (bitCount_ > 0)
        bytes_.push_back(static_cast<uint8_t>(bits_));
    bits_ = 0;
    bitCount_ = 0;
    return std::move(bytes_);
}

void WriteGifSubBlocks(TStream &stream, std::span<const uint8_t> data)
{
    while (!data.empty()) {
        const size_t length = std::min<size_t>(data.size(), 255);
        stream.WriteByte(static_cast<uint8_t>(length));
        stream.WriteBuffer(data.data(), static_cast<int64_t>(length));
        data = data.subspan(length);
    }
}

void GifStringTable::Clear()
{
    keys_.fill(0);
}

size_t GifStringTable::SlotOf(uint32_t key) const
{
    size_t slot = (key * 2654435761u) >> 19;
    while (keys_[slot] != 0 && keys_[slot] != key)
        slot = (slot + 1) % SlotCount;
    return slot;
}

int GifStringTable::Find(int prefix, uint8_t index) const
{
    // Keys are stored plus one so that 0 marks a free slot.
    const uint32_t key = ((static_cast<uint32_t>(prefix) << 8) | index) + 1;
    const size_t slot = SlotOf(key);
    return keys_[slot] == key ? codes_[slot] : -1;
}

void GifStringTable::Add(int prefix, uint8_t index, int code)
{
    const uint32_t key = ((static_cast<uint32_t>(prefix) << 8) | index) + 1;
    const size_t slot = SlotOf(key);
    keys_[slot] = key;
    codes_[slot] = static_cast<uint16_t>(code);
}
