/*
 * Tests TBGRAReaderTarga on files built byte by byte with TgaBuilder and on files made by
 * ImageMagick and netpbm, which also serve as the reference decoder. The tests cover row order,
 * run-length packets that cross row ends, each pixel layout, and colour-map lookup with origins.
 * They also cover the image ID, decoding into a non-BGRA image, and the messages raised for input
 * the reader refuses.
 */
#include "BGRABitmap.h"
#include "BGRAReadTGA.h"
#include "MessageOf.h"
#include "OracleImages.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// A Targa file assembled field by field.
struct TgaBuilder {
    // Written right after the 18-byte header; its length goes in header byte 0.
    std::string id;
    uint8_t colorMapType = 0;
    uint8_t imageType = 2;
    uint16_t colorMapOrigin = 0;
    uint16_t colorMapLength = 0;
    uint8_t colorMapEntrySize = 0;
    uint16_t width = 2;
    uint16_t height = 1;
    uint8_t pixelSize = 24;
    // Following the Targa header layout, bit 0x20 puts the first stored row at the top, and the
    // low four bits give the count of alpha bits (0x08 means 8).
    uint8_t descriptor = 0x20; // top-down
    std::vector<uint8_t> colorMap;
    std::vector<uint8_t> data;

    std::vector<uint8_t> Build() const
    {
        // Assembles the 18-byte header with 16-bit fields little-endian. The four zero bytes are
        // the image's x and y origin.
        std::vector<uint8_t> out{static_cast<uint8_t>(id.size()),
                                 colorMapType,
                                 imageType,
                                 static_cast<uint8_t>(colorMapOrigin),
                                 static_cast<uint8_t>(colorMapOrigin >> 8),
                                 static_cast<uint8_t>(colorMapLength),
                                 static_cast<uint8_t>(colorMapLength >> 8),
                                 colorMapEntrySize,
                                 0,
                                 0,
                                 0,
                                 0,
                                 static_cast<uint8_t>(width),
                                 static_cast<uint8_t>(width >> 8),
                                 static_cast<uint8_t>(height),
                                 static_cast<uint8_t>(height >> 8),
                                 pixelSize,
                                 descriptor};
        // The ID, the colour map and the pixel data must follow the header in this order.
        out.insert(out.end(), id.begin(), id.end());
        out.insert(out.end(), colorMap.begin(), colorMap.end());
        out.insert(out.end(), data.begin(), data.end());
        return out;
    }
};

TBGRABitmap Decode(const std::vector<uint8_t> &bytes)
{
    return oracle::DecodeBytes<TBGRAReaderTarga>(bytes);
}

std::vector<TBGRAPixel> Pixels(const TBGRABitmap &bitmap)
{
    // Copies every pixel in the bitmap's memory order so whole pictures compare in one assertion.
    return {bitmap.Data(), bitmap.Data() + bitmap.PixelCount()};
}

} // namespace

TEST(TargaReader, MatchesImageMagickOnFilesOfImageMagickAndNetpbm)
{
    // Fails instead of skipping when the external tools are absent.
    ASSERT_TRUE(oracle::HaveOracles()) << "ImageMagick and netpbm are needed";
    QTemporaryDir dir;
    const QString source = oracle::MakeSource(dir);
    const QString withAlpha = oracle::MakeSource(dir, true);
    const QString ppm = dir.filePath("few.ppm");
    // The reduced palette keeps the netpbm colour-mapped cases below within a colour map's reach.
    oracle::RunConvert({source, "-colors", "60", ppm});
    struct Case {
        const char *name;
        QString command; // %1 is the output file
    };
    // Paths are single-quoted because the commands run through a shell.
    const QString convert = oracle::Convert + " '" + source + "' ";
    const std::vector<Case> cases{
        {"24-bit bottom-up", convert + "'%1'"},
        {"24-bit top-down", convert + "-orient TopLeft '%1'"},
        {"24-bit RLE", convert + "-compress RLE '%1'"},
        {"32-bit with alpha", oracle::Convert + " '" + withAlpha + "' '%1'"},
        {"32-bit RLE top-down", oracle::Convert + " '" + withAlpha + "' -compress RLE -orient TopLeft '%1'"},
        {"colour-mapped", convert + "-colors 50 -type Palette '%1'"},
        {"colour-mapped RLE", convert + "-colors 50 -type Palette -compress RLE '%1'"},
        {"grey", convert + "-colorspace gray '%1'"},
        {"grey RLE", convert + "-colorspace gray -compress RLE '%1'"},
        {"netpbm colour-mapped RLE", "pamtotga -cmap '" + ppm + "' > '%1' 2>/dev/null"},
        {"netpbm colour-mapped", "pamtotga -cmap -norle '" + ppm + "' > '%1' 2>/dev/null"},
        {"netpbm RLE", "pamtotga -rgb '" + ppm + "' > '%1' 2>/dev/null"},
    };
    int index = 0;
    for (const Case &c : cases) {
        const QString tga = dir.filePath(QString("case%1.tga").arg(index++));
        oracle::RunShell(QString(c.command).arg(tga));
        const TBGRABitmap decoded = Decode(testsupport::ReadFileBytes(tga.toStdString()));
        // The source picture made by MakeSource is 13 by 7.
        ASSERT_EQ(decoded.Width(), 13) << c.name;
        ASSERT_EQ(decoded.Height(), 7) << c.name;
        // ImageMagick keeps a bottom-up file's rows as stored unless asked to orient them.
        oracle::ExpectPixelsNear(decoded, oracle::MagickPixels(tga, {"-auto-orient"}), 0, c.name);
    }
}

// For a 1×2 image without the top-down bit, the first stored row {1,2,3} becomes the bottom pixel
// BGRA(3,2,1). Memory order therefore starts with BGRA(6,5,4); setting 0x20 reverses this.
TEST(TargaReader, StoresTheFirstStoredRowLastWithoutTheTopDownBit)
{
    TgaBuilder b;
    b.width = 1;
    b.height = 2;
    b.descriptor = 0;
    b.data = {1, 2, 3, 4, 5, 6};
    EXPECT_EQ(Pixels(Decode(b.Build())), (std::vector<TBGRAPixel>{BGRA(6, 5, 4), BGRA(3, 2, 1)}));
    b.descriptor = 0x20;
    EXPECT_EQ(Pixels(Decode(b.Build())), (std::vector<TBGRAPixel>{BGRA(3, 2, 1), BGRA(6, 5, 4)}));
}

// With width 3, header 0x83 is a run (high bit set) of 3+1=4 pixels of 50: three fill row 0 and
// one starts row 1. Then 0x01 is a raw packet of 2 pixels, 60 and 70.
TEST(TargaReader, RunLengthPacketsRunOnIntoTheNextRow)
{
    TgaBuilder b;
    b.imageType = 11; // grey, run-length encoded
    b.pixelSize = 8;
    b.width = 3;
    b.height = 2;
    // A run of 4 covers row 0 and the first pixel of row 1; a raw packet of 2 spans nothing more.
    b.data = {0x83, 50, 0x01, 60, 70};
    EXPECT_EQ(Pixels(Decode(b.Build())),
              (std::vector<TBGRAPixel>{BGRA(50, 50, 50), BGRA(50, 50, 50), BGRA(50, 50, 50), BGRA(50, 50, 50),
                                       BGRA(60, 60, 60), BGRA(70, 70, 70)}));
    // A raw packet whose pixels span the row end.
    b.data = {0x04, 1, 2, 3, 4, 5, 0x00, 6};
    // Here 0x04 is a raw packet of 5 pixels that runs past the end of row 0, and 0x00 a raw packet
    // of one pixel.
    EXPECT_EQ(Pixels(Decode(b.Build())), (std::vector<TBGRAPixel>{BGRA(1, 1, 1), BGRA(2, 2, 2), BGRA(3, 3, 3),
                                                                  BGRA(4, 4, 4), BGRA(5, 5, 5), BGRA(6, 6, 6)}));
    // Data that ends early reads as zero bytes.
    b.data = {0x81, 9};
    // 0x81 covers only pixels 0 and 1, and pixel 5 has no data behind it, so it decodes as grey 0,
    // opaque.
    EXPECT_EQ(Pixels(Decode(b.Build()))[5], BGRA(0, 0, 0));
}

// A 16-bit pixel is a little-endian 5-5-5 word. 0xFFFF gives 31 in each field, scaled by <<3 to
// 248, and 0x0421 gives 1 in each, so 8. Alpha comes from the data only when the descriptor
// declares alpha bits (0x28); otherwise pixels are opaque.
TEST(TargaReader, ConvertsEachPixelLayout)
{
    struct Case {
        const char *name;
        uint8_t imageType, pixelSize, descriptor;
        std::vector<uint8_t> data;
        std::vector<TBGRAPixel> expected;
    };
    const std::vector<Case> cases{
        {"32-bit with 8 alpha bits",
         2,
         32,
         0x28,
         {10, 20, 30, 40, 1, 2, 3, 0},
         {BGRA(30, 20, 10, 40), BGRA(3, 2, 1, 0)}},
        {"32-bit without alpha bits", 2, 32, 0x20, {10, 20, 30, 40, 1, 2, 3, 0}, {BGRA(30, 20, 10), BGRA(3, 2, 1)}},
        {"24-bit", 2, 24, 0x20, {10, 20, 30, 1, 2, 3}, {BGRA(30, 20, 10), BGRA(3, 2, 1)}},
        {"16-bit 5-5-5", 2, 16, 0x20, {0xFF, 0xFF, 0x21, 0x04}, {BGRA(248, 248, 248), BGRA(8, 8, 8)}},
        {"8-bit grey", 3, 8, 0x20, {255, 7}, {BGRA(255, 255, 255), BGRA(7, 7, 7)}},
        {"16-bit grey with alpha", 3, 16, 0x28, {200, 100, 5, 255}, {BGRA(200, 200, 200, 100), BGRA(5, 5, 5)}},
        {"16-bit grey without alpha bits", 3, 16, 0x20, {200, 100, 5, 0}, {BGRA(200, 200, 200), BGRA(5, 5, 5)}},
        {"8-bit true colour stores nothing", 2, 8, 0x20, {1, 2}, {BGRAPixelTransparent, BGRAPixelTransparent}},
    };
    for (const Case &c : cases) {
        TgaBuilder b;
        b.imageType = c.imageType;
        b.pixelSize = c.pixelSize;
        b.descriptor = c.descriptor;
        b.data = c.data;
        EXPECT_EQ(Pixels(Decode(b.Build())), c.expected) << c.name;
    }
}

// Each word 0x7C00 has only the red field set to 31, which gives 248 for every one of the 100
// pixels.
TEST(TargaReader, SixteenBitRowsFillTheirWholeWidth)
{
    TgaBuilder b;
    b.width = 100;
    b.pixelSize = 16;
    for (int x = 0; x < 100; ++x)
        b.data.insert(b.data.end(), {0x00, 0x7C}); // pure red
    EXPECT_EQ(Pixels(Decode(b.Build())), std::vector<TBGRAPixel>(100, BGRA(248, 0, 0)));
}

// An index is looked up as index minus origin. With origin 50, index 51 picks entry 1 (bytes 4,5,6
// → BGRA(6,5,4)), while 49 and 52 fall outside and become transparent. 16-bit indices {1,0,0,1}
// read as 1 and 256, and 256 is past the map.
TEST(TargaReader, LooksColourMapEntriesUp)
{
    struct Case {
        const char *name;
        uint8_t entrySize, pixelSize;
        std::vector<uint8_t> map;
        std::vector<uint8_t> data;
        std::vector<TBGRAPixel> expected;
        uint16_t origin = 0; // index of the map's first entry
    };
    const std::vector<Case> cases{
        {"24-bit entries", 24, 8, {1, 2, 3, 4, 5, 6}, {1, 0}, {BGRA(6, 5, 4), BGRA(3, 2, 1)}},
        {"32-bit entries keep their alpha",
         32,
         8,
         {1, 2, 3, 4, 5, 6, 7, 8},
         {1, 0},
         {BGRA(7, 6, 5, 8), BGRA(3, 2, 1, 4)}},
        {"16-bit entries", 16, 8, {0x00, 0x7C, 0x1F, 0x00}, {0, 1}, {BGRA(248, 0, 0), BGRA(0, 0, 248)}},
        {"index beyond the map", 24, 8, {1, 2, 3, 4, 5, 6}, {2, 255}, {BGRAPixelTransparent, BGRAPixelTransparent}},
        {"16-bit indices", 24, 16, {1, 2, 3, 4, 5, 6}, {1, 0, 0, 1}, {BGRA(6, 5, 4), BGRAPixelTransparent}},
        {"a map from entry 50", 24, 8, {1, 2, 3, 4, 5, 6}, {51, 50}, {BGRA(6, 5, 4), BGRA(3, 2, 1)}, 50},
        {"indices before and after a map from entry 50",
         24,
         8,
         {1, 2, 3, 4, 5, 6},
         {49, 52},
         {BGRAPixelTransparent, BGRAPixelTransparent},
         50},
        {"16-bit indices into a map from entry 300",
         32,
         16,
         {1, 2, 3, 4, 5, 6, 7, 8},
         {0x2C, 0x01, 0x2D, 0x01},
         {BGRA(3, 2, 1, 4), BGRA(7, 6, 5, 8)},
         300},
    };
    for (const Case &c : cases) {
        TgaBuilder b;
        b.colorMapType = 1;
        b.imageType = 1;
        b.colorMapEntrySize = c.entrySize;
        b.colorMapOrigin = c.origin;
        // The length is counted in entries: map bytes divided by bytes per entry, so 16-bit
        // entries take (16+7)/8 = 2 bytes each.
        b.colorMapLength = static_cast<uint16_t>(c.map.size() / ((c.entrySize + 7) / 8));
        b.colorMap = c.map;
        b.pixelSize = c.pixelSize;
        b.data = c.data;
        EXPECT_EQ(Pixels(Decode(b.Build())), c.expected) << c.name;
    }
}

TEST(TargaReader, KeepsANonEmptyIdAsExtraValue)
{
    TgaBuilder b;
    b.data = {1, 2, 3, 4, 5, 6};
    // The trailing NULs are not part of the stored "ID" value. Pixel (1,0) still decodes from data
    // bytes 4,5,6, so the whole 11-byte ID is skipped.
    b.id = std::string("made here\0\0", 11);
    TBGRABitmap bitmap = Decode(b.Build());
    EXPECT_EQ(bitmap.Extra("ID"), "made here");
    EXPECT_EQ(bitmap.GetPixelAt(1, 0), BGRA(6, 5, 4));

    b.id = std::string(4, '\0');
    // An ID of only NULs adds no extra value at all.
    EXPECT_EQ(Decode(b.Build()).ExtraCount(), 0);
}

// The run packet 0x83 fills all four pixels with B10 G20 R30 and 8-bit alpha 40, so row order does
// not matter. FPColor8 takes red, green, blue, alpha, giving (30,20,10,40).
TEST(TargaReader, GivesOtherImagesTheSamePixelsThroughTheirColourSetter)
{
    TgaBuilder b;
    b.imageType = 10;
    b.pixelSize = 32;
    b.descriptor = 0x08;
    b.width = 2;
    b.height = 2;
    b.data = {0x83, 10, 20, 30, 40};
    TMemoryStream stream(b.Build());
    TBGRAReaderTarga reader;
    TFPMemoryImage image;
    reader.ReadImage(&stream, &image);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 2; ++x)
            EXPECT_EQ(image.GetColor(x, y), FPColor8(30, 20, 10, 40));
}

// Raw rows cut short raise "Stream read error", unlike truncated run-length data. A 60000×60000
// header with six data bytes fails the same way.
TEST(TargaReader, RefusesWhatItCannotRead)
{
    struct Case {
        const char *name;
        void (*change)(TgaBuilder &);
        std::string message;
    };
    const std::vector<Case> cases{
        {"image type 4", [](TgaBuilder &b) { b.imageType = 4; }, "Wrong image format"},
        {"pixel size 15", [](TgaBuilder &b) { b.pixelSize = 15; }, "Wrong image format"},
        {"raw rows cut short", [](TgaBuilder &b) { b.data.resize(5); }, "Stream read error"},
        {"a huge picture in a few bytes", [](TgaBuilder &b) { b.width = b.height = 60000; }, "Stream read error"},
    };
    for (const Case &c : cases) {
        TgaBuilder b;
        b.data = {1, 2, 3, 4, 5, 6};
        c.change(b);
        EXPECT_EQ(MessageOf([&] { Decode(b.Build()); }), c.message) << c.name;
    }
    // Seventeen bytes are one short of the 18-byte header, so the probe must say no.
    TMemoryStream shortStream(std::vector<uint8_t>(17, 2));
    EXPECT_FALSE(TBGRAReaderTarga().CheckStream(&shortStream));
}
