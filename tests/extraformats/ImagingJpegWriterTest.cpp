/*
 * Checks the kit's JPEG writer. Saved files must equal cjpeg's output byte for byte; a physical
 * size must be written as a density per centimetre; other pixel formats must be converted before
 * saving. Gradient builds one picture twice, as kit pixels and as Netpbm bytes, so the fixture's
 * Save (through SaveToMemory) and Cjpeg (through the outside encoder) start from identical
 * samples.
 */
#include "ImageOracle.h"
#include "ImagingJpeg.h"
#include "ImagingOptions.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

using namespace Imaging;
using testsupport::ReadFileBytes;

namespace {

// The same gradients as a kit picture (blue first for colour) and as a PPM or PGM for cjpeg.
struct Source {
    TImageData image;
    std::vector<uint8_t> netpbm;
};

Source Gradient(int width, int height, bool grey)
{
    Source source;
    AllocateImage(width, height, grey ? ifGray8 : ifR8G8B8, source.image);
    const std::string header =
        std::string(grey ? "P5" : "P6") + "\n" + std::to_string(width) + " " + std::to_string(height) + "\n255\n";
    // The header is P5 for grey and P6 for colour, followed by the width, the height and 255.
    source.netpbm.assign(header.begin(), header.end());
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const uint8_t r = uint8_t(x * 255 / width), g = uint8_t(y * 255 / height),
                          b = uint8_t((x / 8 + y / 8) % 2 ? 220 : 30);
            uint8_t *pixel = source.image.Row(y) + x * (grey ? 1 : 3);
            if (grey) {
                // A grey sample is the integer mean of the three colour values; for example, 10,
                // 20 and 220 give 83. The same sample goes to both copies.
                pixel[0] = uint8_t((r + g + b) / 3);
                source.netpbm.push_back(pixel[0]);
            } else {
                // Kit colour pixels are stored blue, green, red, while the Netpbm copy keeps red,
                // green, blue.
                pixel[0] = b;
                pixel[1] = g;
                pixel[2] = r;
                source.netpbm.insert(source.netpbm.end(), {r, g, b});
            }
        }
    return source;
}

class ImagingJpegWriter : public ::testing::Test {
protected:
    TMetadata metadata;
    std::unique_ptr<TJpegFileFormat> format = TImageFileFormat::CreateFileFormat<TJpegFileFormat>(&metadata);
    OracleDir dir;

    std::vector<uint8_t> Save(const TImageData &image)
    {
        // The picture is wrapped as the only element of an array, and index 0 is passed to
        // SaveToMemory. A failed save is recorded, but its bytes are still returned.
        TDynImageDataArray images{image};
        std::vector<uint8_t> bytes;
        EXPECT_TRUE(format->SaveToMemory(bytes, images, 0));
        return bytes;
    }
    std::vector<uint8_t> Cjpeg(const Source &source, QStringList arguments)
    {
        const std::string input = dir.Save("source.pnm", source.netpbm);
        const std::string output = dir.Path("cjpeg.jpg");
        // The arguments are taken by value, so appending the output and input names leaves the
        // caller's list unchanged.
        dir.Run("cjpeg", arguments << "-outfile" << QString::fromStdString(output) << QString::fromStdString(input));
        return ReadFileBytes(output);
    }
};

TEST_F(ImagingJpegWriter, FilesAreByteIdenticalToCjpegs)
{
    struct Case {
        const char *name;
        bool grey;
        int32_t quality;
        bool progressive;
        int cjpegQuality;
    };
    // Quality 0 and quality 101 are outside the range, and they are expected to match cjpeg run at
    // quality 90. cjpeg always gets -baseline.
    const Case cases[] = {
        {"colour", false, 90, false, 90},     {"grey", true, 75, false, 75},
        {"progressive", false, 50, true, 50}, {"grey progressive", true, 95, true, 95},
        {"quality 0", false, 0, false, 90},   {"quality 101", true, 101, false, 90},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const Source source = Gradient(67, 45, c.grey);
        // The case's quality and progressive flag are set as kit options before each save.
        ASSERT_TRUE(SetOption(10, c.quality));
        ASSERT_TRUE(SetOption(11, OptionBool(c.progressive)));
        QStringList arguments = {"-baseline", "-quality", QString::number(c.cjpegQuality)};
        if (c.progressive)
            arguments << "-progressive";
        EXPECT_EQ(Save(source.image), Cjpeg(source, arguments));
    }
}

TEST_F(ImagingJpegWriter, PhysicalSizeIsWrittenInDotsPerCentimetre)
{
    const Source source = Gradient(20, 10, false);
    // 300 dpi becomes 300 / 2.54 = 118.11 and 150 dpi becomes 59.06 per centimetre, which identify
    // must report as 118 and 59.
    metadata.SetPhysicalPixelSizeForSaving(Imaging::TResolutionUnit::ruDpi, 300, 150);
    const std::vector<uint8_t> bytes = Save(source.image);
    const std::string file = dir.Save("dense.jpg", bytes);
    EXPECT_EQ(dir.Identify(file, "%x %y %U"), "118 59 PixelsPerCentimeter");
    // The pixels are those of the same file without the density.
    metadata.ClearMetaItemsForSaving();
    TMemoryStream withDensity(bytes), without(Save(source.image));
    TDynImageDataArray a, b;
    ASSERT_TRUE(format->DecodeImages(withDensity, a, true));
    ASSERT_TRUE(format->DecodeImages(without, b, true));
    // Equal decoded pixels show that the density changes only the header, not the coded picture.
    EXPECT_EQ(a[0].Bits, b[0].Bits);
}

TEST_F(ImagingJpegWriter, OtherFormatsAreConvertedForSaving)
{
    TImageData rgba;
    AllocateImage(4, 4, ifA8R8G8B8, rgba);
    // Every byte is 0x80, alpha included. After saving, the alpha is gone (the result is
    // ifR8G8B8), and a colour byte stays within one step of 0x80.
    std::fill(rgba.Bits.begin(), rgba.Bits.end(), 0x80);
    TMemoryStream stream(Save(rgba));
    TDynImageDataArray images;
    ASSERT_TRUE(format->DecodeImages(stream, images, true));
    EXPECT_EQ(images[0].Format, ifR8G8B8);
    EXPECT_NEAR(images[0].Bits[5], 0x80, 1);
}

} // namespace
