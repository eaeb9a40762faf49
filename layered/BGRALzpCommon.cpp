/*
 * Decodes and encodes a byte-oriented run-length format whose opcodes code runs of equal bytes,
 * groups of short runs, raw stretches and delta-packed stretches, closed by opcode 224. RleDecoder
 * pulls opcodes through RleInput, a block-buffered reader that yields the end opcode once the
 * input or its limit runs out, and writes into a caller's buffer capped at a byte limit.
 * RleEncoder scans the input for runs and literal stretches and writes through StagedOutput. It
 * mirrors the decoder's remembered counts and last delta value, so each opcode it picks decodes to
 * the same bytes.
 */
#include "BGRALzpCommon.h"

#include "Exceptions.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace {

// RleInput also answers this value for every byte past the input, so an operand cut off by the end
// reads as 224.
constexpr uint8_t EndOpcode = 224;

// ---- Decoding ----

// Input through a small block buffer; past the end of the input (or of its limit) every byte reads
// as the end opcode, so a stream that stops early ends the decoding instead of failing it.
class RleInput {
public:
    // A negative limit reads to the end of the stream; zero or more caps the bytes taken from it.
    RleInput(TStream &stream, int64_t limit) : stream_(stream), remainingLimit_(limit) {}

    uint8_t Next()
    {
        if (position_ == filled_ && !Refill())
            return EndOpcode;
        return buffer_[position_++];
    }

    // Stream position minus the bytes buffered but not yet taken. After a 1024-byte block with 10
    // bytes consumed, this is 1014 bytes back.
    int64_t NextUnreadPosition() const { return stream_.Position() - filled_ + position_; }

    // Puts the stream back to the first byte not consumed, whatever the last block read ahead.
    void Release() { stream_.SetPosition(NextUnreadPosition()); }

private:
    bool Refill()
    {
        // Once a read brings nothing, exhausted_ stays set, so every later Next answers the end
        // opcode without touching the stream again.
        if (exhausted_)
            return false;
        int64_t ask = BlockSize;
        if (remainingLimit_ >= 0) {
            ask = std::min(ask, remainingLimit_);
            remainingLimit_ -= ask;
        }
        const int64_t got = ask > 0 ? stream_.Read(buffer_, ask) : 0;
        filled_ = static_cast<int>(std::max<int64_t>(got, 0));
        position_ = 0;
        exhausted_ = filled_ == 0;
        return !exhausted_;
    }

    static constexpr int BlockSize = 1024;
    TStream &stream_;
    int64_t remainingLimit_;
    uint8_t buffer_[BlockSize];
    int filled_ = 0, position_ = 0;
    bool exhausted_ = false;
};

// Writes into destination, never past outputLimit bytes. longCount_, shortCount_ and lastValue_
// carry over between opcodes, so opcodes 128 and 192 and the delta runs depend on what came
// before.
class RleDecoder {
public:
    RleDecoder(TStream &source, uint8_t *destination, int64_t outputLimit, int64_t inputLimit)
        : input_(source, inputLimit), start_(source.Position()), out_(destination), limit_(outputLimit)
    {
    }

    // The end opcode stays consumed; Release then rewinds the stream over the unused read-ahead.
    int64_t Run()
    {
        for (;;) {
            const uint8_t op = input_.Next();
            if (op == EndOpcode)
                break;
            Step(op);
        }
        input_.Release();
        return written_;
    }

private:
    // Opcode 0 takes a two-byte count, high byte first; 1 to 63 are counts themselves; 64 takes a
    // byte plus 64. Opcodes 65 to 95 give that many minus 64 groups of four short runs, and 96 to
    // 127 are runs of 1 to 16 zeros or 255s. 128 and 192 reuse the last long and short counts, 129
    // to 191 copy raw bytes, 195 to 223 and 226 to 254 are delta runs, and 255 does nothing.
    void Step(uint8_t op)
    {
        if (op == 0) {
            const int hi = input_.Next(), lo = input_.Next();
            // Example: bytes 0, 1, 44, 7 give 300 copies of 7, and 300 stays in longCount_ for a
            // later 128.
            longCount_ = hi * 256 + lo;
            Repeat(input_.Next(), longCount_);
        } else if (op < 64) {
            Repeat(input_.Next(), op);
        } else if (op == 64) {
            // The short count spans 64 to 319 and stays in shortCount_ for a later 192.
            shortCount_ = input_.Next() + 64;
            Repeat(input_.Next(), shortCount_);
        } else if (op < 96) {
            for (int group = 0; group < op - 64; ++group)
                RepeatGroup();
        } else if (op < 112) {
            Repeat(0, op - 95);
        } else if (op < 128) {
            Repeat(255, op - 111);
        } else if (op == 128) {
            Repeat(input_.Next(), longCount_);
        } else if (op == 129) {
            Dump(input_.Next() + 64);
        } else if (op < 192) {
            Dump(op - 128);
        } else if (op == 192) {
            Repeat(input_.Next(), shortCount_);
        } else if (op == 193 || op == 194 || op == 225) {
            throw Exception("Unexpected opcode");
        } else if (op < 224) {
            // The first value is stored whole and starts the deltas of the run.
            const uint8_t first = input_.Next();
            // Opcode 197 gives a count of 4: the stored first byte then four deltas, five bytes of
            // output, hence the Require of count + 1.
            const int count = op - 193;
            Require(count + 1, "PackedDumpValues");
            lastValue_ = first;
            out_[written_++] = first;
            PackedDump(count);
        } else if (op < 255) {
            Require(op - 224, "PackedDumpValues");
            PackedDump(op - 224);
        }
        // 255 does nothing.
    }

    void Require(int64_t count, const char *step) const
    {
        // Checked before the opcode writes anything, so output never passes the limit. The message
        // gives the input position for diagnosis.
        if (written_ + count <= limit_)
            return;
        const int64_t position = input_.NextUnreadPosition();
        throw Exception("Output buffer overflow. Current position is " + std::to_string(written_) + " out of " +
                        std::to_string(limit_) + " and " + std::to_string(count) + " is required by " + step +
                        ". The absolute input position is " + std::to_string(position) + " which is " +
                        std::to_string(position - start_) + " from start.");
    }

    void Repeat(uint8_t value, int count)
    {
        Require(count, "RepeatValue");
        std::memset(out_ + written_, value, static_cast<size_t>(count));
        written_ += count;
    }

    void RepeatGroup()
    {
        // The counts byte holds four two-bit fields, lowest bits for the first value, each a run
        // of 1 to 4. Counts 0xE4 with values a, b, c, d give a, bb, ccc, dddd.
        const uint8_t counts = input_.Next();
        uint8_t values[4];
        for (uint8_t &v : values)
            v = input_.Next();
        for (int k = 0; k < 4; ++k)
            Repeat(values[k], ((counts >> (2 * k)) & 3) + 1);
    }

    void Dump(int count)
    {
        Require(count, "DumpValues");
        for (int i = 0; i < count; ++i)
            out_[written_++] = input_.Next();
    }

    // Values two to a byte, high nibble first, each a step of -8 to +7 from the one before.
    void PackedDump(int count)
    {
        uint8_t packed = 0;
        for (int i = 0; i < count; ++i) {
            int nibble;
            if (i % 2 == 0) {
                packed = input_.Next();
                nibble = packed >> 4;
            } else {
                nibble = packed & 15;
            }
            // Example: from 100, byte 0x9A gives nibbles 9 and 10, steps +1 and +2, so 101 then
            // 103; the value wraps within a byte.
            lastValue_ = static_cast<uint8_t>(lastValue_ + nibble - 8);
            out_[written_++] = lastValue_;
        }
    }

    RleInput input_;
    const int64_t start_;
    uint8_t *out_;
    const int64_t limit_;
    int64_t written_ = 0;
    // Starts at 128 in the encoder too. Only delta runs change it, so a run without a stored first
    // value continues from the last byte of the previous delta run, whatever came between.
    uint8_t lastValue_ = 128;
    int longCount_ = 0, shortCount_ = 0;
};

// ---- Encoding ----

class StagedOutput {
public:
    // Gathers bytes into 4096-byte blocks before writing them; without a final Flush the last
    // partial block is never written.
    explicit StagedOutput(TStream &stream) : stream_(stream) { staged_.reserve(StageSize); }
    void Put(uint8_t byte)
    {
        staged_.push_back(byte);
        if (staged_.size() == StageSize)
            Flush();
    }
    void Put(const uint8_t *bytes, size_t count)
    {
        for (size_t i = 0; i < count; ++i)
            Put(bytes[i]);
    }
    void Flush()
    {
        stream_.WriteBuffer(staged_.data(), static_cast<int64_t>(staged_.size()));
        staged_.clear();
    }

private:
    static constexpr size_t StageSize = 4096;
    TStream &stream_;
    std::vector<uint8_t> staged_;
};

// Runs of 1 to 4 equal bytes wait in groups_ to be packed four to a group opcode. Longer runs,
// literal stretches and the end flush the waiting pairs first, so the output keeps the input's
// order. longCount_, shortCount_ and lastValue_ track the decoder's, so the reuse opcodes and
// nibbles decode alike.
class RleEncoder {
public:
    RleEncoder(const uint8_t *data, int64_t size, TStream &destination) : data_(data), size_(size), out_(destination) {}

    void Run()
    {
        int64_t i = 0;
        while (i < size_) {
            const uint8_t v = data_[i];
            int64_t run = 1;
            while (i + run < size_ && data_[i + run] == v && run < MaxRun)
                ++run;
            // A lone byte joins the waiting pairs when the unfinished quad already covers five
            // bytes, so it goes on filling that quad rather than flushing it to short repeats.
            if (run > 1 || IncompleteQuadCovers(5)) {
                CodeRun(v, static_cast<int>(run));
                i += run;
                continue;
            }
            const int64_t end = LiteralStretchEnd(i);
            FlushGroups();
            // After the flush, a one-byte stretch starts a new set of waiting pairs.
            if (end - i == 1)
                groups_.push_back({v, 1});
            else
                CodeLiteral(data_ + i, static_cast<int>(end - i));
            i = end;
        }
        FlushGroups();
        out_.Put(EndOpcode);
        out_.Flush();
    }

private:
    static constexpr int MaxRun = 65535;
    static constexpr int MaxGroups = 124;
    static constexpr int MaxLiteral = 287;

    struct Pair {
        uint8_t value;
        int count;
    };

    bool OpensRunOfThree(int64_t j) const
    {
        return j + 2 < size_ && data_[j] == data_[j + 1] && data_[j] == data_[j + 2];
    }

    bool IncompleteQuadCovers(int bytes) const
    {
        // Sums the counts of the pairs past the last full quad. With six pairs waiting, pairs 5
        // and 6 of counts 3 and 2 cover 5 bytes.
        const size_t partial = groups_.size() % 4;
        if (partial == 0)
            return false;
        int covered = 0;
        for (size_t k = groups_.size() - partial; k < groups_.size(); ++k)
            covered += groups_[k].count;
        return covered >= bytes;
    }

    // The end (exclusive) of the literal stretch that the lone byte at `start` opens.
    int64_t LiteralStretchEnd(int64_t start) const
    {
        // The stretch stops at 287 bytes and before a run of three. It also stops before a final
        // byte equal to the one before it, which then codes as a run of two.
        int64_t end = start + 1;
        while (end - start < MaxLiteral && end < size_ && !OpensRunOfThree(end) &&
               !(end == size_ - 1 && data_[end] == data_[end - 1])) {
            ++end;
            // Three pairs of equal bytes at the end of a long stretch code more briefly as runs.
            if (end - start >= 13 && data_[end - 6] == data_[end - 5] && data_[end - 4] == data_[end - 3] &&
                data_[end - 2] == data_[end - 1]) {
                end -= 6;
                break;
            }
        }
        // Gives back any trailing byte that starts a run of three, keeping at least one byte in
        // the stretch.
        while (end - start > 1 && OpensRunOfThree(end - 1))
            --end;
        return end;
    }

    // Runs of 1 to 16 zeros or 255s take one byte (96 + c - 1 or 112 + c - 1); other runs take
    // two, the count then the value. A count outside 1 to 63 raises.
    void ShortRepeat(uint8_t v, int c)
    {
        if (c < 1 || c > 63)
            throw Exception("Invalid count");
        if (v == 0 && c <= 16) {
            out_.Put(static_cast<uint8_t>(96 + c - 1));
        } else if (v == 255 && c <= 16) {
            out_.Put(static_cast<uint8_t>(112 + c - 1));
        } else {
            out_.Put(static_cast<uint8_t>(c));
            out_.Put(v);
        }
    }

    void CodeRun(uint8_t v, int c)
    {
        if (c >= 1 && c <= 4) {
            if (groups_.size() == MaxGroups)
                FlushGroups();
            groups_.push_back({v, c});
            return;
        }
        FlushGroups();
        // Runs of 5 to 63 take two bytes, as does a count equal to the last long or short count,
        // with 128 or 192. Runs of 64 to 319 take three bytes and set shortCount_; 320 to 65535
        // take four and set longCount_. For example, 1000 gives 0, 3, 232 and the value.
        if (c < 64) {
            ShortRepeat(v, c);
        } else if (c == longCount_) {
            out_.Put(128);
            out_.Put(v);
        } else if (c == shortCount_) {
            out_.Put(192);
            out_.Put(v);
        } else if (c < 320) {
            out_.Put(64);
            out_.Put(static_cast<uint8_t>(c - 64));
            out_.Put(v);
            shortCount_ = c;
        } else if (c <= MaxRun) {
            out_.Put(0);
            out_.Put(static_cast<uint8_t>(c / 256));
            out_.Put(static_cast<uint8_t>(c % 256));
            out_.Put(v);
            longCount_ = c;
        } else {
            throw Exception("Invalid count");
        }
    }

    void FlushGroups()
    {
        const size_t quads = groups_.size() / 4;
        if (quads > 0) {
            // Up to 31 quads share one opcode, 64 + quads, which MaxGroups of 124 pairs keeps
            // within 95. Each counts byte stores count - 1 in two bits, first pair lowest.
            out_.Put(static_cast<uint8_t>(64 + quads));
            for (size_t q = 0; q < quads; ++q) {
                uint8_t counts = 0;
                for (int k = 0; k < 4; ++k)
                    counts |= static_cast<uint8_t>((groups_[q * 4 + k].count - 1) << (2 * k));
                out_.Put(counts);
                for (int k = 0; k < 4; ++k)
                    out_.Put(groups_[q * 4 + k].value);
            }
        }
        // Pairs past the last full quad go out as short repeats.
        for (size_t k = quads * 4; k < groups_.size(); ++k)
            ShortRepeat(groups_[k].value, groups_[k].count);
        groups_.clear();
    }

    static bool SmallStep(uint8_t from, uint8_t to)
    {
        // The step is taken modulo 256 as a signed byte, so 250 to 2 is a step of 8 and 3 to 250 a
        // step of -9. Only -7 to 7 qualify.
        const int step = static_cast<int8_t>(static_cast<uint8_t>(to - from));
        return step >= -7 && step <= 7;
    }

    // A stretch of distinct-ish bytes: raw, except for the first sub-stretch of small steps long
    // enough to pay for delta packing.
    void CodeLiteral(const uint8_t *bytes, int n)
    {
        // Example: in 10 50 51 53 52 54 90, the sub-stretch 50 to 54 has four small steps. So 10
        // goes raw, 50 to 54 as deltas, and 90 is coded again on its own.
        if (n > 4) {
            for (int start = 0; start < n;) {
                int end = start;
                while (end + 1 < n && SmallStep(bytes[end], bytes[end + 1]))
                    ++end;
                const int length = end - start + 1;
                // A sub-stretch of 3 or 4 values qualifies only when it starts or ends the
                // stretch; shorter ones never qualify.
                if (length > 4 || (length > 2 && (start == 0 || end == n - 1))) {
                    Raw(bytes, start);
                    Delta(bytes + start, length);
                    if (end + 1 < n)
                        CodeLiteral(bytes + end + 1, n - end - 1);
                    return;
                }
                start = end + 1;
            }
        }
        Raw(bytes, n);
    }

    void Raw(const uint8_t *bytes, int n)
    {
        if (n == 0)
            return;
        // One byte codes as a short repeat, 2 to 63 bytes with opcode 128 + n, and 64 to 287 with
        // 129 and n - 64.
        if (n == 1) {
            ShortRepeat(bytes[0], 1);
            return;
        }
        if (n <= 63) {
            out_.Put(static_cast<uint8_t>(128 + n));
        } else if (n <= MaxLiteral) {
            out_.Put(129);
            out_.Put(static_cast<uint8_t>(n - 64));
        } else {
            throw Exception("Invalid count");
        }
        out_.Put(bytes, static_cast<size_t>(n));
    }

    void Delta(const uint8_t *values, int n)
    {
        if (n == 1) {
            ShortRepeat(values[0], 1);
            return;
        }
        if (n == 2) {
            Raw(values, 2);
            return;
        }
        // The plain integer difference decides. Beyond 7, the first value is stored whole under
        // 192 + now, up to 31 values; otherwise every value rides as a nibble under 224 + now, up
        // to 30. Example: from 128, values 50 51 53 52 54 give 197, 50, 0x9A, 0x7A.
        if (std::abs(values[0] - lastValue_) > 7) {
            const int now = std::min(n, 31);
            out_.Put(static_cast<uint8_t>(192 + now));
            out_.Put(values[0]);
            lastValue_ = values[0];
            PutNibbles(values + 1, now - 1);
            if (now < n)
                Delta(values + now, n - now);
        } else {
            const int now = std::min(n, 30);
            out_.Put(static_cast<uint8_t>(224 + now));
            PutNibbles(values, now);
            if (now < n)
                Delta(values + now, n - now);
        }
    }

    void PutNibbles(const uint8_t *values, int n)
    {
        for (int i = 0; i < n; i += 2) {
            // Two nibbles to a byte, high first. An odd count leaves the last low nibble 0, which
            // the decoder never reads, since its count is odd too.
            uint8_t byte = Nibble(values[i]) << 4;
            if (i + 1 < n)
                byte |= Nibble(values[i + 1]);
            out_.Put(byte);
        }
    }

    uint8_t Nibble(uint8_t value)
    {
        // Stores step + 8 in four bits, 1 to 15 for the steps SmallStep admits, and moves
        // lastValue_ on as the decoder will.
        const auto nibble = static_cast<uint8_t>((value - lastValue_ + 8) & 15);
        lastValue_ = value;
        return nibble;
    }

    const uint8_t *data_;
    const int64_t size_;
    StagedOutput out_;
    std::vector<Pair> groups_;
    int longCount_ = 0, shortCount_ = 0;
    uint8_t lastValue_ = 128;
};

} // namespace

// Returns the bytes written. A negative inputLimit reads until the stream ends, and the stream is
// left just after the last byte consumed.
int64_t DecodeLzpRle(TStream &source, uint8_t *destination, int64_t outputLimit, int64_t inputLimit)
{
    return RleDecoder(source, destination, outputLimit, inputLimit).Run();
}

void EncodeLzpRle(const uint8_t *source, int64_t size, TStream &destination)
{
    // Empty input writes nothing, not even the end opcode.
    if (size <= 0)
        return;
    if (!source)
        throw Exception("Source buffer not provided");
    RleEncoder(source, size, destination).Run();
}
