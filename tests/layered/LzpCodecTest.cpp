/*
 * Checks the LZP RLE codec from both sides. On the decoding side it covers hand-made codes of each
 * opcode class, refusal of unexpected opcodes and of output overflow, and where the stream is left
 * afterwards. On the encoding side it checks the exact output for small inputs and round trips
 * (encode, then decode) over random, stepped, clumped, run and ramp data and over the channels of
 * a generated picture. Decode and Encode wrap the codec calls, so each case is one line of bytes
 * and an expected result.
 */
#include "BGRALzpCommon.h"

#include "Exceptions.h"
#include "ImageOracle.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

Bytes Repeated(uint8_t v, int n)
{
    return Bytes(static_cast<size_t>(n), v);
}

Bytes Join(std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (const Bytes &p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

// The result of one decode. When decoding returns, output is trimmed to the byte count returned;
// when it throws, output keeps the full limit size. error stays empty unless an Exception was
// caught.
struct Decoded {
    Bytes output;
    int64_t position = 0;
    std::string error;
};

// limit sizes the output buffer and is passed as its capacity. inputLimit goes through unchanged.
// start sets where in the stream reading begins, so the positions reported stay absolute.
Decoded Decode(const Bytes &input, int64_t limit = 100000, int64_t inputLimit = -1, int64_t start = 0)
{
    TMemoryStream stream(input);
    stream.SetPosition(start);
    Decoded d;
    // The 0xEE fill shows every byte the decoder left unwritten, which the overflow test relies
    // on.
    d.output.assign(static_cast<size_t>(limit), 0xEE);
    try {
        d.output.resize(static_cast<size_t>(DecodeLzpRle(stream, d.output.data(), limit, inputLimit)));
    } catch (const Exception &e) {
        d.error = e.what();
    }
    // Read after a failure too, so tests can see how far the input was consumed.
    d.position = stream.Position();
    return d;
}

struct DecodeCase {
    const char *what;
    Bytes input;
    Bytes expected;
};

TEST(LzpRleDecoder, EveryOpcodeClass)
{
    // Each code ends with 224 or runs out of bytes. In the group case, 0b11100100 read two bits at
    // a time from the low end gives 0, 1, 2, 3, which are the four run lengths 1 to 4 less one.
    const DecodeCase cases[] = {
        {"empty input", {}, {}},
        {"end only", {224, 5, 5}, {}},
        {"repeat 1-63", {3, 9, 224}, Repeated(9, 3)},
        {"long repeat, then its count again", {0, 1, 44, 7, 128, 8, 224}, Join({Repeated(7, 300), Repeated(8, 300)})},
        {"short repeat, then its count again", {64, 6, 1, 192, 2, 224}, Join({Repeated(1, 70), Repeated(2, 70)})},
        {"counts start at 0", {128, 5, 192, 6, 224}, {}},
        {"groups of four runs", {65, 0b11100100, 1, 2, 3, 4, 224}, {1, 2, 2, 3, 3, 3, 4, 4, 4, 4}},
        {"runs of 0 and 255", {96, 111, 112, 127, 224}, Join({Repeated(0, 17), Repeated(255, 17)})},
        {"raw copies", Join({{130, 5, 6, 129, 0}, Repeated(42, 64), {224}}), Join({{5, 6}, Repeated(42, 64)})},
        {"delta after a fresh start", {226, 0x98, 224}, {129, 129}},
        {"odd delta run ignores the last low nibble", {227, 0x7F, 0x80, 224}, {127, 134, 134}},
        {"delta with its first value", {195, 100, 0x9F, 224}, {100, 101, 108}},
        {"delta wraps around", {195, 2, 0x0F, 224}, {2, 250, 1}},
        {"255 is skipped", {255, 2, 4, 255, 224}, {4, 4}},
        {"the end of the input ends decoding", {2, 4}, {4, 4}},
        {"a missing operand reads as the end opcode", {2}, {224, 224}},
    };
    for (const DecodeCase &c : cases) {
        const Decoded d = Decode(c.input);
        EXPECT_EQ(d.error, "") << c.what;
        EXPECT_EQ(d.output, c.expected) << c.what;
    }
}

TEST(LzpRleDecoder, UnexpectedOpcodes)
{
    // Each opcode follows a valid repeat, so the error comes from the opcode itself and not from
    // the start of the code.
    for (const uint8_t op : {193, 194, 225}) {
        const Decoded d = Decode({3, 1, op, 5, 224});
        EXPECT_EQ(d.error, "Unexpected opcode") << int(op);
    }
}

TEST(LzpRleDecoder, LeavesTheStreamAfterTheLastByteConsumed)
{
    // The decoder reads ahead in blocks but puts the stream back right after the end opcode.
    Bytes input = Join({{5, 9, 224}, Repeated(1, 3000)});
    // The code 5, 9, 224 ends at index 2, so the position is 3, although 3000 more bytes follow.
    EXPECT_EQ(Decode(input).position, 3);
    EXPECT_EQ(Decode({224, 1, 2}).position, 1);
    // With a start that is not 0.
    EXPECT_EQ(Decode({7, 7, 3, 1, 224, 9}, 100, -1, 2).position, 5);
    // The input limit stops reading: what lies beyond is never seen.
    const Decoded limited = Decode({3, 9, 3, 8, 224}, 100, 2);
    EXPECT_EQ(limited.output, Repeated(9, 3));
    EXPECT_EQ(limited.position, 2);
    // A limit inside a long input still ends where the code ended.
    const Decoded longer = Decode(Join({Repeated(255, 2000), {2, 5, 224}}), 100, 2003);
    EXPECT_EQ(longer.output, Bytes({5, 5}));
    EXPECT_EQ(longer.position, 2003);
}

TEST(LzpRleDecoder, OutputLimitReachedExactlyPassesAndOneMoreByteRaises)
{
    struct Case {
        Bytes input;
        int64_t needed;
        std::string message;
    };
    // Each message names the step that needed the room and where the input stood. In the first
    // case the code sits at absolute bytes 2 to 6 behind the 9, 9 prefix, which gives position 6,
    // 4 from start.
    const Case cases[] = {
        {{0, 0, 5, 7, 224}, 5, "5 is required by RepeatValue. The absolute input position is 6 which is 4 from start."},
        {{133, 1, 2, 3, 4, 5, 224},
         5,
         "5 is required by DumpValues. The absolute input position is 3 which is 1 from start."},
        {{227, 0x7F, 0x80, 224},
         3,
         "3 is required by PackedDumpValues. The absolute input position is 3 which is 1 from start."},
        {{196, 1, 0x88, 224},
         4,
         "4 is required by PackedDumpValues. The absolute input position is 4 which is 2 from start."},
    };
    for (const Case &c : cases) {
        Bytes input = Join({{9, 9}, c.input});
        // A limit of exactly the bytes needed passes. One byte less fails on the first output
        // step, so in each case here the current position is 0.
        EXPECT_EQ(Decode(input, c.needed, -1, 2).error, "");
        EXPECT_EQ(Decode(input, c.needed - 1, -1, 2).error, "Output buffer overflow. Current position is 0 out of " +
                                                                std::to_string(c.needed - 1) + " and " + c.message);
    }
    // The failing step writes nothing; earlier steps stay.
    TMemoryStream stream(Bytes{2, 6, 3, 7, 224});
    Bytes out(4, 0xEE);
    EXPECT_THROW(DecodeLzpRle(stream, out.data(), 4), Exception);
    EXPECT_EQ(out, Bytes({6, 6, 0xEE, 0xEE}));
}

Bytes Encode(const Bytes &input)
{
    TMemoryStream stream;
    EncodeLzpRle(input.data(), static_cast<int64_t>(input.size()), stream);
    return stream.Bytes();
}

TEST(LzpRleEncoder, HandCheckedCodes)
{
    // Expected codes are exact, so any change in the encoder's choices shows here. For example, 73
    // = 0b01001001 read two bits at a time from the low end gives 1, 2, 0, 1, which are the run
    // lengths 2, 3, 1, 2 less one.
    const DecodeCase cases[] = {
        {"a run of 5 zeros", Repeated(0, 5), {100, 224}},
        {"300 sevens", Repeated(7, 300), {64, 236, 7, 224}},
        {"a long count used twice", Join({Repeated(7, 400), Repeated(8, 400)}), {0, 1, 144, 7, 128, 8, 224}},
        {"a short count used twice", Join({Repeated(1, 70), Repeated(2, 70)}), {64, 6, 1, 192, 2, 224}},
        {"a group of short runs", {1, 1, 2, 2, 2, 3, 4, 4}, {65, 73, 1, 2, 3, 4, 224}},
        {"short runs left over from the groups", {1, 1, 255, 255}, {2, 1, 113, 224}},
        {"a raw copy", {10, 50, 90, 130, 170}, {133, 10, 50, 90, 130, 170, 224}},
        {"a ramp far from the start value",
         {10, 11, 12, 13, 14, 15, 16, 17, 18, 19},
         {202, 10, 0x99, 0x99, 0x99, 0x99, 0x90, 224}},
        {"a ramp near the start value", {129, 130, 131, 132, 133}, {229, 0x99, 0x99, 0x90, 224}},
        {"raw bytes, then a ramp",
         {10, 50, 90, 130, 170, 171, 172, 173, 174, 175},
         {132, 10, 50, 90, 130, 198, 170, 0x99, 0x99, 0x90, 224}},
        {"size 0", {}, {}},
    };
    for (const DecodeCase &c : cases)
        EXPECT_EQ(Encode(c.input), c.expected) << c.what;
    // A null source with a nonzero size throws. The inner catch checks the message and rethrows,
    // so EXPECT_THROW still sees the Exception.
    TMemoryStream stream;
    EXPECT_THROW(
        {
            try {
                EncodeLzpRle(nullptr, 3, stream);
            } catch (const Exception &e) {
                EXPECT_STREQ(e.what(), "Source buffer not provided");
                throw;
            }
        },
        Exception);
}

// One byte more room than the input lets an overlong output show as a mismatch rather than an
// overflow error. The last check makes sure the decoder consumed the whole code.
void ExpectRoundTrip(const Bytes &input, const std::string &what)
{
    const Bytes code = Encode(input);
    TMemoryStream stream(code);
    Bytes out(input.size() + 1, 0xEE);
    const int64_t written = DecodeLzpRle(stream, out.data(), static_cast<int64_t>(out.size()));
    out.resize(static_cast<size_t>(written));
    EXPECT_EQ(out, input) << what;
    EXPECT_EQ(stream.Position(), stream.Size()) << what;
}

TEST(LzpRleEncoder, RoundTrips)
{
    // A fixed seed makes every generated input repeatable.
    std::mt19937 random(11);
    for (const int size : {1, 2, 3, 7, 287, 288, 1000, 5000, 70000}) {
        Bytes noise(static_cast<size_t>(size));
        for (uint8_t &b : noise)
            b = static_cast<uint8_t>(random());
        ExpectRoundTrip(noise, "random bytes " + std::to_string(size));
        // Noise of small steps favours delta coding and its splits.
        Bytes steps(static_cast<size_t>(size));
        uint8_t v = static_cast<uint8_t>(random());
        for (uint8_t &b : steps)
            b = v = static_cast<uint8_t>(v + static_cast<int>(random() % 15) - 7);
        ExpectRoundTrip(steps, "small steps " + std::to_string(size));
        // Mostly pairs and triples, which sit between groups, runs and literals.
        Bytes clumps;
        while (clumps.size() < static_cast<size_t>(size))
            clumps.insert(clumps.end(), random() % 4 + 1, static_cast<uint8_t>(random() % 6 * 51));
        ExpectRoundTrip(clumps, "clumps " + std::to_string(size));
    }
    // Every run length up to 1000 in one input, then lengths around the codes' limits up to 70000 alone.
    Bytes runs;
    for (int length = 1; length <= 1000; ++length)
        runs.insert(runs.end(), static_cast<size_t>(length), static_cast<uint8_t>(length % 3 == 0 ? 0 : length));
    ExpectRoundTrip(runs, "runs of 1 to 1000");
    for (const int length : {1, 4, 5, 16, 17, 63, 64, 319, 320, 4096, 65535, 65536, 65537, 70000}) {
        for (const uint8_t v : {0, 255, 77})
            ExpectRoundTrip(Join({{1}, Repeated(v, length), {2}}), "run of " + std::to_string(length));
    }
    Bytes ramps;
    for (int i = 0; i < 3000; ++i)
        ramps.push_back(static_cast<uint8_t>(i % 700 < 350 ? i : -i * 3));
    ExpectRoundTrip(ramps, "ramps");
}

TEST(LzpRleEncoder, RoundTripsThePlanesOfAPhotoLikePicture)
{
    // Skipped when the convert program is missing, since it makes the picture.
    if (!testsupport::HaveProgram("convert"))
        GTEST_SKIP() << "ImageMagick is not installed";
    OracleDir dir;
    const std::string path = dir.Path("plasma.pam");
    // A fixed seed, so that a failing round trip can be replayed.
    dir.Run("convert", {"-seed", "4242", "-size", "200x150", "plasma:", "-depth", "8", QString::fromStdString(path)});
    const OraclePicture picture = ReadNetpbm(path);
    // The red, green and blue channels are each cut to bytes and round-tripped as a separate
    // plane.
    for (int channel = 0; channel < 3; ++channel) {
        Bytes plane;
        for (const TFPColor &c : picture.pixels)
            plane.push_back(static_cast<uint8_t>(channel == 0 ? c.red : channel == 1 ? c.green : c.blue));
        ExpectRoundTrip(plane, "plasma channel " + std::to_string(channel));
    }
}

} // namespace
