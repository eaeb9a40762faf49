#include "GifLzw.h"
#include "Exceptions.h"
#include "GifTestSupport.h"

#include <gtest/gtest.h>

using giftest::Blue;
using giftest::Code;
using giftest::EncodedImageData;
using giftest::FourColors;
using giftest::Green;
using giftest::HandCodedImageData;
using giftest::Red;
using giftest::White;

namespace {

const TBGRAPixel Untouched = BGRA(9, 9, 9, 9);

// Decodes image data into a bitmap filled with Untouched; the stream position ends up in `endPosition`.
TBGRABitmap Decode(const std::vector<uint8_t> &data, int width, int height, bool interlaced = false,
                   int transparentIndex = -1, int64_t *endPosition = nullptr,
                   const std::vector<TBGRAPixel> &palette = FourColors)
{
    TBGRABitmap bitmap(width, height, Untouched);
    TMemoryStream stream(data);
    DecodeGifLzw(stream, bitmap, palette, transparentIndex, interlaced);
    if (endPosition)
        *endPosition = stream.Position();
    return bitmap;
}

std::string Message(const std::function<void()> &action)
{
    try {
        action();
    } catch (const Exception &e) {
        return e.what();
    }
    return "no exception";
}

std::vector<TBGRAPixel> Row(const TBGRABitmap &bitmap, int y)
{
    return {bitmap.ScanLine(y), bitmap.ScanLine(y) + bitmap.Width()};
}

} // namespace

TEST(GifLzw, BitDepthIsTheSmallestPowerOfTwoCover)
{
    const std::vector<std::pair<int64_t, int>> cases{{0, 0}, {1, 0},   {2, 1},   {3, 2},     {4, 2},
                                                     {5, 3}, {256, 8}, {257, 9}, {4096, 12}, {int64_t{1} << 40, 30}};
    for (const auto &[count, depth] : cases)
        EXPECT_EQ(GifBitDepth(count), depth) << count;
}

TEST(GifLzw, OnePixelIsEncodedExactlyAndDecodesBack)
{
    const std::vector<uint8_t> expected{0x02, 0x02, 0x44, 0x01, 0x00};
    EXPECT_EQ(EncodedImageData({0}, 1, 1, 2), expected);
    EXPECT_EQ(EncodedImageData({0}, 1, 1, 1), expected) << "bit depth 1 is written as code size 2";

    int64_t end = 0;
    std::vector<uint8_t> followed = expected;
    followed.push_back(0x3B);
    const TBGRABitmap bitmap = Decode(followed, 1, 1, false, -1, &end);
    EXPECT_EQ(bitmap.GetPixelAt(0, 0), Red);
    EXPECT_EQ(end, 5) << "the stream is left right after the block terminator";
}

TEST(GifLzw, EncoderRefusals)
{
    TMemoryStream stream;
    EXPECT_EQ(Message([&] { EncodeGifLzw(stream, std::vector<uint8_t>{0}, 1, 1, 9); }), "Maximum bit depth is 8");
    EXPECT_EQ(stream.Size(), 0) << "nothing is written before the bit depth check";
    EXPECT_EQ(Message([&] { EncodeGifLzw(stream, std::vector<uint8_t>{1, 4}, 2, 1, 2); }), "Internal error");
}

TEST(GifLzw, RoundTripsThroughTableResetsAtEveryBitDepth)
{
    // Enough varied data to fill the 4096-entry table several times.
    for (const int depth : {1, 2, 5, 8}) {
        const int width = 300, height = 200;
        std::vector<uint8_t> indices(static_cast<size_t>(width) * height);
        uint32_t seed = 12345;
        for (auto &index : indices) {
            seed = seed * 1103515245 + 12345;
            index = static_cast<uint8_t>((seed >> 16) % (1u << depth));
        }
        std::vector<TBGRAPixel> palette;
        for (int i = 0; i < (1 << depth); ++i)
            palette.push_back(BGRA(static_cast<uint8_t>(i), static_cast<uint8_t>(255 - i), 7));
        const TBGRABitmap bitmap =
            Decode(EncodedImageData(indices, width, height, depth), width, height, false, -1, nullptr, palette);
        for (size_t i = 0; i < indices.size(); ++i)
            ASSERT_EQ(bitmap.Data()[i], palette[indices[i]]) << "depth " << depth << " pixel " << i;
    }
}

TEST(GifLzw, DecoderCornerCases)
{
    struct Case {
        const char *name;
        std::vector<uint8_t> data;
        int width, height;
        bool interlaced;
        int transparentIndex;
        std::vector<TBGRAPixel> expected;
    };
    const TBGRAPixel U = Untouched;
    const std::vector<Case> cases{
        {"clear then end decodes nothing", HandCodedImageData(2, {{4, 3}, {5, 3}}), 2, 1, false, -1, {U, U}},
        {"transparent and out-of-table indices keep the pixel",
         HandCodedImageData(3, {{8, 4}, {0, 4}, {2, 4}, {7, 4}, {9, 4}}),
         3,
         1,
         false,
         2,
         {Red, U, U}},
        {"extra pixels after the last row are dropped",
         HandCodedImageData(2, {{4, 3}, {0, 3}, {1, 3}, {2, 3}, {5, 3}}),
         2,
         1,
         false,
         -1,
         {Red, Green}},
        {"extra pixels after the last interlaced row are dropped",
         HandCodedImageData(2, {{4, 3}, {0, 3}, {1, 3}, {2, 3}, {5, 4}}),
         1,
         2,
         true,
         -1,
         {Red, Green}},
        {"data without a leading clear code adds no entry for its first code",
         HandCodedImageData(2, {{1, 3}, {2, 3}, {6, 3}, {5, 3}}),
         4,
         1,
         false,
         -1,
         {Green, Blue, Green, Blue}},
        {"a zero length before the end code ends the data", {0x02, 0x01, 0x04, 0x00}, 1, 1, false, -1, {Red}},
    };
    for (const Case &c : cases) {
        const TBGRABitmap bitmap = Decode(c.data, c.width, c.height, c.interlaced, c.transparentIndex);
        EXPECT_EQ(std::vector<TBGRAPixel>(bitmap.Data(), bitmap.Data() + bitmap.PixelCount()), c.expected) << c.name;
    }
}

TEST(GifLzw, InterlacedRowsLandInPassOrder)
{
    // Row k of the data carries index k % 4; pass order puts data rows 0..7 at rows 0, 4, 2, 6, 1, 3, 5, 7.
    const std::vector<uint8_t> indices{0, 1, 2, 3, 0, 1, 2, 3};
    const TBGRABitmap bitmap = Decode(EncodedImageData(indices, 1, 8, 2), 1, 8, true);
    const int rowOfDataRow[8] = {0, 4, 2, 6, 1, 3, 5, 7};
    for (int k = 0; k < 8; ++k)
        EXPECT_EQ(Row(bitmap, rowOfDataRow[k]), std::vector<TBGRAPixel>{FourColors[indices[k]]}) << k;
}

TEST(GifLzw, FullTableKeepsTwelveBitCodesUntilTheNextClear)
{
    // Code size 2: codes 6..4095 are filled by repeating code 0 (each new code extends by one index),
    // then a 12-bit code 1 and a 12-bit code 2 must still be read as plain indices.
    std::vector<Code> codes{{4, 3}, {0, 3}};
    int width = 3;
    int pixels = 1;
    for (int next = 6; next < 4096; ++next) {
        codes.push_back({0, width});
        ++pixels;
        if (next + 1 == (1 << width) && width < 12)
            ++width;
    }
    codes.push_back({1, 12});
    codes.push_back({2, 12});
    codes.push_back({5, 12});
    // Too long for one sub-block.
    const std::vector<uint8_t> data = GifImageData(2, codes);
    const TBGRABitmap bitmap = Decode(data, pixels + 2, 1);
    EXPECT_EQ(bitmap.GetPixelAt(pixels - 1, 0), Red);
    EXPECT_EQ(bitmap.GetPixelAt(pixels, 0), Green);
    EXPECT_EQ(bitmap.GetPixelAt(pixels + 1, 0), Blue);
}

TEST(GifLzw, DecoderFailures)
{
    const std::vector<std::pair<std::vector<uint8_t>, std::string>> cases{
        // Clear, then the next free code twice: the second makes an entry that is its own prefix.
        {HandCodedImageData(2, {{4, 3}, {6, 3}, {6, 3}}), "Circular reference in prefix"},
        {{0x02, 0x02, 0x44}, "Unexpected end of stream"},
        {{0x02, 0x02, 0x44, 0x01, 0x01, 0x00, 0x00}, "Invalid GIF format: expecting block terminator"},
        // A code size of 12 would put the clear code past the table: nothing is decoded.
        {{0x0C, 0x02, 0x00, 0x10, 0x00}, "Invalid GIF format: expecting block terminator"},
    };
    for (const auto &[data, message] : cases)
        EXPECT_EQ(Message([&bytes = data] { Decode(bytes, 2, 2); }), message);

    TBGRABitmap bitmap(1, 1, Untouched);
    TMemoryStream stream({0x0C, 0x02, 0x00, 0x10, 0x00});
    EXPECT_THROW(DecodeGifLzw(stream, bitmap, FourColors, -1, false), Exception);
    EXPECT_EQ(bitmap.GetPixelAt(0, 0), Untouched);
}

TEST(GifLzw, EntryDefinedAfterItIsUsedChangesTheStringsBuiltOnIt)
{
    // After the clear code, 7 is not defined yet: it reads as index 0 with no prefix. Entry 6 is
    // 7 followed by 1, so "0 1" at first; once 7 is defined as 1 followed by 0, entry 6 reads "1 0 1".
    const std::vector<uint8_t> data = HandCodedImageData(2, {{4, 3}, {7, 3}, {1, 3}, {6, 3}, {6, 4}, {5, 4}});
    const TBGRABitmap bitmap = Decode(data, 7, 1);
    EXPECT_EQ(Row(bitmap, 0), (std::vector<TBGRAPixel>{Red, Green, Red, Green, Green, Red, Green}));
}

// Code size 11 (12-bit codes): after the clear code, the undefined 4095 starts a chain that the next
// 2044 codes extend; 4095 itself is defined last, on a root, so the chain of 4094 stays 2046 indices long
// without looping. Then `repeats` codes of 4094 follow, each a string of 2046 indices found by walking
// the chain.
std::vector<uint8_t> LongChainImageData(int repeats)
{
    std::vector<Code> codes{{2048, 12}, {4095, 12}};
    for (int code = 2050; code <= 4093; ++code)
        codes.push_back({code, 12});
    codes.push_back({0, 12});
    codes.push_back({1, 12});
    codes.insert(codes.end(), static_cast<size_t>(repeats), Code{4094, 12});
    codes.push_back({2049, 12});
    return GifImageData(11, codes);
}

// Once every pixel has its index the strings that follow are not spelt out: the work of a frame
// follows the pixels it writes, not the data after them. A plain frame without pixels reads on to
// its end code, an interlaced one stops at the first string past its last row.
TEST(GifLzw, DataAfterAFullFrameCostsNoTableSteps)
{
    struct Case {
        const char *name;
        int width, height;
        bool interlaced;
    } cases[] = {{"interlaced 1 x 1", 1, 1, true}, {"plain 0 x 1", 0, 1, false}, {"plain 1 x 1", 1, 1, false}};
    const std::vector<uint8_t> data = LongChainImageData(2000);
    for (const Case &c : cases) {
        const uint64_t before = GifLzwTableSteps();
        try {
            Decode(data, c.width, c.height, c.interlaced);
        } catch (const Exception &e) {
            EXPECT_STREQ(e.what(), "Invalid GIF format: expecting block terminator") << c.name;
        }
        EXPECT_LE(GifLzwTableSteps() - before, 4u) << c.name;
    }
}

// Strings found by walking their chain cost a step per index written.
TEST(GifLzw, WalkedStringsCostAStepPerIndexWritten)
{
    const std::vector<uint8_t> data = LongChainImageData(20);
    const int pixels = 1 + (2 + 2045) * 2044 / 2 + 2 + 20 * 2046;
    const uint64_t before = GifLzwTableSteps();
    const TBGRABitmap bitmap = Decode(data, pixels, 1);
    EXPECT_EQ(bitmap.GetPixelAt(pixels - 1, 0), Red);
    EXPECT_LE(GifLzwTableSteps() - before, 3u * static_cast<uint64_t>(pixels));
}
