/*
 * Checks the PSD reader in two ways: against ImageMagick's decoding of files that ImageMagick
 * writes, and against small documents assembled byte by byte, whose expected pixels follow from
 * the colour formulas written out in the tests. PsdBuilder lays down the big-endian header, the
 * three length-prefixed sections and the compression word, then copies its data bytes as they are.
 * FirstPixel and Decode wrap it for one-pixel pictures. Further tests cover PackBits rows, the
 * resolution resource, the message given for each unreadable input, stream positioning, stopping
 * through OnProgress, and a target swapped out by OnCreateImage.
 */
#include "BGRABitmap.h"
#include "BGRAReadPSD.h"
#include "MessageOf.h"
#include "OracleImages.h"

#include <QTemporaryDir>
#include <cmath>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// Writes the low 16 bits high byte first, the byte order of every PSD field; 0x1234 becomes 0x12,
// 0x34.
void PutU16(std::vector<uint8_t> &out, uint32_t v)
{
    out.push_back(static_cast<uint8_t>(v >> 8));
    out.push_back(static_cast<uint8_t>(v));
}

// High half, then low half, so 300 << 16 gives 01 2C 00 00.
void PutU32(std::vector<uint8_t> &out, uint32_t v)
{
    PutU16(out, v >> 16);
    PutU16(out, v & 0xFFFF);
}

// A four-byte length followed by the bytes, the layout of the colour mode, resource and layer
// sections; an empty section is four zero bytes.
void PutSection(std::vector<uint8_t> &out, const std::vector<uint8_t> &section)
{
    PutU32(out, static_cast<uint32_t>(section.size()));
    out.insert(out.end(), section.begin(), section.end());
}

// The numbers stored in the header's colour mode word.
enum Mode : uint16_t { Bitmap = 0, Grey = 1, Indexed = 2, Rgb = 3, Cmyk = 4, Duotone = 8, Lab = 9 };

// A Photoshop document assembled section by section; `data` follows the compression word.
struct PsdBuilder {
    // The defaults describe a 1 x 1 raw 8-bit RGB picture, so three data bytes make exactly one
    // pixel.
    uint16_t channels = 3;
    uint32_t rows = 1;
    uint32_t columns = 1;
    uint16_t depth = 8;
    uint16_t mode = Rgb;
    std::vector<uint8_t> colorModeData;
    std::vector<uint8_t> resources;
    std::vector<uint8_t> layers;
    uint16_t compression = 0;
    std::vector<uint8_t> data;

    std::vector<uint8_t> Build() const
    {
        // Signature 8BPS, version word 1 and six reserved zero bytes.
        std::vector<uint8_t> out{'8', 'B', 'P', 'S', 0, 1, 0, 0, 0, 0, 0, 0};
        PutU16(out, channels);
        // Height is written before width: rows, then columns.
        PutU32(out, rows);
        PutU32(out, columns);
        PutU16(out, depth);
        PutU16(out, mode);
        PutSection(out, colorModeData);
        PutSection(out, resources);
        PutSection(out, layers);
        // 0 is raw and 1 is PackBits, as used in these tests; the reader refuses 2 and 3.
        PutU16(out, compression);
        out.insert(out.end(), data.begin(), data.end());
        return out;
    }
};

// An image resource: signature, id, then the name as a length byte and its characters, padded so
// that the length byte plus the name is even. An empty name takes two bytes; "r" and "odd" need no
// pad. The data is not padded, so a caller placing a block after odd-sized data adds the zero
// itself.
std::vector<uint8_t> ResourceBlock(uint16_t id, const std::string &name, const std::vector<uint8_t> &data)
{
    std::vector<uint8_t> out{'8', 'B', 'I', 'M'};
    PutU16(out, id);
    out.push_back(static_cast<uint8_t>(name.size()));
    out.insert(out.end(), name.begin(), name.end());
    if ((name.size() + 1) % 2)
        out.push_back(0);
    PutU32(out, static_cast<uint32_t>(data.size()));
    out.insert(out.end(), data.begin(), data.end());
    return out;
}

TBGRABitmap Decode(const std::vector<uint8_t> &bytes)
{
    return oracle::DecodeBytes<TBGRAReaderPSD>(bytes);
}

// The first pixel of a picture in the given layout.
TBGRAPixel FirstPixel(uint16_t mode, uint16_t depth, uint16_t channels, const std::vector<uint8_t> &data,
                      const std::vector<uint8_t> &colorModeData = {})
{
    // A 1 x 1 raw picture, so data lists one sample per channel, in channel order.
    PsdBuilder b;
    b.mode = mode;
    b.depth = depth;
    b.channels = channels;
    b.colorModeData = colorModeData;
    b.data = data;
    return Decode(b.Build()).GetPixelAt(0, 0);
}

// The 8-bit value the bitmap stores for a 16-bit channel.
uint8_t To8(double v)
{
    // Clamping before the cast makes an overshooting formula saturate: 76088 becomes 65535 and a
    // negative value becomes 0, instead of wrapping.
    return ColorChannel16To8(static_cast<uint16_t>(std::clamp(v, 0.0, 65535.0)));
}

} // namespace

TEST(PsdReader, MatchesImageMagickOnItsFiles)
{
    ASSERT_TRUE(oracle::HaveOracles()) << "ImageMagick is needed";
    // Each case writes its caseN.psd here; the directory is removed when dir goes out of scope.
    QTemporaryDir dir;
    const QString source = oracle::MakeSource(dir);
    const QString withAlpha = oracle::MakeSource(dir, true);
    struct Case {
        const char *name;
        QStringList arguments;    // %1 is the output file
        QStringList expectedFrom; // ImageMagick's reading of these arguments instead of the file's
        // The largest difference allowed per sample against the reference.
        int tolerance;
    };
    const QStringList eight{"-depth", "8"};
    const QStringList noLayers{"-define", "psd:write-layers=false"};
    const std::vector<Case> cases{
        {"RGB 8-bit RLE with layer", QStringList{source} + eight + QStringList{"%1"}, {}, 0},
        {"RGB 8-bit raw", QStringList{source} + eight + QStringList{"-compress", "None", "%1"}, {}, 0},
        {"RGB 8-bit without layers", QStringList{source} + eight + noLayers + QStringList{"%1"}, {}, 0},
        {"grey 8-bit", QStringList{source} + eight + QStringList{"-colorspace", "gray", "%1"}, {}, 0},
        {"grey 8-bit raw",
         QStringList{source} + eight + QStringList{"-colorspace", "gray", "-compress", "None", "%1"},
         {},
         0},
        // ImageMagick blends a merged picture with alpha on reading and cannot read its own
        // indexed files back; the pixels it wrote are the reference there.
        {"RGBA 8-bit", QStringList{withAlpha} + eight + QStringList{"%1"}, QStringList{withAlpha} + eight, 0},
        {"indexed 8-bit", QStringList{source} + eight + QStringList{"-colors", "40", "-type", "Palette", "%1"},
         QStringList{source} + eight + QStringList{"-colors", "40", "-type", "Palette"}, 1},
        {"RGB 16-bit RLE", {source, "-depth", "16", "%1"}, {}, 1},
        {"RGB 16-bit raw", {source, "-depth", "16", "-compress", "None", "%1"}, {}, 1},
        {"grey 16-bit RLE", {source, "-depth", "16", "-colorspace", "gray", "%1"}, {}, 1},
        {"grey 16-bit raw without layers",
         QStringList{source, "-depth", "16", "-colorspace", "gray", "-compress", "None"} + noLayers + QStringList{"%1"},
         {},
         1},
    };
    // Numbers each case's output file so that no case reads another's.
    int index = 0;
    for (const Case &c : cases) {
        const QString psd = dir.filePath(QString("case%1.psd").arg(index++));
        oracle::RunConvert(oracle::WithOutput(c.arguments, psd));
        QByteArray expected;
        if (c.expectedFrom.isEmpty()) {
            // When a case names no other source, frame 0 of the written file is the reference.
            expected = oracle::MagickPixels(psd + "[0]");
        } else {
            // Otherwise convert rereads the source with the listed arguments and writes raw 8-bit
            // RGBA to standard output, which becomes the reference; a nonzero exit code fails the
            // test.
            ASSERT_EQ(testsupport::RunProgram(oracle::Convert, c.expectedFrom + QStringList{"-depth", "8", "RGBA:-"},
                                              &expected),
                      0);
        }
        const TBGRABitmap decoded = Decode(testsupport::ReadFileBytes(psd.toStdString()));
        // Every case comes from the same source, so each decoded picture must be 13 pixels wide.
        ASSERT_EQ(decoded.Width(), 13) << c.name;
        oracle::ExpectPixelsNear(decoded, expected, c.tolerance, c.name);
    }
}

TEST(PsdReader, ConvertsCmykLabAndFloatSamplesByTheirFormulas)
{
    struct Case {
        const char *name;
        uint16_t mode, depth, channels;
        std::vector<uint8_t> data; // one pixel, channel after channel
        TBGRAPixel expected;
    };
    // 8-bit CMYK stores 255 - ink: C = (255 - 155) x 257 = 25700, M = 50 x 257 = 12850, Y = 0, K = 10 x 257 = 2570.
    const TBGRAPixel cmyk8 = BGRA(To8(65535 - 25700 - 2570 + 12850 / 10), To8(65535 - 12850 - 2570 + 25700 / 10),
                                  To8(65535 - 2570 + 25700 / 10 + 12850 / 10));
    // 16-bit CMYK: C = 40000, M = 0, Y = 65535, K = 0 after inversion.
    const TBGRAPixel cmyk16 =
        BGRA(To8(65535 - 40000 + 65535 / 10), To8(65535 + 40000 / 10 + 65535 / 10), To8(65535 - 65535 + 40000 / 10));
    // Lab 8-bit: L = 200/255, a = (178-128)/127, b = (28-128)/127.
    const float l = 200 / 255.0f, a = 50 / 127.0f, bb = -100 / 127.0f;
    // Red adds three quarters of a and a quarter of b, green subtracts a quarter of a, and blue
    // subtracts b, each scaled to 16 bits. In lab16 below, a is about -0.5 and red takes the whole
    // of a, giving about 0 before clamping, while green still follows L - 0.25a.
    const TBGRAPixel lab8 = BGRA(To8(std::lrint((l + 0.75f * a + 0.25f * bb) * 65535.0f)),
                                 To8(std::lrint((l - 0.25f * a) * 65535.0f)), To8(std::lrint((l - bb) * 65535.0f)));
    // Lab 16-bit with a < 0: L = 0.5, a = -0.5, b = 0.
    const TBGRAPixel lab16 = BGRA(To8(std::lrint((32768 / 65535.0f + (16384 - 32768) / 32767.0f) * 65535.0f)),
                                  To8(std::lrint((32768 / 65535.0f + 0.25f * 16384 / 32767.0f) * 65535.0f)),
                                  To8(std::lrint(32768 / 65535.0f * 65535.0f)));
    // 32-bit samples: the bit pattern u gives v = (u - 1024000000) / 40960000, then 65535 x v^gamma.
    const uint32_t u = 1024000000 + 20480000; // v = 0.5
    // u lies 20480000 above the offset, so v = 0.5. Grey raises it to the power 1.3, and RGB to
    // 2.7.
    const uint8_t grey = To8(std::lrint(65535.0f * std::pow(0.5f, 1.3f)));
    const uint8_t rgb = To8(std::lrint(65535.0f * std::pow(0.5f, 2.7f)));
    // One big-endian 32-bit sample.
    const auto be32 = [](uint32_t v) {
        return std::vector<uint8_t>{static_cast<uint8_t>(v >> 24), static_cast<uint8_t>(v >> 16),
                                    static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v)};
    };
    std::vector<uint8_t> float3 = be32(u);
    // The green sample: 1000000000 lies below the offset, so v is negative, and the case expects
    // 0.
    const auto low = be32(1000000000);
    // The blue sample: (1070000000 - 1024000000) / 40960000 is about 1.12, above 1, and the case
    // expects 255.
    const auto high = be32(1070000000);
    float3.insert(float3.end(), low.begin(), low.end());
    float3.insert(float3.end(), high.begin(), high.end());
    // Traced: in cmyk8, red is 65535 - 25700 - 2570 + 1285 = 38550, and blue is 66820, which
    // clamps to 65535. In cmyk16, the raw cyan 0x63BF = 25535 inverts to 40000, and green 65535 +
    // 4000 + 6553 = 76088 also clamps. A fifth channel after CMYK is ignored, so that case expects
    // the same pixel.
    const std::vector<Case> cases{
        {"CMYK 8-bit", Cmyk, 8, 4, {155, 205, 255, 245}, cmyk8},
        {"CMYK 8-bit with a spot channel", Cmyk, 8, 5, {155, 205, 255, 245, 0}, cmyk8},
        {"CMYK 16-bit", Cmyk, 16, 4, {0x63, 0xBF, 0xFF, 0xFF, 0, 0, 0xFF, 0xFF}, cmyk16},
        {"Lab 8-bit", Lab, 8, 3, {200, 178, 28}, lab8},
        {"Lab 16-bit", Lab, 16, 3, {0x80, 0x00, 0x40, 0x00, 0x80, 0x00}, lab16},
        {"Lab with four channels is RGBA", Lab, 8, 4, {200, 178, 28, 99}, BGRA(200, 178, 28, 99)},
        {"32-bit grey", Grey, 32, 1, be32(u), BGRA(grey, grey, grey)},
        {"32-bit RGB", Rgb, 32, 3, float3, BGRA(rgb, 0, 255)},
    };
    for (const Case &c : cases)
        EXPECT_EQ(FirstPixel(c.mode, c.depth, c.channels, c.data), c.expected) << c.name;
}

TEST(PsdReader, ReadsEachChannelLayout)
{
    struct Case {
        const char *name;
        uint16_t mode, depth, channels;
        std::vector<uint8_t> colorModeData;
        std::vector<uint8_t> data;
        TBGRAPixel expected;
    };
    // An indexed picture's colour mode data is 256 reds, then 256 greens, then 256 blues, so entry
    // 5 sits at offsets 5, 261 and 517.
    std::vector<uint8_t> palette(768, 0);
    palette[5] = 10;        // red of entry 5
    palette[256 + 5] = 20;  // green
    palette[512 + 5] = 255; // blue
    std::vector<uint8_t> longPalette = palette;
    // Grows the palette to 1000 bytes of 0xEE filler; the 232 bytes beyond 768 must be skipped
    // without changing entry 5.
    longPalette.resize(1000, 0xEE);
    // The duotone case's five bytes of mode data are skipped and its sample is read as grey. In
    // 1-bit data the set top bit of 0x80 makes the single pixel black. The last two cases expect
    // BGRAPixelTransparent, showing that nothing is written for those layouts.
    const std::vector<Case> cases{
        {"grey 255 stays 255", Grey, 8, 1, {}, {255}, BGRA(255, 255, 255)},
        {"duotone as grey, its data skipped", Duotone, 8, 1, {1, 2, 3, 4, 5}, {100}, BGRA(100, 100, 100)},
        {"grey with alpha", Grey, 8, 2, {}, {100, 50}, BGRA(100, 100, 100, 50)},
        {"grey 16-bit", Grey, 16, 1, {}, {0x12, 0x34}, BGRA(To8(0x1234), To8(0x1234), To8(0x1234))},
        {"grey 16-bit with alpha", Grey, 16, 2, {}, {0xFF, 0xFF, 0x80, 0x00}, BGRA(255, 255, 255, 0x80)},
        {"grey 16-bit with 3 channels is RGB", Grey, 16, 3, {}, {0xFF, 0xFF, 0, 0, 0x80, 0x80}, BGRA(255, 0, 128)},
        {"RGBA with a spot channel", Rgb, 8, 5, {}, {1, 2, 3, 4, 5}, BGRA(1, 2, 3, 4)},
        {"RGBA 16-bit", Rgb, 16, 4, {}, {0xFF, 0xFF, 0, 0, 0x80, 0x80, 0x40, 0x40}, BGRA(255, 0, 128, 64)},
        {"RGBA 16-bit with a spot channel",
         Rgb,
         16,
         5,
         {},
         {0xFF, 0xFF, 0, 0, 0x80, 0x80, 0x40, 0x40, 1, 1},
         BGRA(255, 0, 128, 64)},
        {"indexed entries come back unchanged", Indexed, 8, 1, palette, {5}, BGRA(10, 20, 255)},
        {"indexed data past 768 bytes is skipped", Indexed, 8, 1, longPalette, {5}, BGRA(10, 20, 255)},
        {"bitmap: a set bit is black", Bitmap, 1, 1, {}, {0x80}, BGRA(0, 0, 0)},
        {"bitmap: a clear bit is white", Bitmap, 1, 1, {}, {0x00}, BGRA(255, 255, 255)},
        {"32-bit with more than 3 channels writes nothing",
         Rgb,
         32,
         4,
         {},
         std::vector<uint8_t>(16, 0x40),
         BGRAPixelTransparent},
        {"grey with 4 channels writes nothing", Grey, 8, 4, {}, {1, 2, 3, 4}, BGRAPixelTransparent},
    };
    for (const Case &c : cases)
        EXPECT_EQ(FirstPixel(c.mode, c.depth, c.channels, c.data, c.colorModeData), c.expected) << c.name;
}

TEST(PsdReader, UnpacksPackBitsRowsLocatedByTheirCounts)
{
    PsdBuilder b;
    // Four 16-bit columns make eight bytes per unpacked channel row.
    b.columns = 4;
    b.rows = 2;
    b.depth = 16;
    b.compression = 1;
    // Per channel row: a repeat of two zero bytes and a literal of six; counts are byte counts.
    std::vector<uint8_t> counts;
    std::vector<uint8_t> rows;
    // Channel-major order: both rows of red, then green, then blue, each row with its own two-byte
    // count.
    for (int c = 0; c < 3; ++c)
        for (int r = 0; r < 2; ++r) {
            // 0xFF is a repeat header for 1 - (-1) = 2 copies of 0x00, and 0x05 a literal of 6
            // bytes. Each row therefore unpacks to 00 00 10 20 30 40 c*100 r, the samples 0x0000,
            // 0x1020, 0x3040 and (c*100 << 8) | r.
            const std::vector<uint8_t> packed{
                0xFF, 0x00, 0x05, 0x10, 0x20, 0x30, 0x40, static_cast<uint8_t>(c * 100), static_cast<uint8_t>(r)};
            PutU16(counts, static_cast<uint32_t>(packed.size()));
            rows.insert(rows.end(), packed.begin(), packed.end());
        }
    // The whole count table comes before the first packed row.
    b.data = counts;
    b.data.insert(b.data.end(), rows.begin(), rows.end());
    const TBGRABitmap bitmap = Decode(b.Build());
    EXPECT_EQ(bitmap.GetPixelAt(0, 0), BGRA(0, 0, 0));
    // 0x1020 in every channel, whose 8-bit value is expected to be 0x10.
    EXPECT_EQ(bitmap.GetPixelAt(1, 1), BGRA(0x10, 0x10, 0x10));
    // Column 3 of row 1: red 1, green 100 x 256 + 1 = 25601, blue 200 x 256 + 1 = 51201 as 16-bit
    // samples.
    EXPECT_EQ(bitmap.GetPixelAt(3, 1), BGRA(To8(1), To8(100 * 256 + 1), To8(200 * 256 + 1)));
}

TEST(PsdReader, TakesTheResolutionFromResource1005)
{
    // The resource 1005 body: a 16.16 fixed-point horizontal value, its unit word and a word set
    // to 1, then the same three fields for the vertical.
    const auto resolution = [](uint32_t h, uint16_t hUnit, uint32_t v, uint16_t vUnit) {
        std::vector<uint8_t> data;
        PutU32(data, h);
        PutU16(data, hUnit);
        PutU16(data, 1);
        PutU32(data, v);
        PutU16(data, vUnit);
        PutU16(data, 1);
        return data;
    };
    struct Case {
        const char *name;
        std::vector<uint8_t> resources;
        TResolutionUnit unit;
        double x, y;
    };
    // Block 1000 ends on three data bytes, so a zero pad byte follows it; the reader must step
    // over that byte to find 1005.
    std::vector<uint8_t> afterOddBlock = ResourceBlock(1000, "odd", {1, 2, 3});
    afterOddBlock.push_back(0);
    const auto block = ResourceBlock(1005, "", resolution(300 << 16, 1, 150 << 16, 1));
    afterOddBlock.insert(afterOddBlock.end(), block.begin(), block.end());
    // 300 << 16 is 300.0 in 16.16, and 0x18000 is 1.5. With mixed units the result is per inch,
    // and 100 per centimetre becomes 254; unit 3 gives ruNone and keeps the raw values.
    const std::vector<Case> cases{
        {"per inch", ResourceBlock(1005, "", resolution(300 << 16, 1, 150 << 16, 1)), TResolutionUnit::ruPixelsPerInch,
         300, 150},
        {"vertical per centimetre", ResourceBlock(1005, "", resolution(72 << 16, 1, 100 << 16, 2)),
         TResolutionUnit::ruPixelsPerInch, 72, 100 * 2.54f},
        {"per centimetre, fraction", ResourceBlock(1005, "r", resolution(0x18000, 2, 0x18000, 0)),
         TResolutionUnit::ruPixelsPerCentimeter, 1.5, 1.5},
        {"unknown unit", ResourceBlock(1005, "", resolution(72 << 16, 3, 72 << 16, 1)), TResolutionUnit::ruNone, 72,
         72},
        {"after a block of odd size", afterOddBlock, TResolutionUnit::ruPixelsPerInch, 300, 150},
    };
    for (const Case &c : cases) {
        PsdBuilder b;
        b.resources = c.resources;
        // One pixel of data, so the decode itself succeeds.
        b.data = {1, 2, 3};
        const TBGRABitmap bitmap = Decode(b.Build());
        EXPECT_EQ(bitmap.ResolutionUnit, c.unit) << c.name;
        EXPECT_FLOAT_EQ(bitmap.ResolutionX, c.x) << c.name;
        EXPECT_FLOAT_EQ(bitmap.ResolutionY, c.y) << c.name;
    }
}

TEST(PsdReader, RefusesWhatItCannotRead)
{
    struct Case {
        const char *name;
        void (*change)(PsdBuilder &);
        std::string message;
    };
    // Raw rows cut short leave 2 of the 3 needed bytes. 1000 PackBits rows need a 6000-byte count
    // table against 3 data bytes. An indexed picture with no palette reads its first sample, 1, as
    // an index.
    const std::vector<Case> cases{
        {"no channel", [](PsdBuilder &b) { b.channels = 0; }, "Unknown/Unsupported PSD image type"},
        {"one 8-bit channel in RGB", [](PsdBuilder &b) { b.channels = 1; }, "Unknown/Unsupported PSD image type"},
        {"one bit in CMYK", [](PsdBuilder &b) { b.channels = 1, b.depth = 1, b.mode = Cmyk; },
         "Unknown/Unsupported PSD image type"},
        {"indexed with alpha", [](PsdBuilder &b) { b.channels = 2, b.mode = Indexed; },
         "Unknown/Unsupported PSD image type"},
        {"depth 7", [](PsdBuilder &b) { b.depth = 7; }, "Unknown/Unsupported PSD image type"},
        {"ZIP compression", [](PsdBuilder &b) { b.compression = 2; }, "Unknown compression type"},
        {"raw rows cut short", [](PsdBuilder &b) { b.data.resize(2); }, "Stream read error"},
        {"resources past the end", [](PsdBuilder &b) { b.resources.resize(10), b.data.clear(); }, "Stream read error"},
        {"count table past the end", [](PsdBuilder &b) { b.compression = 1, b.rows = 1000; }, "Stream read error"},
        {"empty palette", [](PsdBuilder &b) { b.channels = 1, b.mode = Indexed; }, "Palette index 1 out of range"},
    };
    for (const Case &c : cases) {
        PsdBuilder b;
        // Each case starts from the valid one-pixel RGB document and changes one thing.
        b.data = {1, 2, 3};
        c.change(b);
        std::vector<uint8_t> bytes = b.Build();
        // After the 10 declared resource bytes come the 4-byte layer length and the compression
        // word, 16 bytes in all once data is cleared; dropping 12 leaves only 4 bytes of the
        // resources.
        if (std::string(c.name) == "resources past the end")
            bytes.resize(bytes.size() - 12);
        EXPECT_EQ(MessageOf([&] { Decode(bytes); }), c.message) << c.name;
    }
    // Refused before the image is sized, so the target keeps its picture.
    PsdBuilder zip;
    // The picture would be 100000 rows tall, but compression 3 is refused first, so the 3 x 3
    // target keeps its height through the throw.
    zip.rows = 100000;
    zip.compression = 3;
    TMemoryStream zipStream(zip.Build());
    TBGRABitmap target(3, 3);
    EXPECT_THROW(TBGRAReaderPSD().ReadImage(&zipStream, &target), Exception);
    EXPECT_EQ(target.Height(), 3);

    std::vector<uint8_t> wrongSignature = PsdBuilder().Build();
    // Byte 3 is the last letter of the signature, so the document no longer starts with 8BPS.
    wrongSignature[3] = 'X';
    TMemoryStream stream(wrongSignature);
    EXPECT_FALSE(TBGRAReaderPSD().CheckStream(&stream));
}

TEST(PsdReader, ProbesTheSignatureAndReadsFromTheStartWhateverTheStreamPosition)
{
    // Makes the two protected steps public so they can be called directly.
    struct ExposedReader : TBGRAReaderPSD {
        using TBGRAReaderPSD::ProbeImageData;
        using TBGRAReaderPSD::ReadImageData;
    };
    PsdBuilder b;
    b.data = {10, 20, 30};
    std::vector<uint8_t> bytes = b.Build();
    // Changes the version word's low byte; probing still succeeds, so the probe depends on the
    // signature alone.
    bytes[5] = 9; // version
    TMemoryStream stream(bytes);
    ExposedReader reader;
    EXPECT_TRUE(reader.ProbeImageData(stream));
    // Probing leaves the stream at the position where it started.
    EXPECT_EQ(stream.Position(), 0);
    // Starting in the middle of the header, the reader still gets the first pixel, so it reads
    // from offset 0.
    stream.SetPosition(5);
    TBGRABitmap bitmap;
    reader.ReadImageData(stream, bitmap);
    EXPECT_EQ(bitmap.GetPixelAt(0, 0), BGRA(10, 20, 30));

    // A zero-wide picture with no data decodes to width 0 without throwing.
    b.columns = 0;
    b.data.clear();
    EXPECT_EQ(Decode(b.Build()).Width(), 0);
}

TEST(PsdReader, StopsQuietlyWhenTheProgressHandlerAsks)
{
    PsdBuilder b;
    b.rows = 4;
    b.channels = 1;
    b.mode = Grey;
    b.data = {10, 20, 30, 40};
    TMemoryStream stream(b.Build());
    TBGRAReaderPSD reader;
    std::vector<int> percents;
    bool ended = false;
    reader.OnProgress = [&](TFPImgProgressStage stage, int percent, bool, const TRect &, const std::string &,
                            bool &continueFlag) {
        percents.push_back(percent);
        ended |= stage == TFPImgProgressStage::psEnding;
        // Setting the flag to false in the 50 percent call stops the reading.
        continueFlag = percent < 50;
    };
    TBGRABitmap bitmap;
    reader.ReadImage(&stream, &bitmap);
    // The handler runs four times, with 0, 0, 25 and 50, and no psEnding call follows the stop.
    EXPECT_EQ(percents, (std::vector<int>{0, 0, 25, 50}));
    EXPECT_FALSE(ended);
    // Row 1 holds its sample while row 2 stays transparent: rows read before the stop are kept and
    // the rest are not written.
    EXPECT_EQ(bitmap.GetPixelAt(0, 1), BGRA(20, 20, 20));
    EXPECT_EQ(bitmap.GetPixelAt(0, 2), BGRAPixelTransparent);
}

TEST(PsdReader, LetsTheCreationCallbackReplaceTheTarget)
{
    PsdBuilder b;
    b.data = {10, 20, 30};
    TMemoryStream stream(b.Build());
    TBGRAReaderPSD reader;
    TBGRABitmap replacement;
    // The callback points image at another bitmap, which receives the pixels, while the target
    // passed to ReadImage stays 0 wide.
    reader.OnCreateImage = [&](TFPReaderPSD &, TFPCustomImage *&image) { image = &replacement; };
    TBGRABitmap target;
    reader.ReadImage(&stream, &target);
    EXPECT_EQ(target.Width(), 0);
    EXPECT_EQ(replacement.GetPixelAt(0, 0), BGRA(10, 20, 30));
}
