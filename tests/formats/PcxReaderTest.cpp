/*
 * Tests TBGRAReaderPCX on files built byte by byte and on files written by ImageMagick and netpbm.
 * PcxBuilder fills the 128-byte header at its fixed offsets, appends the pixel data and, when
 * given, a 0x0C marker with a 768-byte palette. Decode runs the reader on a memory stream and Row
 * copies one scanline for comparison. The tests cover refused headers, run-length runs cut at the
 * row end, each bit depth and plane layout, the trailing 256-colour palette, the resolution, where
 * the stream is left after the data, and stopping when the progress handler asks.
 */
#include "BGRABitmap.h"
#include "BGRAReadPCX.h"
#include "MessageOf.h"
#include "OracleImages.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// Little-endian: 300 becomes 0x2C then 0x01.
void PutU16(std::vector<uint8_t> &out, size_t at, uint16_t v)
{
    out[at] = static_cast<uint8_t>(v);
    out[at + 1] = static_cast<uint8_t>(v >> 8);
}

// A PCX file assembled field by field; the 256-colour palette, when given, follows the data.
struct PcxBuilder {
    // The defaults describe a raw 8-bit, one-plane picture of 2 x 2, since xMax and yMax are
    // inclusive, with 2 bytes per line; the tests change one field at a time.
    uint8_t manufacturer = 10;
    uint8_t version = 5;
    uint8_t encoding = 0;
    uint8_t bitsPerPixel = 8;
    uint16_t xMin = 0, yMin = 0, xMax = 1, yMax = 1;
    uint16_t resolution = 0;
    std::vector<uint8_t> headerPalette; // up to 48 bytes
    uint8_t planes = 1;
    uint16_t bytesPerLine = 2;
    uint16_t paletteType = 1;
    std::vector<uint8_t> data;
    std::vector<uint8_t> palette256; // 768 bytes, written after a 0x0C marker

    std::vector<uint8_t> Build() const
    {
        // Starts from 128 zero bytes, so any field not set below reads as 0.
        std::vector<uint8_t> out(128, 0);
        out[0] = manufacturer;
        out[1] = version;
        out[2] = encoding;
        out[3] = bitsPerPixel;
        PutU16(out, 4, xMin);
        PutU16(out, 6, yMin);
        PutU16(out, 8, xMax);
        PutU16(out, 10, yMax);
        // The same value goes into the horizontal and vertical resolution fields.
        PutU16(out, 12, resolution);
        PutU16(out, 14, resolution);
        std::copy(headerPalette.begin(), headerPalette.end(), out.begin() + 16);
        // Planes sit at offset 65, and byte 64 stays zero.
        out[65] = planes;
        PutU16(out, 66, bytesPerLine);
        PutU16(out, 68, paletteType);
        out.insert(out.end(), data.begin(), data.end());
        if (!palette256.empty()) {
            out.push_back(0x0C);
            out.insert(out.end(), palette256.begin(), palette256.end());
        }
        return out;
    }
};

// 768 bytes where entry i is (i, i, i), except the last, which takes lastEntry in all three
// channels.
std::vector<uint8_t> GreyPalette(uint8_t lastEntry = 255)
{
    std::vector<uint8_t> palette;
    for (int i = 0; i < 256; ++i)
        palette.insert(palette.end(), 3, static_cast<uint8_t>(i == 255 ? lastEntry : i));
    return palette;
}

TBGRABitmap Decode(const std::vector<uint8_t> &bytes)
{
    return oracle::DecodeBytes<TBGRAReaderPCX>(bytes);
}

std::vector<TBGRAPixel> Row(const TBGRABitmap &bitmap, int y)
{
    // Copies Width pixels from the start of the scanline.
    return {bitmap.ScanLine(y), bitmap.ScanLine(y) + bitmap.Width()};
}

} // namespace

// Each case is written by an external tool, decoded, and compared exactly, with tolerance 0,
// against ImageMagick's RGBA reading of the same file.
TEST(PcxReader, MatchesImageMagickOnFilesOfImageMagickAndNetpbm)
{
    ASSERT_TRUE(oracle::HaveOracles()) << "ImageMagick and netpbm are needed";
    QTemporaryDir dir;
    const QString source = oracle::MakeSource(dir);
    const QString withAlpha = oracle::MakeSource(dir, true);
    const QString ppm16 = dir.filePath("sixteen.ppm");
    const QString ppm200 = dir.filePath("many.ppm");
    const QString ppm = dir.filePath("all.ppm");
    // Reduced to 16 colours for the 4-plane netpbm file and 200 for the 8-bit one; the full-colour
    // PPM feeds the 24-bit case.
    oracle::RunConvert({source, "-colors", "16", ppm16});
    oracle::RunConvert({source, "-colors", "200", ppm200});
    oracle::RunConvert({source, ppm});
    struct Case {
        const char *name;
        QString command; // %1 is the output file
    };
    const std::vector<Case> cases{
        {"ImageMagick 24-bit", oracle::Convert + " '" + source + "' -type TrueColor '%1'"},
        {"ImageMagick 8-bit", oracle::Convert + " '" + source + "' -colors 100 -type Palette '%1'"},
        {"ImageMagick 1-bit", oracle::Convert + " '" + source + "' -monochrome '%1'"},
        {"ImageMagick with alpha", oracle::Convert + " '" + withAlpha + "' '%1'"},
        {"netpbm 4 planes", "ppmtopcx -planes 4 '" + ppm16 + "' > '%1' 2>/dev/null"},
        {"netpbm 8-bit", "ppmtopcx -8bit '" + ppm200 + "' > '%1' 2>/dev/null"},
        {"netpbm 24-bit", "ppmtopcx -24bit '" + ppm + "' > '%1' 2>/dev/null"},
    };
    int index = 0;
    for (const Case &c : cases) {
        // A separate file per case, numbered in order.
        const QString pcx = dir.filePath(QString("case%1.pcx").arg(index++));
        // arg replaces %1 in the shell line with the output path.
        oracle::RunShell(QString(c.command).arg(pcx));
        const TBGRABitmap decoded = Decode(testsupport::ReadFileBytes(pcx.toStdString()));
        ASSERT_EQ(decoded.Width(), 13) << c.name;
        ASSERT_EQ(decoded.Height(), 7) << c.name;
        oracle::ExpectPixelsNear(decoded, oracle::MagickPixels(pcx), 0, c.name);
    }
}

TEST(PcxReader, RefusesHeadersItCannotServe)
{
    struct Case {
        const char *name;
        void (*change)(PcxBuilder &);
        bool passesProbe;
        std::string message;
    };
    // Cases to be refused with the reader's unsupported message or, earlier, with "Wrong image
    // format". For "bytes per line short of the width", xMax 2 makes the picture 3 wide while
    // bytesPerLine stays 2. For "raw rows cut short", a raw 2 x 2 picture needs 4 bytes and gets
    // 3.
    const std::vector<Case> cases{
        {"manufacturer 205", [](PcxBuilder &b) { b.manufacturer = 205; }, true, "Unknown/Unsupported PCX image type"},
        {"version 4", [](PcxBuilder &b) { b.version = 4; }, true, "Unknown/Unsupported PCX image type"},
        {"palette type 0", [](PcxBuilder &b) { b.paletteType = 0; }, true, "Unknown/Unsupported PCX image type"},
        {"two planes", [](PcxBuilder &b) { b.planes = 2; }, true, "Unknown/Unsupported PCX image type"},
        {"three planes of 1 bit", [](PcxBuilder &b) { b.bitsPerPixel = 1, b.planes = 3; }, true,
         "Unknown/Unsupported PCX image type"},
        {"one plane of 2 bits", [](PcxBuilder &b) { b.bitsPerPixel = 2; }, true, "Unknown/Unsupported PCX image type"},
        {"four planes of 4 bits", [](PcxBuilder &b) { b.bitsPerPixel = 4, b.planes = 4; }, true,
         "Unknown/Unsupported PCX image type"},
        {"XMax below XMin", [](PcxBuilder &b) { b.xMin = 5; }, true, "Unknown/Unsupported PCX image type"},
        {"bytes per line short of the width", [](PcxBuilder &b) { b.xMax = 2; }, true,
         "Unknown/Unsupported PCX image type"},
        {"raw rows cut short", [](PcxBuilder &b) { b.data.resize(3); }, true, "Stream read error"},
        {"manufacturer 11", [](PcxBuilder &b) { b.manufacturer = 11; }, false, "Wrong image format"},
        {"3 bits per pixel", [](PcxBuilder &b) { b.bitsPerPixel = 3; }, false, "Wrong image format"},
    };
    for (const Case &c : cases) {
        PcxBuilder b;
        // Four bytes fill the default raw 2 x 2 picture exactly, so only the changed field can
        // cause a failure.
        b.data = {1, 2, 3, 4};
        c.change(b);
        EXPECT_EQ(MessageOf([&] { Decode(b.Build()); }), c.message) << c.name;
    }
}

TEST(PcxReader, CutsARunAtTheRowEnd)
{
    PcxBuilder b;
    // Encoding 1 is run-length: a byte with both top bits set gives a count in its low six bits
    // for the byte that follows.
    b.encoding = 1;
    b.xMax = 3;
    b.bytesPerLine = 4;
    // Row 0: a run of 6 where 4 fit; its rest is dropped. Row 1: four single bytes and a run of 0.
    b.data = {0xC6, 7, 1, 0xC0, 9, 2, 3, 4};
    b.palette256 = GreyPalette();
    // If the dropped part of the run carried into row 1, that row would start with two 7s instead
    // of 1.
    const TBGRABitmap bitmap = Decode(b.Build());
    EXPECT_EQ(Row(bitmap, 0), std::vector<TBGRAPixel>(4, BGRA(7, 7, 7)));
    EXPECT_EQ(Row(bitmap, 1), (std::vector<TBGRAPixel>{BGRA(1, 1, 1), BGRA(2, 2, 2), BGRA(3, 3, 3), BGRA(4, 4, 4)}));
}

TEST(PcxReader, DecodesEachDepthFromItsPlanes)
{
    // One row of 2 pixels in every layout; colours chosen so a mixed-up plane shows.
    std::vector<uint8_t> sixteen(48, 0);
    for (int i = 0; i < 16; ++i)
        sixteen[3 * i] = static_cast<uint8_t>(i * 16);
    struct Case {
        const char *name;
        uint8_t bits, planes;
        uint16_t bytesPerLine;
        std::vector<uint8_t> data;
        std::vector<TBGRAPixel> expected;
    };
    // Four 1-bit planes take each pixel's bit from every plane, plane k giving bit k: pixel 0
    // reads 1, 0, 1, 1 for index 13 and pixel 1 reads 0, 1, 0, 1 for index 10. The 0x3C nibbles
    // give indices 3 and 12. A single 1-bit plane decodes to black and white rather than to header
    // entries 0 and 1. With 3 bytes per line for 2 pixels, the 0xEE padding byte of each plane is
    // skipped.
    const std::vector<Case> cases{
        {"1 bit", 1, 1, 1, {0x40}, {BGRA(0, 0, 0), BGRA(255, 255, 255)}},
        {"four 1-bit planes", 1, 4, 1, {0x80, 0x40, 0x80, 0xC0}, {BGRA(13 * 16, 0, 0), BGRA(10 * 16, 0, 0)}},
        {"one plane of 4 bits", 4, 1, 1, {0x3C}, {BGRA(3 * 16, 0, 0), BGRA(12 * 16, 0, 0)}},
        {"24 bits, odd bytes per line", 8, 3, 3, {1, 2, 0xEE, 3, 4, 0xEE, 5, 6, 0xEE}, {BGRA(1, 3, 5), BGRA(2, 4, 6)}},
        {"32 bits: red, green, blue and alpha planes",
         8,
         4,
         2,
         {1, 2, 3, 4, 5, 6, 0, 200},
         {BGRA(1, 3, 5, 0), BGRA(2, 4, 6, 200)}},
    };
    for (const Case &c : cases) {
        PcxBuilder b;
        // yMax 0 gives a single row, and the default xMax 1 gives two pixels.
        b.yMax = 0;
        b.bitsPerPixel = c.bits;
        b.planes = c.planes;
        b.bytesPerLine = c.bytesPerLine;
        b.headerPalette = sixteen;
        b.data = c.data;
        EXPECT_EQ(Row(Decode(b.Build()), 0), c.expected) << c.name;
    }
}

TEST(PcxReader, EightBitPaletteComesFromTheEndOfTheStream)
{
    PcxBuilder b;
    b.xMax = 1;
    b.yMax = 0;
    // Indices 255 and 1 look up the palette read from after the data.
    b.data = {255, 1};
    b.palette256 = GreyPalette();
    EXPECT_EQ(Row(Decode(b.Build()), 0), (std::vector<TBGRAPixel>{BGRA(255, 255, 255), BGRA(1, 1, 1)}));

    // Too short to hold a palette at all: every entry is black.
    b.palette256.clear();
    // Without the marker and palette after the data, both indices come out black.
    EXPECT_EQ(Row(Decode(b.Build()), 0), std::vector<TBGRAPixel>(2, BGRA(0, 0, 0)));
}

TEST(PcxReader, TakesTheResolutionInPixelsPerInch)
{
    PcxBuilder b;
    // Written to both resolution fields.
    b.resolution = 300;
    b.data = {1, 2, 3, 4};
    b.palette256 = GreyPalette();
    const TBGRABitmap bitmap = Decode(b.Build());
    EXPECT_EQ(bitmap.ResolutionUnit, TResolutionUnit::ruPixelsPerInch);
    EXPECT_EQ(bitmap.ResolutionX, 300);
    EXPECT_EQ(bitmap.ResolutionY, 300);
}

TEST(PcxReader, LeavesTheStreamAfterTheRunLengthData)
{
    PcxBuilder b;
    b.encoding = 1;
    b.data = {0xC2, 5, 0xC2, 6};
    std::vector<uint8_t> bytes = b.Build();
    bytes.insert(bytes.end(), 3000, 0xAB);
    TMemoryStream stream(bytes);
    TBGRAReaderPCX reader;
    TBGRABitmap bitmap;
    reader.ReadImage(&stream, &bitmap);
    // 128 header bytes plus 4 bytes of run-length data: the reader stops right after the data the
    // 2 x 2 picture needs rather than at the end of the 3000 trailing bytes.
    EXPECT_EQ(stream.Position(), 132);
}

TEST(PcxReader, StopsWhenTheProgressHandlerAsks)
{
    PcxBuilder b;
    b.xMax = 0;
    // One pixel wide and four rows tall, one byte per row, so each row is one progress step.
    b.yMax = 3;
    b.bytesPerLine = 1;
    b.data = {10, 20, 30, 40};
    b.palette256 = GreyPalette();
    TMemoryStream stream(b.Build());
    TBGRAReaderPCX reader;
    std::vector<TFPImgProgressStage> stages;
    reader.OnProgress = [&](TFPImgProgressStage stage, int percent, bool, const TRect &, const std::string &,
                            bool &continueFlag) {
        stages.push_back(stage);
        // Once a report reaches 50 percent the handler asks to stop.
        continueFlag = percent < 50;
    };
    TBGRABitmap bitmap;
    reader.ReadImage(&stream, &bitmap);
    // Only the starting report and two running reports arrive, with no further or finishing report
    // after the stop.
    EXPECT_EQ(stages, (std::vector<TFPImgProgressStage>{TFPImgProgressStage::psStarting, TFPImgProgressStage::psRunning,
                                                        TFPImgProgressStage::psRunning}));
    // Row 1 was decoded before the stop and row 2 never was, so it stays transparent.
    EXPECT_EQ(bitmap.GetPixelAt(0, 1), BGRA(20, 20, 20));
    EXPECT_EQ(bitmap.GetPixelAt(0, 2), BGRAPixelTransparent);
}
