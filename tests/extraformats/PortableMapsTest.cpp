/*
 * Tests the Netpbm family reader and writers (PBM, PGM, PPM, PAM, PFM) against Netpbm tools,
 * ImageMagick, and a Python reading of float maps. Files and byte strings go through
 * LoadThroughKit. RecordSamples and NetpbmSamples bring both sides to one list of red, green, blue
 * and alpha per pixel, in the record's own 8- or 16-bit scale. Hand-written byte strings cover
 * header quirks, clipping, stretching, probing and error messages. The writer tests set options 50
 * and 51 to 0 around a save and put them back to -1, so later cases see the default. The oracle
 * fixture skips its tests when key tools are missing.
 */
#include "ImageOracle.h"
#include "ImagingConversion.h"
#include "ImagingFileFormat.h"
#include "ImagingGraphic.h"
#include "ImagingOptions.h"
#include "ImagingPortableMaps.h"
#include "KitLoading.h"
#include "RegisterImagingFormats.h"
#include "TestSupport.h"

#include <QFile>
#include <bit>
#include <cstring>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

using namespace Imaging;
using testing::MatchesRegex;

namespace {

std::vector<uint8_t> Bytes(const std::string &text)
{
    // The bytes are built from the whole string, so zero bytes made with an explicit length
    // survive.
    return {text.begin(), text.end()};
}

// Runs a shell command line that writes files, with time for its programs on a busy machine; fails the test
// with its output otherwise.
void Shell(const std::string &command)
{
    QByteArray output;
    // The fourth argument to RunProgram is the longer allowance. A nonzero exit stops the test and
    // prints the command and its output.
    ASSERT_EQ(testsupport::RunProgram("sh", {"-c", QString::fromStdString(command)}, &output, 280000), 0)
        << command << "\n"
        << output.toStdString();
}

// One pixel's samples in the image record's own scale: red, green, blue, alpha (grey in all three).
using Samples = std::array<uint32_t, 4>;

std::vector<Samples> RecordSamples(const TImageData &image)
{
    const TImageFormatInfo &info = PixelFormatInfo(image.Format);
    // Each channel's width comes from the format: 2 bytes for 16-bit formats and 1 otherwise;
    // A16R16G16B16, for example, has 8 bytes over 4 channels.
    const int sampleBytes = info.BytesPerPixel / info.ChannelCount;
    const auto at = [&](const uint8_t *p, int channel) -> uint32_t {
        const uint8_t *s = p + channel * sampleBytes;
        // 16-bit samples are read as little-endian, as the record stores them.
        return sampleBytes == 2 ? s[0] | s[1] << 8 : s[0];
    };
    // Formats without an alpha channel report full opacity in their own scale.
    const uint32_t opaque = sampleBytes == 2 ? 65535 : 255;
    std::vector<Samples> samples;
    for (size_t i = 0; i + static_cast<size_t>(info.BytesPerPixel) <= image.Bits.size();
         i += static_cast<size_t>(info.BytesPerPixel)) {
        const uint8_t *p = image.Bits.data() + i;
        // Grey formats repeat the grey sample in all three colour slots. Colour formats hold blue,
        // green, red, alpha in memory, so red is channel 2.
        if (info.HasGrayChannel)
            samples.push_back({at(p, 0), at(p, 0), at(p, 0), info.ChannelCount == 2 ? at(p, 1) : opaque});
        else
            samples.push_back({at(p, 2), at(p, 1), at(p, 0), info.ChannelCount == 4 ? at(p, 3) : opaque});
    }
    return samples;
}

// What pamtopam reports, brought to the record's scale as the format's rules say: MAXVAL below the
// full 8 or 16 bits stretched in integer arithmetic, bitmaps 0 and 255.
std::vector<Samples> NetpbmSamples(const OracleDir &dir, const std::string &path)
{
    const std::string pam = path + ".oracle.pam";
    // pamtopam rewrites any Netpbm input as PAM, so ReadNetpbm only has to parse one layout.
    Shell("pamtopam < '" + path + "' > '" + pam + "'");
    const OraclePicture picture = ReadNetpbm(pam);
    const auto maxVal = static_cast<uint32_t>(picture.maxValue);
    // full is 255 for bitmaps and for MAXVAL up to 255, and 65535 above that, matching the record
    // depth the reader is expected to choose.
    const uint32_t full = maxVal == 1 ? 255 : maxVal < 256 ? 255 : 65535;
    std::vector<Samples> samples;
    for (const TFPColor &c : picture.pixels) {
        // Integer arithmetic truncates the same way the reader must: MAXVAL 15 with sample 7 gives
        // 7 * 255 / 15 = 119, and MAXVAL 1000 with sample 500 gives 32767.
        const auto scale = [&](uint32_t v) { return maxVal == 1 ? (v ? 255u : 0u) : v * full / maxVal; };
        samples.push_back({scale(c.red), scale(c.green), scale(c.blue), scale(c.alpha)});
    }
    (void)dir;
    return samples;
}

using testsupport::KitLoad;
using testsupport::LoadThroughKit;

KitLoad LoadFile(const std::string &path)
{
    // Files take the same load path as the edge-case byte strings.
    return LoadThroughKit(testsupport::ReadFileBytes(path));
}

class PortableMapOracleTest : public testing::Test {
protected:
    void SetUp() override
    {
        // Skipping in SetUp keeps machines without Netpbm or ImageMagick from failing; each test
        // also gets its own OracleDir.
        for (const char *program : {"pamtopam", "pgmramp", "convert", "pngtopam", "pamstack"})
            if (!testsupport::HaveProgram(program))
                GTEST_SKIP() << program << " is missing";
    }
    OracleDir dir_;
};

TEST_F(PortableMapOracleTest, NetpbmAndImageMagickFilesDecodeToTheirSamples)
{
    // Path("") is the directory itself, used as the working directory of every shell command.
    const std::string d = dir_.Path("");
    // The base pictures are 7x3: a left-to-right grey ramp, a top-to-bottom ramp used as alpha,
    // the grey ramp tinted into colour, and an RGBA gradient PNG.
    Shell("cd '" + d + "' && pgmramp -lr 7 3 > grey.pgm && pgmramp -tb 7 3 > alpha.pgm && " +
          "pgmtoppm rgb:f0/80/10 < grey.pgm > colour.ppm && " +
          "convert -size 7x3 gradient:'rgba(255,0,0,0.2)'-'rgba(0,40,255,0.9)' -depth 8 alpha.png");
    struct Case {
        const char *name;
        const char *command; // writes the file from the pictures above
        TImageFormat format;
    };
    // Bitmaps and MAXVAL up to 255 must give 8-bit records, larger MAXVAL gives 16-bit ones, and
    // alpha tuple types add an alpha channel. MAXVAL 15 is stretched to 8 bits.
    const Case cases[] = {
        {"p5.pgm", "cp grey.pgm p5.pgm", ifGray8},
        {"p6.ppm", "cp colour.ppm p6.ppm", ifR8G8B8},
        {"p4.pbm", "pbmmake -g 9 3 > p4.pbm", ifGray8},
        {"p2.pgm", "pnmtoplainpnm < grey.pgm > p2.pgm", ifGray8},
        {"p3.ppm", "pnmtoplainpnm < colour.ppm > p3.ppm", ifR8G8B8},
        {"p1.pbm", "pbmmake -g 9 3 | pnmtoplainpnm > p1.pbm", ifGray8},
        {"plain-black.pbm", "pbmmake -black -plain 5 2 > plain-black.pbm", ifGray8},
        {"max15.pgm", "pamdepth 15 < grey.pgm > max15.pgm", ifGray8},
        {"max1000.pgm", "pamdepth 1000 < grey.pgm > max1000.pgm", ifGray16},
        {"max65535.pgm", "pamdepth 65535 < grey.pgm > max65535.pgm", ifGray16},
        {"max1000.ppm", "pamdepth 1000 < colour.ppm > max1000.ppm", ifR16G16B16},
        {"max15-plain.ppm", "pamdepth 15 < colour.ppm | pnmtoplainpnm > max15-plain.ppm", ifR8G8B8},
        {"rgb.pam", "pamtopam < colour.ppm > rgb.pam", ifR8G8B8},
        {"rgba.pam", "pngtopam -alphapam alpha.png > rgba.pam", ifA8R8G8B8},
        {"rgba16.pam", "pngtopam -alphapam alpha.png | pamdepth 65535 > rgba16.pam", ifA16R16G16B16},
        {"greya.pam", "pamstack -tupletype GRAYSCALE_ALPHA grey.pgm alpha.pgm > greya.pam", ifA8Gray8},
        {"greya16.pam", "pamstack -tupletype GRAYSCALE_ALPHA grey.pgm alpha.pgm | pamdepth 300 > greya16.pam",
         ifA16Gray16},
        {"im-plain.ppm", "convert colour.ppm -compress none im-plain.ppm", ifR8G8B8},
        {"im.pam", "convert alpha.png im.pam", ifA8R8G8B8},
        // ImageMagick's own 16-bit and 8-bit pixel maps start their rasters with a line feed byte.
        {"im16.ppm", "convert -size 3x2 xc:'rgb(10,20,30)' im16.ppm", ifR16G16B16},
        {"im8.ppm", "convert -size 3x2 xc:'rgb(10,20,30)' -depth 8 im8.ppm", ifR8G8B8},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Shell("cd '" + d + "' && " + c.command);
        const std::string path = dir_.Path(c.name);
        const KitLoad loaded = LoadFile(path);
        ASSERT_TRUE(loaded.accepted) << loaded.message;
        EXPECT_EQ(loaded.image.Format, c.format);
        // Samples must match Netpbm exactly, after the integer stretch in NetpbmSamples.
        EXPECT_EQ(RecordSamples(loaded.image), NetpbmSamples(dir_, path));

        // The viewer's picture is the core's conversion of that record, which ImageMagick agrees with.
        TImagingBitmap graphic;
        graphic.LoadFromFile(path);
        TBGRABitmap shown;
        graphic.AssignTo(shown);
        // A limit of 1 allows for rounding between the core's conversion to 8-bit BGRA and
        // ImageMagick's.
        EXPECT_LE(MaxColorDifference(shown, dir_.DecodeWithImageMagick(path)), 1);
    }
}

// The floats of a PFM file as its own bytes hold them, top row first.
std::vector<float> FloatsOfPfm(const std::string &path)
{
    QByteArray output;
    // The script reads the floats on its own. It takes the last w*h*c*4 bytes as the raster, picks
    // big-endian when the scale is positive and little-endian otherwise, and prints the rows in
    // reverse because PFM stores the bottom row first.
    const QString script = "import struct,sys\n"
                           "d=open(sys.argv[1],'rb').read()\n"
                           "t=d.split(None,4)\n"
                           "w,h,s=int(t[1]),int(t[2]),float(t[3])\n"
                           "c=3 if t[0]==b'PF' else 1\n"
                           "body=d[len(d)-w*h*c*4:]\n"
                           "e='>' if s>0 else '<'\n"
                           "rows=[struct.unpack(e+'%df'%(w*c),body[r*w*c*4:(r+1)*w*c*4]) for r in range(h)]\n"
                           "print(' '.join(repr(v) for r in reversed(rows) for v in r))\n";
    EXPECT_EQ(testsupport::RunProgram("python3", {"-c", script, QString::fromStdString(path)}, &output), 0);
    std::vector<float> values;
    // repr prints each single-precision value exactly as a double, so toFloat gets back the same
    // float.
    for (const QByteArray &word : output.trimmed().split(' '))
        values.push_back(word.toFloat());
    return values;
}

std::vector<float> RecordFloats(const TImageData &image)
{
    // The record's bytes are copied as native floats, one per sample, in memory order.
    std::vector<float> values(image.Bits.size() / 4);
    std::memcpy(values.data(), image.Bits.data(), values.size() * 4);
    return values;
}

TEST_F(PortableMapOracleTest, FloatMapsOfNetpbmAndImageMagickKeepTheirFloatsAndRowOrder)
{
    const std::string d = dir_.Path("");
    // The pictures are 5x3 ramps. The colour one varies from row to row, so flipped rows change
    // its values.
    Shell("cd '" + d + "' && pgmramp -lr 5 3 > grey.pgm && pgmramp -tb 5 3 | pgmtoppm rgb:f0/80/10 > colour.ppm");
    struct Case {
        const char *name;
        const char *command;
        TImageFormat format;
    };
    const Case cases[] = {
        {"colour.pfm", "pamtopfm < colour.ppm > colour.pfm", ifB32G32R32F},
        {"grey.pfm", "pamtopfm < grey.pgm > grey.pfm", ifR32F},
        {"im-colour.pfm", "convert colour.ppm im-colour.pfm", ifB32G32R32F},
        {"im-grey.pfm", "convert grey.pgm -type Grayscale im-grey.pfm", ifR32F},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Shell("cd '" + d + "' && " + c.command);
        const KitLoad loaded = LoadFile(dir_.Path(c.name));
        ASSERT_TRUE(loaded.accepted) << loaded.message;
        EXPECT_EQ(loaded.image.Format, c.format);
        // Equality is exact: the reader must keep every float and give rows top first.
        EXPECT_EQ(RecordFloats(loaded.image), FloatsOfPfm(dir_.Path(c.name)));
    }
}

struct EdgeCase {
    const char *what;
    std::string bytes;
    TImageFormat format; // ifUnknown: no picture
    // These are the record's bytes in record order, blue first for colour.
    std::vector<uint8_t> bits;
    std::string message; // a pattern; empty when the load gives a picture or declines quietly
};

std::string Le32Text(float value)
{
    // Returns the float's bit pattern as little-endian bytes, the layout of a PFM with a negative
    // scale.
    const auto bits = std::bit_cast<uint32_t>(value);
    return std::string{static_cast<char>(bits), static_cast<char>(bits >> 8), static_cast<char>(bits >> 16),
                       static_cast<char>(bits >> 24)};
}
std::string Be32Text(float value)
{
    // The same bytes reversed give big-endian, the layout of a PFM with a positive scale.
    std::string text = Le32Text(value);
    std::reverse(text.begin(), text.end());
    return text;
}
std::vector<uint8_t> FloatBits(std::initializer_list<float> values)
{
    // Concatenates the little-endian bytes of each float, for comparing with the loaded record's
    // bits.
    std::vector<uint8_t> bytes;
    for (const float v : values) {
        const std::string text = Le32Text(v);
        bytes.insert(bytes.end(), text.begin(), text.end());
    }
    return bytes;
}

// A regular expression for the prefix the kit adds to reader errors. It matches any stream address
// and any of pbm, pgm and ppm.
const std::string Wrapped = "Error while loading images from stream 0x[0-9a-f]+ \\(file format: p[bgp]m\\)\\. "
                            "Exception Message: ";

TEST(PortableMapEdgeCases, HeadersSamplesAndTheirMends)
{
    using S = std::string;
    // Worked cases: MAXVAL 15 stretches 7 to 119. MAXVAL 100 clips 150 to 255 and turns 50 into 50
    // * 255 / 100 = 127. MAXVAL 1000 stores 500 as 32767, bytes FF 7F. A 16-bit P6 after a line
    // feed reads 1, 2, 3 big-endian and stores them blue first; after a carriage return, the same
    // bytes are read little-endian. A P6 missing its last byte leaves that sample 0. The P4 bytes
    // A0 80 give the bits 1 0 1 0 0 0 0 0 1, black where a bit is 1.
    const EdgeCase cases[] = {
        {"P5 with a non-blank first byte",
         S("P5\n3 2\n255\n") + "\x07\x01\x02\x03\x04\x05",
         ifGray8,
         {7, 1, 2, 3, 4, 5},
         ""},
        {"first raster byte 32 is a pixel",
         S("P5\n3 2\n255\n") + " \x01\x02\x03\x04\x05",
         ifGray8,
         {32, 1, 2, 3, 4, 5},
         ""},
        {"first raster byte 10 is a pixel",
         S("P5\n3 2\n255\n") + "\n\x01\x02\x03\x04\x05",
         ifGray8,
         {10, 1, 2, 3, 4, 5},
         ""},
        {"carriage return and line feed end the header as one",
         S("P5\r\n3 2\r\n255\r\n") + "\n\x01\x02\x03\x04\x05",
         ifGray8,
         {10, 1, 2, 3, 4, 5},
         ""},
        {"values on the first line", S("P5 3 2 255\n") + "\x07\x01\x02\x03\x04\x05", ifGray8, {7, 1, 2, 3, 4, 5}, ""},
        {"MAXVAL 15 stretched", "P2\n2 1\n15\n15 7\n", ifGray8, {255, 119}, ""},
        {"samples past MAXVAL clipped", "P2\n2 1\n100\n150 50\n", ifGray8, {255, 127}, ""},
        {"MAXVAL 1000 to 16 bits", S("P5\n1 1\n1000\n") + "\x01\xF4", ifGray16, {0xFF, 0x7F}, ""},
        {"16-bit samples big-endian after a line feed",
         S("P6\n1 1\n65535\n") + S("\x00\x01\x00\x02\x00\x03", 6),
         ifR16G16B16,
         {3, 0, 2, 0, 1, 0},
         ""},
        {"16-bit samples little-endian after a carriage return",
         S("P6\r\n1 1\r\n65535\r\n") + S("\x00\x01\x00\x02\x00\x03", 6),
         ifR16G16B16,
         {0, 3, 0, 2, 0, 1},
         ""},
        {"PAM keywords out of order",
         S("P7\nHEIGHT 1\nWIDTH 1\nDEPTH 1\nMAXVAL 255\nTUPLTYPE GRAYSCALE\nENDHDR\n") + "\x05",
         ifUnknown,
         {},
         ""},
        {"PAM tuple type in lower case",
         S("P7\nWIDTH 1\nHEIGHT 1\nDEPTH 4\nMAXVAL 255\nTUPLTYPE rgb_alpha\nENDHDR\n") + "\x01\x02\x03\x04",
         ifA8R8G8B8,
         {3, 2, 1, 4},
         ""},
        {"PAM RGB of depth 4",
         S("P7\nWIDTH 1\nHEIGHT 1\nDEPTH 4\nMAXVAL 255\nTUPLTYPE RGB\nENDHDR\n") + "\x01\x02\x03\x04",
         ifUnknown,
         {},
         ""},
        {"PAM bitmap of 16-bit samples",
         S("P7\nWIDTH 1\nHEIGHT 1\nDEPTH 1\nMAXVAL 300\nTUPLTYPE BLACKANDWHITE\nENDHDR\n") + "\x00\x01",
         ifUnknown,
         {},
         ""},
        {"PAM bitmap 1 is white",
         S("P7\nWIDTH 2\nHEIGHT 1\nDEPTH 1\nMAXVAL 1\nTUPLTYPE BLACKANDWHITE\nENDHDR\n") + S("\x01\x00", 2),
         ifGray8,
         {255, 0},
         ""},
        {"PFM scale -1.0 little-endian", "Pf\n1 1\n-1.0\n" + Le32Text(0.5f), ifR32F, FloatBits({0.5f}), ""},
        {"PFM scale 1.0 big-endian", "Pf\n1 1\n1.0\n" + Be32Text(0.5f), ifR32F, FloatBits({0.5f}), ""},
        {"PFM scale abc little-endian", "Pf\n1 1\nabc\n" + Le32Text(0.5f), ifR32F, FloatBits({0.5f}), ""},
        {"PFM rows bottom first", "Pf\n1 2\n-1\n" + Le32Text(1.0f) + Le32Text(2.0f), ifR32F, FloatBits({2.0f, 1.0f}),
         ""},
        {"plain bitmap 1 black, 0 white", "P1\n2 1\n1 0\n", ifGray8, {0, 255}, ""},
        {"plain bitmap without separators",
         "P1\n5 2\n11111\n00000\n",
         ifGray8,
         {0, 0, 0, 0, 0, 255, 255, 255, 255, 255},
         ""},
        {"plain bitmap of another digit", "P1\n2 1\n1 2\n", ifUnknown, {}, Wrapped + "\"2\" is an invalid integer"},
        {"raw bitmap bit 1 black",
         S("P4\n9 1\n") + S("\xA0\x80", 2),
         ifGray8,
         {0, 255, 0, 255, 255, 255, 255, 255, 0},
         ""},
        {"comments between tokens", "P2\n# c\n2 # w\n1\n#m\n255\n# s\n3 4\n", ifGray8, {3, 4}, ""},
        {"a text sample that is no number",
         "P2\n2 1\n255\n12 x3\n",
         ifUnknown,
         {},
         Wrapped + "\"x3\" is an invalid integer"},
        {"MAXVAL 0", "P2\n1 1\n0\n0\n", ifUnknown, {}, ""},
        {"MAXVAL 70000", S("P5\n1 1\n70000\n") + "\x01\x02", ifUnknown, {}, ""},
        {"a P6 one byte short", S("P6\n2 1\n255\n") + "\x01\x02\x03\x04\x05", ifR8G8B8, {3, 2, 1, 0, 5, 4}, ""},
        {"a header ending after HEIGHT", "P2\n2 1", ifUnknown, {}, Wrapped + "\"\" is an invalid integer"},
        {"text samples ending early", "P2\n2 1\n255\n7", ifUnknown, {}, Wrapped + "\"\" is an invalid integer"},
        {"no size", "P5\n0 2\n255\n", ifUnknown, {}, ""},
    };
    for (const EdgeCase &c : cases) {
        SCOPED_TRACE(c.what);
        const KitLoad loaded = LoadThroughKit(Bytes(c.bytes));
        // When a case has a message pattern, matching it is the whole check.
        if (!c.message.empty()) {
            EXPECT_THAT(loaded.message, MatchesRegex(c.message));
            continue;
        }
        EXPECT_EQ(loaded.message, "");
        // Otherwise the load must be silent, and accepted exactly when a format is expected.
        EXPECT_EQ(loaded.accepted, c.format != ifUnknown);
        if (c.format == ifUnknown)
            continue;
        EXPECT_EQ(loaded.image.Format, c.format);
        EXPECT_EQ(loaded.image.Bits, c.bits);
    }
}

TEST(PortableMapEdgeCases, ProbesWantPAnIdentifierOfTheirOwnAndABlank)
{
    RegisterImagingFormats();
    struct Case {
        const char *bytes;
        const char *extension; // of the accepting format; "" for none
    };
    // A format claims the stream only for its own identifier followed by whitespace. A bare "P6",
    // a letter after it, a lower-case p or an unknown digit is claimed by none.
    const Case cases[] = {{"P1 ", "pbm"}, {"P4\n", "pbm"}, {"P2\t", "pgm"}, {"P5\r", "pgm"}, {"P3 ", "ppm"},
                          {"P6 ", "ppm"}, {"P7\n", "pam"}, {"PF\n", "pfm"}, {"Pf ", "pfm"},  {"P6", ""},
                          {"P6x", ""},    {"p6 ", ""},     {"P8 ", ""}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.bytes);
        TMemoryStream stream(Bytes(c.bytes));
        EXPECT_EQ(DetermineStreamFormat(stream), c.extension);
        // Probing must leave the stream where it started, so that the chosen reader reads from the
        // beginning.
        EXPECT_EQ(stream.Position(), 0);
    }
}

TEST(PortableMapEdgeCases, AForgedSizeEndsWithinTheLimitsInBoundedTime)
{
    // Each header claims 16384x16384, but the stream is padded only to 30 bytes of 0x01, far less
    // than the size needs.
    for (const std::string header : {"P5\n16384 16384\n255\n", "P2\n16384 16384\n255\n", "P4\n16384 16384\n"}) {
        SCOPED_TRACE(header);
        std::string bytes = header;
        bytes.resize(30, '\x01');
        const KitLoad loaded = LoadThroughKit(Bytes(bytes));
        // An accepted load keeps the declared width and has zeros from byte 16 on; a refusal must
        // come as a wrapped reader error.
        if (loaded.accepted) {
            EXPECT_EQ(loaded.image.Width, 16384);
            EXPECT_EQ(std::count(loaded.image.Bits.begin() + 16, loaded.image.Bits.end(), 0),
                      static_cast<ptrdiff_t>(loaded.image.Bits.size() - 16));
        } else {
            EXPECT_THAT(loaded.message, MatchesRegex(Wrapped + ".*"));
        }
    }
}

TEST(PortableMapFormats, ClassesDeclareTheirNamesMasksFeaturesAndOptions)
{
    RegisterImagingFormats();
    // Both writer options start at -1, the value the writer tests restore after using 0.
    EXPECT_EQ(GetOption(50), -1);
    EXPECT_EQ(GetOption(51), -1);
    const auto pbm = TImageFileFormat::CreateFileFormat<TPBMFileFormat>();
    EXPECT_FALSE(pbm->Features().Contains(ffSave));
    const auto pfm = TImageFileFormat::CreateFileFormat<TPFMFileFormat>();
    EXPECT_TRUE(pfm->ListPixelFormats().Contains(ifR32F));
    EXPECT_TRUE(pfm->ListPixelFormats().Contains(ifB32G32R32F));
    EXPECT_FALSE(pfm->ListPixelFormats().Contains(ifR32G32B32F));
}

// Writes the picture with the registered object of the class (the one whose options the option
// table reaches) and returns the file's bytes.
template <class Format> std::vector<uint8_t> Written(const TImageData &image)
{
    TDynImageDataArray images{image};
    std::vector<uint8_t> bytes;
    // Index 0 writes the single picture.
    EXPECT_TRUE(testsupport::RegisteredFormat<Format>().SaveToMemory(bytes, images, 0));
    return bytes;
}

TImageData Gradient(TImageFormat format, int width, int height)
{
    TImageData image;
    // The samples are filled from a multiply-and-shift of each byte offset, truncated to 16 bits,
    // so neighbours differ widely. The result is then converted to the wanted format, and the same
    // call always gives the same picture.
    AllocateImage(width, height, ifA16R16G16B16, image);
    for (size_t i = 0; i < image.Bits.size(); i += 2) {
        const auto v = static_cast<uint16_t>(i * 2654435761u >> 7);
        image.Bits[i] = static_cast<uint8_t>(v);
        image.Bits[i + 1] = static_cast<uint8_t>(v >> 8);
    }
    ConvertPixelFormat(image, format);
    return image;
}

TEST_F(PortableMapOracleTest, WrittenMapsReadBackToTheirSamplesInNetpbmImageMagickAndOurReader)
{
    struct Case {
        const char *name;
        TImageFormat format;
        std::function<std::vector<uint8_t>(const TImageData &)> write;
    };
    // The wrapper runs the writer with options 50 and 51 at 0, which makes the PGM and PPM writers
    // emit the text forms P2 and P3, and then restores -1 for the next case.
    const auto plain = [](auto writer) {
        return [writer](const TImageData &image) {
            SetOption(50, 0);
            SetOption(51, 0);
            std::vector<uint8_t> bytes = writer(image);
            SetOption(50, -1);
            SetOption(51, -1);
            return bytes;
        };
    };
    RegisterImagingFormats();
    const Case cases[] = {
        {"p5.pgm", ifGray8, Written<TPGMFileFormat>},
        {"p5-16.pgm", ifGray16, Written<TPGMFileFormat>},
        {"p2.pgm", ifGray8, plain(Written<TPGMFileFormat>)},
        {"p2-16.pgm", ifGray16, plain(Written<TPGMFileFormat>)},
        {"p6.ppm", ifR8G8B8, Written<TPPMFileFormat>},
        {"p6-16.ppm", ifR16G16B16, Written<TPPMFileFormat>},
        {"p3.ppm", ifR8G8B8, plain(Written<TPPMFileFormat>)},
        {"grey.pam", ifGray8, Written<TPAMFileFormat>},
        {"greya.pam", ifA8Gray8, Written<TPAMFileFormat>},
        {"grey16.pam", ifGray16, Written<TPAMFileFormat>},
        {"greya16.pam", ifA16Gray16, Written<TPAMFileFormat>},
        {"rgb.pam", ifR8G8B8, Written<TPAMFileFormat>},
        {"rgba.pam", ifA8R8G8B8, Written<TPAMFileFormat>},
        {"rgb16.pam", ifR16G16B16, Written<TPAMFileFormat>},
        {"rgba16.pam", ifA16R16G16B16, Written<TPAMFileFormat>},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const TImageData source = Gradient(c.format, 23, 5);
        const std::string path = dir_.Save(c.name, c.write(source));
        dir_.Run("pamfile", {QString::fromStdString(path)});
        // Netpbm's reading of the written file must equal the source's own samples.
        EXPECT_EQ(NetpbmSamples(dir_, path), RecordSamples(source));
        const OraclePicture magick = dir_.DecodeWithImageMagick(path, 16);
        std::vector<Samples> magickSamples;
        // wide is true for 16-bit sample formats, where ImageMagick's 16-bit samples are compared
        // unchanged.
        const bool wide = PixelFormatInfo(c.format).BytesPerPixel / PixelFormatInfo(c.format).ChannelCount == 2;
        for (const TFPColor &p : magick.pixels) {
            // Narrowing divides by 257, so 65535 becomes 255 and 257 becomes 1.
            const auto narrow = [&](uint32_t v) { return wide ? v : v / 257; };
            magickSamples.push_back({narrow(p.red), narrow(p.green), narrow(p.blue), narrow(p.alpha)});
        }
        EXPECT_EQ(magickSamples, RecordSamples(source));
        const KitLoad ours = LoadFile(path);
        ASSERT_TRUE(ours.accepted) << ours.message;
        EXPECT_EQ(ours.image.Format, c.format);
        // Our reader must give back exactly the bytes written, in the same format.
        EXPECT_EQ(ours.image.Bits, source.Bits);
    }
}

TEST_F(PortableMapOracleTest, WrittenFloatMapsKeepTheirFloatsBottomRowFirst)
{
    for (const TImageFormat format : {ifR32F, ifB32G32R32F}) {
        SCOPED_TRACE(PixelFormatInfo(format).Name);
        TImageData source;
        AllocateImage(4, 3, format, source);
        // Samples stay within 0..1: pfmtopam wraps larger ones instead of clipping them.
        const size_t count = source.Bits.size() / 4;
        for (size_t i = 0; i < count; ++i) {
            // i / (count - 1) spreads the samples evenly from 0 to 1 inclusive; the 12 grey
            // samples, for example, step by 1/11.
            const float value = static_cast<float>(i) / static_cast<float>(count - 1);
            std::memcpy(source.Bits.data() + 4 * i, &value, 4);
        }
        const std::string path = dir_.Save("floats.pfm", Written<TPFMFileFormat>(source));
        // FloatsOfPfm returns the top row first, so equality shows the file stores the bottom row
        // first.
        EXPECT_EQ(FloatsOfPfm(path), RecordFloats(source));
        const KitLoad ours = LoadFile(path);
        ASSERT_TRUE(ours.accepted) << ours.message;
        EXPECT_EQ(ours.image.Bits, source.Bits);

        // pfmtopam and ImageMagick read the same picture; both round to whole samples.
        const std::string pam = path + ".pam";
        Shell("pfmtopam -maxval 65535 < '" + path + "' > '" + pam + "'");
        const OraclePicture netpbm = ReadNetpbm(pam);
        const OraclePicture magick = dir_.DecodeWithImageMagick(path, 16);
        ASSERT_EQ(netpbm.pixels.size(), 12u);
        ASSERT_EQ(magick.pixels.size(), 12u);
        const std::vector<float> floats = RecordFloats(source);
        const int channels = format == ifR32F ? 1 : 3;
        // Only the first float of each pixel is checked against the tools, scaled to 65535, with 1
        // allowed for their rounding.
        for (size_t p = 0; p < 12; ++p) {
            const float red = floats[p * static_cast<size_t>(channels)];
            EXPECT_NEAR(netpbm.pixels[p].red, red * 65535, 1.0) << p;
            EXPECT_NEAR(magick.pixels[p].red, red * 65535, 1.0) << p;
        }
    }
}

TEST(PortableMapWriters, TextLinesBreakAfterMoreThan65Characters)
{
    // The writers' options exist once the formats are registered.
    RegisterImagingFormats();
    TImageData grey;
    AllocateImage(20, 1, ifGray8, grey);
    std::fill(grey.Bits.begin(), grey.Bits.end(), 100);
    SetOption(50, 0);
    const std::vector<uint8_t> bytes = Written<TPGMFileFormat>(grey);
    SetOption(50, -1);
    // Width, height and MAXVAL each get their own line.
    std::string expected = "P2\n20\n1\n255\n";
    for (int i = 0; i < 20; ++i)
        expected += i == 16 ? "100 \n" : "100 ";
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), expected);

    TImageData colour;
    AllocateImage(4, 1, ifR8G8B8, colour);
    // The record holds blue, green, red, so bytes 1, 2, 3 appear in the file as 3 2 1; the output
    // ends with a space and no line feed.
    colour.Bits = {1, 2, 3, 1, 2, 3, 1, 2, 3, 1, 2, 3};
    SetOption(51, 0);
    const std::vector<uint8_t> text = Written<TPPMFileFormat>(colour);
    SetOption(51, -1);
    EXPECT_EQ(std::string(text.begin(), text.end()), "P3\n4\n1\n255\n3 2 1 3 2 1 3 2 1 3 2 1 ");
}

TEST(PortableMapWriters, PicturesTheClassCannotWriteAreConverted)
{
    struct Case {
        const char *what;
        std::function<std::vector<uint8_t>(const TImageData &)> write;
        TImageFormat source;
        std::string header;
    };
    // Formats the writers cannot take are converted first. Floats, 16-bit colour and 32-bit grey
    // become 16-bit samples (MAXVAL 65535), while 8-bit sources and packed A4R4G4B4 keep MAXVAL
    // 255. Grey goes to PPM as colour. PFM takes an index picture as colour (PF) and grey as one
    // channel (Pf), in both cases with scale -1, that is, little-endian.
    const Case cases[] = {
        {"PGM of floats", Written<TPGMFileFormat>, ifA32R32G32B32F, "P5\n2\n1\n65535\n"},
        {"PGM of 8-bit colour", Written<TPGMFileFormat>, ifA8R8G8B8, "P5\n2\n1\n255\n"},
        {"PGM of 16-bit colour", Written<TPGMFileFormat>, ifA16R16G16B16, "P5\n2\n1\n65535\n"},
        {"PPM of 32-bit grey", Written<TPPMFileFormat>, ifGray32, "P6\n2\n1\n65535\n"},
        {"PPM of 8-bit grey", Written<TPPMFileFormat>, ifA8Gray8, "P6\n2\n1\n255\n"},
        {"PAM of floats", Written<TPAMFileFormat>, ifR32G32B32F,
         "P7\nWIDTH 2\nHEIGHT 1\nDEPTH 3\nMAXVAL 65535\nTUPLTYPE RGB\nENDHDR\n"},
        {"PAM of 32-bit grey", Written<TPAMFileFormat>, ifGray32,
         "P7\nWIDTH 2\nHEIGHT 1\nDEPTH 1\nMAXVAL 65535\nTUPLTYPE GRAYSCALE\nENDHDR\n"},
        {"PAM of packed colour with alpha", Written<TPAMFileFormat>, ifA4R4G4B4,
         "P7\nWIDTH 2\nHEIGHT 1\nDEPTH 4\nMAXVAL 255\nTUPLTYPE RGB_ALPHA\nENDHDR\n"},
        {"PFM of an index", Written<TPFMFileFormat>, ifIndex8, "PF\n2\n1\n-1\n"},
        {"PFM of grey", Written<TPFMFileFormat>, ifGray16, "Pf\n2\n1\n-1\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<uint8_t> bytes = c.write(Gradient(c.source, 2, 1));
        // Only the header is compared, and min keeps the comparison within a shorter output.
        EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + std::min(bytes.size(), c.header.size())), c.header);
    }
}

} // namespace
