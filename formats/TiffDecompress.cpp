#include "TiffDecompress.h"

#include "Exceptions.h"

#include <algorithm>
#include <zlib.h>

namespace {

constexpr unsigned ClearCode = 256;
constexpr unsigned EndOfInformation = 257;
constexpr unsigned FirstTableCode = 258;
constexpr size_t MaxTableEntries = 4096 - FirstTableCode;

[[noreturn]] void LzwOutOfBounds()
{
    throw Exception("LZW code out of bounds");
}

// Reads the codes of one chunk in either bit order.
class LzwCodeReader {
public:
    explicit LzwCodeReader(std::span<const uint8_t> input) : input_(input), msbFirst_(input[0] == 0x80) {}

    bool MsbFirst() const { return msbFirst_; }
    unsigned Width() const { return width_; }
    void SetWidth(unsigned width) { width_ = width; }
    uint64_t BitsLeft() const { return (input_.size() - next_) * 8 + held_; }

    // The next code, or end of information once the input runs out.
    unsigned Next()
    {
        while (held_ < width_) {
            if (next_ >= input_.size())
                return EndOfInformation;
            const uint32_t byte = input_[next_++];
            buffer_ = msbFirst_ ? (buffer_ << 8) | byte : buffer_ | (byte << held_);
            held_ += 8;
        }
        const uint32_t mask = (uint32_t{1} << width_) - 1;
        unsigned code;
        if (msbFirst_) {
            code = (buffer_ >> (held_ - width_)) & mask;
        } else {
            code = buffer_ & mask;
            buffer_ >>= width_;
        }
        held_ -= width_;
        if (msbFirst_)
            buffer_ &= (uint32_t{1} << held_) - 1;
        return code;
    }

private:
    std::span<const uint8_t> input_;
    bool msbFirst_;
    size_t next_ = 0;
    uint32_t buffer_ = 0;
    unsigned held_ = 0;
    unsigned width_ = 9;
};

// The string table: every entry is an earlier code plus one byte, so strings are
// written by walking back through their prefixes.
class LzwTable {
public:
    size_t Size() const { return entries_.size(); }
    void Clear() { entries_.clear(); }

    bool Holds(unsigned code) const { return code < 256 || (code >= FirstTableCode && code - FirstTableCode < Size()); }

    size_t Length(unsigned code) const { return code < 256 ? 1 : entries_[code - FirstTableCode].length; }
    uint8_t First(unsigned code) const
    {
        return code < 256 ? static_cast<uint8_t>(code) : entries_[code - FirstTableCode].first;
    }

    void Write(unsigned code, std::vector<uint8_t> &output) const
    {
        if (!Holds(code))
            LzwOutOfBounds();
        const size_t length = Length(code);
        output.resize(output.size() + length);
        uint8_t *out = output.data() + output.size();
        while (code >= 256) {
            const Entry &entry = entries_[code - FirstTableCode];
            *--out = entry.last;
            code = entry.prefix;
        }
        *--out = static_cast<uint8_t>(code);
    }

    // False when the table is full and the entry was dropped.
    bool Add(unsigned prefix, uint8_t last)
    {
        if (Size() >= MaxTableEntries)
            return false;
        entries_.push_back({prefix, static_cast<uint32_t>(Length(prefix) + 1), First(prefix), last});
        return true;
    }

private:
    struct Entry {
        unsigned prefix;
        uint32_t length;
        uint8_t first;
        uint8_t last;
    };
    std::vector<Entry> entries_;
};

void GrowWidthAfterAdd(const LzwTable &table, LzwCodeReader &codes)
{
    const size_t next = table.Size() + FirstTableCode + (codes.MsbFirst() ? 1 : 0);
    // A writer may end its data just before the width would grow.
    if ((next == 512 || next == 1024 || next == 2048) && codes.BitsLeft() > codes.Width())
        codes.SetWidth(codes.Width() + 1);
}

} // namespace

std::vector<uint8_t> DecodeLzwChunk(std::span<const uint8_t> input, size_t outputLimit)
{
    std::vector<uint8_t> output;
    if (input.empty())
        return output;
    output.reserve(std::min(input.size() * 2, outputLimit));
    LzwCodeReader codes(input);
    LzwTable table;
    bool havePrevious = false;
    unsigned previous = 0;
    while (output.size() < outputLimit) {
        unsigned code = codes.Next();
        if (code == EndOfInformation)
            break;
        if (code == ClearCode) {
            table.Clear();
            codes.SetWidth(9);
            code = codes.Next();
            if (code == EndOfInformation)
                break;
            if (code == ClearCode)
                LzwOutOfBounds();
            table.Write(code, output);
        } else if (table.Holds(code)) {
            table.Write(code, output);
            if (havePrevious && table.Add(previous, table.First(code)))
                GrowWidthAfterAdd(table, codes);
        } else if (havePrevious && code == FirstTableCode + table.Size()) {
            const uint8_t first = table.First(previous);
            table.Write(previous, output);
            output.push_back(first);
            if (table.Add(previous, first))
                GrowWidthAfterAdd(table, codes);
        } else {
            LzwOutOfBounds();
        }
        previous = code;
        havePrevious = true;
    }
    if (output.size() > outputLimit)
        output.resize(outputLimit);
    return output;
}

std::vector<uint8_t> DecodePackBitsChunk(std::span<const uint8_t> input, size_t outputLimit)
{
    // A run of two bytes can stand for 128, so the output is sized from the runs, up to what the caller can use.
    size_t total = 0;
    for (size_t at = 0; at < input.size() && total < outputLimit;) {
        const int n = static_cast<int8_t>(input[at]);
        if (n == -128) {
            at += 1;
        } else if (n < 0) {
            total += static_cast<size_t>(1 - n);
            at += 2;
        } else {
            total += static_cast<size_t>(n + 1);
            at += static_cast<size_t>(n) + 2;
        }
    }
    total = std::min(total, outputLimit);
    std::vector<uint8_t> output(total, 0);
    size_t written = 0;
    for (size_t at = 0; at < input.size() && written < total;) {
        const int n = static_cast<int8_t>(input[at++]);
        if (n == -128)
            continue;
        if (n < 0) {
            if (at >= input.size())
                break;
            const size_t count = std::min<size_t>(static_cast<size_t>(1 - n), total - written);
            std::fill_n(output.begin() + static_cast<ptrdiff_t>(written), count, input[at++]);
            written += count;
        } else {
            const size_t available = std::min({static_cast<size_t>(n) + 1, input.size() - at, total - written});
            std::copy_n(input.begin() + static_cast<ptrdiff_t>(at), available,
                        output.begin() + static_cast<ptrdiff_t>(written));
            at += available;
            written += available;
        }
    }
    return output;
}

TInflateResult InflateChunk(std::span<const uint8_t> input, size_t sizeGuess, size_t outputLimit)
{
    TInflateResult result;
    if (input.empty())
        return result;
    z_stream stream{};
    if (inflateInit(&stream) != Z_OK) {
        result.Message = "inflateInit failed";
        return result;
    }
    // Deflate can expand one byte to at most 1032, so a bigger first buffer would never fill.
    const size_t largestPossible = input.size() * 1032 + 1024;
    size_t size = sizeGuess == 0 ? input.size() : sizeGuess;
    size = std::min({size, outputLimit, largestPossible});
    result.Bytes.resize(size);
    stream.next_in = const_cast<Bytef *>(input.data());
    stream.avail_in = static_cast<uInt>(std::min<size_t>(input.size(), UINT32_MAX));
    size_t produced = 0;
    for (;;) {
        if (produced == result.Bytes.size()) {
            if (produced >= outputLimit)
                break;
            size_t grown = size < 128 ? size + 128 : size * 2;
            if (size > 0xFFFFFBFF) {
                inflateEnd(&stream);
                result.Message = "inflate decompression failed, because not enough space";
                return result;
            }
            size = std::min(grown, outputLimit);
            result.Bytes.resize(size);
        }
        stream.next_out = result.Bytes.data() + produced;
        stream.avail_out = static_cast<uInt>(std::min<size_t>(result.Bytes.size() - produced, UINT32_MAX));
        const uInt roomBefore = stream.avail_out;
        const int status = inflate(&stream, Z_NO_FLUSH);
        produced += roomBefore - stream.avail_out;
        if (status == Z_STREAM_END)
            break;
        if (status != Z_OK) {
            inflateEnd(&stream);
            result.Message = "inflate finish failed";
            return result;
        }
    }
    result.Bytes.resize(produced);
    if (inflateEnd(&stream) != Z_OK) {
        result.Message = "inflateEnd failed";
        return result;
    }
    result.Success = true;
    return result;
}
