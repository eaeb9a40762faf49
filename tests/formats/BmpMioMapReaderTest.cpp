/*
 * Builds small Mio map files byte by byte and checks how TBGRAReaderBmpMioMap decodes them, along
 * with the colour and alpha conversion functions it uses. MioFile lays out the file and Decode
 * reads it into a fresh bitmap through a memory stream. Ramp supplies colour tables that differ
 * only in the top five bits.
 */
#include "BGRABitmap.h"
#include "BGRAReadBmpMioMap.h"

#include <gtest/gtest.h>
#include <vector>

namespace {

// "RL" header, colour table (and alpha table for format 1), chunk sizes, chunks.
std::vector<uint8_t> MioFile(uint16_t format, uint16_t width, uint16_t height, const std::vector<uint16_t> &colours,
                             const std::vector<uint8_t> &alpha, const std::vector<std::vector<uint8_t>> &chunks)
{
    // After the two signature bytes come five little-endian 16-bit words: format, width, height,
    // colour count and chunk count, so the header spans 12 bytes.
    std::vector<uint8_t> out{'R', 'L'};
    for (uint16_t v :
         {format, width, height, static_cast<uint16_t>(colours.size()), static_cast<uint16_t>(chunks.size())}) {
        out.push_back(static_cast<uint8_t>(v));
        out.push_back(static_cast<uint8_t>(v >> 8));
    }
    for (uint16_t c : colours) {
        out.push_back(static_cast<uint8_t>(c));
        out.push_back(static_cast<uint8_t>(c >> 8));
    }
    out.insert(out.end(), alpha.begin(), alpha.end());
    // All size fields come before any chunk body. Sizes under 255 take one byte; larger ones take
    // a 255 marker and then the size with its high byte first, so 300 becomes 255, 0x01, 0x2C.
    for (const auto &chunk : chunks) {
        if (chunk.size() < 255) {
            out.push_back(static_cast<uint8_t>(chunk.size()));
        } else {
            out.insert(out.end(), {255, static_cast<uint8_t>(chunk.size() >> 8), static_cast<uint8_t>(chunk.size())});
        }
    }
    for (const auto &chunk : chunks)
        out.insert(out.end(), chunk.begin(), chunk.end());
    return out;
}

TBGRABitmap Decode(const std::vector<uint8_t> &bytes)
{
    TMemoryStream stream(bytes);
    TBGRAReaderBmpMioMap reader;
    TBGRABitmap bitmap;
    reader.ReadImage(&stream, &bitmap);
    return bitmap;
}

std::vector<uint16_t> Ramp(int count)
{
    std::vector<uint16_t> colours;
    for (int i = 0; i < count; ++i)
        colours.push_back(static_cast<uint16_t>(i << 11)); // red = i, distinct up to 32 entries
    return colours;
}

} // namespace

TEST(BmpMioMap, ColourConversions)
{
    EXPECT_EQ(MioColorToPixel(0xFFFF), BGRA(255, 255, 255, 255));
    EXPECT_EQ(MioColorToPixel(0xF81F), BGRAPixelTransparent);
    EXPECT_EQ(MioColorToPixel(0x07E0), BGRA(0, 255, 0));
    EXPECT_EQ(MioColorToPixel(1 << 11), BGRA(8, 0, 0)); // 1 x 255 div 31
    // Alpha runs from 0 to 32 and is scaled by 255/32 with the fraction dropped: 16 gives 127.5,
    // kept as 127.
    EXPECT_EQ(MioAlphaToByte(32), 255);
    EXPECT_EQ(MioAlphaToByte(16), 127);
    EXPECT_EQ(MioAlphaToByte(0), 0);
    for (uint16_t v : {0x0000, 0xFFFF, 0x1234, 0x07E0})
        EXPECT_EQ(PixelToMioColor(MioColorToPixel(v)), v);
    EXPECT_EQ(ByteToMioAlpha(MioAlphaToByte(20)), 20);
}

TEST(BmpMioMap, TransparentCodeWinsOverTheAlphaTable)
{
    // The format-1 alpha table is {32, 16}. Index 0 holds 0xF81F, which stays fully transparent
    // despite alpha 32, while index 1 is white at 16 of 32, that is 127.
    const auto bitmap = Decode(MioFile(1, 2, 1, {0xF81F, 0xFFFF}, {32, 16}, {{0, 1}}));
    EXPECT_EQ(bitmap.GetPixelAt(0, 0), BGRAPixelTransparent);
    EXPECT_EQ(bitmap.GetPixelAt(1, 0), BGRA(255, 255, 255, 127));
}

TEST(BmpMioMap, ChunkCodes)
{
    // 300 colours so the offset code can reach past 256.
    std::vector<uint16_t> colours(300);
    for (int i = 0; i < 300; ++i)
        colours[i] = static_cast<uint16_t>(i);
    // The expected codes include 261, which does not fit in one byte. The last pixel is never
    // written, so it keeps the empty transparent value.
    const auto bitmap = Decode(
        MioFile(0, 8, 1, colours, {}, {{0xFE, 3, 2, 0xFF, 1, 0xFD, 0x00, 0x01, 5, 0, 0xFF, 1}, {0xFD, 0, 0, 0xFE}}));
    const std::vector<uint16_t> expected{3, 3, 0, 261, 0, 0, 254};
    for (size_t x = 0; x < expected.size(); ++x)
        EXPECT_EQ(bitmap.GetPixelAt(static_cast<int>(x), 0), MioColorToPixel(expected[x])) << x;
    EXPECT_EQ(bitmap.GetPixelAt(7, 0), BGRAPixelTransparent) << "not covered";
}

TEST(BmpMioMap, RunsPastTheLastRowAreCutAndLargeChunkSizesUseThreeBytes)
{
    std::vector<uint8_t> big(300, 1);
    const auto file = MioFile(0, 3, 2, Ramp(4), {}, {big, {0xFE, 2, 200}});
    // The 12 header bytes and four two-byte colours come first, so the big chunk's size field
    // starts at byte 20.
    const std::vector<uint8_t> sizeBytes(file.begin() + 12 + 8, file.begin() + 12 + 8 + 3);
    EXPECT_EQ(sizeBytes, (std::vector<uint8_t>{255, 0x01, 0x2C}));
    // The 300 ones already cover all six pixels. What runs past the last row is dropped without
    // failing the read, and nothing of the second chunk lands.
    const auto bitmap = Decode(file);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            EXPECT_EQ(bitmap.GetPixelAt(x, y), MioColorToPixel(1 << 11));
}

TEST(BmpMioMap, TruncatedTablesAndIndicesBeyondTheTable)
{
    auto file = MioFile(0, 3, 1, Ramp(2), {}, {{1, 7, 0}});
    EXPECT_EQ(Decode(file).GetPixelAt(1, 0), BGRAPixelTransparent) << "index 7 is beyond the table";
    // Dropping the final byte leaves the chunk shorter than its announced size; the reader still
    // paints what it has.
    file.resize(file.size() - 1);
    const auto bitmap = Decode(file);
    EXPECT_EQ(bitmap.GetPixelAt(0, 0), MioColorToPixel(1 << 11));
    EXPECT_EQ(bitmap.GetPixelAt(2, 0), BGRAPixelTransparent);

    // The same header layout with format 2, no colours and no chunks, which CheckStream does not
    // accept.
    TMemoryStream notMio(std::vector<uint8_t>{'R', 'L', 2, 0, 1, 0, 1, 0, 0, 0, 0, 0});
    TBGRAReaderBmpMioMap reader;
    EXPECT_FALSE(reader.CheckStream(&notMio));
}
