/*
 * Checks the Radiance HDR reader and writer by setting them against stb_image, ImageMagick and
 * pfstools, hand-built headers and scanlines, and direct calls to the pixel and run-length
 * helpers. Each decode goes through DecodeBytes, which registers the formats, loads from memory
 * and keeps either the image or the exception text. RgbOf turns the reader's blue-green-red floats
 * into the red-green-blue order that the stb, PFM and FloatsOf helpers return, so whole vectors
 * can be compared. The oracle tests skip when their external programs are absent and share one
 * temporary directory per test.
 */
#include "ImagingConversion.h"
#include "ImagingFileFormat.h"
#include "ImagingGraphic.h"
#include "ImagingRadiance.h"
#include "RegisterImagingFormats.h"
#include "TestSupport.h"

#include <QTemporaryDir>
#include <cmath>
#include <cstring>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <stb_image.h>
#include <stb_image_write.h>

using namespace Imaging;
using testing::MatchesRegex;

namespace {

using Floats = std::vector<float>; // red, green, blue per pixel, top row first

// Copies the characters byte for byte, embedded zero bytes included, so the hand-built headers
// below reach the reader unchanged.
std::vector<uint8_t> Bytes(const std::string &text)
{
    return {text.begin(), text.end()};
}

// Outcome of one in-memory load: accepted is the loader's return value, message stays empty unless
// an EImagingError was thrown.
struct Decoded {
    bool accepted = false;
    TImageData image;
    std::string message;
};

Decoded DecodeBytes(const std::vector<uint8_t> &bytes)
{
    // Registration runs on every call, so any test can decode without its own setup step.
    RegisterImagingFormats();
    TMemoryStream stream(bytes);
    TSingleImage single;
    Decoded decoded;
    try {
        decoded.accepted = single.LoadFromStream(stream);
        // Moved even when the load returned false, so a rejected stream leaves whatever the loader
        // left in Image.
        decoded.image = std::move(single.Image);
    } catch (const EImagingError &error) {
        // Only EImagingError is caught; the edge-case tests match this text against the loader's
        // wrapped message pattern.
        decoded.message = error.what();
    }
    return decoded;
}

// The record's floats as red, green, blue (R32G32B32F lies in memory as blue, green, red).
Floats RgbOf(const TImageData &image)
{
    // One float per four bytes of Bits; the loop then swaps each group of three in place, so a 2x1
    // image (24 bytes) gives 6 floats in the order R,G,B,R,G,B.
    Floats values(image.Bits.size() / 4);
    for (size_t i = 0; i + 2 < values.size(); i += 3) {
        float bgr[3];
        std::memcpy(bgr, image.Bits.data() + 4 * i, 12);
        values[i] = bgr[2];
        values[i + 1] = bgr[1];
        values[i + 2] = bgr[0];
    }
    return values;
}

// Asks stb for exactly 3 channels, so the result has width * height * 3 floats whatever the file
// holds; a failed load is a non-fatal expectation and yields an empty vector.
Floats StbFloats(const std::vector<uint8_t> &bytes, int &width, int &height)
{
    int channels = 0;
    float *pixels = stbi_loadf_from_memory(bytes.data(), static_cast<int>(bytes.size()), &width, &height, &channels, 3);
    EXPECT_NE(pixels, nullptr) << stbi_failure_reason();
    Floats values;
    if (pixels)
        values.assign(pixels, pixels + static_cast<size_t>(width) * static_cast<size_t>(height) * 3);
    stbi_image_free(pixels);
    return values;
}

// Ours divides mantissas by 255 where stb divides by 256: ours is stb's value times 256 / 255.
void ExpectStbTimes256Over255(const Floats &ours, const Floats &stb)
{
    // Sizes must agree first, or the index loop below would read past the shorter vector.
    ASSERT_EQ(ours.size(), stb.size());
    for (size_t i = 0; i < ours.size(); ++i) {
        // A zero from stb must stay exactly zero, since a relative tolerance around zero would
        // accept anything.
        if (stb[i] == 0) {
            ASSERT_EQ(ours[i], 0) << i;
            continue;
        }
        // Relative 1e-6 for normal floats; subnormal ones keep fewer digits.
        const double expected = stb[i] * 256.0 / 255.0;
        ASSERT_NEAR(ours[i], expected, std::max(1e-6 * std::fabs(expected), 1e-44)) << i;
    }
}

// Runs the command through sh -c and fails the test on a nonzero exit, printing the command and
// its captured output.
void Shell(const std::string &command)
{
    QByteArray output;
    ASSERT_EQ(testsupport::RunProgram("sh", {"-c", QString::fromStdString(command)}, &output, 280000), 0)
        << command << "\n"
        << output.toStdString();
}

// The floats of a PFM, top row first (PFM rows run from the bottom up).
Floats PfmFloats(const std::string &path, int &width, int &height)
{
    // Reads the four header tokens (magic, width, height, scale), then skips the single whitespace
    // byte that ends the header before the raster.
    const std::vector<uint8_t> bytes = testsupport::ReadFileBytes(path);
    std::string head;
    size_t at = 0;
    std::vector<std::string> tokens;
    while (tokens.size() < 4 && at < bytes.size()) {
        while (at < bytes.size() && std::isspace(bytes[at]))
            ++at;
        std::string token;
        while (at < bytes.size() && !std::isspace(bytes[at]))
            token += static_cast<char>(bytes[at++]);
        tokens.push_back(token);
    }
    // Exactly one byte is skipped; the raster starts right after it.
    ++at;
    width = std::stoi(tokens.at(1));
    height = std::stoi(tokens.at(2));
    // In PFM a positive scale means big-endian samples, so those bytes are reversed before
    // reinterpreting them as a float.
    const bool bigEndian = std::stod(tokens.at(3)) > 0;
    // "PF" holds three channels per pixel; any other magic is read as one channel and that gray
    // value is repeated into red, green and blue.
    const int channels = tokens[0] == "PF" ? 3 : 1;
    Floats values(static_cast<size_t>(width) * static_cast<size_t>(height) * 3);
    for (int row = 0; row < height; ++row)
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < 3; ++c) {
                const size_t source = at + ((static_cast<size_t>(row) * static_cast<size_t>(width) + x) * channels +
                                            (channels == 3 ? c : 0)) *
                                               4;
                uint8_t b[4];
                std::memcpy(b, bytes.data() + source, 4);
                if (bigEndian)
                    std::reverse(b, b + 4);
                float value;
                std::memcpy(&value, b, 4);
                // Rows are flipped: with height 5, file row 0 lands in output row 4.
                values[((static_cast<size_t>(height - 1 - row)) * static_cast<size_t>(width) + x) * 3 + c] = value;
            }
    return values;
}

class RadianceOracleTest : public testing::Test {
protected:
    void SetUp() override
    {
        // Each test gets a fresh temporary directory that is removed when the fixture is
        // destroyed.
        ASSERT_TRUE(dir_.isValid());
        // A missing program skips the test instead of failing it.
        for (const char *program : {"convert", "pfsin", "pfsout", "pamtopfm"})
            if (!testsupport::HaveProgram(program))
                GTEST_SKIP() << program << " is missing";
    }
    std::string Path(const std::string &name) const
    {
        // Path("") yields the directory itself, which the shell commands cd into.
        return dir_.filePath(QString::fromStdString(name)).toStdString();
    }

    QTemporaryDir dir_;
};

// Every decoder must agree with stb up to the 256/255 scale, for stb's own writer as well as
// ImageMagick and pfstools files.
TEST_F(RadianceOracleTest, FilesOfStbImageMagickAndPfstoolsDecodeAsStbReadsThem)
{
    // stb_image_write: values far above 1, run-length and flat widths.
    for (const int width : {5, 40}) {
        SCOPED_TRACE(width);
        Floats source(static_cast<size_t>(width) * 3 * 3);
        for (size_t i = 0; i < source.size(); ++i)
            source[i] = i % 7 == 0 ? 0.0f : std::pow(1.7f, static_cast<float>(i % 23) - 6.0f) * 3.0f;
        const std::string path = Path("stb.hdr");
        ASSERT_NE(stbi_write_hdr(path.c_str(), width, 3, 3, source.data()), 0);
        const std::vector<uint8_t> bytes = testsupport::ReadFileBytes(path);
        int w = 0, h = 0;
        const Floats stb = StbFloats(bytes, w, h);
        const Decoded ours = DecodeBytes(bytes);
        ASSERT_TRUE(ours.accepted) << ours.message;
        EXPECT_EQ(ours.image.Width, w);
        EXPECT_EQ(ours.image.Height, h);
        ExpectStbTimes256Over255(RgbOf(ours.image), stb);
    }

    // ImageMagick writes a 20x6 gradient; pfstools converts a 24x5 ramp to PFM and then to HDR.
    const std::string d = Path("");
    Shell("cd '" + d + "' && convert -size 20x6 gradient:'rgb(255,40,0)'-'rgb(0,90,255)' magick.hdr && " +
          "pgmramp -lr 24 5 | pgmtoppm rgb:ff/60/20 | pamtopfm > ramp.pfm && pfsin ramp.pfm | pfsout pfs.hdr");
    for (const char *name : {"magick.hdr", "pfs.hdr"}) {
        SCOPED_TRACE(name);
        const std::vector<uint8_t> bytes = testsupport::ReadFileBytes(Path(name));
        int w = 0, h = 0;
        const Floats stb = StbFloats(bytes, w, h);
        const Decoded ours = DecodeBytes(bytes);
        ASSERT_TRUE(ours.accepted) << ours.message;
        ExpectStbTimes256Over255(RgbOf(ours.image), stb);
    }

    // ImageMagick writes a GAMMA line; its number is stored as "Gamma".
    const std::string text(reinterpret_cast<const char *>(testsupport::ReadFileBytes(Path("magick.hdr")).data()), 200);
    const size_t gamma = text.find("GAMMA=");
    ASSERT_NE(gamma, std::string::npos);
    // Takes the text between "GAMMA=" and the end of its line as the expected number.
    const double written = std::stod(text.substr(gamma + 6, text.find('\n', gamma) - gamma - 6));
    // Decoded again only for its side effect: the load fills the global metadata that the next
    // line queries.
    DecodeBytes(testsupport::ReadFileBytes(Path("magick.hdr")));
    const TMetadataItem *item = GlobalMetadata().MetaItem("Gamma");
    ASSERT_NE(item, nullptr);
    // Exact equality: the reader must parse the same double that stod gets from the header text.
    EXPECT_EQ(std::get<double>(item->Value), written);
}

// A header and scanlines built by hand: "#?RADIANCE", then the lines, then the raster.
std::string Hdr(const std::string &lines, const std::string &raster)
{
    // Callers pass the blank line that ends the header followed by the resolution line in `lines`.
    return "#?RADIANCE\n" + lines + raster;
}

// The four stored pixels 128,64,0,129 / 0,0,0,0 / 255,255,255,128 / 1,2,3,130 as flat scanlines.
const std::string FourPixels =
    std::string("\x80\x40\x00\x81", 4) + std::string(4, '\0') + std::string("\xff\xff\xff\x80\x01\x02\x03\x82", 8);

// Uses the library's own RgbeToFloats, so expected values follow the reader's divide-by-255 rule.
Floats FloatsOf(std::initializer_list<std::array<int, 4>> pixels)
{
    Floats values;
    for (const auto &p : pixels) {
        float r, g, b;
        RgbeToFloats({static_cast<uint8_t>(p[0]), static_cast<uint8_t>(p[1]), static_cast<uint8_t>(p[2]),
                      static_cast<uint8_t>(p[3])},
                     r, g, b);
        values.insert(values.end(), {r, g, b});
    }
    return values;
}

// A run-length scanline of width 8 whose components are each one run of `value`.
std::string RunScanline(int width, const std::string &components)
{
    // The marker bytes 2, 2 and then the width big-endian: width 8 gives 2, 2, 0, 8 and width 300
    // gives 2, 2, 1, 44.
    return std::string{2, 2, static_cast<char>(width >> 8), static_cast<char>(width & 255)} + components;
}

TEST(RadianceEdgeCases, HeadersScanlinesAndTheirMends)
{
    // The prefix every load error carries, with the stream address matched as hexadecimal.
    const std::string wrapped =
        "Error while loading images from stream 0x[0-9a-f]+ \\(file format: hdr\\)\\. Exception Message: ";
    const std::string bad = wrapped + "Bad HDR/RGBE header format\\.";
    // Count byte 0x88 is 128 + 8, a run of 8 copies of the next byte.
    const std::string runOf8 = std::string("\x88\x10", 2);
    // Red, green and blue are each a run of 8 at mantissa 16, and the exponent is a run of 8 at
    // 129.
    const std::string eightRun = RunScanline(8, runOf8 + runOf8 + runOf8 + std::string("\x88\x81", 2));
    const auto comments = [](int count) {
        std::string lines;
        for (int i = 0; i < count; ++i)
            lines += "# comment\n";
        return lines;
    };
    struct Case {
        const char *what;
        std::string bytes;
        int width, height;
        Floats floats;
        std::string message; // a pattern; empty when a picture is expected
    };
    // Error cases check only the message; picture cases check format, size and exact floats.
    const Case cases[] = {
        {"#?RGBE accepted", "#?RGBE\n\n-Y 1 +X 4\n" + FourPixels, 4, 1,
         FloatsOf({{128, 64, 0, 129}, {0, 0, 0, 0}, {255, 255, 255, 128}, {1, 2, 3, 130}}), ""},
        {"the pixel 128, 64, 0, 129", Hdr("\n-Y 1 +X 1\n", std::string("\x80\x40\x00\x81", 4)), 1, 1,
         FloatsOf({{128, 64, 0, 129}}), ""},
        {"FORMAT= in any case", Hdr("fOrMaT=32-bit_rle_rgbe\n\n-Y 1 +X 1\n", std::string("\x80\x40\x00\x81", 4)), 1, 1,
         FloatsOf({{128, 64, 0, 129}}), ""},
        {"an upper-case format value",
         Hdr("FORMAT=32-BIT_RLE_RGBE\n\n-Y 1 +X 1\n", std::string(4, '\0')),
         0,
         0,
         {},
         bad},
        {"XYZE",
         Hdr("FORMAT=32-bit_rle_xyze\n\n-Y 1 +X 1\n", std::string(4, '\0')),
         0,
         0,
         {},
         wrapped + "XYZ color space not supported\\."},
        {"-Y 2 +X 2 in file order", Hdr("\n-Y 2 +X 2\n", FourPixels), 2, 2,
         FloatsOf({{128, 64, 0, 129}, {0, 0, 0, 0}, {255, 255, 255, 128}, {1, 2, 3, 130}}), ""},
        {"+Y flipped", Hdr("\n+Y 2 +X 2\n", FourPixels), 2, 2,
         FloatsOf({{255, 255, 255, 128}, {1, 2, 3, 130}, {128, 64, 0, 129}, {0, 0, 0, 0}}), ""},
        {"-X mirrored", Hdr("\n-Y 2 -X 2\n", FourPixels), 2, 2,
         FloatsOf({{0, 0, 0, 0}, {128, 64, 0, 129}, {1, 2, 3, 130}, {255, 255, 255, 128}}), ""},
        {"4 wide is read flat", Hdr("\n-Y 1 +X 4\n", FourPixels), 4, 1,
         FloatsOf({{128, 64, 0, 129}, {0, 0, 0, 0}, {255, 255, 255, 128}, {1, 2, 3, 130}}), ""},
        {"8 wide run-length", Hdr("\n-Y 1 +X 8\n", eightRun), 8, 1,
         FloatsOf({{16, 16, 16, 129},
                   {16, 16, 16, 129},
                   {16, 16, 16, 129},
                   {16, 16, 16, 129},
                   {16, 16, 16, 129},
                   {16, 16, 16, 129},
                   {16, 16, 16, 129},
                   {16, 16, 16, 129}}),
         ""},
        // The signature line, the comments and an empty line all count.
        {"15 lines before the resolution line", Hdr(comments(13) + "\n-Y 1 +X 1\n", std::string("\x80\x40\x00\x81", 4)),
         1, 1, FloatsOf({{128, 64, 0, 129}}), ""},
        {"16 lines before the resolution line",
         Hdr(comments(14) + "\n-Y 1 +X 1\n", std::string(4, '\0')),
         0,
         0,
         {},
         bad},
        {"a 1030-character line",
         Hdr("#" + std::string(1029, 'a') + "\n-Y 1 +X 1\n", std::string(4, '\0')),
         0,
         0,
         {},
         bad},
        {"a scanline announcing another width",
         Hdr("\n-Y 1 +X 8\n", RunScanline(9, runOf8)),
         0,
         0,
         {},
         wrapped + "Wrong scanline width\\."},
        {"a count byte 0",
         Hdr("\n-Y 1 +X 8\n", RunScanline(8, std::string("\x00\x10", 2))),
         0,
         0,
         {},
         wrapped + "Bad HDR/RGBE scanline data\\."},
        {"a run passing the scanline",
         Hdr("\n-Y 1 +X 8\n", RunScanline(8, std::string("\x89\x10", 2))),
         0,
         0,
         {},
         wrapped + "Bad HDR/RGBE scanline data\\."},
        {"a literal passing the scanline",
         Hdr("\n-Y 1 +X 8\n", RunScanline(8, std::string("\x09", 1) + "123456789")),
         0,
         0,
         {},
         wrapped + "Bad HDR/RGBE scanline data\\."},
        {"lower-case resolution line", Hdr("\n-y 10 +x 20\n", std::string(4, '\0')), 0, 0, {}, bad},
        {"an X before the 7th character", Hdr("\nXY 5 +X 7\n", std::string(4, '\0')), 0, 0, {}, bad},
        {"no resolution line", Hdr("\nFORMAT=32-bit_rle_rgbe\n", ""), 0, 0, {}, bad},
        {"a truncated file keeps black rows", Hdr("\n-Y 2 +X 2\n", FourPixels.substr(0, 10)), 2, 2,
         FloatsOf({{128, 64, 0, 129}, {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}}), ""},
    };
    // Each case decodes in isolation; SCOPED_TRACE names the failing case in the output.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const Decoded decoded = DecodeBytes(Bytes(c.bytes));
        // For rejected input, accepted and image are not checked.
        if (!c.message.empty()) {
            EXPECT_THAT(decoded.message, MatchesRegex(c.message));
            continue;
        }
        ASSERT_TRUE(decoded.accepted) << decoded.message;
        EXPECT_EQ(decoded.image.Format, ifR32G32B32F);
        EXPECT_EQ(decoded.image.Width, c.width);
        EXPECT_EQ(decoded.image.Height, c.height);
        // Exact float equality is possible because both sides go through RgbeToFloats.
        EXPECT_EQ(RgbOf(decoded.image), c.floats);
    }
}

// Format probing must recognize only the exact signatures and rewind the stream afterwards.
TEST(RadianceEdgeCases, ProbesWantTheSignature)
{
    RegisterImagingFormats();
    struct Case {
        const char *bytes;
        bool accepted;
    };
    // "#?RADIANCE\n" suffices on its own, but "#?RGBE" is accepted only when more header follows
    // its newline; lower case and a cut-off signature fail.
    for (const Case &c : {Case{"#?RADIANCE\n", true}, Case{"#?RGBE\n\n-Y 1", true}, Case{"#?radiance\n", false},
                          Case{"#?RGBE\n", false}, Case{"#?RADIANC", false}}) {
        SCOPED_TRACE(c.bytes);
        TMemoryStream stream(Bytes(c.bytes));
        EXPECT_EQ(DetermineStreamFormat(stream) == "hdr", c.accepted);
        // The probe must leave the stream at 0 so the real load starts from the signature.
        EXPECT_EQ(stream.Position(), 0);
    }
}

// Huge or negative sizes must either fail with the wrapped error or load at width 32767, without
// hanging or running out of memory.
TEST(RadianceEdgeCases, AForgedSizeEndsWithinTheLimitsInBoundedTime)
{
    for (const std::string resolution :
         {"-Y 32767 +X 32767\n", "-Y -2147483648 +X 2\n", "-Y 2147483647 -X 2147483647\n"}) {
        SCOPED_TRACE(resolution);
        std::string bytes = "#?RADIANCE\n\n" + resolution;
        // Pads to at least 40 bytes with 0x01, so the reader meets some raster bytes instead of an
        // immediate end of stream.
        bytes.resize(std::max<size_t>(bytes.size(), 40), '\x01');
        const Decoded decoded = DecodeBytes(Bytes(bytes));
        if (decoded.accepted)
            EXPECT_EQ(decoded.image.Width, 32767);
        else
            EXPECT_THAT(decoded.message, MatchesRegex("Error while loading images from stream .*"));
    }
}

// A picture with values up to `top`, some equal runs, and a row of 300 equal pixels when wide enough.
TImageData Source(int width, int height, float top)
{
    // Pixels are stored blue, green, red in memory, so a flat pixel reads back as red 0.75, green
    // 0.5, blue 0.25.
    TImageData image;
    AllocateImage(width, height, ifR32G32B32F, image);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // Row 0 is all flat, which gives the 300-wide image its row of 300 equal pixels;
            // elsewhere columns with x % 17 < 5 form runs of five.
            const bool flat = y == 0 || x % 17 < 5;
            const float bgr[3] = {flat ? 0.25f : top * static_cast<float>(x % 13) / 13.0f,
                                  flat ? 0.5f : top * static_cast<float>(y + 1) / static_cast<float>(height),
                                  flat ? 0.75f : top * static_cast<float>((x * 7 + y) % 11) / 11.0f};
            std::memcpy(image.Row(y) + 12 * x, bgr, 12);
        }
    return image;
}

// Tolerance is the pixel's largest component over 128, plus 1e-6: with a shared exponent, one
// mantissa step is at most that much once the largest mantissa is at least 128.
void ExpectWithinRgbePrecision(const Floats &actual, const Floats &source, double factor)
{
    ASSERT_EQ(actual.size(), source.size());
    for (size_t p = 0; p < source.size(); p += 3) {
        const double largest = std::max({source[p], source[p + 1], source[p + 2]});
        for (size_t c = 0; c < 3; ++c)
            ASSERT_NEAR(actual[p + c], source[p + c] * factor, largest / 128 + 1e-6) << p / 3 << " " << c;
    }
}

// The widths cover a flat row (4), short run-length rows (9), a row of 300 equal pixels, and
// 40000, which is above the 32767 width the run-length form can carry.
TEST_F(RadianceOracleTest, WrittenFilesReadBackInStbPfstoolsImageMagickAndOurReader)
{
    RegisterImagingFormats();
    // The cast needs the HDR format class itself, to reach its SaveToFile.
    THdrFileFormat *format = dynamic_cast<THdrFileFormat *>(FindImageFileFormatByExt("hdr"));
    ASSERT_NE(format, nullptr);
    for (const int width : {4, 9, 300, 40000}) {
        SCOPED_TRACE(width);
        // Only the 300-wide image keeps values up to 1, for the 8-bit ImageMagick comparison
        // below.
        const TImageData source = Source(width, 3, width == 300 ? 1.0f : 40.0f);
        const Floats wanted = RgbOf(source);
        TDynImageDataArray images{source};
        const std::string path = Path("ours.hdr");
        ASSERT_TRUE(format->SaveToFile(path, images));
        const std::vector<uint8_t> bytes = testsupport::ReadFileBytes(path);

        int w = 0, h = 0;
        // stb divides by 256, so its floats match the source directly; our reader's match once
        // scaled by 256/255.
        ExpectWithinRgbePrecision(StbFloats(bytes, w, h), wanted, 1.0);
        const Decoded ours = DecodeBytes(bytes);
        ASSERT_TRUE(ours.accepted) << ours.message;
        ExpectWithinRgbePrecision(RgbOf(ours.image), wanted, 256.0 / 255.0);

        if (width >= 8) {
            // pfstools reads the run-length form only; its PFM rows run from the bottom up.
            Shell("cd '" + Path("") + "' && pfsin ours.hdr | pfsout back.pfm");
            int pw = 0, ph = 0;
            const Floats pfs = PfmFloats(Path("back.pfm"), pw, ph);
            ASSERT_EQ(pw, width);
            // The rows were already flipped back by PfmFloats, so they compare top row first.
            ExpectWithinRgbePrecision(pfs, wanted, 1.0);
        }
        if (width <= 300) {
            // ImageMagick near the 8-bit value on values up to 1: one step of the 8-bit mantissa, plus
            // its truncation to whole samples. It takes Radiance samples as linear light and would turn
            // them into sRGB on output; relabelling keeps the stored values.
            QByteArray rgb;
            ASSERT_EQ(testsupport::RunProgram(
                          "convert",
                          {QString::fromStdString(path), "-set", "colorspace", "sRGB", "-depth", "8", "RGB:-"}, &rgb),
                      0);
            // ImageMagick must read the other small widths without error, but its bytes are
            // compared only for width 300.
            if (width == 300) {
                ASSERT_EQ(static_cast<size_t>(rgb.size()), wanted.size());
                for (size_t i = 0; i < wanted.size(); ++i)
                    ASSERT_NEAR(static_cast<uint8_t>(rgb[static_cast<qsizetype>(i)]), wanted[i] * 255, 1.5) << i;
            }
        }
    }
}

// A count byte up to 128 starts that many literals; a byte above 128 repeats the next byte (byte -
// 128) times.
TEST(RadianceWriter, ComponentRowsFindRunsFirstAndSplitLongOnes)
{
    struct Case {
        const char *what;
        std::vector<uint8_t> row;
        std::vector<uint8_t> encoded;
    };
    const std::vector<uint8_t> threeHundred(300, 9);
    const Case cases[] = {
        {"literals", {1, 2, 3}, {3, 1, 2, 3}},
        {"a run of 4", {5, 5, 5, 5}, {132, 5}},
        {"a run of 2 before a run", {7, 7, 5, 5, 5, 5}, {130, 7, 132, 5}},
        {"literals before a run", {1, 2, 5, 5, 5, 5, 3}, {2, 1, 2, 132, 5, 1, 3}},
        {"300 equal bytes in runs of at most 127", threeHundred, {255, 9, 255, 9, 174, 9}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> out;
        EncodeComponentRow(c.row.data(), c.row.size(), out);
        EXPECT_EQ(out, c.encoded);
    }
    std::vector<uint8_t> distinct(300);
    for (size_t i = 0; i < distinct.size(); ++i)
        distinct[i] = static_cast<uint8_t>(i);
    std::vector<uint8_t> out;
    EncodeComponentRow(distinct.data(), distinct.size(), out);
    // 300 distinct bytes split into literal blocks of at most 128, each with its count byte: 300 +
    // 3 = 303.
    EXPECT_EQ(out.size(), 303u); // literal blocks of 128, 128 and 44
    EXPECT_EQ(out[0], 128);
    // The second count byte follows the first count byte and its 128 literals, at index 129; the
    // third is at 258.
    EXPECT_EQ(out[129], 128);
    EXPECT_EQ(out[258], 44);
}

// A channel is mantissa / 255 * 2^(E - 128): 128 at exponent 129 gives 2 * 128 / 255, about 1.004.
TEST(RadianceReader, MantissasAreDividedBy255)
{
    float red = 0, green = 0, blue = 0;
    RgbeToFloats({128, 64, 0, 129}, red, green, blue);
    EXPECT_NEAR(red, 2.0 * 128 / 255, 1e-7);
    EXPECT_NEAR(green, 2.0 * 64 / 255, 1e-7);
    EXPECT_EQ(blue, 0.0f);
    // Exponent 0 makes every channel zero whatever the mantissas hold.
    RgbeToFloats({200, 100, 50, 0}, red, green, blue);
    EXPECT_EQ(red + green + blue, 0.0f);
}

TEST(RadianceWriter, FloatsBecomeSharedExponentPixels)
{
    struct Case {
        float r, g, b;
        TRgbe rgbe;
    };
    // 1e-33 is too small for any exponent and encodes as all zeros.
    const Case cases[] = {{0, 0, 0, {0, 0, 0, 0}},
                          {1e-33f, 0, 0, {0, 0, 0, 0}},
                          {1, 0.5f, 0, {128, 64, 0, 129}},
                          {0.75f, 0, 0, {192, 0, 0, 128}},
                          {-1, 2, 0, {0, 128, 0, 130}}};
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.r) + " " + std::to_string(c.g) + " " + std::to_string(c.b));
        // The four bytes are compared one by one so a failure names the wrong one.
        const TRgbe rgbe = FloatsToRgbe(c.r, c.g, c.b);
        EXPECT_EQ(rgbe.R, c.rgbe.R);
        EXPECT_EQ(rgbe.G, c.rgbe.G);
        EXPECT_EQ(rgbe.B, c.rgbe.B);
        EXPECT_EQ(rgbe.E, c.rgbe.E);
    }
}

} // namespace
