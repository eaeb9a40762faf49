/*
 * Checks the kit's JPEG reader against files made by cjpeg or ImageMagick's convert, with djpeg's
 * decoding of the same file as the reference. Each test gets a fixture holding fresh metadata, a
 * JPEG format bound to that metadata, and an oracle directory. A test writes a gradient PPM,
 * encodes it with an outside program, and decodes the bytes through Decode. It then compares
 * pixels through Rgb and ExpectEqualsOracle. Other tests cover probing, libjpeg's error messages,
 * the progressive scan limit, the JFIF density stored into the metadata, and streams whose reads
 * fail partway.
 */
#include "ImagingJpeg.h"
#include "ImageOracle.h"
#include "JpegDecompressor.h"
#include "ManyScanJpeg.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <jerror.h>
#include <jpeglib.h>

using namespace Imaging;
using testsupport::ReadFileBytes;

namespace {

// A binary PPM with smooth gradients and some edges, so every JPEG setting has detail to code.
std::vector<uint8_t> GradientPpm(int width, int height)
{
    // The P6 header carries the width, the height and the maximum sample 255, and raw three-byte
    // pixels follow in red, green, blue order.
    const std::string header = "P6\n" + std::to_string(width) + " " + std::to_string(height) + "\n255\n";
    std::vector<uint8_t> bytes(header.begin(), header.end());
    // Red rises with x and green with y, using integer division; with width 77, x = 76 gives 76 *
    // 255 / 77 = 251, so 255 is never reached. Blue alternates between 220 and 30 on an 8 x 8
    // checkerboard: at x = 9, y = 3 the sum 9/8 + 3/8 is 1, which is odd, so blue is 220.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            bytes.insert(bytes.end(), {uint8_t(x * 255 / width), uint8_t(y * 255 / height),
                                       uint8_t((x / 8 + y / 8) % 2 ? 220 : 30)});
    return bytes;
}

// A false result from DecodeImages is recorded as a non-fatal failure, and the array is still
// returned, possibly empty, so the calling test's own checks decide what happens next.
TDynImageDataArray Decode(TJpegFileFormat &format, const std::vector<uint8_t> &bytes)
{
    TMemoryStream stream(bytes);
    TDynImageDataArray images;
    EXPECT_TRUE(format.DecodeImages(stream, images, true));
    return images;
}

// The kit picture's colour at (x, y) as red, green, blue.
std::array<int, 3> Rgb(const TImageData &image, int x, int y)
{
    // The byte offset is x times the format's bytes per pixel. A grey sample is repeated for all
    // three channels; otherwise the first three bytes are read as blue, green, red and returned in
    // red, green, blue order.
    const uint8_t *p = image.Row(y) + static_cast<size_t>(x) * PixelFormatInfo(image.Format).BytesPerPixel;
    if (image.Format == ifGray8)
        return {p[0], p[0], p[0]};
    return {p[2], p[1], p[0]};
}

// The two ASSERT_EQ size checks return only from this helper, not from the test that calls it.
void ExpectEqualsOracle(const TImageData &image, const OraclePicture &oracle, int tolerance)
{
    ASSERT_EQ(image.Width, oracle.width);
    ASSERT_EQ(image.Height, oracle.height);
    // Only the single largest channel difference over the whole picture is checked, so a tolerance
    // of 0 demands byte-for-byte equality and one failure reports one number.
    int worst = 0;
    for (int y = 0; y < image.Height; ++y)
        for (int x = 0; x < image.Width; ++x) {
            const auto rgb = Rgb(image, x, y);
            const TBGRAPixel expected = oracle.Pixel8(x, y);
            worst = std::max({worst, std::abs(rgb[0] - expected.red), std::abs(rgb[1] - expected.green),
                              std::abs(rgb[2] - expected.blue)});
        }
    EXPECT_LE(worst, tolerance);
}

class ImagingJpeg : public ::testing::Test {
protected:
    TMetadata metadata;
    // The format keeps a pointer to metadata, so decoded metadata lands there; this works only
    // because metadata is declared above format, and members are initialised in declaration order.
    std::unique_ptr<TJpegFileFormat> format = TImageFileFormat::CreateFileFormat<TJpegFileFormat>(&metadata);
    OracleDir dir;

    // 77 x 53 is not a multiple of 8 in either direction, so every encoding has partial blocks at
    // its right and bottom edges.
    std::string MakeSource() { return dir.Save("source.ppm", GradientPpm(77, 53)); }
    OraclePicture Djpeg(const std::string &path)
    {
        // djpeg writes the reference beside the JPEG, under the JPEG's path with ".pnm" appended,
        // and ReadNetpbm loads it back.
        dir.Run("djpeg", {"-pnm", "-outfile", QString::fromStdString(path + ".pnm"), QString::fromStdString(path)});
        return ReadNetpbm(path + ".pnm");
    }
};

TEST_F(ImagingJpeg, DecodesLikeDjpegByteForByte)
{
    const std::string source = MakeSource();
    struct Case {
        const char *name;
        QString program;
        QStringList arguments;
        TImageFormat format;
    };
    // Each case names the producing program, its options and the pixel format the kit must
    // deliver: ifGray8 for the grey cases, ifR8G8B8 for the others.
    const Case cases[] = {
        {"baseline", "cjpeg", {"-quality", "85"}, ifR8G8B8},
        {"progressive", "cjpeg", {"-progressive"}, ifR8G8B8},
        {"grey", "cjpeg", {"-grayscale"}, ifGray8},
        {"grey progressive", "cjpeg", {"-grayscale", "-progressive"}, ifGray8},
        {"restart markers", "cjpeg", {"-restart", "2"}, ifR8G8B8},
        {"4:2:0", "convert", {"-sampling-factor", "4:2:0"}, ifR8G8B8},
        {"4:4:4", "convert", {"-sampling-factor", "4:4:4", "-quality", "95"}, ifR8G8B8},
        {"progressive 4:2:0", "convert", {"-interlace", "JPEG", "-sampling-factor", "2x2"}, ifR8G8B8},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string file = dir.Path(std::string(c.name) + ".jpg");
        QStringList arguments = c.arguments;
        // cjpeg takes its options first, then -outfile and the input last; convert takes the input
        // first, then its options, then the output.
        if (c.program == "cjpeg")
            arguments << "-outfile" << QString::fromStdString(file) << QString::fromStdString(source);
        else
            arguments = QStringList{QString::fromStdString(source)} + arguments << QString::fromStdString(file);
        dir.Run(c.program, arguments);
        const TDynImageDataArray images = Decode(*format, ReadFileBytes(file));
        ASSERT_EQ(images.size(), 1u);
        EXPECT_EQ(images[0].Format, c.format);
        // A tolerance of 0: the kit must reproduce djpeg's pixels exactly.
        ExpectEqualsOracle(images[0], Djpeg(file), 0);
    }
}

TEST_F(ImagingJpeg, AdobeCmykFollowsTheInvertedCmykFormula)
{
    const std::string source = MakeSource();
    const std::string file = dir.Path("cmyk.jpg");
    dir.Run("convert", {QString::fromStdString(source), "-colorspace", "CMYK", QString::fromStdString(file)});
    const TDynImageDataArray images = Decode(*format, ReadFileBytes(file));
    // CMYK input comes out as four-byte pixels. It is allowed one step of difference from djpeg,
    // and the fourth byte of every pixel must be 255.
    ASSERT_EQ(images[0].Format, ifA8R8G8B8);
    ExpectEqualsOracle(images[0], Djpeg(file), 1);
    for (int y = 0; y < images[0].Height; ++y)
        for (int x = 0; x < images[0].Width; ++x)
            ASSERT_EQ(images[0].Row(y)[x * 4 + 3], 255);

    // Flat white and black pictures code their stored samples exactly: all 255 (no ink) and
    // full black ink.
    for (const auto &[colour, expected] : {std::pair{"white", 255}, std::pair{"black", 0}}) {
        SCOPED_TRACE(colour);
        const std::string flat = dir.Path(std::string(colour) + ".jpg");
        dir.Run("convert",
                {"-size", "16x16", QString("xc:") + colour, "-colorspace", "CMYK", QString::fromStdString(flat)});
        const TDynImageDataArray picture = Decode(*format, ReadFileBytes(flat));
        EXPECT_EQ(Rgb(picture[0], 5, 5), (std::array<int, 3>{expected, expected, expected}));
    }
}

// The cut file must still decode with DecodeImages returning true, keep its declared width of 77,
// and match djpeg's decoding of the whole file exactly at pixel (3, 2) near the top.
TEST_F(ImagingJpeg, FileCutInItsScanDataLoadsWithoutError)
{
    const std::string file = dir.Path("whole.jpg");
    dir.Run("cjpeg", {"-outfile", QString::fromStdString(file), QString::fromStdString(MakeSource())});
    std::vector<uint8_t> bytes = ReadFileBytes(file);
    // Integer arithmetic keeps two thirds of the bytes, rounded down; for example, 3001 bytes
    // become 2000.
    bytes.resize(bytes.size() * 2 / 3);
    const TDynImageDataArray images = Decode(*format, bytes);
    ASSERT_TRUE(TestImage(images[0]));
    EXPECT_EQ(images[0].Width, 77);
    // The rows above the cut are decoded.
    const OraclePicture whole = Djpeg(file);
    EXPECT_EQ(Rgb(images[0], 3, 2),
              (std::array<int, 3>{whole.Pixel8(3, 2).red, whole.Pixel8(3, 2).green, whole.Pixel8(3, 2).blue}));
}

TEST_F(ImagingJpeg, ProbeWantsTenBytesStartingWithTheStartMarker)
{
    struct Case {
        std::vector<uint8_t> bytes;
        bool accepted;
    };
    // Nine bytes are refused even though they start with the start marker. Ten bytes are accepted.
    // Ten bytes with a different second marker byte are refused.
    const Case cases[] = {
        {{0xFF, 0xD8, 0xFF, 0xE0, 0, 0x10, 'J', 'F', 'I'}, false},
        {{0xFF, 0xD8, 0xFF, 0xE0, 0, 0x10, 'J', 'F', 'I', 'F'}, true},
        {{0xFF, 0xD9, 0xFF, 0xE0, 0, 0x10, 'J', 'F', 'I', 'F'}, false},
    };
    for (const Case &c : cases) {
        TMemoryStream stream(c.bytes);
        stream.SetPosition(0);
        EXPECT_EQ(format->ProbeStream(&stream), c.accepted);
        // The probe must leave the stream where it found it, whether it accepts or refuses.
        EXPECT_EQ(stream.Position(), 0);
    }
    EXPECT_FALSE(format->ProbeStream(nullptr));
}

TEST_F(ImagingJpeg, JunkAfterTheStartMarkerRaisesLibjpegsMessageWithItsCode)
{
    // The two start-marker bytes are followed by bytes that form no marker, so libjpeg ends with
    // JERR_NO_IMAGE.
    TMemoryStream stream(std::vector<uint8_t>{0xFF, 0xD8, 0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0xDE, 0xF0, 0x11});
    TDynImageDataArray images;
    try {
        format->DecodeImages(stream, images, true);
        FAIL() << "no error";
    } catch (const EImagingError &error) {
        // The start marker is there; the junk after it leaves libjpeg without any image.
        const std::string message = error.Message();
        // The expected message has the form "JPEG Error <code>: <text>", using libjpeg's own code
        // and text.
        EXPECT_EQ(message, "JPEG Error " + std::to_string(JERR_NO_IMAGE) + ": JPEG datastream contains no image");
        // The message must be libjpeg's alone, with no extra exception wrapping around it.
        EXPECT_EQ(message.find("Exception Message"), std::string::npos) << message;
    }
}

// The kit shares the viewer's decompressor and with it the limit on progressive scans.
TEST_F(ImagingJpeg, MoreScansThanTheLimitRaiseTheLimitsMessageWithItsCode)
{
    // Exactly MaxScanCount scans still decode; one scan more must raise TooManyScansCode with its
    // fixed text.
    EXPECT_EQ(Decode(*format, ManyScanJpeg(40, 24, JpegDecompressor::MaxScanCount)).at(0).Width, 40);
    TMemoryStream stream(ManyScanJpeg(40, 24, JpegDecompressor::MaxScanCount + 1));
    TDynImageDataArray images;
    try {
        format->DecodeImages(stream, images, true);
        FAIL() << "no error";
    } catch (const EImagingError &error) {
        EXPECT_EQ(error.Message(), "JPEG Error " + std::to_string(JpegDecompressor::TooManyScansCode) +
                                       ": Too many scans in progressive JPEG (more than 300)");
    }
}

TEST_F(ImagingJpeg, JfifDensityIsStoredOnlyWithAUnitAndBothValues)
{
    const std::string source = MakeSource();
    struct Case {
        const char *name;
        QStringList arguments;
        std::optional<std::pair<double, double>> dpi;
    };
    // A density given per centimetre must come back converted to dots per inch: 118 * 2.54 =
    // 299.72 and 59 * 2.54 = 149.86. The plain cjpeg file must yield no physical size at all.
    const Case cases[] = {
        {"inch", {"-density", "300", "-units", "PixelsPerInch"}, std::pair{300.0, 300.0}},
        {"centimetre", {"-density", "118x59", "-units", "PixelsPerCentimeter"}, std::pair{118 * 2.54, 59 * 2.54}},
        {"no unit", {}, std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Clearing the metadata keeps one case's stored density from satisfying the next case's
        // check.
        metadata.ClearMetaItems();
        const std::string file = dir.Path(std::string(c.name) + ".jpg");
        if (c.arguments.isEmpty())
            dir.Run("cjpeg", {"-outfile", QString::fromStdString(file), QString::fromStdString(source)});
        else
            dir.Run("convert",
                    QStringList{QString::fromStdString(source)} + c.arguments << QString::fromStdString(file));
        Decode(*format, ReadFileBytes(file));
        const auto dpi = metadata.GetPhysicalPixelSize(Imaging::TResolutionUnit::ruDpi);
        ASSERT_EQ(dpi.has_value(), c.dpi.has_value());
        if (dpi) {
            // A tolerance is needed because the products with 2.54 are not exact in binary
            // floating point.
            EXPECT_NEAR(dpi->first, c.dpi->first, 1e-6);
            EXPECT_NEAR(dpi->second, c.dpi->second, 1e-6);
        }
    }
}

// A stream whose reads fail once a number of bytes were handed out, as a failing disk would.
class FailingStream : public TMemoryStream {
public:
    FailingStream(std::vector<uint8_t> bytes, int64_t failAt) : TMemoryStream(std::move(bytes)), failAt_(failAt) {}
    int64_t Read(void *buffer, int64_t count) override
    {
        if (Position() >= failAt_)
            throw EStreamError("Stream read error");
        // A read that would cross failAt_ is shortened to end exactly there, so failAt_ bytes in
        // all are handed out. For example, at position 65536 with failAt_ 70000, a request for
        // 65536 bytes returns 4464, and the next read throws.
        return TMemoryStream::Read(buffer, std::min(count, failAt_ - Position()));
    }

private:
    int64_t failAt_;
};

TEST_F(ImagingJpeg, CmykCutShortByALibraryErrorKeepsItsDecodedRowsConverted)
{
    // Baseline, so the rows come from the scan as they are read; big enough that the 64 KiB
    // input buffer is refilled while rows are read.
    const std::string source = dir.Save("big.ppm", GradientPpm(600, 400));
    const std::string file = dir.Path("cmyk.jpg");
    dir.Run("convert",
            {QString::fromStdString(source), "-colorspace", "CMYK", "-quality", "100", QString::fromStdString(file)});
    std::vector<uint8_t> bytes = ReadFileBytes(file);
    // The file must be larger than 100000 bytes so the failure at 70000 bytes falls in the middle
    // of the scan data.
    ASSERT_GT(bytes.size(), 100000u);
    FailingStream stream(bytes, 70000);
    TDynImageDataArray images;
    // A library error caused by the failing stream still counts as a successful decode of the rows
    // read so far.
    ASSERT_TRUE(format->DecodeImages(stream, images, true));
    const TImageData &image = images[0];
    ASSERT_EQ(image.Format, ifA8R8G8B8);
    const OraclePicture whole = Djpeg(file);
    int decodedRows = 0;
    // Decoded rows are counted from the top until the first row whose first pixel has a zero alpha
    // byte.
    while (decodedRows < image.Height && image.Row(decodedRows)[3] == 255)
        ++decodedRows;
    // The cut must fall strictly inside the picture, or the checks below would test nothing.
    ASSERT_GT(decodedRows, 0);
    ASSERT_LT(decodedRows, image.Height);
    for (int y = 0; y < image.Height; ++y)
        for (int x = 0; x < image.Width; ++x) {
            const uint8_t *p = image.Row(y) + x * 4;
            if (y < decodedRows) {
                ASSERT_EQ(p[3], 255);
                // Pixels are stored blue first, so byte 2 is red and byte 0 is blue; green is not
                // compared.
                ASSERT_NEAR(p[2], whole.Pixel8(x, y).red, 1) << x << "," << y;
                ASSERT_NEAR(p[0], whole.Pixel8(x, y).blue, 1) << x << "," << y;
            } else {
                // Every pixel below the cut must be zero in all four bytes, alpha included.
                ASSERT_EQ(p[0] | p[1] | p[2] | p[3], 0) << x << "," << y;
            }
        }
}

} // namespace
