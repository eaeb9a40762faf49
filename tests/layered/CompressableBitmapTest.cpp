/*
 * Checks the compressable-bitmap container by writing pictures, reading them back and comparing
 * pixels, and by reading containers assembled byte by byte with the lzptest builders. Written and
 * ReadBack pass a container through an in-memory stream. InflatedLength opens a chunk with raw
 * zlib to read the 32-bit pixel-byte count at its start. The tests cover chunk splitting,
 * transparent and zero-width pictures, sub-bounds with clipping, bottom-up line order and short
 * pixel streams. They also check that malformed sizes and counts end with one exact exception
 * message, and that a long chunk list is walked without moving records.
 */
#include "BGRACompressableBitmap.h"

#include "ByteReader.h"
#include "Exceptions.h"
#include "LzpBuilders.h"

#include <gtest/gtest.h>

#include <zlib.h>

namespace {

using namespace lzptest;

// Colours follow the column and row, so a misplaced row or column changes the comparison; uint8_t
// keeps only the low 8 bits, so in a 131073-wide picture the colours repeat every 256 columns.
TBGRABitmap Opaque(int width, int height)
{
    TBGRABitmap bitmap(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            bitmap.SetPixelAt(x, y, BGRA(uint8_t(x), uint8_t(y), uint8_t(x ^ y)));
    return bitmap;
}

// Each call writes into a fresh stream, so the returned bytes are the whole container and nothing
// more.
Bytes Written(TBGRACompressableBitmap &container)
{
    TMemoryStream stream;
    container.WriteContainer(stream);
    return stream.Bytes();
}

// Reading starts at position 0 of a stream over exactly these bytes; an exception from
// ReadContainer reaches the caller, and ReadFailure depends on that.
TBGRACompressableBitmap ReadBack(const Bytes &bytes)
{
    TMemoryStream stream(bytes);
    TBGRACompressableBitmap container;
    container.ReadContainer(stream);
    return container;
}

// Sizes are compared first, so std::equal never walks past the end of b's pixels when the sizes
// differ.
bool SamePixels(const TBGRABitmap &a, const TBGRABitmap &b)
{
    return a.Width() == b.Width() && a.Height() == b.Height() &&
           std::equal(a.Data(), a.Data() + a.PixelCount(), b.Data());
}

// The pixel-byte count inside the chunk at `offset` of a written container.
uint32_t InflatedLength(const Bytes &container, size_t offset)
{
    // Container puts the deflated size of each chunk in the 4 bytes before the chunk's data.
    const uint32_t size = LoadU32LE(&container[offset]);
    z_stream z{};
    // Window bits of -15 select raw deflate with no zlib header, matching DeflateChunk.
    inflateInit2(&z, -15);
    uint8_t length[4];
    z.next_in = const_cast<Bytef *>(container.data() + offset + 4);
    z.avail_in = size;
    // Only 4 output bytes are offered, so inflate stops after the announced length and leaves the
    // pixels packed.
    z.next_out = length;
    z.avail_out = 4;
    inflate(&z, Z_NO_FLUSH);
    inflateEnd(&z);
    return LoadU32LE(length);
}

TEST(CompressableBitmap, ChunksHoldAtMost524288PixelBytes)
{
    // 512 x 256 pixels x 4 bytes is exactly 524288, so the whole picture fits one chunk.
    TBGRACompressableBitmap one(Opaque(512, 256));
    const Bytes oneChunk = Written(one);
    EXPECT_EQ(one.ChunkCount(), 1u);
    EXPECT_TRUE(SamePixels(*ReadBack(oneChunk).ToBitmap(), Opaque(512, 256)));

    // 131073 pixels make 524292 bytes: 524288 go in the first chunk and the remaining 4 in the
    // second.
    TBGRACompressableBitmap two(Opaque(131073, 1));
    const Bytes twoChunks = Written(two);
    ASSERT_EQ(two.ChunkCount(), 2u);
    // width, height, caption length, bounds, line order, count: 36 bytes, then the first chunk.
    const size_t first = 36;
    const uint32_t firstSize = LoadU32LE(&twoChunks[first]);
    EXPECT_EQ(InflatedLength(twoChunks, first), 524288u);
    // The second chunk's size field follows the first chunk's 4-byte size field and its firstSize
    // deflated bytes.
    EXPECT_EQ(InflatedLength(twoChunks, first + 4 + firstSize), 4u);
    EXPECT_TRUE(SamePixels(*ReadBack(twoChunks).ToBitmap(), Opaque(131073, 1)));
}

TEST(CompressableBitmap, TransparentPictureStoresNoChunk)
{
    TBGRACompressableBitmap container(TBGRABitmap(30, 20), "empty");
    const Bytes bytes = Written(container);
    EXPECT_EQ(container.ChunkCount(), 0u);
    // 41 bytes in all: width, height and caption length (12), "empty" (5), then four bounds, line
    // order and a chunk count of 0 (24), with no chunk data.
    EXPECT_EQ(bytes.size(), 12u + 5 + 24);
    TBGRACompressableBitmap back = ReadBack(bytes);
    EXPECT_EQ(back.Caption(), "empty");
    EXPECT_TRUE(SamePixels(*back.ToBitmap(), TBGRABitmap(30, 20)));
}

TEST(CompressableBitmap, WidthZeroIsTwelveBytesAndTheCaption)
{
    TBGRACompressableBitmap container(TBGRABitmap(0, 7), "Preview");
    const Bytes bytes = Written(container);
    // With width zero the container ends right after the caption, so no bounds, line order or
    // count follow.
    EXPECT_EQ(bytes.size(), 12u + 7);
    TBGRACompressableBitmap back = ReadBack(bytes);
    EXPECT_EQ(back.Caption(), "Preview");
    const std::unique_ptr<TBGRABitmap> bitmap = back.ToBitmap();
    ASSERT_TRUE(bitmap);
    EXPECT_TRUE(bitmap->Empty());
}

TEST(CompressableBitmap, SubBoundsRoundTripAndClip)
{
    TBGRABitmap picture(40, 30);
    for (int y = 5; y < 12; ++y)
        for (int x = 8; x < 33; ++x)
            picture.SetPixelAt(x, y, BGRA(uint8_t(x * 7), uint8_t(y * 9), 3, uint8_t(100 + x)));
    TBGRACompressableBitmap container(picture);
    const Bytes bytes = Written(container);
    // The empty caption puts the bounds at byte 12; each is a 32-bit field whose low byte holds
    // these small values. Right and bottom are one past the painted area (x < 33, y < 12).
    EXPECT_EQ(bytes[12], 8);  // left
    EXPECT_EQ(bytes[16], 5);  // top
    EXPECT_EQ(bytes[20], 33); // right
    EXPECT_EQ(bytes[24], 12); // bottom
    EXPECT_TRUE(SamePixels(*ReadBack(bytes).ToBitmap(), picture));

    // Bounds reaching outside the picture are clipped, not copied past its end.
    const TBGRABitmap part = Opaque(20, 10);
    // A 10 x 8 picture with bounds (5, -3) to (25, 7), which is a 20 x 10 area of 800 pixel bytes;
    // only columns 5 to 9 and part rows 3 to 9 land inside the picture.
    ContainerFields f{10, 8, "", 5, -3, 25, 7, 0, {DeflateChunk(PixelBytes(part), 6, 800)}};
    const std::unique_ptr<TBGRABitmap> clipped = ReadBack(Container(f)).ToBitmap();
    // Picture (5, 0) is part (0, 3) because the top bound is -3; likewise (9, 6) maps to part (9 -
    // 5, 6 + 3) = (4, 9).
    EXPECT_EQ(clipped->GetPixelAt(5, 0), part.GetPixelAt(0, 3));
    EXPECT_EQ(clipped->GetPixelAt(9, 6), part.GetPixelAt(4, 9));
    EXPECT_EQ(clipped->GetPixelAt(4, 0), BGRAPixelTransparent);
}

TEST(CompressableBitmap, ChunksOfOtherWritersAndTheBottomUpLineOrder)
{
    const TBGRABitmap picture = Opaque(16, 9);
    // Deflated by zlib at its best level and in two chunks of uneven size.
    const Bytes pixels = PixelBytes(picture);
    // 100 bytes is 25 pixels, so the split falls inside the second 64-byte row rather than on a
    // row boundary.
    const Bytes head(pixels.begin(), pixels.begin() + 100), tail(pixels.begin() + 100, pixels.end());
    ContainerFields f{16, 9, "x",
                      0,  0, 16,
                      9,  0, {DeflateChunk(head, 9, 100), DeflateChunk(tail, 9, static_cast<uint32_t>(tail.size()))}};
    EXPECT_TRUE(SamePixels(*ReadBack(Container(f)).ToBitmap(), picture));

    // Line order 1: the first stored row is the bottom one, whole picture and sub-bounds alike.
    f.lineOrder = 1;
    // PixelBytes with line order 1 stores the bottom row first; the reader has to flip the rows
    // back to match picture.
    f.chunks = {DeflateChunk(PixelBytes(picture, 1), 9, static_cast<uint32_t>(pixels.size()))};
    EXPECT_TRUE(SamePixels(*ReadBack(Container(f)).ToBitmap(), picture));
    // A 20 x 20 picture with bounds (2, 3) to (18, 12), which is 16 x 9 pixels, 576 bytes, stored
    // bottom row first.
    ContainerFields sub{20, 20, "", 2, 3, 18, 12, 1, {DeflateChunk(PixelBytes(picture, 1), 9, 576)}};
    const std::unique_ptr<TBGRABitmap> placed = ReadBack(Container(sub)).ToBitmap();
    EXPECT_EQ(placed->GetPixelAt(2, 3), picture.GetPixelAt(0, 0));
    EXPECT_EQ(placed->GetPixelAt(17, 11), picture.GetPixelAt(15, 8));
}

TEST(CompressableBitmap, ShortPixelStreamAndEmptyBoundsLeaveTransparentPixels)
{
    const TBGRABitmap picture = Opaque(10, 4);
    const Bytes all = PixelBytes(picture);
    // 80 bytes are the first 20 pixels, exactly rows 0 and 1 of the 10-wide picture.
    const Bytes half(all.begin(), all.begin() + 80);
    const std::unique_ptr<TBGRABitmap> shortStream =
        ReadBack(Container({10, 4, "", 0, 0, 10, 4, 0, {DeflateChunk(half, 6, 80)}})).ToBitmap();
    EXPECT_EQ(shortStream->GetPixelAt(9, 1), picture.GetPixelAt(9, 1));
    EXPECT_EQ(shortStream->GetPixelAt(0, 2), BGRAPixelTransparent);

    // Zero area in any corner order keeps the full-size road: nothing stored, all transparent.
    for (const auto &[l, t, r, b] : {std::tuple{5, 2, 1, 2}, std::tuple{0, 0, 0, 0}, std::tuple{7, 9, 7, -4}}) {
        // An empty chunk list, and bounds that have zero width or zero height.
        const std::unique_ptr<TBGRABitmap> empty = ReadBack(Container({10, 4, "", l, t, r, b, 0, {}})).ToBitmap();
        EXPECT_TRUE(SamePixels(*empty, TBGRABitmap(10, 4))) << l << " " << t << " " << r << " " << b;
    }
}

// Returns the message of an Exception thrown while reading or while building the bitmap, or ""
// when neither throws; exceptions of other types are not caught here.
std::string ReadFailure(const Bytes &bytes)
{
    try {
        TBGRACompressableBitmap container = ReadBack(bytes);
        container.ToBitmap();
    } catch (const Exception &e) {
        return e.what();
    }
    return "";
}

TEST(CompressableBitmap, HostileContainersEndWithTheirMessage)
{
    // Forty bytes of 7 with an announced length of 40, which is exactly one 10 x 1 row.
    const Bytes chunk = DeflateChunk(Bytes(40, 7), 6, 40);
    Bytes manyChunks = Container({10, 1, "", 0, 0, 10, 1, 0, {}});
    // With no chunks, the chunk count is the last 4 bytes of the container; setting its top byte
    // gives 0x80000000.
    manyChunks[manyChunks.size() - 1] = 0x80; // 2^31 chunks announced, none there
    const Bytes truncated(chunk.begin(), chunk.begin() + chunk.size() / 2);
    Bytes damaged = chunk;
    // A first raw-deflate byte of 0xFF selects the reserved block type, which zlib rejects with
    // the message expected below.
    damaged[0] = 0xFF;
    Bytes hugeCaption = Container({10, 1, "", 0, 0, 10, 1, 0, {}});
    // Bytes 8 to 11 are the caption length, now 0x7FFFFFFF, far more than the file holds.
    hugeCaption[8] = hugeCaption[9] = hugeCaption[10] = 0xFF;
    hugeCaption[11] = 0x7F;
    // Bounds (5, 5) to (2, 1) give a width of 2 - 5 = -3 and a height of 1 - 5 = -4, which is
    // reported like a bad image size.
    const struct {
        Bytes bytes;
        std::string message;
    } cases[] = {
        {manyChunks, "Stream read error"},
        {hugeCaption, "Stream read error"},
        {Container({10, 1, "", 0, 0, 10, 1, 0, {truncated}}), "Stream read error"},
        {Container({10, 1, "", 0, 0, 10, 1, 0, {damaged}}), "invalid block type"},
        {Container({-10, 1, "", 0, 0, 10, 1, 0, {chunk}}), "Invalid image size -10 x 1"},
        {Container({65536, 65536, "", 0, 0, 65536, 65536, 0, {chunk}}), "Image too large: 65536 x 65536"},
        {Container({10, 10, "", 5, 5, 2, 1, 0, {chunk}}), "Invalid image size -3 x -4"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ReadFailure(c.bytes), c.message);
}

// Each chunk of a pixel costs a few bytes of file; the list is walked once, not shifted per chunk.
TEST(CompressableBitmap, HostileChunkListsMoveNoRecordPerChunk)
{
    // Each of the 5000 chunks carries one pixel: an announced length of 4 and 4 pixel bytes.
    constexpr int count = 5000;
    const TBGRABitmap picture = Opaque(count, 1);
    const Bytes all = PixelBytes(picture);
    ContainerFields fields{count, 1, "", 0, 0, count, 1, 0, {}};
    for (int i = 0; i < count; ++i)
        fields.chunks.push_back(DeflateChunk(Bytes(all.begin() + i * 4, all.begin() + i * 4 + 4), 6, 4));
    TBGRACompressableBitmap whole = ReadBack(Container(fields));
    EXPECT_TRUE(SamePixels(*whole.ToBitmap(), picture));
    EXPECT_EQ(whole.ChunkRecordsMoved(), 0u);

    // A damaged chunk halfway: the chunks after it are moved to the front once.
    fields.chunks[count / 2][0] = 0xFF;
    TBGRACompressableBitmap damaged = ReadBack(Container(fields));
    EXPECT_THROW(damaged.InflateChunks(), Exception);
    // With count 5000, both the kept chunks and the records moved come to 2500.
    EXPECT_EQ(damaged.ChunkCount(), size_t{count / 2});
    EXPECT_EQ(damaged.ChunkRecordsMoved(), uint64_t{count / 2});
}

TEST(CompressableBitmap, ChunkAnnouncingMoreIsInflatedOnlyAsFarAsThePictureNeeds)
{
    // A chunk claiming a gigabyte inflates no further than the 10 x 1 picture's 40 bytes.
    const Bytes chunk = DeflateChunk(Bytes(4000, 7), 9, 1u << 30);
    TBGRACompressableBitmap container = ReadBack(Container({10, 1, "", 0, 0, 10, 1, 0, {chunk}}));
    container.InflateChunks();
    // 10 x 1 pixels x 4 bytes = 40: inflating stops once the picture is filled, whatever the chunk
    // announces.
    EXPECT_EQ(container.StoredSize(), 40);
    // Every pixel byte was 7, so all four channels of the last pixel read 7.
    EXPECT_EQ(container.ToBitmap()->GetPixelAt(9, 0), BGRA(7, 7, 7, 7));
}

} // namespace
