/*
 * Tests the PNM writer and reader. The writer picks a black-and-white, grey or colour map by
 * content, in binary or plain form. Its forced grey and black-and-white output must match netpbm's
 * converters. The reader must agree with ImageMagick on files made by ImageMagick and netpbm,
 * accept header comments and packed plain bits, and throw on damaged files.
 */
#include "BGRABitmap.h"
#include "Exceptions.h"
#include "FPReadPNM.h"
#include "FPWritePNM.h"
#include "ImageOracle.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

namespace {

// A 13 by 5 white picture with one black pixel per column, at row x % 5, so only black and white
// occur.
TBGRABitmap BlackAndWhitePicture()
{
    TBGRABitmap bitmap(13, 5, BGRA(255, 255, 255));
    for (int x = 0; x < 13; ++x)
        bitmap.SetPixelAt(x, x % 5, BGRA(0, 0, 0));
    return bitmap;
}

TBGRABitmap GreyPicture()
{
    TBGRABitmap bitmap(11, 6);
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 11; ++x) {
            // Every channel gets the same value, so the picture is grey. The largest sum, 10*23 +
            // 5*7 = 265, wraps to 9 in the cast.
            const auto v = static_cast<uint8_t>(x * 23 + y * 7);
            bitmap.SetPixelAt(x, y, BGRA(v, v, v));
        }
    return bitmap;
}

// picture makes the source, binary selects binary or plain output, and magic is the two bytes the
// file must start with.
struct AutomaticCase {
    const char *name;
    TBGRABitmap (*picture)();
    bool binary;
    const char *magic;
};

TBGRABitmap ColourPicture()
{
    return GradientPicture(10, 7, false);
}

void PrintTo(const AutomaticCase &c, std::ostream *os)
{
    *os << c.name;
}

class PnmAutomaticDepth : public testing::TestWithParam<AutomaticCase> {};

TEST_P(PnmAutomaticDepth, PicksTheMapAndKeepsThePixels)
{
    const auto &c = GetParam();
    TBGRABitmap source = c.picture();
    // ColorDepth is left as it is, so the writer chooses the map from the picture's content.
    TFPWriterPNM writer;
    writer.BinaryFormat = c.binary;
    const auto bytes = WriteToBytes(writer, source);
    ASSERT_GE(bytes.size(), 2u);
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 2), c.magic);

    OracleDir dir;
    const OraclePicture picture = dir.DecodeWithImageMagick(dir.Save("out.pnm", bytes));
    ASSERT_EQ(picture.width, source.Width());
    // A difference of 0 means the chosen map lost nothing.
    EXPECT_EQ(MaxColorDifference(source, picture), 0);
}

// Three kinds of picture in each form: P4, P5 and P6 binary, P1, P2 and P3 plain.
INSTANTIATE_TEST_SUITE_P(Pnm, PnmAutomaticDepth,
                         testing::Values(AutomaticCase{"BlackAndWhiteBinary", BlackAndWhitePicture, true, "P4"},
                                         AutomaticCase{"GreyBinary", GreyPicture, true, "P5"},
                                         AutomaticCase{"ColourBinary", ColourPicture, true, "P6"},
                                         AutomaticCase{"BlackAndWhitePlain", BlackAndWhitePicture, false, "P1"},
                                         AutomaticCase{"GreyPlain", GreyPicture, false, "P2"},
                                         AutomaticCase{"ColourPlain", ColourPicture, false, "P3"}),
                         [](const auto &info) { return std::string(info.param.name); });

// A colour picture forced to grey or black and white matches netpbm's own conversions.
TEST(PnmWriter, ForcedDepthsMatchNetpbm)
{
    TBGRABitmap source = GradientPicture(17, 9, false);
    OracleDir dir;
    TFPWriterPNM writer;
    writer.ColorDepth = TPNMColorDepth::pcdRGB;
    const std::string ppm = dir.Save("colour.ppm", WriteToBytes(writer, source));
    const std::string pgm = dir.Path("netpbm.pgm");
    const std::string pbm = dir.Path("netpbm.pbm");
    // netpbm converts our own PPM to grey and then thresholds that grey to black and white. Both
    // references therefore start from the same bytes as our forced output.
    dir.Run("sh",
            {"-c", QString("ppmtopgm '%1' > '%2' && pgmtopbm -threshold '%2' > '%3'")
                       .arg(QString::fromStdString(ppm), QString::fromStdString(pgm), QString::fromStdString(pbm))});
    const OraclePicture netpbmGrey = ReadNetpbm(pgm);
    const OraclePicture netpbmBlackWhite = ReadNetpbm(pbm);

    writer.ColorDepth = TPNMColorDepth::pcdGrayscale;
    const OraclePicture grey = ReadNetpbm(dir.Save("ours.pgm", WriteToBytes(writer, source)));
    writer.ColorDepth = TPNMColorDepth::pcdBlackWhite;
    const OraclePicture blackWhite = ReadNetpbm(dir.Save("ours.pbm", WriteToBytes(writer, source)));
    for (int y = 0; y < 9; ++y)
        for (int x = 0; x < 17; ++x) {
            // Only red is compared, as all channels are equal in grey and bitmap maps. Grey may
            // differ by one level, while black and white must match exactly.
            EXPECT_NEAR(grey.At(x, y).red, netpbmGrey.At(x, y).red, 1) << x << "," << y;
            EXPECT_EQ(blackWhite.At(x, y).red, netpbmBlackWhite.At(x, y).red) << x << "," << y;
        }
}

TEST(PnmWriter, PlainLinesStayWithinSeventyCharacters)
{
    // At 40 pixels wide a plain row holds 120 numbers, far more than 70 characters, so the writer
    // has to break its lines.
    TBGRABitmap source = GradientPicture(40, 3, false);
    TFPWriterPNM writer;
    writer.BinaryFormat = false;
    const auto bytes = WriteToBytes(writer, source);
    size_t lineLength = 0;
    for (uint8_t b : bytes) {
        // Counts the bytes since the last newline and resets the count at each '\n'.
        lineLength = b == '\n' ? 0 : lineLength + 1;
        ASSERT_LE(lineLength, 70u);
    }
}

// Files made by ImageMagick and netpbm from one source, decoded by us and by ImageMagick.
struct ReaderCase {
    const char *name;
    // The command is run by sh, with the two paths filled in as %1 and %2.
    const char *command; // %1 source PNG, %2 output file
};

void PrintTo(const ReaderCase &c, std::ostream *os)
{
    *os << c.name;
}

class PnmReader : public testing::TestWithParam<ReaderCase> {};

TEST_P(PnmReader, DecodesLikeImageMagick)
{
    OracleDir dir;
    const QString source = QString::fromStdString(dir.Path("source.png"));
    // A fixed seed makes the plasma picture the same on every run.
    dir.Run("convert", {"-size", "23x17", "-seed", "7", "plasma:", "-depth", "16", source});
    const std::string file = dir.Path("file.pnm");
    dir.Run("sh", {"-c", QString(GetParam().command).arg(source, QString::fromStdString(file))});
    const OraclePicture reference = dir.DecodeWithImageMagick(file, 16);

    // The same bytes are read twice, once into a generic image and once into a bitmap. The
    // position is reset between reads because the first read consumes the stream.
    TMemoryStream stream(testsupport::ReadFileBytes(file));
    TFPMemoryImage generic;
    TFPReaderPNM().ReadImage(&stream, &generic);
    stream.SetPosition(0);
    TBGRABitmap bitmap;
    TFPReaderPNM().ReadImage(&stream, &bitmap);

    ASSERT_EQ(generic.Width(), reference.width);
    ASSERT_EQ(generic.Height(), reference.height);
    for (int y = 0; y < reference.height; ++y)
        for (int x = 0; x < reference.width; ++x) {
            const TFPColor expected = reference.At(x, y);
            const TFPColor actual = generic.GetColor(x, y);
            // ImageMagick scales odd maximum values with its own rounding.
            ASSERT_NEAR(actual.red, expected.red, 1) << x << "," << y;
            ASSERT_NEAR(actual.green, expected.green, 1) << x << "," << y;
            ASSERT_NEAR(actual.blue, expected.blue, 1) << x << "," << y;
            // The bitmap read must equal the generic read converted by FPColorToBGRA, so both
            // reading paths stay consistent.
            ASSERT_EQ(bitmap.GetPixelAt(x, y), FPColorToBGRA(actual)) << x << "," << y;
        }
}

// Covers all six magic numbers, 16-bit files, and netpbm maximum values of 1000 and 7, which must
// be scaled to the full sample range.
INSTANTIATE_TEST_SUITE_P(
    Pnm, PnmReader,
    testing::Values(ReaderCase{"P6", "convert '%1' -depth 8 ppm:'%2'"},
                    ReaderCase{"P3", "convert '%1' -depth 8 -compress none ppm:'%2'"},
                    ReaderCase{"P5", "convert '%1' -depth 8 -colorspace gray pgm:'%2'"},
                    ReaderCase{"P2", "convert '%1' -depth 8 -colorspace gray -compress none pgm:'%2'"},
                    ReaderCase{"P4", "convert '%1' -monochrome pbm:'%2'"},
                    ReaderCase{"P1", "convert '%1' -monochrome -compress none pbm:'%2'"},
                    ReaderCase{"P6Sixteen", "convert '%1' -depth 16 ppm:'%2'"},
                    ReaderCase{"P3Sixteen", "convert '%1' -depth 16 -compress none ppm:'%2'"},
                    ReaderCase{"P5Sixteen", "convert '%1' -colorspace gray -depth 16 pgm:'%2'"},
                    ReaderCase{"NetpbmMaxval1000", "pngtopnm '%1' | pnmdepth 1000 > '%2'"},
                    ReaderCase{"NetpbmPlainMaxval7", "pngtopnm '%1' | pnmdepth 7 | pnmtoplainpnm > '%2'"}),
    [](const auto &info) { return std::string(info.param.name); });

// Comments in and between header fields, and plain P1 bits written with no separator, as in "101".
TEST(PnmReader, HeaderCommentsAndAdjacentPlainBits)
{
    struct Case {
        const char *text;
        std::vector<TBGRAPixel> pixels;
    };
    const Case cases[] = {
        {"P2\n# made by hand\n3 1 # width and height\n# the maximum next\n255\n0 128 255\n",
         {BGRA(0, 0, 0), BGRA(128, 128, 128), BGRA(255, 255, 255)}},
        {"P1\n3 1\n101", {BGRA(0, 0, 0), BGRA(255, 255, 255), BGRA(0, 0, 0)}},
        {"P5 #c\n2 1 3\n\x00\x03", {BGRA(0, 0, 0), BGRA(255, 255, 255)}},
    };
    for (const Case &c : cases) {
        // The P5 text holds a zero pixel byte, where the character length stops, so its two pixel
        // bytes are added back explicitly. With a maximum of 3, value 3 reads as white.
        const std::string text(c.text, c.text + std::char_traits<char>::length(c.text) +
                                           (std::string_view(c.text).starts_with("P5") ? 2 : 0));
        TMemoryStream stream(std::vector<uint8_t>(text.begin(), text.end()));
        TBGRABitmap bitmap;
        TFPReaderPNM().ReadImage(&stream, &bitmap);
        ASSERT_EQ(bitmap.Width(), static_cast<int>(c.pixels.size())) << c.text;
        for (size_t x = 0; x < c.pixels.size(); ++x)
            EXPECT_EQ(bitmap.GetPixelAt(static_cast<int>(x), 0), c.pixels[x]) << c.text << " at " << x;
    }
}

TEST(PnmReader, DamagedFilesRaise)
{
    // Each file must throw. In order: pixel data cut short (2 of 9 bytes), vast dimensions, large
    // dimensions with one data byte, a maximum of 0, a maximum of 70000, a non-number in plain
    // data, a "12" where a bit is expected, zero width, a bare magic number and a width beyond 32
    // bits.
    const std::vector<std::string> files = {
        std::string("P5\n3 3\n255\n\x01\x02", 13),
        "P6\n100000000 100000000\n255\n",
        "P6\n20000 20000\n255\n\x01",
        "P2\n2 1\n0\n0 0\n",
        "P2\n2 1\n70000\n0 0\n",
        "P3\n1 1\n255\n12 x 3\n",
        "P1\n2 1\n12\n",
        "P4\n0 5\n",
        "P3\n",
        "P2\n4294967296 1\n255\n",
    };
    for (const auto &file : files) {
        TMemoryStream stream(std::vector<uint8_t>(file.begin(), file.end()));
        TBGRABitmap bitmap;
        EXPECT_THROW(TFPReaderPNM().ReadImage(&stream, &bitmap), Exception) << file;
    }
    // A P7 magic is refused, and the exception must be FPImageException specifically.
    TMemoryStream pam(std::vector<uint8_t>{'P', '7', '\n'});
    TBGRABitmap bitmap;
    EXPECT_THROW(TFPReaderPNM().ReadImage(&pam, &bitmap), FPImageException);
}

} // namespace
