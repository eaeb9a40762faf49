/*
 * Tests the GIF writer from several sides: the exact bytes of a one-pixel file, refusal of empty
 * or oversized pictures, registration under the .gif extension, and palette building for both
 * small and large colour counts. Each written file is reread with the program's own loader, and
 * tests in the GifWriter fixture also check it with gifsicle and ImageMagick through
 * DecodeElsewhere. The GifWriterFile tests need no external tools; the GifWriter fixture fails
 * when either tool is missing. Byte offsets into written files assume a 13-byte header followed by
 * the global colour table.
 */
#include "BGRAGifFormat.h"
#include "FPWriteGIF.h"
#include "GifTestSupport.h"
#include "ImageHandlerList.h"
#include "MappedMemoryCap.h"
#include "RegisterFormats.h"
#include "TestSupport.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <set>

using namespace giftest;

namespace {

// The stream is taken by rvalue so that a caller can pass one already holding bytes; everything
// the stream holds after writing is returned.
std::vector<uint8_t> WriteGif(TFPCustomImage &image, TMemoryStream &&stream = TMemoryStream())
{
    TFPWriterGIF writer;
    writer.WriteImage(&stream, &image);
    return stream.Bytes();
}

std::vector<uint8_t> Slice(const std::vector<uint8_t> &bytes, size_t offset, size_t count)
{
    // There is no bounds check, so offset + count must not exceed bytes.size().
    return {bytes.begin() + static_cast<ptrdiff_t>(offset), bytes.begin() + static_cast<ptrdiff_t>(offset + count)};
}

TBGRABitmap Picture(int width, int height, const std::function<TBGRAPixel(int, int)> &color)
{
    TBGRABitmap bitmap(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            bitmap.SetPixelAt(x, y, color(x, y));
    return bitmap;
}

// Distinct colours numbered from 0.
TBGRAPixel NumberedColor(int i)
{
    // For example, colour 4 is (28, 11, 100): red is i*7 wrapped to a byte, green is (i/3)*11 and
    // blue is (i%3)*100.
    return BGRA(static_cast<uint8_t>(i * 7), static_cast<uint8_t>(i / 3 * 11), static_cast<uint8_t>(i % 3 * 100));
}

TGIFData Reread(const std::vector<uint8_t> &bytes)
{
    TMemoryStream stream(bytes);
    return LoadGifData(&stream, INT32_MAX);
}

// Table size from the screen flags of a written file.
int TableEntries(const std::vector<uint8_t> &bytes)
{
    // Byte 10 holds the packed screen flags, whose low 3 bits N give a table of 2^(N+1) entries;
    // flags 0xF7 give 7, so the table has 256 entries.
    return 2 << (bytes[10] & 7);
}

// Checks the file with gifsicle and ImageMagick; returns ImageMagick's pixels.
MagickFrame DecodeElsewhere(const std::vector<uint8_t> &bytes)
{
    // The temporary directory, and the file in it, is removed on return, after both tools have
    // read the file.
    QTemporaryDir dir;
    const QString path = dir.filePath("written.gif");
    testsupport::WriteFileBytes(path.toStdString(), bytes);
    const GifsicleInfo info = ReadGifsicleInfo(path);
    // EXPECT rather than ASSERT, because a fatal assertion cannot return from a function that
    // returns a value.
    EXPECT_EQ(info.frames.size(), 1u);
    return DecodeWithImageMagick(path, 0);
}

class GifWriter : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!testsupport::HaveProgram("gifsicle") || !testsupport::HaveProgram("convert"))
            GTEST_FAIL() << "gifsicle and ImageMagick are needed";
    }
};

} // namespace

TEST(GifWriterFile, OnePixelFileIsExact)
{
    TBGRABitmap pixel(1, 1, BGRA(10, 20, 30));
    const auto bytes = WriteGif(pixel);
    // The header is the signature, width 1 and height 1 little-endian, then flags 0xF7 (global
    // table present, colour resolution 7, table size 7, meaning 256 entries), background 0 and
    // aspect 0; the table starts with the pixel's colour 10,20,30.
    std::vector<uint8_t> expected{'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0xF7, 0, 0, 10, 20, 30};
    // 13 header bytes plus 768 bytes for 256 RGB entries, with the unused entries zero.
    expected.resize(13 + 768, 0);
    // With code size 8, codes are 9 bits long and packed from the low bit: clear (256) sets bit 8,
    // giving bytes 0x00 and 0x01; index 0 adds zeros; end (257) sets bits 18 and 26, giving 0x04
    // in each of the next two bytes. That makes one sub-block of length 4 holding 0, 1, 4, 4, then
    // the terminator and the 0x3B trailer.
    const std::vector<uint8_t> rest{0x21, 0xF9, 4, 0, 0, 0, 0, 0,       // control: opaque, no delay
                                    0x2C, 0,    0, 0, 0, 1, 0, 1, 0, 0, // descriptor
                                    8,    4,    0, 1, 4, 4, 0,          // clear, index 0, end
                                    0x3B};
    expected.insert(expected.end(), rest.begin(), rest.end());
    EXPECT_EQ(bytes, expected);
}

TEST(GifWriterFile, WritingReplacesWhatTheStreamHeld)
{
    TBGRABitmap pixel(1, 1, BGRA(10, 20, 30));
    // Equal output from a stream prefilled with 5000 bytes of 0xAA and from a fresh one shows that
    // writing starts at offset 0 and leaves none of the old bytes behind.
    EXPECT_EQ(WriteGif(pixel, TMemoryStream(std::vector<uint8_t>(5000, 0xAA))), WriteGif(pixel));
}

TEST(GifWriterFile, EmptyOrOversizedPicturesAreRefused)
{
    // A width of 65536 does not fit the 16-bit width field of the descriptor, whose largest value
    // is 65535.
    for (const auto &[width, height] : std::vector<std::pair<int, int>>{{0, 5}, {5, 0}, {65536, 1}}) {
        TFPMemoryImage image(width, height);
        TMemoryStream stream;
        EXPECT_THROW(TFPWriterGIF().WriteImage(&stream, &image), FPImageException) << width << "x" << height;
    }
}

TEST(GifWriterFile, SixteenBitColoursKeepTheirHighByte)
{
    TFPMemoryImage image(1, 1);
    // Only the high byte of each 16-bit channel is kept: 0x12FF gives 0x12, not a rounded 0x13.
    image.SetColor(0, 0, FPColor(0x12FF, 0x3400, 0x56AB));
    const auto bytes = WriteGif(image);
    EXPECT_EQ(Slice(bytes, 13, 3), (std::vector<uint8_t>{0x12, 0x34, 0x56}));
}

TEST(GifWriterFile, RegisteredAsGifGraphics)
{
    // The extension is looked up in upper case, so this test also requires the lookup to ignore
    // case.
    RegisterImageFormats();
    const TImageHandlerEntry *entry = ImageHandlerList::Instance().FindByExtension(".GIF");
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->TypeName, "GIF Graphics");
    ASSERT_TRUE(entry->CreateWriter);
    EXPECT_NE(dynamic_cast<TFPWriterGIF *>(entry->CreateWriter().get()), nullptr);
}

TEST(GifWriterFile, CloseColoursShareTheirTruncatedLookup)
{
    // 300 colours force the octree; red 100 and 101 both truncate to 99.
    TBGRABitmap bitmap = Picture(300, 2, [](int x, int y) {
        // Row 0 holds 300 distinct NumberedColor values, more than a 256-entry table can hold
        // exactly; row 1 alternates the two close reds.
        return y == 0 ? NumberedColor(x) : BGRA(static_cast<uint8_t>(x % 2 == 0 ? 100 : 101), 50, 200);
    });
    const TGIFData read = Reread(WriteGif(bitmap));
    ASSERT_EQ(read.Images.size(), 1u);
    EXPECT_EQ(read.Images[0].Image->GetPixelAt(0, 1), read.Images[0].Image->GetPixelAt(1, 1));
}

// Colours are counted and indices coded a row at a time, so writing needs far less than the picture again.
// The only fully transparent pixel comes last, long after the 256th colour, and still gets its entry.
TEST(GifWriterFile, WritingKeepsNothingPerPixel)
{
    // 4096 × 2048 pixels at 4 bytes each is the 32 MiB picture; red follows x, green follows y and
    // blue follows (x + y) / 32, each cut to a byte.
    TBGRABitmap bitmap = Picture(4096, 2048, [](int x, int y) {
        return BGRA(static_cast<uint8_t>(x), static_cast<uint8_t>(y), static_cast<uint8_t>((x + y) / 32));
    });
    bitmap.SetPixelAt(4095, 2047, BGRA(1, 2, 3, 0));
    QTemporaryDir dir;
    const std::string path = dir.filePath("large.gif").toStdString();
    {
        // The picture takes 32 MiB; a colour kept per pixel would take as much again.
        testsupport::MappedMemoryCap cap(16 << 20);
        // The file stream lives inside the block, so it is destroyed before the memory cap ends
        // and before the file is read back.
        TFileStream file(path, TFileMode::fmCreate);
        TFPWriterGIF().WriteImage(&file, &bitmap);
    }
    const TGIFData read = Reread(testsupport::ReadFileBytes(path));
    ASSERT_EQ(read.Images.size(), 1u);
    const TBGRABitmap &decoded = *read.Images[0].Image;
    EXPECT_EQ(decoded.GetPixelAt(4095, 2047).alpha, 0);
    int largestError = 0;
    for (int y = 0; y < 2048; ++y)
        for (int x = 0; x + (y == 2047 ? 1 : 0) < 4096; ++x) {
            const TBGRAPixel a = bitmap.GetPixelAt(x, y), b = decoded.GetPixelAt(x, y);
            // 255 - b.alpha counts any lost opacity as error, alongside the channel differences.
            largestError = std::max({largestError, std::abs(a.red - b.red), std::abs(a.green - b.green),
                                     std::abs(a.blue - b.blue), 255 - b.alpha});
        }
    EXPECT_LE(largestError, 48);
}

TEST_F(GifWriter, ExactTablesReproduceThePicture)
{
    struct Case {
        const char *name;
        int colorCount;
        int width, height;
    };
    // The large picture fills the LZW table many times over.
    for (const Case &c : std::vector<Case>{
             {"two colours", 2, 5, 3}, {"255 colours", 255, 255, 2}, {"noisy 200 colours", 200, 317, 211}}) {
        // The same seed for each case makes the noisy picture repeatable; each pixel visit
        // advances it.
        uint32_t seed = 99;
        TBGRABitmap bitmap = Picture(c.width, c.height, [&](int x, int y) {
            seed = seed * 1103515245 + 12345;
            // The small pictures use (x + y) % colorCount, so 255 × 2 shows all 255 colours in row
            // 0 in order; the 317 × 211 picture draws colours from the generator.
            return NumberedColor(c.width < 256 && c.height < 4 ? (x + y) % c.colorCount
                                                               : static_cast<int>((seed >> 16) % c.colorCount));
        });
        const auto bytes = WriteGif(bitmap);
        EXPECT_EQ(bytes[10], 0xF7) << c.name << ": exact tables always hold 256 entries";
        EXPECT_EQ(Slice(bytes, 13, 3),
                  (std::vector<uint8_t>{bitmap.Data()[0].red, bitmap.Data()[0].green, bitmap.Data()[0].blue}))
            << c.name << ": entries in order of first occurrence";
        // 13 + 768 is the start of the graphic control extension; the packed flags sit 3 bytes in,
        // and a transparency bit of 0 gives 0.
        EXPECT_EQ(bytes[13 + 768 + 3], 0) << c.name << ": no transparency";
        // The control extension takes 8 bytes and the image descriptor 10, so offset 18 past the
        // table is the minimum code size byte.
        EXPECT_EQ(bytes[13 + 768 + 18], 8) << c.name << ": minimum code size";
        const MagickFrame decoded = DecodeElsewhere(bytes);
        EXPECT_EQ(CompareFramePixels(bitmap, decoded), "") << c.name;
        // Our own reader must decode the written file exactly as ImageMagick does.
        EXPECT_EQ(CompareFramePixels(*Reread(bytes).Images[0].Image, decoded), "") << c.name;
    }
}

TEST_F(GifWriter, ManyColoursGoThroughTheOctree)
{
    // 256 distinct colours still fit 256 leaves, so the picture comes back unchanged.
    TBGRABitmap exactFit = Picture(256, 1, [](int x, int) { return NumberedColor(x); });
    const auto fitted = WriteGif(exactFit);
    EXPECT_EQ(TableEntries(fitted), 256);
    EXPECT_EQ(CompareFramePixels(exactFit, DecodeElsewhere(fitted)), "");

    // A smooth gradient of 4096 colours is reduced to leaf averages near every pixel.
    TBGRABitmap gradient = Picture(64, 64, [](int x, int y) {
        // Red steps through 64 values with x and green through 64 values with y, giving 4096
        // colours; blue runs from 65 to 191.
        return BGRA(static_cast<uint8_t>(x * 4), static_cast<uint8_t>(y * 4), static_cast<uint8_t>(128 + x - y));
    });
    const auto reduced = WriteGif(gradient);
    EXPECT_LE(TableEntries(reduced), 256);
    const MagickFrame decoded = DecodeElsewhere(reduced);
    ASSERT_EQ(decoded.pixels.size(), gradient.PixelCount());
    std::set<uint32_t> colors;
    for (size_t i = 0; i < decoded.pixels.size(); ++i) {
        const TBGRAPixel a = gradient.Data()[i], b = decoded.pixels[i];
        // Each decoded pixel may differ from its source by at most 48, summed over the three
        // channels.
        EXPECT_LE(std::abs(a.red - b.red) + std::abs(a.green - b.green) + std::abs(a.blue - b.blue), 48) << i;
        colors.insert(b.red | (b.green << 8) | (b.blue << 16));
    }
    // More than 128 distinct decoded colours shows that the reduction keeps many leaves rather
    // than a few broad averages.
    EXPECT_GT(colors.size(), 128u);
    EXPECT_EQ(CompareFramePixels(*Reread(reduced).Images[0].Image, decoded), "");
}

TEST_F(GifWriter, OnlyFullyTransparentPixelsBecomeTransparent)
{
    // The first transparent pixel is black, and opaque black pixels are present as well.
    const auto pattern = [](int colorCount) {
        return [colorCount](int x, int y) {
            // Row 0 starts with transparent black, opaque black, transparent red and
            // half-transparent black; every other pixel cycles through NumberedColor.
            if (y == 0 && x < 4)
                return std::vector<TBGRAPixel>{BGRA(0, 0, 0, 0), BGRA(0, 0, 0), BGRA(200, 10, 10, 0),
                                               BGRA(0, 0, 0, 128)}[static_cast<size_t>(x)];
            return NumberedColor((x + y * 7) % colorCount);
        };
    };
    // 600 colours exceed an exact table and go through the reduction; 20 and 254 are meant to stay
    // exact.
    for (const int colorCount : {20, 254, 600}) {
        TBGRABitmap bitmap = Picture(40, 30, pattern(colorCount));
        const auto bytes = WriteGif(bitmap);
        // The flag byte's offset follows the table size, because the control extension comes right
        // after the global table.
        EXPECT_EQ(bytes[13 + TableEntries(bytes) * 3 + 3], 1) << colorCount << ": transparency flag";
        const MagickFrame decoded = DecodeElsewhere(bytes);
        for (size_t i = 0; i < decoded.pixels.size(); ++i) {
            const bool transparent = bitmap.Data()[i].alpha == 0;
            // Only pixels with source alpha 0 may decode transparent; every other pixel, including
            // the alpha-128 one, must decode fully opaque.
            ASSERT_EQ(decoded.pixels[i].alpha, transparent ? 0 : 255) << colorCount << " pixel " << i;
        }
        EXPECT_EQ(decoded.pixels[1], BGRA(0, 0, 0)) << colorCount;
        EXPECT_EQ(decoded.pixels[3], BGRA(0, 0, 0)) << colorCount << ": partly transparent stays opaque";
        EXPECT_EQ(CompareFramePixels(*Reread(bytes).Images[0].Image, decoded), "") << colorCount;
        // The reduced 600-colour table cannot give back exact colours, so only the exact-table
        // cases are checked pixel by pixel.
        if (colorCount > 254)
            continue;
        for (size_t i = 0; i < decoded.pixels.size(); ++i) {
            TBGRAPixel expected = bitmap.Data()[i];
            // Colours are expected back exactly but with alpha forced to 255, so pixel 3's
            // half-transparent black is expected as opaque black.
            expected.alpha = 255;
            if (bitmap.Data()[i].alpha != 0) {
                ASSERT_EQ(decoded.pixels[i], expected) << colorCount << ": exact table, pixel " << i;
            }
        }
    }
}
