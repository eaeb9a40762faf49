#include "GifLzw.h"

#include "CheckedSize.h"
#include "Exceptions.h"

#include <algorithm>

namespace {

constexpr int MaxCodeCount = 4096;
// Above this the clear code would leave no room in a 4096-entry table.
constexpr int MaxMinimumCodeSize = 11;

struct InterlacePass {
    int startRow;
    int rowStep;
};
constexpr InterlacePass InterlacePasses[] = {{0, 8}, {4, 8}, {2, 4}, {1, 2}};
constexpr int PassCount = 4;

// Puts decoded indices into the frame bitmap in file order, rows interlaced or not.
class GifPixelWriter {
public:
    GifPixelWriter(TBGRABitmap &bitmap, std::span<const TBGRAPixel> palette, int transparentIndex, bool interlaced)
        : bitmap_(bitmap), palette_(palette), transparentIndex_(transparentIndex), interlaced_(interlaced),
          pass_(interlaced ? 1 : PassCount), rowStep_(interlaced ? InterlacePasses[0].rowStep : 1)
    {
    }

    // Every row of a plain image has been written.
    bool Finished() const { return pass_ > PassCount; }

    void Put(int index)
    {
        if (y_ >= bitmap_.Height() && !StartNextPass())
            return;
        if (bitmap_.Width() == 0)
            return;
        if (x_ == 0)
            row_ = bitmap_.ScanLine(y_);
        if (index != transparentIndex_ && index >= 0 && static_cast<size_t>(index) < palette_.size())
            row_[x_] = palette_[static_cast<size_t>(index)];
        if (++x_ == bitmap_.Width()) {
            x_ = 0;
            y_ += rowStep_;
            if (!interlaced_ && y_ >= bitmap_.Height())
                pass_ = PassCount + 1;
        }
    }

private:
    // Moves an interlaced image on to the next pass that has a row; false when none has.
    bool StartNextPass()
    {
        if (!interlaced_)
            return false;
        while (y_ >= bitmap_.Height()) {
            if (pass_ >= PassCount)
                return false;
            ++pass_;
            y_ = InterlacePasses[pass_ - 1].startRow;
            rowStep_ = InterlacePasses[pass_ - 1].rowStep;
        }
        return true;
    }

    TBGRABitmap &bitmap_;
    std::span<const TBGRAPixel> palette_;
    int transparentIndex_;
    bool interlaced_;
    int pass_;
    int rowStep_;
    int x_ = 0;
    int y_ = 0;
    TBGRAPixel *row_ = nullptr;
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

// The decoder's code table: each entry is a prefix entry (or none) and a suffix index.
class GifDecoderTable {
public:
    explicit GifDecoderTable(int minimumCodeSize)
        : clearCode_(1 << minimumCodeSize), initialWidth_(GifBitDepth(clearCode_ + 3))
    {
        for (int i = 0; i < MaxCodeCount; ++i)
            suffix_[static_cast<size_t>(i)] = static_cast<uint8_t>(i < clearCode_ ? i : 0);
        Reset();
    }

    int ClearCode() const { return clearCode_; }
    int EndCode() const { return clearCode_ + 1; }
    int NextCode() const { return nextCode_; }
    int Width() const { return width_; }

    void Reset()
    {
        std::fill(prefix_.begin(), prefix_.end(), NoPrefix);
        std::fill(suffix_.begin() + clearCode_, suffix_.end(), 0);
        nextCode_ = clearCode_ + 2;
        width_ = initialWidth_;
    }

    void Add(int prefix, uint8_t suffix)
    {
        if (nextCode_ == MaxCodeCount)
            return;
        prefix_[static_cast<size_t>(nextCode_)] = static_cast<int16_t>(prefix);
        suffix_[static_cast<size_t>(nextCode_)] = suffix;
        ++nextCode_;
        if (nextCode_ == (1 << width_) && nextCode_ < MaxCodeCount)
            ++width_;
    }

    uint8_t FirstIndex(int code) const
    {
        for (int steps = 0; HasPrefix(code); ++steps)
            code = Prefix(code, steps);
        return suffix_[static_cast<size_t>(code)];
    }

    // Sends the string of `code` to the writer, first index first.
    void Output(int code, GifPixelWriter &pixels)
    {
        int length = 0;
        stack_[static_cast<size_t>(length++)] = suffix_[static_cast<size_t>(code)];
        while (HasPrefix(code)) {
            code = Prefix(code, length);
            stack_[static_cast<size_t>(length++)] = suffix_[static_cast<size_t>(code)];
        }
        while (length > 0)
            pixels.Put(stack_[static_cast<size_t>(--length)]);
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
    int nextCode_ = 0;
    int width_ = 0;
    std::array<int16_t, MaxCodeCount> prefix_{};
    std::array<uint8_t, MaxCodeCount> suffix_{};
    std::array<uint8_t, MaxCodeCount> stack_{};
};

void DecodeCodes(GifCodeReader &codes, GifDecoderTable &table, GifPixelWriter &pixels)
{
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
            table.Output(code, pixels);
        } else if (code < table.NextCode()) {
            table.Output(code, pixels);
            if (previous >= 0)
                table.Add(previous, table.FirstIndex(code));
        } else if (code == table.NextCode() && previous >= 0) {
            table.Add(previous, table.FirstIndex(previous));
            table.Output(code, pixels);
        } else {
            return;
        }
        previous = code;
    }
}

} // namespace

int GifBitDepth(int64_t count)
{
    int depth = 0;
    while (depth < 30 && (int64_t{1} << depth) < count)
        ++depth;
    return depth;
}

void DecodeGifLzw(TStream &stream, TBGRABitmap &bitmap, std::span<const TBGRAPixel> palette, int transparentIndex,
                  bool interlaced)
{
    GifPixelWriter pixels(bitmap, palette, transparentIndex, interlaced);
    const int minimumCodeSize = stream.ReadByte();
    GifCodeReader codes(stream);
    if (minimumCodeSize <= MaxMinimumCodeSize) {
        GifDecoderTable table(minimumCodeSize);
        DecodeCodes(codes, table, pixels);
    }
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
