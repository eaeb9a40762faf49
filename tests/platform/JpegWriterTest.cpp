/*
 * Checks the JPEG writer's output with external tools. ImageMagick's identify reports the quality,
 * interlacing, colour space and density that the writer's settings produce. djpeg decodes the
 * files so their pixels can be compared with the source. Each test writes into an OracleDir and
 * reads the tools' results back from it.
 */
#include "FPWriteJPEG.h"
#include "ImageOracle.h"

#include <gtest/gtest.h>

namespace {

struct JpegSettingsCase {
    int quality;
    bool progressive;
    bool grayScale;
    // The value identify must print for the format string used in ShowInIdentify.
    const char *identified; // quality | interlace | colour space
};

// Makes gtest print a failing parameter as its expected identify line instead of raw bytes.
void PrintTo(const JpegSettingsCase &c, std::ostream *os)
{
    *os << c.identified;
}

class JpegSettings : public testing::TestWithParam<JpegSettingsCase> {};

TEST_P(JpegSettings, ShowInIdentify)
{
    const auto &c = GetParam();
    TBGRABitmap source = GradientPicture(40, 30, false);
    TFPWriterJPEG writer;
    writer.CompressionQuality = c.quality;
    writer.ProgressiveEncoding = c.progressive;
    writer.GrayScale = c.grayScale;
    OracleDir dir;
    const std::string path = dir.Save("out.jpg", WriteToBytes(writer, source));
    EXPECT_EQ(dir.Identify(path, "%Q|%[interlace]|%[colorspace]"), c.identified);
}

// The last two cases show quality being clamped: 0 comes out as 1 and 250 as 100.
INSTANTIATE_TEST_SUITE_P(Jpeg, JpegSettings,
                         testing::Values(JpegSettingsCase{90, false, false, "90|None|sRGB"},
                                         JpegSettingsCase{40, true, false, "40|JPEG|sRGB"},
                                         JpegSettingsCase{75, false, true, "75|None|Gray"},
                                         JpegSettingsCase{0, false, false, "1|None|sRGB"},
                                         JpegSettingsCase{250, true, true, "100|JPEG|Gray"}));

// Both the native TBGRABitmap and a generic memory image go through the same writer, so both pixel
// paths are checked. Each round overwrites the same two files.
TEST(JpegWriter, DjpegDecodesPixelsCloseToTheSource)
{
    TBGRABitmap source = GradientPicture(64, 48, false);
    TFPMemoryImage generic = AsMemoryImage(source);
    OracleDir dir;
    for (TFPCustomImage *image : {static_cast<TFPCustomImage *>(&source), static_cast<TFPCustomImage *>(&generic)}) {
        TFPWriterJPEG writer;
        writer.CompressionQuality = 95;
        const std::string path = dir.Save("out.jpg", WriteToBytes(writer, *image));
        const std::string decoded = dir.Path("out.ppm");
        dir.Run("djpeg", {"-outfile", QString::fromStdString(decoded), QString::fromStdString(path)});
        const OraclePicture picture = ReadNetpbm(decoded);
        ASSERT_EQ(picture.width, 64);
        ASSERT_EQ(picture.height, 48);
        // Smooth gradients survive quality 95 with small, evenly spread errors.
        EXPECT_LT(MeanColorDifference(source, picture), 1.5);
        // The mean bounds the overall error and the maximum catches any single badly broken block.
        EXPECT_LE(MaxColorDifference(source, picture), 8);
    }
}

// At quality 100 a grey-scale file stores each pixel's Rec. 601 luma, so the decoded grey value
// must stay within 3 of it.
TEST(JpegWriter, GrayScaleOutputHoldsTheLuma)
{
    TBGRABitmap source = GradientPicture(32, 32, false);
    TFPWriterJPEG writer;
    writer.GrayScale = true;
    writer.CompressionQuality = 100;
    OracleDir dir;
    const std::string path = dir.Save("grey.jpg", WriteToBytes(writer, source));
    const std::string decoded = dir.Path("grey.pgm");
    dir.Run("djpeg", {"-outfile", QString::fromStdString(decoded), QString::fromStdString(path)});
    const OraclePicture picture = ReadNetpbm(decoded);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            const TBGRAPixel p = source.GetPixelAt(x, y);
            const double luma = 0.299 * p.red + 0.587 * p.green + 0.114 * p.blue;
            ASSERT_NEAR(picture.At(x, y).red, luma, 3.0) << x << "," << y;
        }
}

// The bitmap's resolution unit and values become the JFIF density; with no unit the numbers are
// still written and identify reports them as Undefined.
TEST(JpegWriter, ResolutionBecomesTheJfifDensity)
{
    struct Case {
        TResolutionUnit unit;
        double x, y;
        const char *identified;
    };
    OracleDir dir;
    for (const Case &c : {Case{TResolutionUnit::ruPixelsPerInch, 300, 150, "300x150 PixelsPerInch"},
                          Case{TResolutionUnit::ruPixelsPerCentimeter, 40, 40, "40x40 PixelsPerCentimeter"},
                          Case{TResolutionUnit::ruNone, 3, 2, "3x2 Undefined"}}) {
        TBGRABitmap source = GradientPicture(8, 8, false);
        source.ResolutionUnit = c.unit;
        source.ResolutionX = c.x;
        source.ResolutionY = c.y;
        TFPWriterJPEG writer;
        const std::string path = dir.Save("density.jpg", WriteToBytes(writer, source));
        EXPECT_EQ(dir.Identify(path, "%xx%y %U"), c.identified);
    }
}

} // namespace
