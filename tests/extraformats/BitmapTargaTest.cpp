/*
 * Checks the kit's BMP and Targa readers and writers against outside programs and against
 * hand-built files. The oracle tests run ImageMagick and Netpbm through Shell in the fixture's
 * scratch folder. They then compare what Shown (a load through the graphic class) or
 * LoadThroughKit returns with the oracles' own decodes. The edge-case tests build files byte by
 * byte with Bmp, Palette, Os2Bitmap and Targa, then check the decoded format, bytes and palette,
 * or the failure message. The writer tests check RLE8 and Targa packet output exactly, and check
 * that a picture too wide for its header is refused.
 */
#include "BmpBuilder.h"
#include "ByteReader.h"
#include "ImageOracle.h"
#include "ImagingBitmap.h"
#include "ImagingConversion.h"
#include "ImagingFileFormat.h"
#include "ImagingGraphic.h"
#include "ImagingOptions.h"
#include "ImagingTarga.h"
#include "KitLoading.h"
#include "LittleEndianBytes.h"
#include "RegisterImagingFormats.h"
#include "TestSupport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using namespace Imaging;
using testing::HasSubstr;

namespace {

using testsupport::KitLoad;
using testsupport::LoadThroughKit;
using testsupport::RegisteredFormat;

// The picture the viewer shows for a file: the kit's road through the BMP graphic class.
TBGRABitmap Shown(const std::string &path)
{
    // Formats are registered before the graphic loads, as the writer test that saves through the
    // same class also does; AssignTo then yields the colour picture the comparisons use.
    RegisterImagingFormats();
    TImagingBitmap graphic;
    graphic.LoadFromFile(path);
    TBGRABitmap shown;
    graphic.AssignTo(shown);
    return shown;
}

// Runs a shell command line of several oracle programs, with time for each of them on a busy machine.
void Shell(const std::string &command)
{
    QByteArray output;
    // The command runs under sh -c, so pipes and && chains work, and a non-zero exit fails with
    // the command and its captured output. A failed ASSERT returns only from Shell, so the calling
    // test goes on to its next step.
    ASSERT_EQ(testsupport::RunProgram("sh", {"-c", QString::fromStdString(command)}, &output, 280000), 0)
        << command << "\n"
        << output.toStdString();
}

// Saves one picture with the registered writer of Format, setting the given option to useRle for
// this save only. The option's earlier value is read first and put back afterwards, so later saves
// see it unchanged. A failed save is recorded, but whatever bytes were produced are still
// returned.
template <class Format> std::vector<uint8_t> Written(const TImageData &image, int option, bool useRle)
{
    Format &format = RegisteredFormat<Format>();
    const int32_t saved = GetOption(option);
    SetOption(option, OptionBool(useRle));
    TDynImageDataArray images{image};
    std::vector<uint8_t> bytes;
    EXPECT_TRUE(format.SaveToMemory(bytes, images, 0));
    SetOption(option, saved);
    return bytes;
}

// A picture with colour steps, runs and single pixels, in the given format.
TImageData Source(TImageFormat format, int width, int height, bool withAlpha)
{
    TImageData image;
    AllocateImage(width, height, ifA8R8G8B8, image);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            uint8_t *p = image.Row(y) + 4 * x;
            // The left third of each row is band 0, a flat colour that gives runs; past it, band
            // changes by 7 per column so neighbours differ. With width 29, columns 0 to 8 are band
            // 0: byte 0 is 0, byte 1 is y × 50 and byte 2 is 40.
            const int band = x < width / 3 ? 0 : x * 7 + y * 3;
            p[0] = static_cast<uint8_t>(band * 37);
            p[1] = static_cast<uint8_t>(y * 50 + (band % 5) * 9);
            p[2] = static_cast<uint8_t>(band * 11 + 40);
            // Every third column is fully transparent; the other columns grow by 30 per row and
            // wrap as uint8_t, so row 5 gives 270 − 256 = 14.
            p[3] = withAlpha ? static_cast<uint8_t>(x % 3 == 0 ? 0 : 120 + y * 30) : 255;
        }
    // The pattern is built in A8R8G8B8 and then converted, so every target format gets the same
    // picture reduced to its own depth.
    ConvertPixelFormat(image, format);
    return image;
}

class KitOracleTest : public testing::Test {
protected:
    void SetUp() override
    {
        // A missing oracle program skips the test rather than failing it.
        for (const char *program : {"convert", "ppmtobmp", "bmptopnm", "pamtotga", "tgatoppm", "pnmquant"})
            if (!testsupport::HaveProgram(program))
                GTEST_SKIP() << program << " is missing";
        // Makes the five 23 × 7 inputs the tests convert from: an opaque gradient, a translucent
        // gradient, 16-colour and 2-colour versions of the opaque one, and a grey one.
        Shell("cd '" + dir_.Path("") +
              "' && convert -size 23x7 gradient:'#ff2010'-'#1040f0' -depth 8 opaque.png && "
              "convert -size 23x7 gradient:'rgba(255,0,0,0.2)'-'rgba(0,40,255,0.9)' -depth 8 alpha.png && "
              "convert opaque.png -colors 16 few.png && convert opaque.png -colors 2 two.png && "
              "convert opaque.png -colorspace Gray grey.png");
    }
    // Scratch folder for the oracle files; Path("") gives the folder itself, which each shell
    // command changes into.
    OracleDir dir_;
};

TEST_F(KitOracleTest, ImageMagickAndNetpbmBitmapsShowAsImageMagickShowsThem)
{
    struct Case {
        const char *name;
        const char *command; // writes the file in the scratch folder
        int tolerance;
    };
    // Each command writes a different BMP flavour from the same picture. The tolerance is the
    // largest channel difference allowed against ImageMagick's decode; for 4-bit fields, 15 widens
    // to 255 by replication but to 240 by ImageMagick.
    const Case cases[] = {
        {"bmp2.bmp", "convert opaque.png BMP2:bmp2.bmp", 0},
        {"bmp3.bmp", "convert opaque.png BMP3:bmp3.bmp", 0},
        {"bmp4.bmp", "convert opaque.png BMP:bmp4.bmp", 0},
        {"alpha32.bmp", "convert alpha.png BMP:alpha32.bmp", 0},
        {"palette8.bmp", "convert opaque.png -type Palette BMP3:palette8.bmp", 0},
        {"palette4.bmp", "convert few.png -type Palette BMP3:palette4.bmp", 0},
        {"mono.bmp", "convert two.png -type Bilevel BMP3:mono.bmp", 0},
        {"rle8.bmp", "convert opaque.png -type Palette -compress RLE BMP3:rle8.bmp", 0},
        {"rgb565.bmp", "convert opaque.png -define bmp:subtype=RGB565 BMP:rgb565.bmp", 0},
        {"argb1555.bmp", "convert alpha.png -define bmp:subtype=ARGB1555 BMP:argb1555.bmp", 0},
        // ImageMagick widens 4-bit fields by 16 where bit replication multiplies by 17.
        {"argb4444.bmp", "convert alpha.png -define bmp:subtype=ARGB4444 BMP:argb4444.bmp", 15},
        {"pbm1.bmp", "pngtopam two.png | ppmtobmp -bpp 1 > pbm1.bmp", 0},
        {"pbm4.bmp", "pngtopam few.png | ppmtobmp -bpp 4 > pbm4.bmp", 0},
        {"pbm8.bmp", "pngtopam opaque.png | pnmquant 200 | ppmtobmp -bpp 8 > pbm8.bmp", 0},
        {"pbm24.bmp", "pngtopam opaque.png | ppmtobmp -bpp 24 > pbm24.bmp", 0},
        {"os2.bmp", "pngtopam few.png | ppmtobmp -os2 -bpp 8 > os2.bmp", 0},
        {"os2-24.bmp", "pngtopam opaque.png | ppmtobmp -os2 -bpp 24 > os2-24.bmp", 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each file is made fresh in the scratch folder before it is read both ways.
        Shell("cd '" + dir_.Path("") + "' && " + c.command);
        const std::string path = dir_.Path(c.name);
        const TBGRABitmap shown = Shown(path);
        const OraclePicture magick = dir_.DecodeWithImageMagick(path);
        // The size is asserted before comparing, so a wrongly sized load ends the test here
        // instead of producing a meaningless difference.
        ASSERT_EQ(shown.Width(), 23);
        ASSERT_EQ(shown.Height(), 7);
        EXPECT_LE(MaxColorDifference(shown, magick), c.tolerance);
    }
}

TEST_F(KitOracleTest, ImageMagickAndNetpbmTargaFilesShowAsTgatoppmShowsThem)
{
    struct Case {
        const char *name;
        const char *command;
    };
    const Case cases[] = {
        {"rle.tga", "convert opaque.png -compress RLE rle.tga"},
        {"palette.tga", "convert few.png -type Palette palette.tga"},
        {"grey.tga", "convert grey.png -type Grayscale grey.tga"},
        {"true.tga", "convert opaque.png -type TrueColor true.tga"},
        {"alpha.tga", "convert alpha.png -type TrueColorAlpha alpha.tga"},
        {"cmap.tga", "pngtopam few.png | pamtotga -cmap > cmap.tga"},
        {"mono.tga", "pngtopam grey.png | pamtotga -mono > mono.tga"},
        {"rgb.tga", "pngtopam opaque.png | pamtotga -rgb > rgb.tga"},
        {"norle.tga", "pngtopam opaque.png | pamtotga -rgb -norle > norle.tga"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // tgatoppm writes its decode beside the file as name.ppm, which is the exact reference for
        // the first comparison.
        Shell("cd '" + dir_.Path("") + "' && " + c.command + " && tgatoppm " + c.name + " > " + c.name + ".ppm");
        const std::string path = dir_.Path(c.name);
        const TBGRABitmap shown = Shown(path);
        ASSERT_EQ(shown.Width(), 23);
        EXPECT_EQ(MaxColorDifference(shown, ReadNetpbm(path + ".ppm")), 0);
        // ImageMagick writes its top row first under a bottom-left origin and reads it back unflipped.
        Shell("cd '" + dir_.Path("") + "' && convert " + c.name + " -auto-orient " + c.name + ".png");
        // After -auto-orient, ImageMagick's reading must match the shown picture exactly.
        EXPECT_EQ(MaxColorDifference(shown, dir_.DecodeWithImageMagick(path + ".png")), 0);
    }
}

TEST_F(KitOracleTest, WrittenBitmapsReadBackInImageMagickBmptopnmAndOurReader)
{
    struct Case {
        const char *name;
        TImageFormat format;
        bool alpha;
        bool rle;
        int netpbmTolerance; // -1: bmptopnm ignores bit-field masks after a 40-byte header
    };
    // Each case writes a 29 × 6 picture; rle asks for run-length output, which only the second
    // Index8 case sets.
    const Case cases[] = {
        {"index8.bmp", ifIndex8, false, false, 0},     {"index8-rle.bmp", ifIndex8, false, true, 0},
        {"rgb.bmp", ifR8G8B8, false, false, 0},        {"argb.bmp", ifA8R8G8B8, true, false, 0},
        {"x1r5g5b5.bmp", ifX1R5G5B5, false, false, 1}, {"r5g6b5.bmp", ifR5G6B5, false, false, -1},
        {"a4r4g4b4.bmp", ifA4R4G4B4, true, false, -1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const TImageData source = Source(c.format, 29, 6, c.alpha);
        const std::vector<uint8_t> bytes = Written<TBitmapFileFormat>(source, 12, c.rle);
        const std::string path = dir_.Save(c.name, bytes);
        // Offset 30 is the compression field of a BMP with a 40-byte info header: 1 for RLE8, 3
        // for bit fields, 0 otherwise. Two-byte formats other than X1R5G5B5 need masks, so R5G6B5
        // and A4R4G4B4 expect 3 while X1R5G5B5 expects 0.
        const bool bitFields = PixelFormatInfo(c.format).BytesPerPixel == 2 && c.format != ifX1R5G5B5;
        EXPECT_EQ(LoadU32LE(&bytes[30]), c.rle ? 1u : bitFields ? 3u : 0u);

        // The wanted picture goes through the graphic class in the same way a shown file does, so
        // the oracles are compared with what the viewer would display.
        TImageData expected = source;
        ConvertPixelFormat(expected, ifA8R8G8B8);
        TImagingBitmap graphic;
        graphic.AssignFromImage(expected);
        TBGRABitmap wanted;
        graphic.AssignTo(wanted);
        // A4R4G4B4 allows 15 for ImageMagick's widening of 4-bit fields; every other case must
        // match exactly.
        EXPECT_EQ(MaxColorDifference(wanted, dir_.DecodeWithImageMagick(path)), c.format == ifA4R4G4B4 ? 15 : 0);
        if (c.netpbmTolerance >= 0) {
            Shell("bmptopnm '" + path + "' > '" + path + ".ppm'");
            EXPECT_LE(MaxColorDifference(wanted, ReadNetpbm(path + ".ppm")), c.netpbmTolerance);
        }
        // The kit's own reader must give back the written format and, after conversion to
        // A8R8G8B8, the same bytes as the converted source.
        const KitLoad ours = LoadThroughKit(bytes);
        ASSERT_TRUE(ours.accepted) << ours.message;
        EXPECT_EQ(ours.image.Format, c.format);
        TImageData reread = ours.image;
        ConvertPixelFormat(reread, ifA8R8G8B8);
        EXPECT_EQ(reread.Bits, expected.Bits);
    }
}

TEST_F(KitOracleTest, WrittenTargaFilesReadBackInImageMagickTgatoppmAndOurReader)
{
    struct Case {
        const char *name;
        TImageFormat format;
        bool alpha;
    };
    // Each format is written both raw and run-length at 300 × 4, then read back by ImageMagick,
    // tgatoppm and the kit.
    const Case cases[] = {
        {"index8", ifIndex8, false}, {"grey", ifGray8, false},   {"a1r5g5b5", ifA1R5G5B5, true},
        {"rgb", ifR8G8B8, false},    {"argb", ifA8R8G8B8, true},
    };
    for (const Case &c : cases)
        for (const bool rle : {false, true}) {
            const std::string name = std::string(c.name) + (rle ? "-rle.tga" : ".tga");
            SCOPED_TRACE(name);
            const TImageData source = Source(c.format, 300, 4, c.alpha);
            const std::vector<uint8_t> bytes = Written<TTargaFileFormat>(source, 13, rle);
            const std::string path = dir_.Save(name, bytes);
            TImageData expected = source;
            ConvertPixelFormat(expected, ifA8R8G8B8);
            TImagingBitmap graphic;
            graphic.AssignFromImage(expected);
            TBGRABitmap wanted;
            graphic.AssignTo(wanted);
            // ImageMagick truncates 5-bit channels (c x 255 / 31), one below bit replication.
            EXPECT_LE(MaxColorDifference(wanted, dir_.DecodeWithImageMagick(path)), c.format == ifA1R5G5B5 ? 1 : 0);
            // tgatoppm is not asked to read the A1R5G5B5 files.
            if (c.format != ifA1R5G5B5) {
                Shell("tgatoppm '" + path + "' > '" + path + ".ppm'");
                EXPECT_EQ(MaxColorDifference(wanted, ReadNetpbm(path + ".ppm")), 0);
            }
            const KitLoad ours = LoadThroughKit(bytes);
            ASSERT_TRUE(ours.accepted) << ours.message;
            EXPECT_EQ(ours.image.Format, c.format);
            // Unlike the BMP test, the kit must return the source bytes unchanged, with no
            // conversion step.
            EXPECT_EQ(ours.image.Bits, source.Bits);
        }
}

// Fills a BmpBuilder field by field; the palette bytes go straight after the info header, and
// compression 1 and 2 are the RLE8 and RLE4 codes the edge-case tests use.
BmpBuilder Bmp(int32_t width, int32_t height, uint16_t bits, std::vector<uint8_t> pixels, uint32_t compression = 0,
               std::vector<uint8_t> palette = {}, uint32_t coloursUsed = 0)
{
    BmpBuilder file;
    file.width = width;
    file.height = height;
    file.bits = bits;
    file.pixels = std::move(pixels);
    file.compression = compression;
    file.afterHeader = std::move(palette);
    file.coloursUsed = coloursUsed;
    return file;
}

// Writes each colour as entrySize bytes: the lowest three bytes come first, lowest first, and any
// further bytes are zero. So 0x0000FF becomes FF 00 00 00; size 4 gives BMP quads and size 3 gives
// OS/2 triples.
std::vector<uint8_t> Palette(std::initializer_list<uint32_t> colours, size_t entrySize)
{
    std::vector<uint8_t> bytes;
    for (const uint32_t colour : colours)
        for (size_t i = 0; i < entrySize; ++i)
            bytes.push_back(i < 3 ? static_cast<uint8_t>(colour >> (8 * i)) : 0);
    return bytes;
}

// An OS/2 bitmap: 12-byte header, 3-byte palette entries.
std::vector<uint8_t> Os2Bitmap(uint16_t width, uint16_t height, uint16_t bits, const std::vector<uint8_t> &palette,
                               const std::vector<uint8_t> &pixels)
{
    std::vector<uint8_t> file{'B', 'M'};
    // Pixel data starts after the 14-byte file header, the 12-byte info header and the palette.
    // With a 768-byte palette and 4 pixel bytes, the offset is 794 and the file size is 798.
    const auto offset = static_cast<uint32_t>(14 + 12 + palette.size());
    PutU32(file, offset + static_cast<uint32_t>(pixels.size()));
    PutU32(file, 0);
    PutU32(file, offset);
    // A header size of 12 marks the OS/2 layout, whose width and height are 16-bit fields.
    PutU32(file, 12);
    PutU16(file, width);
    PutU16(file, height);
    PutU16(file, 1);
    PutU16(file, bits);
    file.insert(file.end(), palette.begin(), palette.end());
    file.insert(file.end(), pixels.begin(), pixels.end());
    return file;
}

TEST(BitmapEdgeCases, RowOrderAlphaMasksRunLengthAndPalettes)
{
    struct Case {
        const char *what;
        std::vector<uint8_t> file;
        TImageFormat format;
        std::vector<uint8_t> bits;
        std::vector<TColor32> palette; // leading entries; empty when not checked
    };
    // Each 24-bit row of one pixel is 3 bytes plus 1 padding byte, so the same 8 bytes read as two
    // rows; only the sign of the height decides their order.
    const BmpBuilder topDown = Bmp(1, -2, 24, {1, 2, 3, 0, 4, 5, 6, 0});
    const BmpBuilder bottomUp = Bmp(1, 2, 24, {1, 2, 3, 0, 4, 5, 6, 0});
    // With 32 bits, fourth bytes that are all zero give X8R8G8B8, and a single non-zero one
    // switches the whole picture to A8R8G8B8.
    const BmpBuilder clearAlpha = Bmp(2, 1, 32, {1, 2, 3, 0, 4, 5, 6, 0});
    const BmpBuilder oneAlpha = Bmp(2, 1, 32, {1, 2, 3, 0, 4, 5, 6, 1});
    // Without bit-field masks, 16-bit data is read as X1R5G5B5 and its bytes are kept as they are.
    const BmpBuilder sixteen = Bmp(2, 1, 16, {0x1F, 0x7C, 0xE0, 0x03});
    // RLE8: a run of 2, a delta of (3, 1), a run of 1, end of bitmap.
    const BmpBuilder delta = Bmp(6, 2, 8, {2, 1, 0, 2, 3, 1, 1, 1, 0, 1}, 1, Palette({0x000000, 0xFFFFFF}, 4), 2);
    // RLE4: a run of 3 alternating nibbles, a literal of 3 nibbles (2 bytes, no padding), end of line.
    const BmpBuilder rle4 =
        Bmp(6, 1, 4, {3, 0x12, 0, 3, 0x21, 0x20, 0, 0, 0, 1}, 2, Palette({0, 0x0000FF, 0x00FF00}, 4), 3);
    // RLE8 literal of 3 bytes (padded) and a run running past the row's end.
    const BmpBuilder literal = Bmp(4, 1, 8, {0, 3, 7, 8, 9, 0, 9, 5, 0, 1}, 1);
    // Nine one-bit pixels take 2 bytes, padded to 4 per row. 0xAA 0x80 is the bottom row
    // 1,0,1,0,1,0,1,0,1, and 0x55 0x00 is the top row, its inverse.
    const BmpBuilder width9 = Bmp(9, 2, 1, {0xAA, 0x80, 0, 0, 0x55, 0x00, 0, 0}, 0, Palette({0, 0xFFFFFF}, 4));
    // 768 bytes are 256 three-byte entries stored blue, green, red, so entry 255 with 0x10, 0,
    // 0x30 reads as 0xFF300010.
    std::vector<uint8_t> os2Palette(768, 0);
    os2Palette[3 * 255] = 0x10;
    os2Palette[3 * 255 + 2] = 0x30;
    const Case cases[] = {
        {"height -2 keeps file order", topDown.Build(), ifR8G8B8, {1, 2, 3, 4, 5, 6}, {}},
        {"height 2 is bottom-up", bottomUp.Build(), ifR8G8B8, {4, 5, 6, 1, 2, 3}, {}},
        {"32-bit alpha all 0", clearAlpha.Build(), ifX8R8G8B8, {1, 2, 3, 0, 4, 5, 6, 0}, {}},
        {"32-bit alpha byte 1", oneAlpha.Build(), ifA8R8G8B8, {1, 2, 3, 0, 4, 5, 6, 1}, {}},
        {"16-bit without masks", sixteen.Build(), ifX1R5G5B5, {0x1F, 0x7C, 0xE0, 0x03}, {}},
        {"RLE8 delta (3, 1)", delta.Build(), ifIndex8, {0, 0, 0, 0, 0, 1, 1, 1, 0, 0, 0, 0}, {0xFF000000, 0xFFFFFFFF}},
        {"RLE4 runs and literals", rle4.Build(), ifIndex8, {1, 2, 1, 2, 1, 2}, {0xFF000000, 0xFF0000FF, 0xFF00FF00}},
        {"RLE8 literal and clipped run", literal.Build(), ifIndex8, {7, 8, 9, 5}, {}},
        {"1-bit width 9", width9.Build(), ifIndex8, {0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1}, {}},
        {"OS/2 8-bit palette of 768 bytes",
         Os2Bitmap(2, 1, 8, os2Palette, {255, 0, 0, 0}),
         ifIndex8,
         {255, 0},
         {0xFF000000}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const KitLoad loaded = LoadThroughKit(c.file);
        ASSERT_TRUE(loaded.accepted) << loaded.message;
        EXPECT_EQ(loaded.format, "bmp");
        EXPECT_EQ(loaded.image.Format, c.format);
        EXPECT_EQ(loaded.image.Bits, c.bits);
        for (size_t i = 0; i < c.palette.size(); ++i)
            EXPECT_EQ(loaded.image.Palette[i], c.palette[i]) << i;
    }
    // Entry 255 is checked outside the table, whose case lists only entry 0, to show that the full
    // 768-byte palette is read.
    EXPECT_EQ(LoadThroughKit(Os2Bitmap(2, 1, 8, os2Palette, {255, 0, 0, 0})).image.Palette[255], 0xFF300010u);
}

TEST(BitmapEdgeCases, BadDepthsCompressionsAndSizesFailWithoutReadingPixels)
{
    // Every message from a failing decode must carry this prefix ahead of the decoder's own text.
    const std::string road = "Error while loading images from stream ";
    struct Case {
        const char *what;
        BmpBuilder file;
        const char *message; // "": the decoder declines, so the picture stays empty
    };
    BmpBuilder shortHeader = Bmp(2, 2, 24, {});
    // A header size of 8 is smaller than any BMP info header, so the reader must reject it before
    // reading pixels.
    shortHeader.headerSize = 8;
    // Cases with an empty message are files recognised as BMP that the decoder declines: zero or
    // negative width, zero height, or the most negative height. The 2^30 square passes the header
    // checks and fails when its image data is allocated.
    const Case cases[] = {
        {"2 bits per pixel", Bmp(2, 2, 2, std::vector<uint8_t>(8)), "Unsupported BMP bit count 2."},
        {"RLE8 with 4 bits", Bmp(2, 2, 4, {0, 1}, 1), "RLE8 compressed BMP must have 8 bits per pixel."},
        {"RLE4 with 8 bits", Bmp(2, 2, 8, {0, 1}, 2), "RLE4 compressed BMP must have 4 bits per pixel."},
        {"JPEG inside", Bmp(2, 2, 24, {0xFF, 0xD8}, 4), "Unsupported BMP compression 4."},
        {"header size 8", shortHeader, "Bad BMP info header size 8."},
        {"width 0", Bmp(0, 2, 24, {}), ""},
        {"width -5", Bmp(-5, 2, 24, {}), ""},
        {"height 0", Bmp(2, 0, 24, {}), ""},
        {"height -2^31", Bmp(2, INT32_MIN, 24, {}), ""},
        {"2^30 x 2^30", Bmp(1 << 30, 1 << 30, 24, {1, 2, 3}), "Error while creating image data"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const KitLoad loaded = LoadThroughKit(c.file.Build());
        EXPECT_FALSE(loaded.accepted);
        // An empty expected message means a silent decline, which must still record the format as
        // bmp.
        if (*c.message) {
            EXPECT_THAT(loaded.message, HasSubstr(road));
            EXPECT_THAT(loaded.message, HasSubstr(c.message));
        } else {
            EXPECT_EQ(loaded.message, "");
            EXPECT_EQ(loaded.format, "bmp");
        }
    }
}

TEST(BitmapEdgeCases, RunLengthCodesStayInsideThePictureAndTheData)
{
    // A delta far past the picture, literals running off the data, runs past every row.
    const std::vector<std::vector<uint8_t>> streams = {
        {0, 2, 255, 255, 5, 1, 0, 1},
        {0, 200, 1, 2, 3},
        {255, 7, 255, 7, 0, 0, 255, 7, 0, 0, 255, 7},
        {0, 2, 3},
    };
    // Each stream is decoded as RLE8 at 8 bits and as RLE4 at 4 bits over a 3 × 2 picture, and
    // must load with exactly 6 index bytes. The streams are a delta of 255 in both directions
    // before a run, a literal of 200 with 3 bytes left, runs of 255 between end-of-line codes, and
    // a delta missing its second byte.
    for (const uint32_t compression : {1u, 2u})
        for (const std::vector<uint8_t> &codes : streams) {
            const BmpBuilder file = Bmp(3, 2, compression == 1 ? 8 : 4, codes, compression);
            const KitLoad loaded = LoadThroughKit(file.Build());
            ASSERT_TRUE(loaded.accepted) << loaded.message;
            EXPECT_EQ(loaded.image.Bits.size(), 6u);
        }
}

TEST(BitmapWriter, Rle8FollowsTheRunsAndLiteralsRule)
{
    TImageData image;
    AllocateImage(9, 2, ifIndex8, image);
    // Rows are stored top first in memory, but the encoder writes the bottom row, rows[1], first,
    // as the expected bytes show.
    const uint8_t rows[2][9] = {{5, 5, 5, 1, 2, 3, 4, 4, 9}, {1, 2, 3, 3, 3, 3, 3, 3, 3}};
    std::copy_n(rows[0], 9, image.Row(0));
    std::copy_n(rows[1], 9, image.Row(1));
    // Equal neighbours become (count, value) runs. The two unequal pixels 1, 2 come out as two
    // runs of 1, while 1, 2, 3 takes the literal form 0, 3, the values and a padding 0. Each row
    // ends with 0, 0 and the bitmap ends with 0, 1.
    const std::vector<uint8_t> expected = {1, 1, 1, 2, 7, 3, 0, 0, // bottom row: two singles, then a run of 7
                                           3, 5, 0, 3, 1, 2, 3, 0,
                                           2, 4, 1, 9, 0, 0, // top row: run, padded literal of 3, run, single
                                           0, 1};
    EXPECT_EQ(EncodeRle8(image), expected);
}

TEST(BitmapWriter, TheBitmapGraphicSavesAsBmp)
{
    RegisterImagingFormats();
    TImagingBitmap graphic;
    // The alpha source goes through the graphic and its BMP save, then back through the kit's
    // detection; ToImage supplies the graphic's own pixels to compare with.
    graphic.AssignFromImage(Source(ifA8R8G8B8, 5, 3, true));
    TMemoryStream stream;
    graphic.SaveToStream(stream);
    const KitLoad loaded = LoadThroughKit(stream.Bytes());
    ASSERT_TRUE(loaded.accepted) << loaded.message;
    EXPECT_EQ(loaded.format, "bmp");
    EXPECT_EQ(loaded.image.Bits, graphic.ToImage().Bits);
}

// A Targa file from its header fields and the bytes after the header.
std::vector<uint8_t> Targa(uint8_t imageType, uint8_t pixelSize, uint16_t width, uint16_t height, uint8_t descriptor,
                           const std::vector<uint8_t> &body, uint8_t mapType = 0, uint16_t mapLength = 0,
                           uint8_t mapEntrySize = 0, uint16_t mapOrigin = 0)
{
    // Builds the 18-byte Targa header: an empty id field, the colour map fields, an x and y origin
    // of zero written as one 32-bit zero, then the size, pixel depth and descriptor. The body
    // follows directly, so any map entries lead the body.
    std::vector<uint8_t> file{0, mapType, imageType};
    PutU16(file, mapOrigin);
    PutU16(file, mapLength);
    file.push_back(mapEntrySize);
    PutU32(file, 0);
    PutU16(file, width);
    PutU16(file, height);
    file.push_back(pixelSize);
    file.push_back(descriptor);
    file.insert(file.end(), body.begin(), body.end());
    return file;
}

TEST(TargaEdgeCases, FormatsOriginsColourMapsRunsAndTrailers)
{
    // The extension area starts with its own size, 495, as a little-endian 16-bit value; the rest
    // stays zero.
    std::vector<uint8_t> extension(495, 0);
    extension[0] = 495 & 255;
    extension[1] = 495 >> 8;
    // The 26-byte footer holds two zero 32-bit offsets, the signature with its full stop, and a
    // terminating zero; the reader must take only the 6 pixel bytes and ignore what follows.
    std::vector<uint8_t> footer(8, 0);
    const std::string signature = "TRUEVISION-XFILE.";
    footer.insert(footer.end(), signature.begin(), signature.end());
    footer.push_back(0);
    std::vector<uint8_t> withTrailer = {1, 2, 3, 4, 5, 6};
    withTrailer.insert(withTrailer.end(), extension.begin(), extension.end());
    withTrailer.insert(withTrailer.end(), footer.begin(), footer.end());
    // Grey made only of one-pixel raw packets: twice the picture's bytes.
    std::vector<uint8_t> singles;
    std::vector<uint8_t> greys;
    for (uint8_t i = 0; i < 12; ++i) {
        // Each pixel is its own raw packet: a header of 0, then a grey value that steps by 20.
        singles.insert(singles.end(), {0, static_cast<uint8_t>(i * 20)});
        greys.push_back(static_cast<uint8_t>(i * 20));
    }
    // Entries 50 and 51; the ones before are not in the map.
    std::vector<TColor32> mapFromEntry50(50, 0);
    mapFromEntry50.insert(mapFromEntry50.end(), {0xFF030201, 0xFF060504, 0});
    struct Case {
        const char *what;
        std::vector<uint8_t> file;
        TImageFormat format;
        std::vector<uint8_t> bits;
        std::vector<TColor32> palette;
    };
    // Descriptor 32 sets the top-left origin bit, so rows keep file order; 0 means bottom-left, so
    // the two rows swap; 40 adds 8 alpha bits to 32 and keeps the order. In 16-bit pixels, a set
    // bit 15 (high byte 0xFC) makes the picture A1R5G5B5.
    const Case cases[] = {
        {"16-bit without bit 15",
         Targa(2, 16, 2, 1, 32, {0x1F, 0x7C, 0xE0, 0x03}),
         ifX1R5G5B5,
         {0x1F, 0x7C, 0xE0, 0x03},
         {}},
        {"16-bit with bit 15",
         Targa(2, 16, 2, 1, 32, {0x1F, 0xFC, 0xE0, 0x03}),
         ifA1R5G5B5,
         {0x1F, 0xFC, 0xE0, 0x03},
         {}},
        {"descriptor 0 is flipped", Targa(3, 8, 1, 2, 0, {1, 2}), ifGray8, {2, 1}, {}},
        {"descriptor 32 is not", Targa(3, 8, 1, 2, 32, {1, 2}), ifGray8, {1, 2}, {}},
        {"descriptor 40 is not",
         Targa(2, 32, 1, 2, 40, {1, 2, 3, 4, 5, 6, 7, 8}),
         ifA8R8G8B8,
         {1, 2, 3, 4, 5, 6, 7, 8},
         {}},
        {"type 0 with 24-bit pixels", Targa(0, 24, 2, 1, 32, {9, 8, 7}), ifR8G8B8, {9, 8, 7, 0, 0, 0}, {}},
        {"type 9 with a 2-entry map",
         Targa(9, 8, 3, 1, 32, {1, 2, 3, 4, 5, 6, 0x82, 1}, 1, 2, 24),
         ifIndex8,
         {1, 1, 1},
         {0xFF030201, 0xFF060504, 0}},
        {"a map from entry 50",
         Targa(1, 8, 3, 1, 32, {1, 2, 3, 4, 5, 6, 51, 50, 0}, 1, 2, 24, 50),
         ifIndex8,
         {51, 50, 0},
         mapFromEntry50},
        {"16-bit map entries without bit 15 are opaque",
         Targa(1, 8, 1, 1, 32, {0x1F, 0x00, 0}, 1, 1, 16),
         ifIndex8,
         {0},
         {0xFF0000F8}},
        {"colour map in a type 2 file",
         Targa(2, 24, 1, 1, 32, {0xAA, 0xBB, 0xCC, 1, 2, 3}, 1, 1, 24),
         ifR8G8B8,
         {1, 2, 3},
         {}},
        {"run past the picture's end", Targa(11, 8, 3, 1, 32, {0x81, 5, 0x85, 6}), ifGray8, {5, 5, 6}, {}},
        {"run-length data ending early", Targa(11, 8, 4, 1, 32, {0x81, 5, 1, 7}), ifGray8, {5, 5, 7, 0}, {}},
        {"truncated raw data", Targa(2, 24, 2, 1, 32, {1, 2, 3, 4}), ifR8G8B8, {1, 2, 3, 4, 0, 0}, {}},
        {"TGA 2.0 extension and footer", Targa(2, 24, 2, 1, 32, withTrailer), ifR8G8B8, {1, 2, 3, 4, 5, 6}, {}},
        {"one-pixel raw packets", Targa(11, 8, 4, 3, 32, singles), ifGray8, greys, {}},
    };
    // In the type 9 case, the six body bytes are two 24-bit map entries and 0x82 is a run of 3 of
    // index 1; with map origin 50, the same entries land at 50 and 51. The 16-bit entry 0x001F
    // becomes 0xFF0000F8, that is 31 shifted up three bits, and is opaque. A type 2 file skips its
    // 3 map bytes. 0x85 asks for 6 pixels where 1 is left, and raw packet 1 asks for 2 bytes where
    // 1 is left, so the missing pixel stays 0.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const KitLoad loaded = LoadThroughKit(c.file);
        ASSERT_TRUE(loaded.accepted) << loaded.message;
        EXPECT_EQ(loaded.format, "tga");
        EXPECT_EQ(loaded.image.Format, c.format);
        EXPECT_EQ(loaded.image.Bits, c.bits);
        for (size_t i = 0; i < c.palette.size(); ++i)
            EXPECT_EQ(loaded.image.Palette[i], c.palette[i]) << i;
    }
}

TEST(TargaEdgeCases, EmptySidesAndUnknownPixelSizesFail)
{
    // A zero width or height is declined without a message, even though the header also declares a
    // 256-entry map and body bytes follow.
    for (const auto &[width, height] : {std::pair{0, 5}, std::pair{5, 0}}) {
        const KitLoad empty = LoadThroughKit(
            Targa(2, 24, static_cast<uint16_t>(width), static_cast<uint16_t>(height), 32, {1, 2, 3}, 1, 256, 24));
        EXPECT_FALSE(empty.accepted);
        EXPECT_EQ(empty.format, "tga");
        EXPECT_EQ(empty.message, "");
    }
    // A type 2 file with a pixel size of 1 is refused with a message that names the size.
    const KitLoad oneBit = LoadThroughKit(Targa(2, 1, 2, 2, 32, {1}));
    EXPECT_FALSE(oneBit.accepted);
    EXPECT_THAT(oneBit.message, HasSubstr("Unsupported Targa pixel size 1."));
}

TEST(TargaWriter, PacketsSplitAtEqualNeighboursAnd128Pixels)
{
    // The row holds 136 pixels: 1, 2, three 3s, 4, then 130 eights.
    std::vector<uint8_t> row = {1, 2, 3, 3, 3, 4};
    row.resize(6 + 130, 8);
    std::vector<uint8_t> out;
    EncodeTargaRow(row.data(), static_cast<int>(row.size()), 1, out);
    // Raw packet headers are count − 1 and stop where equal pixels begin a run. Run headers are
    // 0x80 + count − 1 and hold at most 128 pixels, so the 130 eights split into 0xFF (128) and
    // 0x81 (2). The lone 4 between two runs is a raw packet of one, header 0.
    const std::vector<uint8_t> expected = {1, 1, 2, 0x82, 3, 0, 4, 0xFF, 8, 0x81, 8};
    EXPECT_EQ(out, expected);
}

TEST(TargaWriter, RefusesSidesItsHeaderCannotHold)
{
    TImageData wide;
    // 65536 is one more than a 16-bit header field can hold.
    AllocateImage(65536, 1, ifGray8, wide);
    TDynImageDataArray images{wide};
    std::vector<uint8_t> bytes;
    try {
        // The save must throw EImagingError; returning without a throw counts as a failure.
        RegisteredFormat<TTargaFileFormat>().SaveToMemory(bytes, images, 0);
        ADD_FAILURE() << "a 65536-wide picture was written";
    } catch (const EImagingError &error) {
        EXPECT_THAT(error.what(), HasSubstr("Targa pictures are at most 65535 pixels wide and high."));
    }
}

TEST_F(KitOracleTest, ContentDecidesBetweenBitmapTargaAndPortableMaps)
{
    // The names disagree with the contents, a BMP called .pgm and a Targa called .pnm, so
    // detection must come from the bytes.
    Shell("cd '" + dir_.Path("") + "' && convert opaque.png BMP3:x.pgm && convert opaque.png x.tga && cp x.tga x.pnm");
    EXPECT_EQ(LoadThroughKit(testsupport::ReadFileBytes(dir_.Path("x.pgm"))).format, "bmp");
    EXPECT_EQ(LoadThroughKit(testsupport::ReadFileBytes(dir_.Path("x.pnm"))).format, "tga");
    // The graphic class also goes by content and loads the .pnm-named Targa at its width of 23.
    EXPECT_EQ(Shown(dir_.Path("x.pnm")).Width(), 23);

    // Binary portable maps whose bytes would pass Targa's other checks.
    std::string ppm = "P6\n4 1\n 255\n";
    ppm += std::string(12, '\x18');
    std::string pgm = "P5\n1024 768\n255\n";
    pgm += '\x08';
    pgm += std::string(1024 * 768 - 1, '\x40');
    for (const std::string &map : {ppm, pgm}) {
        const std::vector<uint8_t> bytes(map.begin(), map.end());
        TMemoryStream stream(bytes);
        EXPECT_FALSE(RegisteredFormat<TTargaFileFormat>().ProbeStream(&stream));
        const KitLoad loaded = LoadThroughKit(bytes);
        ASSERT_TRUE(loaded.accepted) << loaded.message;
        EXPECT_EQ(loaded.format, map[1] == '6' ? "ppm" : "pgm");
    }
}

} // namespace
