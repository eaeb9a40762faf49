/*
 * Tests the TIFF reader's picture decoding on small files built in memory with TiffBuilder. Each
 * file is decoded either into a TBGRABitmap through DecodeTiff or into a 16-bit TFPMemoryImage,
 * whose colour-setter path is a second route to the same pixels. A test then compares pixels, or
 * checks that DecodeFailure's text starts with an expected message. The local helpers turn 16-bit
 * samples into bytes in either byte order and build expected rows of pixels.
 */
#include "BGRAReadTiff.h"
#include "TiffTestSupport.h"

#include <gtest/gtest.h>

using namespace tifftest;

namespace {

// Splits each value into two bytes in the chosen order; for example, 0x1234 becomes 12 34 when
// big-endian and 34 12 when little-endian.
std::vector<uint8_t> Words(const std::vector<uint16_t> &values, bool bigEndian)
{
    std::vector<uint8_t> bytes;
    for (uint16_t v : values) {
        const uint8_t high = static_cast<uint8_t>(v >> 8), low = static_cast<uint8_t>(v);
        bytes.push_back(bigEndian ? high : low);
        bytes.push_back(bigEndian ? low : high);
    }
    return bytes;
}

// Decodes into a plain 16-bit image, which takes the colour-setter paths.
TFPMemoryImage DecodeToMemoryImage(const std::vector<uint8_t> &file)
{
    TMemoryStream stream(file);
    TFPMemoryImage image;
    // The reader is a temporary because only the decoded image is kept.
    TBGRAReaderTiff().ReadImage(&stream, &image);
    return image;
}

std::vector<TBGRAPixel> Row(const TBGRABitmap &bitmap, int y)
{
    // Copies Width pixels starting at row y's scan line, so rows compare as vectors.
    return {bitmap.ScanLine(y), bitmap.ScanLine(y) + bitmap.Width()};
}

TBGRAPixel Grey(uint8_t v)
{
    return BGRA(v, v, v);
}

} // namespace

TEST(TiffImage, ZeroWidthLeavesThePictureAndItsExtrasAlone)
{
    // The bitmap is filled and given an extra beforehand, so any change made by the zero-width
    // file would show in its size, pixels or extra.
    TBGRABitmap bitmap(3, 3, BGRA(1, 2, 3));
    bitmap.SetExtra("TiffArtist", "before");
    TMemoryStream stream(TiffBuilder().Basic(0, 5, {8}, 1).Short(277, 1).Chunks({{1}}).Build());
    TBGRAReaderTiff().ReadImage(&stream, &bitmap);
    EXPECT_EQ(bitmap.Width(), 3);
    EXPECT_EQ(bitmap.GetPixelAt(2, 2), BGRA(1, 2, 3));
    EXPECT_EQ(bitmap.Extra("TiffArtist"), "before");
}

TEST(TiffImage, SixteenBitRgbIsTheSameInBothByteOrdersAndOnBothPaths)
{
    // Each 16-bit sample equal to 257 times k maps to k in 8 bits: 32896 is 128 times 257, giving
    // 128, and 257, 514 and 771 give 1, 2 and 3.
    const std::vector<uint16_t> samples{65535, 32896, 0, 257, 514, 771};
    for (bool big : {false, true}) {
        TiffBuilder b(big);
        b.Basic(2, 1, {16, 16, 16}, 2).Short(277, 3).Chunks({Words(samples, big)});
        const TBGRABitmap bitmap = DecodeTiff(b.Build());
        EXPECT_EQ(Row(bitmap, 0), (std::vector<TBGRAPixel>{BGRA(255, 128, 0), BGRA(1, 2, 3)})) << big;
        const TFPMemoryImage image = DecodeToMemoryImage(b.Build());
        EXPECT_EQ(image.GetColor(0, 0), FPColor(65535, 32896, 0)) << big;
        EXPECT_EQ(image.GetColor(1, 0), FPColor(257, 514, 771)) << big;
    }
}

TEST(TiffImage, PredictorRestartsEveryRow)
{
    // Photometric 1 reads zero as black and photometric 0 reads zero as white, so the expected
    // greys are inverted as 255 - v for the second case.
    for (uint32_t photometric : {1u, 0u}) {
        TiffBuilder b;
        b.Basic(3, 2, {8}, photometric).Short(277, 1).Short(317, 2).Chunks({{10, 1, 1, 20, 2, 2}});
        const TBGRABitmap bitmap = DecodeTiff(b.Build());
        const auto g = [&](uint8_t v) { return Grey(photometric == 1 ? v : 255 - v); };
        // With horizontal differencing, row 0 adds up as 10, 10+1, 11+1 and row 1 restarts at 20,
        // then 20+2 and 22+2; the first stored byte of each row is never added to the previous
        // row's last value.
        EXPECT_EQ(Row(bitmap, 0), (std::vector<TBGRAPixel>{g(10), g(11), g(12)}));
        EXPECT_EQ(Row(bitmap, 1), (std::vector<TBGRAPixel>{g(20), g(22), g(24)}));
        // The colour-setter path agrees.
        EXPECT_EQ(DecodeToMemoryImage(b.Build()).GetColor(2, 1), BGRAToFPColor(g(24)));
    }
}

// Only the low 16 bits of a Predictor entry count, whatever its type.
TEST(TiffImage, PredictorCountsOnlyItsLowHalf)
{
    struct Case {
        uint32_t predictor;
        std::vector<uint8_t> greys;
        std::string failure;
    };
    // The low half 0x0002 enables differencing (10, 11, 12), 0x0001 leaves the bytes as stored
    // (10, 1, 1), and 0x0003 is refused with the found value in the message.
    const Case cases[] = {
        {0x10002, {10, 11, 12}, ""},
        {0x20001, {10, 1, 1}, ""},
        {0x10003, {}, "expected Predictor, but found 3"},
    };
    for (const Case &c : cases) {
        TiffBuilder b;
        b.Basic(3, 1, {8}, 1).Short(277, 1).Long(317, c.predictor).Chunks({{10, 1, 1}});
        if (!c.failure.empty()) {
            const std::string failure = DecodeFailure(b.Build());
            EXPECT_EQ(failure.rfind(c.failure + " at position ", 0), 0u) << failure;
            continue;
        }
        std::vector<TBGRAPixel> expected;
        for (uint8_t grey : c.greys)
            expected.push_back(Grey(grey));
        EXPECT_EQ(Row(DecodeTiff(b.Build()), 0), expected) << c.predictor;
    }
}

TEST(TiffImage, FourBitPaletteNeedsAllSixteenEntries)
{
    // A colour map holds three tables of 16 entries, red then green then blue, so index 15 is red
    // of entry 15 and index 17 is green of entry 1.
    std::vector<uint32_t> palette(48, 0);
    palette[15] = 0xFFFF;     // red of entry 15
    palette[16 + 1] = 0x8080; // green of entry 1
    const auto make = [&](const std::vector<uint32_t> &map) {
        TiffBuilder b;
        b.Basic(2, 1, {4}, 3).Short(277, 1).Entry(320, SHORT, map).Chunks({{0xF1}});
        return b.Build();
    };
    // The byte 0xF1 gives entry 15 to the first pixel and entry 1 to the second; 0xFFFF scales to
    // 255, and 0x8080 scales to 128.
    const TBGRABitmap bitmap = DecodeTiff(make(palette));
    EXPECT_EQ(Row(bitmap, 0), (std::vector<TBGRAPixel>{BGRA(255, 0, 0), BGRA(0, 128, 0)}));
    // Removing one entry leaves 47 values, which no longer match the three times sixteen that four
    // bits need.
    palette.pop_back();
    EXPECT_EQ(DecodeFailure(make(palette)).rfind("Palette size mismatch at position", 0), 0u);
}

TEST(TiffImage, OneBitFillOrders)
{
    for (uint32_t fillOrder : {1u, 2u}) {
        TiffBuilder b;
        b.Basic(3, 1, {1}, 1).Short(266, fillOrder).Short(277, 1).Chunks({{0b10000011}});
        const TBGRABitmap bitmap = DecodeTiff(b.Build());
        // With fill order 1, 10000011 is read from the top bit: 1, 0, 0. With fill order 2, the
        // byte is first reversed to 11000001, giving 1, 1, 0.
        const std::vector<TBGRAPixel> expected = fillOrder == 1
                                                     ? std::vector<TBGRAPixel>{Grey(255), Grey(0), Grey(0)}
                                                     : std::vector<TBGRAPixel>{Grey(255), Grey(255), Grey(0)};
        EXPECT_EQ(Row(bitmap, 0), expected) << fillOrder;
    }
}

TEST(TiffImage, EdgeTilesStoredAtFullSize)
{
    // 100 x 100 grey in 64 x 64 tiles: each tile holds its index times 40 (plus the column inside the tile).
    std::vector<std::vector<uint8_t>> tiles;
    // A 100 x 100 picture needs 2 x 2 tiles of 64, in the order top-left, top-right, bottom-left,
    // bottom-right. Only 36 columns and 36 rows of the edge tiles are used.
    for (int t = 0; t < 4; ++t) {
        std::vector<uint8_t> tile(64 * 64);
        for (int i = 0; i < 64 * 64; ++i)
            tile[i] = static_cast<uint8_t>(t * 40 + i % 64 / 8);
        tiles.push_back(tile);
    }
    TiffBuilder b;
    b.Basic(100, 100, {8}, 1).Short(277, 1).Long(322, 64).Long(323, 64).Chunks(tiles, 324, 325);
    const TBGRABitmap bitmap = DecodeTiff(b.Build());
    EXPECT_EQ(bitmap.GetPixelAt(0, 0), Grey(0));
    // Pixel (99, 0) lies in tile 1 at column 35, so it is 40 + 4. Pixel (8, 99) lies in tile 2 at
    // column 8, so it is 80 + 1. Pixel (99, 99) lies in tile 3 at column 35, so it is 120 + 4.
    EXPECT_EQ(bitmap.GetPixelAt(99, 0), Grey(40 + 35 / 8));
    EXPECT_EQ(bitmap.GetPixelAt(8, 99), Grey(80 + 1));
    EXPECT_EQ(bitmap.GetPixelAt(99, 99), Grey(120 + 4));

    // The same tiles, their tables filed under the strip tags.
    TiffBuilder s;
    // The offsets and counts are stored under the strip tags 273 and 279 while tile sizes are
    // present; the picture must decode as the same tiles.
    s.Basic(100, 100, {8}, 1).Short(277, 1).Chunks(tiles).Long(322, 64).Long(323, 64);
    EXPECT_EQ(Row(DecodeTiff(s.Build()), 99), Row(bitmap, 99));

    // An edge tile longer than its used part but shorter than a full tile.
    tiles[1].resize(64 * 63);
    TiffBuilder shortTile;
    shortTile.Basic(100, 100, {8}, 1).Short(277, 1).Long(322, 64).Long(323, 64).Chunks(tiles, 324, 325);
    EXPECT_EQ(DecodeFailure(shortTile.Build())
                  .rfind("TBGRAReaderTiff.LoadImageFromStream Tile too short ByteCnt=4032 ChunkWidth=36 "
                         "ChunkHeight=64 expected=4096",
                         0),
              0u);
}

TEST(TiffImage, StripOneByteShort)
{
    TiffBuilder b;
    // Three RGB pixels by two rows of 8-bit samples need 3 x 2 x 3 = 18 bytes, one more than
    // given.
    b.Basic(3, 2, {8, 8, 8}, 2).Short(277, 3).Chunks({std::vector<uint8_t>(17, 0)});
    EXPECT_EQ(DecodeFailure(b.Build()).rfind(
                  "TBGRAReaderTiff.LoadImageFromStream Strip too short ByteCnt=17 ChunkWidth=3 ChunkHeight=2 "
                  "expected=18 at position ",
                  0),
              0u);
}

TEST(TiffImage, OrientationsSixAndEightTurnTheStoredColumns)
{
    // Stored 4 x 2: row 0 = 10 20 30 40, row 1 = 50 60 70 80.
    const auto decode = [](uint32_t orientation) {
        TiffBuilder b;
        b.Basic(4, 2, {8}, 1).Short(274, orientation).Short(277, 1).Chunks({{10, 20, 30, 40, 50, 60, 70, 80}});
        return DecodeTiff(b.Build());
    };
    // Orientation 6 swaps width and height; output row 0 is stored column 0 read from the bottom
    // row up (50, 10).
    const TBGRABitmap six = decode(6);
    ASSERT_EQ(six.Width(), 2);
    ASSERT_EQ(six.Height(), 4);
    EXPECT_EQ(Row(six, 0), (std::vector<TBGRAPixel>{Grey(50), Grey(10)}));
    EXPECT_EQ(Row(six, 3), (std::vector<TBGRAPixel>{Grey(80), Grey(40)}));
    // Orientation 8 reads the stored columns from the last one, top-down: output row 0 is column 3
    // (40, 80) and row 3 is column 0 (10, 50).
    const TBGRABitmap eight = decode(8);
    EXPECT_EQ(Row(eight, 3), (std::vector<TBGRAPixel>{Grey(10), Grey(50)}));
    EXPECT_EQ(Row(eight, 0), (std::vector<TBGRAPixel>{Grey(40), Grey(80)}));
}

TEST(TiffImage, AssociatedAlphaIsUndoneAndClamped)
{
    // Half-transparent full red, and a damaged pixel whose red exceeds its alpha.
    TiffBuilder b;
    // ExtraSamples value 1 marks the fourth sample as associated alpha, so the colours are divided
    // by alpha.
    b.Basic(2, 1, {16, 16, 16, 16}, 2).Short(277, 4).Short(338, 1);
    b.Chunks({Words({32768, 0, 0, 32768, 65535, 0, 0, 16384}, false)});
    const TFPMemoryImage image = DecodeToMemoryImage(b.Build());
    // Red 32768 under alpha 32768 becomes full 65535. Red 65535 under alpha 16384 would exceed
    // full scale and is clamped to 65535.
    EXPECT_EQ(image.GetColor(0, 0), FPColor(65535, 0, 0, 32768));
    EXPECT_EQ(image.GetColor(1, 0), FPColor(65535, 0, 0, 16384));
    const TBGRABitmap bitmap = DecodeTiff(b.Build());
    EXPECT_EQ(bitmap.GetPixelAt(0, 0), BGRA(255, 0, 0, 127));
}

TEST(TiffImage, SixteenBitAlphaKeepsTheRoundingOfItsRoad)
{
    // Written straight into the bitmap, alpha rounds like a colour; a predicted picture goes through the
    // colour setter, which keeps alpha's high byte. A single pixel, so both files hold the same samples.
    for (const auto &[predictor, alpha] : {std::pair<uint32_t, uint8_t>{1, 65}, {2, 64}}) {
        TiffBuilder b;
        // Alpha 16639 is 0x40FF. Written directly it rounds to 65, near 16639 / 257, while the
        // predicted file keeps its high byte 0x40, which is 64. With a single pixel, differencing
        // adds nothing, so both files hold the same samples.
        b.Basic(1, 1, {16, 16, 16, 16}, 2).Short(277, 4).Short(338, 2).Short(317, predictor);
        b.Chunks({Words({0, 257, 514, 16639}, false)});
        EXPECT_EQ(DecodeTiff(b.Build()).GetPixelAt(0, 0), BGRA(0, 1, 2, alpha)) << predictor;
    }
}

TEST(TiffImage, AlphaOfRgbPictures)
{
    // Builds one 8-bit RGB pixel with the given sample count, taking that many bytes from the
    // pixel list, and adds an ExtraSamples entry only when values are given.
    const auto rgb = [](uint32_t samples, std::vector<uint32_t> extra) {
        TiffBuilder b;
        b.Basic(1, 1, std::vector<uint32_t>(samples, 8), 2).Short(277, samples);
        if (!extra.empty())
            b.Entry(338, SHORT, extra);
        const std::vector<uint8_t> pixel{200, 100, 50, 128, 64};
        b.Chunks({std::vector<uint8_t>(pixel.begin(), pixel.begin() + samples)});
        return b.Build();
    };
    // Five samples with one declared extra leave two samples beyond RGB, and this is refused as
    // alpha given twice.
    EXPECT_EQ(DecodeFailure(rgb(5, {2})).rfind("Alpha channel specified twice at", 0), 0u);
    EXPECT_EQ(DecodeTiff(rgb(4, {2})).GetPixelAt(0, 0), BGRA(200, 100, 50, 128));
    // With four samples and no ExtraSamples entry, the fourth sample is still taken as alpha.
    EXPECT_EQ(DecodeTiff(rgb(4, {})).GetPixelAt(0, 0), BGRA(200, 100, 50, 128));
    // An extra sample that is not alpha is read and dropped.
    EXPECT_EQ(DecodeTiff(rgb(4, {0})).GetPixelAt(0, 0), BGRA(200, 100, 50, 255));
}

TEST(TiffImage, LayoutMessages)
{
    struct Case {
        std::vector<uint32_t> bits;
        uint32_t photometric;
        std::vector<uint32_t> extraSamples;
        std::string message;
        std::vector<uint32_t> sampleFormats = {};
    };
    // Each case builds a 1 x 1 picture that is wrong in one way and expects the start of its
    // message. Cases without sample formats take the empty default.
    const Case cases[] = {
        {{8, 8}, 1, {}, "gray images expect one sample per pixel, but found 2"},
        {{8, 8}, 2, {}, "rgb(a) images expect three or four samples per pixel, but found 2"},
        {{8, 8}, 3, {}, "palette images expect one sample per pixel, but found 2"},
        {{8}, 3, {}, "Palette not supplied"},
        {{8}, 4, {}, "Mask images not handled"},
        {{8, 8}, 4, {}, "mask images expect one sample per pixel, but found 2"},
        {{8, 8, 8}, 5, {}, "cmyk images expect four samples per pixel, but found 3"},
        {{8, 8, 8, 8}, 6, {}, "YCbCr images expect 3 samples per pixel, but found 4"},
        {{8, 8}, 8, {}, "L*a*b* colorspace needs either one component for grayscale or three components, but found 2"},
        {{4}, 8, {}, "Only 8 bit and 16 bit depth allowed for L* component"},
        {{8, 12, 8}, 9, {}, "Only 8 bit and 16 bit depth allowed for a* and b* component"},
        {{8}, 7, {}, "Photometric interpretation not handled (7)"},
        {{32}, 1, {}, "Samples bigger than 16 bit not supported"},
        {{2}, 1, {}, "Only samples of 1, 4, 8, 12 and 16 bit are supported"},
        {{1, 8, 8}, 2, {}, "Cannot mix 1 bit samples with other sample sizes"},
        {{8, 8}, 1, {2, 2}, "Samples=2 ExtraSampleCnt=2"},
        {{16, 16, 16}, 2, {}, "Floating-point samples (SampleFormat 3) not supported", {3, 3, 3}},
        {{32}, 1, {}, "Floating-point samples (SampleFormat 3) not supported", {3}},
    };
    for (const Case &c : cases) {
        TiffBuilder b;
        // SamplesPerPixel always equals the number of bit depths, and 16 zero bytes cover every
        // pixel tried here, so only the layout under test can fail.
        b.Basic(1, 1, c.bits, c.photometric).Short(277, static_cast<uint32_t>(c.bits.size()));
        b.Chunks({std::vector<uint8_t>(16, 0)});
        if (!c.extraSamples.empty())
            b.Entry(338, SHORT, c.extraSamples);
        if (!c.sampleFormats.empty())
            b.Entry(339, SHORT, c.sampleFormats);
        const std::string failure = DecodeFailure(b.Build());
        EXPECT_EQ(failure.rfind(c.message, 0), 0u) << failure;
    }
    TiffBuilder count;
    // One BitsPerSample value against SamplesPerPixel 3 is reported with both counts.
    count.Basic(1, 1, {8}, 1).Short(277, 3).Chunks({{1}});
    EXPECT_EQ(DecodeFailure(count.Build()).rfind("Samples=1 <> SamplesPerPixel=3 at", 0), 0u);
}

TEST(TiffImage, DirectoryMessages)
{
    // Each builder omits or shortens one directory entry and expects that entry's message.
    const auto failure = [](TiffBuilder b) { return DecodeFailure(b.Build()); };
    const auto starts = [](const std::string &text, const std::string &prefix) { return text.rfind(prefix, 0) == 0; };
    TiffBuilder noPhotometric;
    noPhotometric.Long(256, 1).Long(257, 1).Short(258, 8).Short(277, 1).Chunks({{1}});
    EXPECT_TRUE(starts(failure(noPhotometric), "missing PhotometricInterpretation at"));
    TiffBuilder noBits;
    noBits.Long(256, 1).Long(257, 1).Short(262, 1).Short(277, 1).Chunks({{1}});
    EXPECT_TRUE(starts(failure(noBits), "missing BitsPerSample at"));
    TiffBuilder noOffsets;
    noOffsets.Basic(1, 1, {8}, 1).Short(277, 1);
    EXPECT_TRUE(starts(failure(noOffsets), "missing StripOffsets at"));
    TiffBuilder noCounts;
    noCounts.Basic(1, 1, {8}, 1).Short(277, 1).Long(273, 8);
    EXPECT_TRUE(starts(failure(noCounts), "missing StripByteCounts at"));
    TiffBuilder noTileLength;
    noTileLength.Basic(1, 1, {8}, 1).Short(277, 1).Chunks({{1}}, 324, 325).Long(322, 16);
    EXPECT_TRUE(starts(failure(noTileLength), "missing TileLength at"));
    TiffBuilder fewStrips;
    // Two rows at one row per strip need two strips, but only one is given.
    fewStrips.Basic(1, 2, {8}, 1).Short(277, 1).Long(278, 1).Chunks({{1}});
    EXPECT_TRUE(starts(failure(fewStrips), "number of StripCounts is wrong at"));
    TiffBuilder fewTileCounts;
    // A width of 20 in 16-wide tiles needs two tiles; the offsets list two, but the counts list
    // one.
    fewTileCounts.Basic(20, 1, {8}, 1).Short(277, 1).Long(322, 16).Long(323, 16).Entry(324, LONG, {8, 8});
    fewTileCounts.Long(325, 1);
    EXPECT_TRUE(starts(failure(fewTileCounts), "number of TileByteCounts is wrong at"));
    TiffBuilder jpeg;
    jpeg.Basic(1, 1, {8}, 1).Short(259, 7).Short(277, 1).Chunks({{1}});
    EXPECT_TRUE(starts(failure(jpeg), "compression JPEG not supported yet at position "));
    TiffBuilder planar;
    planar.Basic(1, 1, {8, 8, 8}, 2).Short(277, 3).Short(284, 2).Chunks({{1}, {2}, {3}});
    EXPECT_TRUE(starts(failure(planar), "Planar configuration not handled at"));
}

TEST(TiffImage, EmptyChunksAreSkipped)
{
    TiffBuilder b;
    // The first strip is empty and is skipped. The second holds only the PackBits no-op 0x80, so
    // it produces no bytes.
    b.Basic(1, 2, {8}, 1).Short(259, 32773).Short(277, 1).Long(278, 1).Chunks({{}, {0x80}});
    TBGRABitmap bitmap(1, 1, BGRA(9, 9, 9));
    TMemoryStream stream(b.Build());
    TBGRAReaderTiff().ReadImage(&stream, &bitmap);
    // The bitmap is resized to the file's 1 x 2. Row 1, which no byte reached, is left
    // transparent.
    EXPECT_EQ(bitmap.Height(), 2);
    EXPECT_EQ(bitmap.GetPixelAt(0, 1), BGRAPixelTransparent);
}

TEST(TiffImage, ChunkPastTheEndOfTheStreamGivesWhatIsThere)
{
    // A PackBits strip announcing 4 literal bytes with 2 present; the strip's byte count reaches past the file.
    TiffBuilder b;
    // The strip offset 0 is a placeholder patched below; the count of 1000 reaches far past the
    // end of the file.
    b.Basic(4, 1, {8}, 1).Short(259, 32773).Short(277, 1).Long(273, 0).Long(279, 1000);
    std::vector<uint8_t> file = b.Build();
    const uint32_t dataAt = static_cast<uint32_t>(file.size());
    file.insert(file.end(), {3, 77, 88});
    // Point the strip offset at the appended bytes.
    for (size_t i = 10; i + 12 <= file.size(); i += 12)
        if (file[i] == 273 % 256 && file[i + 1] == 273 / 256)
            std::memcpy(&file[i + 8], &dataAt, 4);
    const TBGRABitmap bitmap = DecodeTiff(file);
    // Header byte 3 announces four literal bytes; 77 and 88 are present, and the missing two
    // decode as zero.
    EXPECT_EQ(Row(bitmap, 0), (std::vector<TBGRAPixel>{Grey(77), Grey(88), Grey(0), Grey(0)}));
}

TEST(TiffImage, GreyWithAlphaAndTwelveBitSamples)
{
    // 12-bit grey with 12-bit unassociated alpha: two samples in three bytes.
    TiffBuilder b;
    // The three bytes hold 0xFFF for grey, then 0x800 for alpha. ExtraSamples 2 marks the alpha as
    // unassociated, so grey is not divided by it.
    b.Basic(1, 1, {12, 12}, 1).Short(277, 2).Short(338, 2).Chunks({{0xFF, 0xF8, 0x00}});
    const TFPMemoryImage image = DecodeToMemoryImage(b.Build());
    // Twelve bits widen to sixteen as v * 16 + v / 256: 0xFFF gives 65520 + 15 = 65535, and 0x800
    // gives 32768 + 8.
    EXPECT_EQ(image.GetColor(0, 0), FPColor(65535, 65535, 65535, 0x800 * 16 + 0x800 / 256));
}
