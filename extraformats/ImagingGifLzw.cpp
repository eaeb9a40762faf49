#include "ImagingGifLzw.h"

#include <array>
#include <vector>

namespace Imaging {

namespace {

constexpr int MaxCodeSize = 12;
constexpr int TableSize = 1 << MaxCodeSize;
constexpr const char *DecodingError = "Error when decoding GIF LZW data";

// Bits least significant first from the sub-blocks' bytes taken end to end. A sub-block whose
// size passes the end of the data gives the bytes that are there.
class TLzwBitReader {
public:
    explicit TLzwBitReader(std::span<const uint8_t> subBlocks)
    {
        size_t at = 0;
        while (at < subBlocks.size() && subBlocks[at] != 0) {
            const size_t size = std::min<size_t>(subBlocks[at], subBlocks.size() - at - 1);
            bytes_.insert(bytes_.end(), subBlocks.begin() + static_cast<std::ptrdiff_t>(at + 1),
                          subBlocks.begin() + static_cast<std::ptrdiff_t>(at + 1 + size));
            at += 1 + size;
        }
    }

    // The next code of `bits` bits; false when the data ends before it is complete.
    bool Read(int bits, int &code)
    {
        while (count_ < bits) {
            if (at_ >= bytes_.size())
                return false;
            buffer_ |= static_cast<uint32_t>(bytes_[at_++]) << count_;
            count_ += 8;
        }
        code = static_cast<int>(buffer_ & ((1u << bits) - 1));
        buffer_ >>= bits;
        count_ -= bits;
        return true;
    }

private:
    std::vector<uint8_t> bytes_;
    size_t at_ = 0;
    uint32_t buffer_ = 0;
    int count_ = 0;
};

// Where the next pixel of a frame goes: rows in order, or in the four interlace passes.
class TPixelCursor {
public:
    TPixelCursor(TImageData &image, bool interlaced) : image_(image), interlaced_(interlaced) {}

    bool Done() const { return row_ >= image_.Height; }

    void Put(uint8_t index)
    {
        image_.Row(row_)[column_] = index;
        if (++column_ == image_.Width) {
            column_ = 0;
            NextRow();
        }
    }

private:
    void NextRow()
    {
        static constexpr std::array<int, 4> PassStart = {0, 4, 2, 1};
        static constexpr std::array<int, 4> PassStep = {8, 8, 4, 2};
        if (!interlaced_) {
            ++row_;
            return;
        }
        row_ += PassStep[static_cast<size_t>(pass_)];
        while (row_ >= image_.Height && pass_ < 3)
            row_ = PassStart[static_cast<size_t>(++pass_)];
    }

    TImageData &image_;
    bool interlaced_;
    int row_ = 0;
    int column_ = 0;
    int pass_ = 0;
};

} // namespace

bool HasGifLzwCodeSize(std::span<const uint8_t> data)
{
    return !data.empty() && data[0] >= 2 && data[0] <= 9;
}

void DecodeGifLzw(std::span<const uint8_t> data, TImageData &image, bool interlaced)
{
    const int minimumCodeSize = data.empty() ? 0 : data[0];
    if (!HasGifLzwCodeSize(data))
        RaiseImaging(DecodingError);
    TLzwBitReader codes(data.subspan(1));
    TPixelCursor out(image, interlaced);

    const int clearCode = 1 << minimumCodeSize;
    const int endCode = clearCode + 1;
    const int literalMask = clearCode - 1;
    // Zeroed, so a code that names an entry never entered expands to index 0 instead of stray values.
    std::vector<uint16_t> prefix(TableSize, 0);
    std::vector<uint16_t> suffix(TableSize, 0);
    std::vector<uint16_t> stack;
    stack.reserve(TableSize + 2);

    int codeSize = minimumCodeSize + 1;
    int nextFree = clearCode + 2;
    bool tableFull = false;
    int oldCode = 0;
    int lastCharacter = 0;
    // A stream that does not begin with a clear code is read as if it did.
    bool firstOfTable = true;
    int code = 0;
    while (!out.Done() && codes.Read(codeSize, code)) {
        if (code == clearCode) {
            codeSize = minimumCodeSize + 1;
            nextFree = clearCode + 2;
            tableFull = false;
            firstOfTable = true;
            continue;
        }
        if (code == endCode)
            break;
        if (firstOfTable) {
            oldCode = lastCharacter = code & literalMask;
            out.Put(static_cast<uint8_t>(lastCharacter));
            firstOfTable = false;
            continue;
        }
        stack.clear();
        int current = code;
        if (code >= nextFree) {
            stack.push_back(static_cast<uint16_t>(lastCharacter));
            current = oldCode;
        }
        // Forged data can make the chain loop; no real chain is longer than the table.
        for (int steps = 0; current > literalMask; ++steps) {
            if (steps >= TableSize)
                RaiseImaging(DecodingError);
            stack.push_back(suffix[static_cast<size_t>(current)]);
            current = prefix[static_cast<size_t>(current)];
        }
        lastCharacter = current;
        stack.push_back(static_cast<uint16_t>(current));
        while (!stack.empty() && !out.Done()) {
            out.Put(static_cast<uint8_t>(stack.back()));
            stack.pop_back();
        }
        if (!tableFull) {
            prefix[static_cast<size_t>(nextFree)] = static_cast<uint16_t>(oldCode);
            suffix[static_cast<size_t>(nextFree)] = static_cast<uint16_t>(lastCharacter);
            if (++nextFree == 1 << codeSize) {
                if (codeSize < MaxCodeSize)
                    ++codeSize;
                else
                    tableFull = true;
            }
        }
        oldCode = code;
    }
}

namespace {

constexpr int EncoderMinimumCodeSize = 8;
constexpr int EncoderClearCode = 1 << EncoderMinimumCodeSize;
constexpr int EncoderEndCode = EncoderClearCode + 1;
constexpr int EncoderFirstFreeCode = EncoderClearCode + 2;
// The last code entered before the table starts again: two below the 12-bit limit leaves room
// for the pending string's code and the clear code, which the decoder reads at 12 bits.
constexpr int EncoderLastCode = 4093;
constexpr int HashSlots = 17777;
constexpr int SubBlockSize = 255;

// Codes packed least significant bit first into size-prefixed sub-blocks.
class TCodePacker {
public:
    explicit TCodePacker(std::vector<uint8_t> &out) : out_(out) {}

    void Write(int code, int bits)
    {
        buffer_ |= static_cast<uint32_t>(code) << count_;
        count_ += bits;
        while (count_ >= 8) {
            PutByte(static_cast<uint8_t>(buffer_));
            buffer_ >>= 8;
            count_ -= 8;
        }
    }

    void Finish()
    {
        if (count_ > 0)
            PutByte(static_cast<uint8_t>(buffer_));
        FlushBlock();
        out_.push_back(0);
    }

private:
    void PutByte(uint8_t byte)
    {
        block_[blockSize_++] = byte;
        if (blockSize_ == SubBlockSize)
            FlushBlock();
    }
    void FlushBlock()
    {
        if (blockSize_ == 0)
            return;
        out_.push_back(static_cast<uint8_t>(blockSize_));
        out_.insert(out_.end(), block_.begin(), block_.begin() + blockSize_);
        blockSize_ = 0;
    }

    std::vector<uint8_t> &out_;
    std::array<uint8_t, SubBlockSize> block_{};
    int blockSize_ = 0;
    uint32_t buffer_ = 0;
    int count_ = 0;
};

// The strings entered so far, found by open addressing on a hash of the string.
class TStringTable {
public:
    TStringTable() : slots_(HashSlots) {}

    void Clear() { std::fill(slots_.begin(), slots_.end(), Node{}); }

    // The slot holding the string (prefix code, then the pixel), or the free slot for it.
    int Find(int hash, int prefix, uint8_t pixel) const
    {
        int slot = hash;
        while (slots_[static_cast<size_t>(slot)].Prefix >= 0 && !(slots_[static_cast<size_t>(slot)].Prefix == prefix &&
                                                                  slots_[static_cast<size_t>(slot)].Pixel == pixel))
            slot = slot + 1 == HashSlots ? 0 : slot + 1;
        return slot;
    }
    bool Used(int slot) const { return slots_[static_cast<size_t>(slot)].Prefix >= 0; }
    int Code(int slot) const { return slots_[static_cast<size_t>(slot)].Code; }
    void Enter(int slot, int prefix, uint8_t pixel, int code)
    {
        slots_[static_cast<size_t>(slot)] = {prefix, code, pixel};
    }

private:
    struct Node {
        int Prefix = -1;
        int Code = 0;
        uint8_t Pixel = 0;
    };
    std::vector<Node> slots_;
};

int OnePixelHash(uint8_t pixel)
{
    return (pixel * 301 + 903) % HashSlots;
}

} // namespace

std::vector<uint8_t> EncodeGifLzw(std::span<const uint8_t> pixels)
{
    std::vector<uint8_t> out{EncoderMinimumCodeSize};
    TCodePacker codes(out);
    TStringTable table;
    int codeSize = EncoderMinimumCodeSize + 1;
    int nextCode = EncoderFirstFreeCode;
    codes.Write(EncoderClearCode, codeSize);

    int current = -1; // no pending string
    int hash = 0;
    int length = 0;
    for (const uint8_t pixel : pixels) {
        if (current < 0) {
            current = pixel;
            hash = OnePixelHash(pixel);
            length = 1;
            continue;
        }
        const int extendedHash = static_cast<int>(static_cast<int64_t>(hash) * (length + pixel + 4) % HashSlots);
        const int slot = table.Find(extendedHash, current, pixel);
        if (table.Used(slot)) {
            current = table.Code(slot);
            hash = extendedHash;
            ++length;
            continue;
        }
        codes.Write(current, codeSize);
        const int entered = nextCode++;
        table.Enter(slot, current, pixel, entered);
        current = pixel;
        hash = OnePixelHash(pixel);
        length = 1;
        if (entered == 1 << codeSize) {
            ++codeSize;
        } else if (entered > EncoderLastCode) {
            codes.Write(current, codeSize);
            codes.Write(EncoderClearCode, codeSize);
            table.Clear();
            codeSize = EncoderMinimumCodeSize + 1;
            nextCode = EncoderFirstFreeCode;
            current = -1;
        }
    }
    if (current >= 0)
        codes.Write(current, codeSize);
    // A decoder widens its codes as soon as its next free code fills the width, one entry before
    // this encoder does; the end code is written at the width the decoder then reads.
    const bool decoderWidened = nextCode == 1 << codeSize && codeSize < MaxCodeSize;
    codes.Write(EncoderEndCode, decoderWidened ? codeSize + 1 : codeSize);
    codes.Finish();
    return out;
}

} // namespace Imaging
