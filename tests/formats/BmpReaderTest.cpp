/*
 * Checks TBGRAReaderBMP against files built with BmpBuilder and against pictures written by
 * ImageMagick and netpbm, whose own decoding serves as the expected result. Decode wraps a byte
 * vector in a memory stream and reads it with a chosen transparency mode and preview row limit.
 * DecodeError runs the same path and returns the caught Exception text. GreyPalette and
 * RowNumberPicture give 8-bit pictures whose colour index can be read back from any channel, which
 * makes row order, skipped rows and preview sampling visible.
 */
#include "BGRABitmap.h"
#include "BGRAReadBMP.h"
#include "BmpBuilder.h"
#include "Exceptions.h"
#include "OracleImages.h"
#include "TestSupport.h"

#include <QRegularExpression>
#include <QTemporaryDir>
#include <array>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

TBGRABitmap Decode(const std::vector<uint8_t> &bytes, TBMPTransparencyOption mode = toTransparent, int rowLimit = 0)
{
    TMemoryStream stream(bytes);
    TBGRAReaderBMP reader;
    reader.TransparencyMode = mode;
    reader.PreviewRowLimit = rowLimit;
    TBGRABitmap bitmap;
    reader.ReadImage(&stream, &bitmap);
    return bitmap;
}

std::string DecodeError(const std::vector<uint8_t> &bytes)
{
    try {
        Decode(bytes);
    } catch (const Exception &e) {
        return e.what();
    }
    // A sentinel text, so that a comparison against an expected message fails visibly when nothing
    // was thrown.
    return "no error";
}

std::vector<uint8_t> GreyPalette()
{
    std::vector<uint8_t> palette;
    for (int i = 0; i < 256; ++i)
        palette.insert(palette.end(), {static_cast<uint8_t>(i), static_cast<uint8_t>(i), static_cast<uint8_t>(i), 0});
    return palette;
}

// An 8-bit picture whose every row holds its own stored row number as the colour index.
BmpBuilder RowNumberPicture(int height)
{
    BmpBuilder b;
    b.width = 4;
    b.height = height;
    b.bits = 8;
    b.afterHeader = GreyPalette();
    for (int row = 0; row < height; ++row)
        b.pixels.insert(b.pixels.end(), 4, static_cast<uint8_t>(row & 255));
    return b;
}

} // namespace

TEST(BmpReader, BottomUpFilesStoreTheirFirstRowLast)
{
    BmpBuilder b;
    // With the builder's 2 x 2 24-bit defaults, each row is 6 pixel bytes plus 2 padding bytes.
    // Bytes come as blue, green, red, so 1, 2, 3 read as red 3, green 2, blue 1. The first stored
    // row lands at y = 1 because a positive height stores rows bottom-up.
    b.pixels = {1, 2, 3, 4, 5, 6, 0, 0, 7, 8, 9, 10, 11, 12, 0, 0};
    const TBGRABitmap bitmap = Decode(b.Build());
    EXPECT_EQ(bitmap.GetPixelAt(0, 1), BGRA(3, 2, 1));
    EXPECT_EQ(bitmap.GetPixelAt(1, 0), BGRA(12, 11, 10));

    // A negative height makes the same rows top-down, which puts the first stored row at y = 0.
    b.height = -2;
    EXPECT_EQ(Decode(b.Build()).GetPixelAt(0, 0), BGRA(3, 2, 1));
}

TEST(BmpReader, ThirtyTwoBitAlphaFollowsTheTransparencyMode)
{
    BmpBuilder plain;
    BmpBuilder alphaMask;
    alphaMask.compression = 3;
    alphaMask.headerSize = 108;
    alphaMask.headerMasks = {0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000};
    for (BmpBuilder *b : {&plain, &alphaMask}) {
        SCOPED_TRACE(b->compression == 3 ? "bit fields with an alpha mask" : "no compression");
        b->width = 1;
        b->height = 1;
        b->bits = 32;
        b->pixels = {10, 20, 30, 0};
        // toTransparent keeps a zero alpha as stored. toAuto treats a picture whose alphas are all
        // zero as opaque but keeps a non-zero alpha such as 7. toOpaque gives 255.
        EXPECT_EQ(Decode(b->Build(), toTransparent).GetPixelAt(0, 0), BGRA(30, 20, 10, 0));
        EXPECT_EQ(Decode(b->Build(), toAuto).GetPixelAt(0, 0), BGRA(30, 20, 10, 255));
        EXPECT_EQ(Decode(b->Build(), toOpaque).GetPixelAt(0, 0), BGRA(30, 20, 10, 255));
        b->pixels = {10, 20, 30, 7};
        EXPECT_EQ(Decode(b->Build(), toAuto).GetPixelAt(0, 0), BGRA(30, 20, 10, 7));
    }
}

// Gaps before the rows (a colour table beside bit fields, unused palette room, bytes after a large
// header) are passed over through the file header's pixel-data offset.
TEST(BmpReader, RowsStartAtThePixelDataOffset)
{
    BmpBuilder masks565;
    masks565.bits = 16;
    masks565.compression = 3;
    for (uint32_t mask : {0xF800u, 0x07E0u, 0x001Fu})
        PutU32(masks565.afterHeader, mask);
    masks565.pixels = {0x1F, 0xF8, 0xE0, 0x07, 0x1F, 0x00, 0xFF, 0xFF};
    BmpBuilder eightBit = RowNumberPicture(3);
    BmpBuilder v5 = RowNumberPicture(2);
    v5.bits = 24;
    v5.afterHeader.clear();
    v5.headerSize = 124;
    v5.pixels = {1, 2, 3, 4, 5, 6, 0, 0, 7, 8, 9, 10, 11, 12, 0, 0};
    v5.width = 2;
    struct Case {
        const char *name;
        BmpBuilder withoutGap;
        size_t gap;
        uint32_t coloursUsed;
    };
    // For the 5-6-5 case, a coloursUsed of 256 also announces the 1024-byte colour table that
    // fills the gap.
    const Case cases[] = {
        {"5-6-5 with a 256-entry colour table", masks565, 1024, 256},
        {"8-bit with 100 bytes after the palette", eightBit, 100, 0},
        {"24-bit with 16 bytes after a v5 header", v5, 16, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The picture without the gap is the reference; a gap that was not passed over through the
        // offset would shift every row.
        const TBGRABitmap expected = Decode(c.withoutGap.Build());
        BmpBuilder withGap = c.withoutGap;
        withGap.gapBytes = c.gap;
        if (c.coloursUsed)
            withGap.coloursUsed = c.coloursUsed;
        const TBGRABitmap decoded = Decode(withGap.Build());
        ASSERT_EQ(decoded.PixelCount(), expected.PixelCount());
        EXPECT_TRUE(std::equal(decoded.Data(), decoded.Data() + decoded.PixelCount(), expected.Data()));

        // An offset into the headers, or past the end, is not trusted: rows follow the palette or masks.
        for (uint32_t offset : {0u, 20u, 1u << 30}) {
            std::vector<uint8_t> file = c.withoutGap.Build();
            // Bytes 10 to 13 of the file header hold the pixel-data offset, little-endian. 0 and
            // 20 point into the headers and 2^30 lies past the end; each must fall back to rows
            // right after the palette or masks and give the reference pixels.
            file[10] = static_cast<uint8_t>(offset);
            file[11] = static_cast<uint8_t>(offset >> 8);
            file[12] = static_cast<uint8_t>(offset >> 16);
            file[13] = static_cast<uint8_t>(offset >> 24);
            const TBGRABitmap untrusted = Decode(file);
            EXPECT_TRUE(std::equal(untrusted.Data(), untrusted.Data() + untrusted.PixelCount(), expected.Data()))
                << offset;
        }
    }
}

// Alpha from the mask of v3, v4 and v5 headers, as ImageMagick reads it.
TEST(BmpReader, AlphaMasksOfLargeHeadersMatchImageMagick)
{
    // The test fails instead of being skipped when the tool is absent, so a missing oracle never
    // counts as a pass.
    if (!testsupport::HaveProgram("/usr/bin/convert"))
        GTEST_FAIL() << "ImageMagick is needed";
    QTemporaryDir dir;
    // 56, 108 and 124 are the sizes of the v3, v4 and v5 info headers, each of which carries the
    // alpha mask inside the header.
    for (uint32_t headerSize : {56u, 108u, 124u}) {
        SCOPED_TRACE(headerSize);
        BmpBuilder b;
        b.width = 3;
        b.bits = 32;
        b.compression = 3;
        b.headerSize = headerSize;
        b.headerMasks = {0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000};
        // Three columns by the builder's default two rows at four bytes each, with alphas 0, 128,
        // 255, 7, 200 and 64, so both extremes and middle values are compared.
        b.pixels = {10, 20, 30, 0, 40, 50, 60, 128, 70, 80, 90, 255, 1, 2, 3, 7, 4, 5, 6, 200, 7, 8, 9, 64};
        const QString file = dir.filePath(QString::number(headerSize) + ".bmp");
        testsupport::WriteFileBytes(file.toStdString(), b.Build());
        QByteArray expected;
        // convert writes raw 8-bit RGBA to standard output, which becomes the expected bytes.
        ASSERT_EQ(testsupport::RunProgram("/usr/bin/convert", {file, "-depth", "8", "RGBA:-"}, &expected), 0);
        const TBGRABitmap decoded = Decode(b.Build());
        ASSERT_EQ(static_cast<size_t>(expected.size()), decoded.PixelCount() * 4);
        // Hex with spaces lets a failure show exactly which bytes differ.
        EXPECT_EQ(QByteArray(reinterpret_cast<const char *>(decoded.Data()), expected.size()).toHex(' '),
                  expected.toHex(' '));
    }
}

// A few header bytes must not make the reader fill a picture of hundreds of megabytes.
TEST(BmpReader, PicturesPastTheProcessLimitAreRefusedBeforeDecoding)
{
    BmpBuilder rle4;
    // 2097279 x 64 is 134,225,856 pixels, far above the 2^24 limit set below, while the file
    // itself is only a 16-entry palette and six RLE bytes.
    rle4.width = 2097279;
    rle4.height = 64;
    rle4.bits = 4;
    rle4.compression = 2;
    for (int i = 0; i < 16; ++i)
        rle4.afterHeader.insert(rle4.afterHeader.end(), {static_cast<uint8_t>(i * 16), 0, 0, 0});
    rle4.pixels = {4, 0x12, 0, 0, 0, 1};
    const testsupport::PictureLimit limit(uint64_t{1} << 24);
    EXPECT_EQ(DecodeError(rle4.Build()), "Image too large: 2097279 x 64");
}

TEST(BmpReader, BitFieldsTakeEachChannelsTopEightBits)
{
    struct Case {
        const char *name;
        uint16_t bits;
        uint32_t compression;
        std::vector<uint32_t> masks;
        bool masksInHeader;
        std::vector<uint8_t> pixel;
        TBGRAPixel expected;
    };
    // Worked values: in 5-5-5, pixel 0x7FFF has every field 31, whose top eight bits give 31 << 3
    // = 248. In 5-6-5, 0xFFFF gives green 63 << 2 = 252. In 4-4-4-4, 0xF321 gives 3, 2, 1, widened
    // to 48, 32, 16. In 10-10-10, 0x3FF003FF keeps the top eight bits of 0x3FF, which is 255.
    const std::vector<Case> cases{
        {"16-bit 5-5-5 default", 16, 0, {}, false, {0xFF, 0x7F, 0, 0}, BGRA(248, 248, 248)},
        {"16-bit 4-4-4-4 with alpha in a v5 header",
         16,
         3,
         {0x0F00, 0x00F0, 0x000F, 0xF000},
         true,
         {0x21, 0xF3, 0, 0},
         BGRA(48, 32, 16, 255)},
        {"16-bit 5-6-5 masks", 16, 3, {0xF800, 0x07E0, 0x001F}, false, {0xFF, 0xFF, 0, 0}, BGRA(248, 252, 248)},
        {"32-bit 10-10-10 masks",
         32,
         3,
         {0x3FF00000, 0x000FFC00, 0x000003FF},
         false,
         {0xFF, 0x03, 0xF0, 0x3F},
         BGRA(255, 0, 255)}, // red all ones, green 0, blue all ones
        {"32-bit masks in a v5 header", 32, 3, {0x00FF0000, 0x0000FF00, 0x000000FF}, true, {1, 2, 3, 0}, BGRA(3, 2, 1)},
        {"zero mask gives 0", 32, 3, {0x00FF0000, 0, 0x000000FF}, false, {1, 2, 3, 0}, BGRA(3, 0, 1)},
    };
    for (const Case &c : cases) {
        BmpBuilder b;
        b.width = 1;
        b.height = 1;
        b.bits = c.bits;
        b.compression = c.compression;
        // With masksInHeader set, the masks sit inside a 124-byte v5 header; otherwise they follow
        // the header as separate words.
        if (c.masksInHeader) {
            b.headerSize = 124;
            b.headerMasks = c.masks;
        } else {
            for (uint32_t mask : c.masks)
                PutU32(b.afterHeader, mask);
        }
        b.pixels = c.pixel;
        EXPECT_EQ(Decode(b.Build()).GetPixelAt(0, 0), c.expected) << c.name;
    }
}

// Alpha spans its mask's range whatever the mask's width, so that a fully opaque pixel of a narrow alpha
// field stays opaque.
TEST(BmpReader, AlphaIsScaledFromItsMasksRange)
{
    struct Case {
        const char *name;
        uint16_t bits;
        std::vector<uint32_t> masks;
        std::vector<uint8_t> pixels; // two pixels
        std::array<uint8_t, 2> alphas;
    };
    // A 4-4-4-4 alpha of 8 scales to 8 x 255 / 15 = 136 instead of the 128 its top bits would
    // give. A 2-bit alpha of 1 gives 85 and a low-bit alpha of 2 gives 170, while each all-ones
    // field here gives 255.
    const std::vector<Case> cases{
        {"1-5-5-5", 16, {0x7C00, 0x03E0, 0x001F, 0x8000}, {0xFF, 0xFF, 0xFF, 0x7F}, {255, 0}},
        {"4-4-4-4", 16, {0x0F00, 0x00F0, 0x000F, 0xF000}, {0xFF, 0xFF, 0xFF, 0x8F}, {255, 136}},
        {"2-10-10-10", 32, {0x3FF00000, 0x000FFC00, 0x000003FF, 0xC0000000}, {0, 0, 0, 0xC0, 0, 0, 0, 0x40}, {255, 85}},
        {"8-8-8-8", 32, {0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000}, {0, 0, 0, 0xFF, 0, 0, 0, 0xC8}, {255, 200}},
        {"alpha in the low bits",
         32,
         {0xFF000000, 0x00FF0000, 0x0000FF00, 0x00000003},
         {3, 0, 0, 0, 2, 0, 0, 0},
         {255, 170}},
    };
    for (const Case &c : cases) {
        BmpBuilder b;
        b.width = 2;
        b.height = 1;
        b.bits = c.bits;
        b.compression = 3;
        b.headerSize = 124;
        b.headerMasks = c.masks;
        b.pixels = c.pixels;
        const TBGRABitmap decoded = Decode(b.Build());
        EXPECT_EQ(decoded.GetPixelAt(0, 0).alpha, c.alphas[0]) << c.name;
        EXPECT_EQ(decoded.GetPixelAt(1, 0).alpha, c.alphas[1]) << c.name;
    }
}

TEST(BmpReader, PaletteGetsAtMostTheDepthsEntries)
{
    BmpBuilder b;
    b.width = 1;
    b.height = 1;
    b.bits = 8;
    // coloursUsed claims 300 entries, but 8 bits can index at most 256, so the palette is capped
    // there and index 200 still reads as grey 200.
    b.coloursUsed = 300;
    b.afterHeader = GreyPalette();
    b.pixels = {200, 0, 0, 0};
    TMemoryStream stream(b.Build());
    TFPMemoryImage image;
    TBGRAReaderBMP reader;
    // A TFPMemoryImage keeps the palette and each pixel's index, so both can be checked.
    reader.ReadImage(&stream, &image);
    EXPECT_EQ(image.Palette().Count(), 256);
    EXPECT_EQ(image.GetPixel(0, 0), 200);
    EXPECT_EQ(image.GetColor(0, 0), FPColor8(200, 200, 200));
}

TEST(BmpReader, Rle8DecodesRunsDeltasAndRefusesRunsPastTheRow)
{
    BmpBuilder b;
    b.width = 4;
    b.height = 4;
    b.bits = 8;
    b.compression = 1;
    b.afterHeader = GreyPalette();
    // Stored row 0: run of 2 x 9 and a delta (1, 2); stored row 2 from column 3: a run of one 77;
    // stored row 3: an absolute run of three 5s (padded) and a run of one 5.
    b.pixels = {2, 9, 0, 2, 1, 2, 1, 77, 0, 0, 0, 3, 5, 5, 5, 0, 1, 5, 0, 1};
    // Stored row 0 is y = 3. After the two 9s the delta moves from column 2 to column 3 and two
    // rows on, to y = 1. End-of-line then goes to y = 0, and the final 0, 1 ends the bitmap.
    const TBGRABitmap bitmap = Decode(b.Build());
    EXPECT_EQ(bitmap.GetPixelAt(0, 3), BGRA(9, 9, 9));
    EXPECT_EQ(bitmap.GetPixelAt(2, 3), BGRA(0, 0, 0)) << "passed over by the delta";
    EXPECT_EQ(bitmap.GetPixelAt(1, 2), BGRA(0, 0, 0)) << "row skipped by the delta";
    EXPECT_EQ(bitmap.GetPixelAt(2, 1), BGRA(0, 0, 0));
    EXPECT_EQ(bitmap.GetPixelAt(3, 1), BGRA(77, 77, 77));
    for (int x = 0; x < 4; ++x)
        EXPECT_EQ(bitmap.GetPixelAt(x, 0), BGRA(5, 5, 5)) << x;

    b.pixels = {5, 9, 0, 0};
    // A run of 5 cannot fit a row 4 pixels wide. The message names the picture row, not the stored
    // row, and a file offset.
    EXPECT_EQ(DecodeError(b.Build()), "Bad BMP RLE chunk at row 3, col 0, file offset $0000000000000438");
    b.pixels = {2, 9, 0, 2, 3, 0, 0, 0};
    // The run of two 9s reaches column 2, and the delta of 3 columns would land at column 5, past
    // the row, so the error names column 2.
    EXPECT_EQ(DecodeError(b.Build()).rfind("Bad BMP RLE chunk at row 3, col 2", 0), 0u);
}

TEST(BmpReader, Rle4AlternatesNibblesAndADeltaPastTheLastRowEndsThePicture)
{
    BmpBuilder b;
    b.width = 5;
    b.height = 2;
    b.bits = 4;
    b.compression = 2;
    for (int i = 0; i < 16; ++i)
        b.afterHeader.insert(b.afterHeader.end(), {static_cast<uint8_t>(i * 16), 0, 0, 0});
    // Palette entry i has blue i x 16. 5, 0x12 is a run of five alternating nibbles 1, 2, 1, 2, 1
    // on the bottom row; 0, 0 ends the line; 0, 3 is an absolute run of nibbles 3, 4, 5 padded to
    // a word. 0, 2, 0, 9 is a delta nine rows on, past the top, which ends the picture without
    // error.
    b.pixels = {5, 0x12, 0, 0, 0, 3, 0x34, 0x50, 0, 2, 0, 9};
    const TBGRABitmap bitmap = Decode(b.Build());
    const int expectedBottom[5] = {1, 2, 1, 2, 1};
    for (int x = 0; x < 5; ++x)
        EXPECT_EQ(bitmap.GetPixelAt(x, 1).blue, expectedBottom[x] * 16) << x;
    EXPECT_EQ(bitmap.GetPixelAt(0, 0).blue, 3 * 16);
    EXPECT_EQ(bitmap.GetPixelAt(2, 0).blue, 5 * 16);
}

TEST(BmpReader, PreviewRowLimitTakesEvenlySpreadStoredRows)
{
    // The picture is top-down, so stored row and picture row coincide and red equals the row
    // number.
    BmpBuilder tall = RowNumberPicture(1000);
    tall.height = -1000;
    // Limiting 1000 rows to 100 takes every tenth stored row.
    const TBGRABitmap hundred = Decode(tall.Build(), toTransparent, 100);
    ASSERT_EQ(hundred.Height(), 100);
    EXPECT_EQ(hundred.GetPixelAt(0, 0).red, 0);
    EXPECT_EQ(hundred.GetPixelAt(0, 1).red, 10);
    EXPECT_EQ(hundred.GetPixelAt(0, 2).red, 20);

    BmpBuilder shorter = RowNumberPicture(300);
    shorter.height = -300;
    // For 300 rows into 200, output row k takes stored row k x 1.5 with halves going up: 0, 2, 3,
    // 5, 6, 8.
    const TBGRABitmap reduced = Decode(shorter.Build(), toTransparent, 200);
    const int expected[6] = {0, 2, 3, 5, 6, 8};
    for (int k = 0; k < 6; ++k)
        EXPECT_EQ(reduced.GetPixelAt(0, k).red, expected[k]) << k;
}

TEST(BmpReader, ProgressCanStopTheRead)
{
    BmpBuilder b = RowNumberPicture(50);
    TMemoryStream stream(b.Build());
    TBGRAReaderBMP reader;
    // Reports come in 2-percent steps, one for each of the 50 rows. Clearing continueFlag at 10
    // percent stops the read after the fifth row.
    int calls = 0;
    reader.OnProgress = [&](TFPImgProgressStage stage, int percent, bool, const TRect &, const std::string &,
                            bool &continueFlag) {
        ++calls;
        if (stage == TFPImgProgressStage::psRunning && percent >= 10)
            continueFlag = false;
    };
    TBGRABitmap bitmap;
    reader.ReadImage(&stream, &bitmap);
    EXPECT_EQ(calls, 6) << "starting, then 2, 4, 6, 8 and 10 percent";
    // Bottom-up storage means the five rows read fill y = 45 to 49, so y = 49 holds stored row 0.
    EXPECT_EQ(bitmap.GetPixelAt(0, 49).red, 0) << "the bottom rows come first";
    EXPECT_EQ(bitmap.GetPixelAt(0, 0).alpha, 0) << "rows never reached stay empty";
}

TEST(BmpReader, HeaderChecksAndMessages)
{
    struct Case {
        const char *name;
        BmpBuilder builder;
        std::string message;
    };
    // RLE8 on the builder's default 24-bit depth is a compression that depth does not allow.
    BmpBuilder rle24;
    rle24.compression = 1;
    BmpBuilder topDownRle = RowNumberPicture(2);
    topDownRle.height = -2;
    topDownRle.compression = 1;
    BmpBuilder depth7;
    depth7.bits = 7;
    BmpBuilder zeroWidth;
    zeroWidth.width = 0;
    BmpBuilder smallestHeight;
    // INT32_MIN has no positive int32 counterpart, and it is refused as a size.
    smallestHeight.height = INT32_MIN;
    BmpBuilder huge;
    huge.width = 100000;
    huge.height = 100000;
    BmpBuilder compression4;
    compression4.compression = 4;
    BmpBuilder truncated;
    // 9 x 7,000,000 announces 63 million pixels from a file with no row data; the shortfall is
    // reported as truncation.
    truncated.width = 9;
    truncated.height = 7000000;
    BmpBuilder lastPaddingMissing;
    // Two 24-bit rows of 2 pixels need 8 + 6 bytes when the last row's 2 padding bytes are left
    // off; one byte fewer cuts into a pixel.
    lastPaddingMissing.pixels.resize(8 + 6 - 1);
    const std::vector<Case> cases{
        {"RLE8 on 24 bits", rle24, "Bad BMP compression mode"},
        {"compression 4", compression4, "Bad BMP compression mode"},
        {"top-down RLE", topDownRle, "Top-down bitmaps cannot be compressed"},
        {"7 bits", depth7, "Invalid bit depth (7)"},
        {"zero width", zeroWidth, "Invalid BMP image size"},
        {"height -2^31", smallestHeight, "Invalid BMP image size"},
        {"a few bytes announcing 63 million pixels", truncated, "Truncated BMP image data"},
        {"a row short", lastPaddingMissing, "Truncated BMP image data"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(DecodeError(c.builder.Build()), c.message) << c.name;
    // 100000 x 100000 is checked by exception type, not by message.
    EXPECT_THROW(Decode(huge.Build()), EImageTooLarge);
    lastPaddingMissing.pixels.resize(8 + 6);
    EXPECT_NO_THROW(Decode(lastPaddingMissing.Build())) << "the last row's padding may be missing";
}

TEST(BmpReader, PeekImageInfoReadsOnlyTheHeader)
{
    BmpBuilder b;
    b.bits = 32;
    b.height = -7;
    TMemoryStream stream(b.Build());
    TBGRAReaderBMP reader;
    // The 32-bit picture reports 24 and 8 in the last two fields, and the negative height passes
    // through unchanged.
    EXPECT_EQ(reader.PeekImageInfo(stream), (TQuickImageInfo{2, -7, 24, 8}));

    // Fourteen file-header bytes with only the signature set, then a 12-byte OS/2 core header
    // whose width, height, planes and bit count are 16-bit fields.
    std::vector<uint8_t> os2{'B', 'M', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    PutU32(os2, 12);
    PutU16(os2, 300);
    PutU16(os2, 200);
    PutU16(os2, 1);
    PutU16(os2, 8);
    TMemoryStream os2Stream(os2);
    EXPECT_EQ(reader.PeekImageInfo(os2Stream), (TQuickImageInfo{300, 200, 8, 0}));
}

TEST(BmpReader, DraftDecodeReportsTheFullSizeAndRestoresThePosition)
{
    TMemoryStream stream(RowNumberPicture(100).Build());
    TBGRAReaderBMP reader;
    int width = 0, height = 0;
    // A 10 x 10 draft is asked for; the full 4 x 100 size comes back through the out parameters,
    // and the stream goes back to 0 so it can be read again.
    auto draft = reader.DecodeDraftBitmap(stream, 10, 10, width, height);
    EXPECT_EQ(draft->Height(), 20);
    EXPECT_EQ(width, 4);
    EXPECT_EQ(height, 100);
    EXPECT_EQ(stream.Position(), 0);
}

TEST(BmpReader, HeaderlessDataWithAnAndMask)
{
    // 2 x 1 picture of 24 bits: a red and a black pixel, both masked, stored headerless with the mask.
    BmpBuilder b;
    // Height 2 counts the colour rows and the AND-mask rows together, so the picture is one row
    // tall.
    b.height = 2;
    b.pixels = {0, 0, 255, 0, 0, 0, 0, 0};
    // The mask byte 0xC0 sets the bits of both pixels and is padded to four bytes, so both pixels
    // become transparent.
    b.pixels.insert(b.pixels.end(), {0xC0, 0, 0, 0});
    std::vector<uint8_t> file = b.Build();
    // Dropping the 14-byte file header leaves data that starts at the info header, as
    // bsfHeaderlessWithMask expects.
    file.erase(file.begin(), file.begin() + 14);
    TMemoryStream stream(file);
    TBGRAReaderBMP reader;
    reader.HeaderLayout = bsfHeaderlessWithMask;
    TBGRABitmap bitmap;
    reader.ReadImage(&stream, &bitmap);
    ASSERT_EQ(bitmap.Height(), 1);
    EXPECT_EQ(bitmap.GetPixelAt(0, 0).alpha, 0);
    EXPECT_EQ(bitmap.GetPixelAt(1, 0).alpha, 0);
    ASSERT_NE(bitmap.XorMask(), nullptr);
    // The masked red pixel's colour moves to XorMask, while the masked black one leaves XorMask
    // empty there.
    EXPECT_EQ(bitmap.XorMask()->GetPixelAt(0, 0), BGRA(255, 0, 0));
    EXPECT_EQ(bitmap.XorMask()->GetPixelAt(1, 0).alpha, 0) << "black pixels do not invert";
}

TEST(BmpReader, BuildsFileHeadersForHeaderlessData)
{
    BmpBuilder b = RowNumberPicture(2);
    std::vector<uint8_t> file = b.Build();
    const std::vector<uint8_t> original(file.begin(), file.begin() + 14);
    file.erase(file.begin(), file.begin() + 14);
    TMemoryStream headerless(file);
    // The header rebuilt from the rest of the file must match the original 14 bytes, offset and
    // file size included.
    std::vector<uint8_t> built = BuildBmpFileHeader(headerless);
    EXPECT_EQ(built, original);

    TMemoryStream bad(std::vector<uint8_t>(20, 0));
    // Twenty zero bytes hold no usable info header, so building throws.
    EXPECT_THROW(BuildBmpFileHeader(bad), Exception);
}

// Pictures written by ImageMagick and netpbm decode to ImageMagick's own pixels.
TEST(BmpReader, MatchesImageMagickOnFilesOfEveryLayout)
{
    if (!testsupport::HaveProgram("/usr/bin/convert") || !testsupport::HaveProgram("ppmtobmp"))
        GTEST_FAIL() << "ImageMagick and netpbm are needed";
    QTemporaryDir dir;
    // The source pictures are 13 x 7, as the size checks below require; the second one carries
    // alpha for the 32-bit cases.
    const QString source = oracle::MakeSource(dir);
    const QString sourceWithAlpha = oracle::MakeSource(dir, true);
    struct Case {
        const char *name;
        QStringList arguments;
        bool viaNetpbm;
        QStringList netpbmArguments;
        bool withAlpha = false;
    };
    const std::vector<Case> cases{
        {"BMP3 24-bit", {"-type", "TrueColor", "BMP3:%1"}, false, {}},
        {"BMP2 24-bit", {"-type", "TrueColor", "BMP2:%1"}, false, {}},
        {"BMP3 8-bit", {"-colors", "200", "-type", "Palette", "-compress", "None", "BMP3:%1"}, false, {}},
        {"BMP3 8-bit RLE", {"-colors", "200", "-type", "Palette", "-compress", "RLE", "BMP3:%1"}, false, {}},
        {"BMP3 4-bit", {"-colors", "12", "-type", "Palette", "BMP3:%1"}, false, {}},
        {"BMP3 1-bit", {"-monochrome", "BMP3:%1"}, false, {}},
        {"BMP v5 24-bit", {"-type", "TrueColor", "BMP:%1"}, false, {}},
        {"BMP v5 8-bit", {"-colors", "100", "-type", "Palette", "BMP:%1"}, false, {}},
        {"netpbm Windows", {}, true, {}},
        {"netpbm OS/2", {}, true, {"-os2"}},
        {"netpbm OS/2 8-bit", {}, true, {"-os2", "-bpp=8"}},
        {"BMP v5 32-bit with alpha", {"BMP:%1"}, false, {}, true},
        {"BMP v4 32-bit with alpha", {"-define", "bmp:format=bmp4", "BMP:%1"}, false, {}, true},
    };
    for (const Case &c : cases) {
        // Case names become file names by replacing every character that is not a letter or digit
        // with an underscore.
        const QString bmp = dir.filePath(QString(c.name).replace(QRegularExpression("[^A-Za-z0-9]"), "_") + ".bmp");
        if (c.viaNetpbm) {
            const QString ppm = dir.filePath("source.ppm");
            // ppmtobmp reads PPM, so the source is first converted and reduced to 200 colours; the
            // shell then sends its output to the BMP path.
            ASSERT_EQ(testsupport::RunProgram("/usr/bin/convert", {source, "-colors", "200", ppm}), 0);
            QByteArray out;
            ASSERT_EQ(testsupport::RunProgram("sh", {"-c", "ppmtobmp " + c.netpbmArguments.join(' ') + " '" + ppm +
                                                               "' > '" + bmp + "' 2>/dev/null"}),
                      0);
        } else {
            QStringList arguments{c.withAlpha ? sourceWithAlpha : source};
            for (const QString &a : c.arguments)
                arguments << QString(a).replace("%1", bmp);
            ASSERT_EQ(testsupport::RunProgram("/usr/bin/convert", arguments), 0) << c.name;
        }
        QByteArray expected;
        ASSERT_EQ(testsupport::RunProgram("/usr/bin/convert", {bmp, "-depth", "8", "RGBA:-"}, &expected), 0);
        // Our decoder and ImageMagick read the same file, so the test compares the two readers,
        // not the writers.
        const TBGRABitmap decoded = Decode(testsupport::ReadFileBytes(bmp.toStdString()));
        ASSERT_EQ(decoded.Width(), 13) << c.name;
        ASSERT_EQ(decoded.Height(), 7) << c.name;
        ASSERT_EQ(static_cast<size_t>(expected.size()), decoded.PixelCount() * 4) << c.name;
        const auto *ours = reinterpret_cast<const uint8_t *>(decoded.Data());
        // ASSERT stops at the first differing byte and names its index, so one shifted row does
        // not flood the output with failures.
        for (size_t i = 0; i < decoded.PixelCount() * 4; ++i)
            ASSERT_EQ(ours[i], static_cast<uint8_t>(expected[static_cast<qsizetype>(i)])) << c.name << " byte " << i;
    }
}
