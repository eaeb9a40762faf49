// Every picture of the PNG test suite against libpng's decode of the same file.
#include "BGRABitmap.h"
#include "BGRAReadPng.h"
#include "Exceptions.h"
#include "Streams.h"
#include "TestSupport.h"

#include <QDir>
#include <cstdio>
#include <gtest/gtest.h>
#include <png.h>

namespace {

// libpng's reading of a file as 8-bit RGBA, rows packed top to bottom with no padding, so rgba
// holds width x height x 4 bytes.
struct OracleImage {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgba;
};

// libpng expanded to 8-bit RGBA, gamma corrected for a 2.2 display (files without gAMA taken as 1/2.2).
OracleImage DecodeWithLibpng(const std::string &path)
{
    FILE *file = std::fopen(path.c_str(), "rb");
    if (!file)
        throw std::runtime_error("cannot open " + path);
    // No error callbacks are given, so libpng reports an error by jumping back to the setjmp point
    // below, and any failure after it ends in that cleanup branch.
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    OracleImage image;
    std::vector<png_bytep> rows;
    // This has to be in place before the first libpng call that can fail. setjmp returns nonzero
    // on that jump, and the structs and the file are freed before the throw.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        std::fclose(file);
        throw std::runtime_error("libpng failed on " + path);
    }
    png_init_io(png, file);
    png_read_info(png, info);
    // With the next three calls this turns every colour type into four 8-bit samples per pixel:
    // palettes, low bit depths and tRNS are expanded, 16-bit samples are cut to 8, grey is copied
    // to RGB, and an opaque 0xFF alpha is appended where the file has none.
    png_set_expand(png);
    png_set_strip_16(png);
    png_set_gray_to_rgb(png);
    png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
    // png_set_gamma replaces the file's own gamma, so that is handed back in when the file has one.
    double fileGamma = 0.45455;
    // A file with an sRGB chunk keeps the 0.45455 default even if it also carries gAMA;
    // png_get_gAMA leaves fileGamma untouched when the chunk is absent.
    int srgbIntent = 0;
    if (!png_get_sRGB(png, info, &srgbIntent))
        png_get_gAMA(png, info, &fileGamma);
    // For the 0.45455 default against a 2.2 screen the product is about 1, so those files come out
    // with no gamma change.
    png_set_gamma(png, 2.2, fileGamma);
    // Lets png_read_image run every pass of an interlaced file, so the rows arrive complete and in
    // order.
    png_set_interlace_handling(png);
    // Must follow all the png_set_* calls above so that libpng applies them before the rows are
    // read.
    png_read_update_info(png, info);
    image.width = static_cast<int>(png_get_image_width(png, info));
    image.height = static_cast<int>(png_get_image_height(png, info));
    image.rgba.resize(static_cast<size_t>(image.width) * image.height * 4);
    rows.resize(static_cast<size_t>(image.height));
    for (int y = 0; y < image.height; ++y)
        rows[y] = image.rgba.data() + static_cast<size_t>(y) * image.width * 4;
    png_read_image(png, rows.data());
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(file);
    return image;
}

// The reader with the one-call inflate switched off, so every file also goes the streaming road.
class StreamingPngReader : public TBGRAReaderPNG {
protected:
    uint64_t WholeInflateLimit() const override { return 0; }
};

// Chooses which of the two readers DecodeWithReader uses; each valid file runs once with each
// value.
enum class InflateRoad { Whole, Streaming };

// gtest finds this by argument lookup, so a failing case shows the road by name.
void PrintTo(InflateRoad road, std::ostream *os)
{
    *os << (road == InflateRoad::Whole ? "whole" : "streaming");
}

// Both readers are built on every call and the reference picks one. The default means the corrupt
// files go through the whole road only.
TBGRABitmap DecodeWithReader(const std::string &path, InflateRoad road = InflateRoad::Whole)
{
    TFileStream stream(path, TFileMode::fmOpenRead);
    TBGRABitmap bitmap;
    TBGRAReaderPNG wholeReader;
    StreamingPngReader streamingReader;
    TBGRAReaderPNG &reader = road == InflateRoad::Whole ? wholeReader : streamingReader;
    reader.ReadImage(&stream, &bitmap);
    return bitmap;
}

std::vector<std::string> SuiteFiles(bool corrupt)
{
    std::vector<std::string> names;
    const QDir dir(QString::fromStdString(testsupport::DataPath("pngsuite")));
    for (const QString &name : dir.entryList({"*.png"}, QDir::Files, QDir::Name))
        if (name.startsWith('x') == corrupt)
            names.push_back(name.toStdString());
    return names;
}

class PngSuiteTest : public testing::TestWithParam<std::tuple<std::string, InflateRoad>> {};

TEST_P(PngSuiteTest, DecodesLikeLibpng)
{
    const std::string path = testsupport::DataPath("pngsuite/" + std::get<0>(GetParam()));
    const OracleImage expected = DecodeWithLibpng(path);
    const TBGRABitmap actual = DecodeWithReader(path, std::get<1>(GetParam()));
    // The size checks are fatal, so the pixel loop never indexes libpng's buffer past its end.
    ASSERT_EQ(actual.Width(), expected.width);
    ASSERT_EQ(actual.Height(), expected.height);
    int mismatches = 0;
    // Reporting stops after five differing pixels to keep a bad file's output short.
    for (int y = 0; y < expected.height && mismatches < 5; ++y)
        for (int x = 0; x < expected.width && mismatches < 5; ++x) {
            const uint8_t *e = expected.rgba.data() + (static_cast<size_t>(y) * expected.width + x) * 4;
            const TBGRAPixel a = actual.GetPixelAt(x, y);
            // Where libpng's alpha is 0, only alpha is compared and the colour is ignored. Every
            // sample may differ by one: ours 200 against libpng 201 passes, 199 against 201 fails.
            const bool alphaOnly = e[3] == 0;
            const bool close = std::abs(a.alpha - e[3]) <= 1 &&
                               (alphaOnly || (std::abs(a.red - e[0]) <= 1 && std::abs(a.green - e[1]) <= 1 &&
                                              std::abs(a.blue - e[2]) <= 1));
            if (!close) {
                ++mismatches;
                ADD_FAILURE() << "pixel " << x << "," << y << ": ours " << int(a.red) << " " << int(a.green) << " "
                              << int(a.blue) << " " << int(a.alpha) << ", libpng " << int(e[0]) << " " << int(e[1])
                              << " " << int(e[2]) << " " << int(e[3]);
            }
        }
}

INSTANTIATE_TEST_SUITE_P(Valid, PngSuiteTest,
                         testing::Combine(testing::ValuesIn(SuiteFiles(false)),
                                          testing::Values(InflateRoad::Whole, InflateRoad::Streaming)),
                         [](const auto &info) {
                             // The test name is the file name without its four-character .png
                             // ending, plus the road, so name.png gives name_whole and
                             // name_streaming.
                             const std::string &file = std::get<0>(info.param);
                             return file.substr(0, file.size() - 4) +
                                    (std::get<1>(info.param) == InflateRoad::Whole ? "_whole" : "_streaming");
                         });

// A corrupt file and the exact exception message the reader must give for it.
struct CorruptCase {
    const char *file;
    const char *message;
};

void PrintTo(const CorruptCase &c, std::ostream *os)
{
    *os << c.file;
}

class PngSuiteCorruptTest : public testing::TestWithParam<CorruptCase> {};

// Passes only when ReadImage throws Exception with exactly the listed message. A normal return
// reaches FAIL, and exceptions of other types are not caught here.
TEST_P(PngSuiteCorruptTest, GivesReaderMessage)
{
    try {
        DecodeWithReader(testsupport::DataPath(std::string("pngsuite/") + GetParam().file));
        FAIL() << "no failure";
    } catch (const Exception &e) {
        EXPECT_EQ(e.Message(), GetParam().message);
    }
}

// The first eight characters drop .png from these twelve-character names, so xc1n0g08.png gives
// xc1n0g08.
INSTANTIATE_TEST_SUITE_P(
    Corrupt, PngSuiteCorruptTest,
    testing::Values(
        CorruptCase{"xc1n0g08.png", "Wrong image format"}, CorruptCase{"xc9n2c08.png", "Wrong image format"},
        CorruptCase{"xcrn0g04.png", "Wrong image format"}, CorruptCase{"xlfn0g04.png", "Wrong image format"},
        CorruptCase{"xs1n0g01.png", "Wrong image format"}, CorruptCase{"xs2n0g01.png", "Wrong image format"},
        CorruptCase{"xs4n0g01.png", "Wrong image format"}, CorruptCase{"xs7n0g01.png", "Wrong image format"},
        CorruptCase{"xd0n2c08.png", "Wrong image format"}, CorruptCase{"xd3n2c08.png", "Wrong image format"},
        CorruptCase{"xd9n2c08.png", "Wrong image format"}, CorruptCase{"xhdn0g08.png", "Wrong image format"},
        CorruptCase{"xdtn0g01.png", "Missing image data"},
        CorruptCase{"xcsn0g01.png", "CRC check failed for IDAT chunk"}),
    [](const auto &info) { return std::string(info.param.file).substr(0, 8); });

TEST(PngSuiteCorruptTest, EveryCorruptFileIsListed)
{
    // Fourteen cases are listed above, so adding a corrupt file to the directory or removing one
    // fails here until the list matches.
    EXPECT_EQ(SuiteFiles(true).size(), 14u);
}

} // namespace
