#include "TiffDecompress.h"

#include "ByteReader.h"
#include "Exceptions.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <libdeflate.h>
#include <memory>
#include <zlib.h>

namespace {

constexpr unsigned ClearCode = 256;
constexpr unsigned EndOfInformation = 257;
constexpr unsigned FirstTableCode = 258;
constexpr size_t MaxTableEntries = 4096 - FirstTableCode;
// Each entry is one byte longer than an earlier string at most.
constexpr size_t MaxStringLength = MaxTableEntries + 1;

constexpr std::array<uint8_t, 256> ReversedBitsTable()
{
    std::array<uint8_t, 256> table{};
    for (unsigned byte = 0; byte < 256; ++byte) {
        unsigned reversed = 0;
        for (unsigned bit = 0; bit < 8; ++bit)
            reversed |= ((byte >> bit) & 1) << (7 - bit);
        table[byte] = static_cast<uint8_t>(reversed);
    }
    return table;
}

[[noreturn]] void LzwOutOfBounds()
{
    throw Exception("LZW code out of bounds");
}

// Reads the codes of one chunk, in the bit order of the template argument. Up to 64 bits are held at a time,
// so most codes take no memory read of their own; the next bit is kept at the top of the buffer (MSB first)
// or at the bottom (LSB first).
template <bool MsbFirst> class LzwCodeReader {
public:
    explicit LzwCodeReader(std::span<const uint8_t> input) : input_(input) {}

    static constexpr bool MsbOrder() { return MsbFirst; }
    unsigned Width() const { return width_; }
    void SetWidth(unsigned width) { width_ = width; }
    uint64_t BitsLeft() const { return (input_.size() - next_) * 8 + held_; }

    // The next code, or end of information once the input runs out.
    unsigned Next()
    {
        if (held_ < width_) {
            Refill();
            if (held_ < width_)
                return EndOfInformation;
        }
        unsigned code;
        if constexpr (MsbFirst) {
            code = static_cast<unsigned>(buffer_ >> (64 - width_));
            buffer_ <<= width_;
        } else {
            code = static_cast<unsigned>(buffer_ & ((uint64_t{1} << width_) - 1));
            buffer_ >>= width_;
        }
        held_ -= width_;
        return code;
    }

private:
    // Tops the buffer up to at least 56 bits. An eight-byte load may also bring in bits past the ones
    // counted; they are the stream's own next bits in their own places, so the next load ORs the same
    // values over them.
    void Refill()
    {
        if (input_.size() - next_ >= 8) {
            const uint8_t *p = input_.data() + next_;
            if constexpr (MsbFirst)
                buffer_ |= LoadU64BE(p) >> held_;
            else
                buffer_ |= LoadU64LE(p) << held_;
            next_ += (63 - held_) >> 3;
            held_ |= 56;
            return;
        }
        while (held_ <= 56 && next_ < input_.size()) {
            const uint64_t byte = input_[next_++];
            buffer_ |= MsbFirst ? byte << (56 - held_) : byte << held_;
            held_ += 8;
        }
    }

    std::span<const uint8_t> input_;
    size_t next_ = 0;
    uint64_t buffer_ = 0;
    unsigned held_ = 0;
    unsigned width_ = 9;
};

// A decoded string: where it starts in the output and its length, in one word so that the table stays small.
class LzwString {
public:
    LzwString() = default;
    LzwString(size_t start, size_t length) : packed_(uint64_t{start} << LengthBits | length) {}

    size_t Start() const { return static_cast<size_t>(packed_ >> LengthBits); }
    size_t Length() const { return static_cast<size_t>(packed_ & ((uint64_t{1} << LengthBits) - 1)); }
    // The same string one byte longer.
    LzwString Extended() const { return LzwString(packed_ + 1); }

private:
    static constexpr unsigned LengthBits = 13;
    static_assert(MaxStringLength < uint64_t{1} << LengthBits);
    explicit LzwString(uint64_t packed) : packed_(packed) {}

    uint64_t packed_ = 0;
};

// The first eight bytes of a string (fewer for a shorter one, then zero), as they lie in memory. Strings
// are mostly short, so they are written from here in one store: copying them from the output instead
// would read bytes only just written by stores of other sizes, and wait for those to reach memory.
class LzwHead {
public:
    LzwHead() = default;
    explicit LzwHead(uint8_t byte) : bytes_(uint64_t{byte} << ShiftOf(0)) {}

    uint8_t First() const { return static_cast<uint8_t>(bytes_ >> ShiftOf(0)); }
    // The head of the string followed by `byte`, for a string of `length` bytes.
    LzwHead Followed(size_t length, uint8_t byte) const
    {
        return length < 8 ? LzwHead(bytes_ | uint64_t{byte} << ShiftOf(length)) : *this;
    }
    void StoreTo(uint8_t *to) const { std::memcpy(to, &bytes_, 8); }

private:
    explicit LzwHead(uint64_t bytes) : bytes_(bytes) {}
    static constexpr unsigned ShiftOf(size_t index)
    {
        return static_cast<unsigned>(std::endian::native == std::endian::little ? 8 * index : 56 - 8 * index);
    }

    uint64_t bytes_ = 0;
};

// The decoded bytes, in a buffer the caller keeps from chunk to chunk. Every string of the table lies here
// where it was first written, so a long one is one copy from earlier output, not a walk back through its
// prefixes. Room for the longest string and one block more is kept past the bytes written, so strings are
// written in whole 8-byte blocks with no check of their own.
// The decoding loop holds this object in registers, so its state is plain values: the buffer's pointer is
// copied out of the vector (whose fields any output byte could alias), the rare growth is a call that never
// sees the object, and the limit and the room left are one mark checked once per code.
class LzwOutput {
public:
    // Decoding stops once `limit` bytes exist, so the buffer never needs more than that plus the room.
    LzwOutput(std::vector<uint8_t> &bytes, size_t sizeGuess, size_t limit)
        : bytes_(bytes), limit_(limit), sizeCap_(limit > SIZE_MAX - Room ? SIZE_MAX : limit + Room)
    {
        if (bytes_.size() < Room)
            bytes_.resize(std::min(std::max(sizeGuess, size_t{4096}) + Room, sizeCap_));
        data_ = bytes_.data();
        PlaceMark();
    }

    // Whether the caller still needs bytes; if so, there is room for the next code's string. Called before each.
    bool WantsMore()
    {
        if (size_ < mark_) [[likely]]
            return true;
        if (size_ >= limit_)
            return false;
        data_ = Grown(bytes_, size_, sizeCap_);
        PlaceMark();
        return true;
    }

    // Writes the string `head` begins, whose bytes lie at `earlier` (ending at or before the end of the
    // output; its first byte may be the one `head` writes first). A block may read past the string's end into
    // bytes this write made, but those only land past the string, where later output replaces them.
    LzwString Append(LzwString earlier, LzwHead head)
    {
        uint8_t *to = data_ + size_;
        head.StoreTo(to);
        const size_t length = earlier.Length();
        if (length > 8) [[unlikely]] {
            const uint8_t *from = data_ + earlier.Start();
            for (size_t done = 8; done < length; done += 8) {
                uint64_t block;
                std::memcpy(&block, from + done, 8);
                std::memcpy(to + done, &block, 8);
            }
        }
        const LzwString written(size_, length);
        size_ += length;
        return written;
    }

    std::span<const uint8_t> Result() const { return {data_, std::min(size_, limit_)}; }

private:
    // The longest string and a block's overreach.
    static constexpr size_t Room = MaxStringLength + 8;

    // Grows by doubling: one pass of zeroing per byte, not one per string.
    [[gnu::noinline]] static uint8_t *Grown(std::vector<uint8_t> &bytes, size_t size, size_t sizeCap)
    {
        bytes.resize(std::min(std::max(bytes.size() * 2, size + Room), sizeCap));
        return bytes.data();
    }

    // Below the mark the output wants more and has room; the buffer always holds at least `Room` bytes.
    void PlaceMark() { mark_ = std::min(limit_, bytes_.size() - Room); }

    std::vector<uint8_t> &bytes_;
    uint8_t *data_ = nullptr;
    size_t size_ = 0;
    size_t mark_ = 0;
    size_t limit_;
    size_t sizeCap_;
};

// The string of every code below the next one to define: the single bytes, then the entries. Clear and end
// of information have none. Until the first string after the start or a clear, no code is defined (the next
// one to define is 0), so the decoding loop needs no flag of its own for that.
struct LzwEntry {
    LzwString string;
    LzwHead head;
};

template <class CodeReader> class LzwTable {
public:
    using Entry = LzwEntry;

    LzwTable()
    {
        for (unsigned code = 0; code < ClearCode; ++code)
            entries_[code] = {LzwString(0, 1), LzwHead(static_cast<uint8_t>(code))};
    }

    unsigned NextCode() const { return next_; }
    bool Started() const { return next_ != 0; }
    void Start() { next_ = FirstTableCode; }
    bool Defines(unsigned code) const { return code < next_ && code - ClearCode > EndOfInformation - ClearCode; }
    const Entry &operator[](unsigned code) const { return entries_[code]; }

    void Clear()
    {
        next_ = 0;
        growAt_ = 512;
        PlaceMark();
    }

    // The string written last followed by `byte`, the first of the string written after it. Dropped when
    // the table is full: it goes to a spare slot past the table, and the next code to define stays put.
    void Add(const Entry &previous, uint8_t byte, CodeReader &codes)
    {
        const size_t length = previous.string.Length();
        entries_[next_] = {previous.string.Extended(), previous.head.Followed(length, byte)};
        if (++next_ == mark_) [[unlikely]]
            PassMark(codes);
    }

private:
    static constexpr unsigned CodeCount = 4096;

    // The mark is where the code width grows (early by one code when most significant bit first, as writers
    // of that variant do) or, past the last growth, where the table would overflow.
    void PlaceMark() { mark_ = growAt_ == 0 ? CodeCount + 1 : growAt_ - (CodeReader::MsbOrder() ? 1 : 0); }

    void PassMark(CodeReader &codes)
    {
        if (next_ > CodeCount) {
            next_ = CodeCount;
            return;
        }
        // A writer may end its data just before the width would grow.
        if (codes.BitsLeft() > codes.Width())
            codes.SetWidth(codes.Width() + 1);
        growAt_ = growAt_ == 2048 ? 0 : growAt_ * 2;
        PlaceMark();
    }

    std::unique_ptr<Entry[]> entries_ = std::make_unique<Entry[]>(CodeCount + 1);
    unsigned next_ = 0;
    unsigned growAt_ = 512;
    unsigned mark_ = growAt_ - (CodeReader::MsbOrder() ? 1 : 0);
};

template <class CodeReader>
std::span<const uint8_t> DecodeLzwCodes(std::span<const uint8_t> input, std::vector<uint8_t> &buffer,
                                        size_t outputLimit)
{
    LzwOutput output(buffer, std::min(input.size() * 2, outputLimit), outputLimit);
    CodeReader codes(input);
    LzwTable<CodeReader> table;
    // The string written last, where it was written.
    LzwEntry previous;
    while (output.WantsMore()) {
        unsigned code = codes.Next();
        if (table.Defines(code)) [[likely]] {
            const LzwEntry &entry = table[code];
            const LzwEntry current{output.Append(entry.string, entry.head), entry.head};
            table.Add(previous, current.head.First(), codes);
            previous = current;
            continue;
        }
        if (code == EndOfInformation)
            break;
        if (code == ClearCode) {
            table.Clear();
            codes.SetWidth(9);
            code = codes.Next();
            if (code == EndOfInformation)
                break;
        } else if (table.Started() && code == table.NextCode()) {
            // The code being defined: the previous string followed by its own first byte.
            const uint8_t first = previous.head.First();
            const LzwHead head = previous.head.Followed(previous.string.Length(), first);
            const LzwEntry current{output.Append(previous.string.Extended(), head), head};
            table.Add(previous, first, codes);
            previous = current;
            continue;
        }
        // The first string of the data or of a cleared table: a single byte, with no entry to add.
        if (code >= ClearCode)
            LzwOutOfBounds();
        const LzwEntry &entry = table[code];
        previous = {output.Append(entry.string, entry.head), entry.head};
        table.Start();
    }
    return output.Result();
}

// A PackBits run stands for at most this many bytes.
constexpr size_t LongestRun = 128;

} // namespace

std::span<const uint8_t> DecodeLzwChunk(std::span<const uint8_t> input, std::vector<uint8_t> &buffer,
                                        size_t outputLimit)
{
    if (input.empty())
        return {};
    // Data opens with a clear code: its first byte is 0x80 most significant bit first, 0x00 in the old variant.
    if (input[0] == 0x80)
        return DecodeLzwCodes<LzwCodeReader<true>>(input, buffer, outputLimit);
    return DecodeLzwCodes<LzwCodeReader<false>>(input, buffer, outputLimit);
}

std::span<const uint8_t> ReverseBitsInto(std::span<const uint8_t> input, std::vector<uint8_t> &buffer)
{
    static constexpr std::array<uint8_t, 256> Reversed = ReversedBitsTable();
    if (buffer.size() < input.size())
        buffer.resize(input.size());
    std::transform(input.begin(), input.end(), buffer.begin(), [](uint8_t byte) { return Reversed[byte]; });
    return {buffer.data(), input.size()};
}

std::span<const uint8_t> DecodePackBitsInto(std::span<const uint8_t> input, std::vector<uint8_t> &buffer,
                                            size_t outputLimit)
{
    // A run of two bytes can stand for 128, and a literal run cut off by the chunk's end for 128 as well.
    const size_t room =
        std::min(outputLimit, input.size() > SIZE_MAX / LongestRun ? SIZE_MAX : input.size() * LongestRun);
    if (buffer.size() < room)
        buffer.resize(room);
    uint8_t *const output = buffer.data();
    size_t written = 0;
    for (size_t at = 0; at < input.size() && written < room;) {
        const int n = static_cast<int8_t>(input[at++]);
        if (n == -128)
            continue;
        const size_t announced = n < 0 ? static_cast<size_t>(1 - n) : static_cast<size_t>(n) + 1;
        // Away from both ends a run moves as a block of the longest run's size, which the compiler writes as a
        // few wide stores instead of a library call; the bytes past the run are overwritten by the next one or
        // lie past the result.
        if (room - written >= LongestRun && input.size() - at >= LongestRun) {
            if (n < 0) {
                std::memset(output + written, input[at++], LongestRun);
            } else {
                std::memcpy(output + written, input.data() + at, LongestRun);
                at += announced;
            }
            written += announced;
            continue;
        }
        const size_t count = std::min(announced, room - written);
        // Bytes the chunk's end cuts off stay 0.
        size_t present = 0;
        if (n < 0) {
            if (at < input.size()) {
                std::memset(output + written, input[at++], count);
                present = count;
            }
        } else {
            present = std::min(count, input.size() - at);
            std::memcpy(output + written, input.data() + at, present);
            at += present;
        }
        std::memset(output + written + present, 0, count - present);
        written += count;
    }
    return {output, written};
}

std::vector<uint8_t> DecodePackBitsChunk(std::span<const uint8_t> input, size_t outputLimit)
{
    std::vector<uint8_t> output;
    output.resize(DecodePackBitsInto(input, output, outputLimit).size());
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

void WholeChunkInflater::FreeDecompressor::operator()(libdeflate_decompressor *decompressor) const
{
    libdeflate_free_decompressor(decompressor);
}

WholeChunkInflater::WholeChunkInflater() : decompressor_(libdeflate_alloc_decompressor())
{
}

WholeChunkInflater::~WholeChunkInflater() = default;

std::optional<std::span<const uint8_t>> WholeChunkInflater::Inflate(std::span<const uint8_t> input, size_t room,
                                                                    size_t outputLimit, std::vector<uint8_t> &buffer)
{
    if (!decompressor_ || input.empty())
        return std::nullopt;
    // Deflate can expand one byte to at most 1032, so a chunk announcing more room than that cannot fill it.
    room = std::min(room, input.size() * 1032 + 1024);
    // libdeflate's quick loop only runs while a longest match still fits the output; with this much more space
    // it runs to the chunk's end instead of leaving the last few hundred bytes to the careful loop.
    constexpr size_t QuickLoopMargin = 320;
    if (buffer.size() < room + QuickLoopMargin)
        buffer.resize(room + QuickLoopMargin);
    size_t consumed = 0;
    size_t produced = 0;
    // Bytes after the end of the zlib stream are left alone, as the streaming road leaves them.
    const libdeflate_result result = libdeflate_zlib_decompress_ex(
        decompressor_.get(), input.data(), input.size(), buffer.data(), room + QuickLoopMargin, &consumed, &produced);
    if (result != LIBDEFLATE_SUCCESS || produced > room)
        return std::nullopt;
    return std::span<const uint8_t>(buffer.data(), std::min(produced, outputLimit));
}
