/*
 * Checks how the format guesser scores the leading bytes of a stream against an optional extension
 * or file name and returns the best format. Each case in the table is placed after three bytes of
 * other data in a memory stream, which must come back at the position it had on entry. The small
 * byte builders write multi-byte fields in little-endian order. Further tests cover a stream that
 * reports more bytes than it can deliver, a missing stream, the file-name overload, and OpenRaster
 * archives that need a registered reader to confirm them. The last tests map extensions to formats
 * and back.
 */
#include "Exceptions.h"
#include "ImageFormatDetection.h"
#include "ImageFormatRegistry.h"
#include "MessageOf.h"
#include "TestSupport.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// Each int is narrowed to a byte, so character literals and values such as 0xFF can share one
// list; a value above 255 would wrap.
Bytes B(std::initializer_list<int> values)
{
    Bytes bytes;
    for (int v : values)
        bytes.push_back(static_cast<uint8_t>(v));
    return bytes;
}

// Copies only the characters, with no terminating zero, so a signature's length is exactly that of
// its text.
Bytes Text(const std::string &text)
{
    return Bytes(text.begin(), text.end());
}

// The left operand is taken by value so the bytes can be appended to it and returned; chained uses
// build a header from left to right.
Bytes operator+(Bytes a, const Bytes &b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

Bytes Zeros(size_t count)
{
    return Bytes(count, 0);
}

// Little-endian: U32(0x1C000000) gives the bytes 00 00 00 1C, and U32(40) gives 28 00 00 00.
Bytes U32(uint32_t v)
{
    return B({int(v & 0xFF), int((v >> 8) & 0xFF), int((v >> 16) & 0xFF), int(v >> 24)});
}

// A 40-byte stream starting "BM" whose size field holds `size`.
Bytes BmpHeader(uint32_t size)
{
    // 2 + 4 + 34 = 40 bytes, so BmpHeader(40) states exactly the length that follows the entry
    // position and scores two, while BmpHeader(41) scores only one.
    return Text("BM") + U32(size) + Zeros(34);
}

// 8 + 4 + 4 + 24 = 40 bytes; the reversed-bounds case passes a right value of 2 below a left value
// of 3.
Bytes OlderLazPaint(uint32_t left, uint32_t right)
{
    // width 10, height 5, a 4-byte caption block, then the bounds record
    return B({10, 0, 0, 0, 5, 0, 0, 0}) + U32(4) + Text("name") + U32(left) + U32(1) + U32(right) + U32(4) + U32(1) +
           U32(1);
}

// 8 + 8 + 2 + 4 = 22 bytes, with the depth at offset 16 and the descriptor at 17, whose low four
// bits give the alpha bits (0x28 has 8, as does a descriptor of 8).
Bytes TargaHeader(int colorMapType, int imageType, int mapLength, int mapEntrySize, int depth, int descriptor)
{
    return B({0, colorMapType, imageType, 0, 0, mapLength, 0, mapEntrySize}) + Zeros(8) + B({depth, descriptor}) +
           Zeros(4);
}

// Shortens the bytes to count, or pads them with zeros if count is larger; 17 bytes of a Targa
// header end just before the descriptor.
Bytes FirstBytes(Bytes bytes, size_t count)
{
    bytes.resize(count);
    return bytes;
}

// The extension may be empty, carry a leading dot or not, or be a whole path, and it is passed to
// the guesser as the hint.
struct DetectionCase {
    const char *name;
    Bytes bytes;
    std::string extension;
    TBGRAImageFormat expected;
};

// GoogleTest calls this overload to print a parameter, so a failure shows the case's name and not
// a dump of its bytes.
void PrintTo(const DetectionCase &c, std::ostream *out)
{
    *out << c.name;
}

// Every case runs behind three bytes of other data, so offsets and the remaining size count
// from the position on entry.
std::vector<DetectionCase> DetectionCases()
{
    // As the case names show, a full signature scores two points and a partial one or a matching
    // extension scores one; on a tie the format with the lower ordinal wins, which is why a
    // one-point BMP or TIFF loses to a ".jpg" hint.
    return {
        {"jpeg two points beat the extension", B({0xFF, 0xD8, 0xFF, 0xE0}) + Zeros(8), ".bmp", ifJpeg},
        {"jpeg one point ties and the lower ordinal wins", B({0xFF, 0xD8, 0x00, 0xE0}) + Zeros(8), ".bmp", ifJpeg},
        {"png", B({0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A}) + Zeros(8), "jpg", ifPng},
        {"gif89a", Text("GIF89a") + Zeros(8), ".png", ifGif},
        {"gif87a", Text("GIF87a") + Zeros(8), "", ifGif},
        {"pcx", B({0x0A, 5, 1, 8}) + Zeros(8), ".jpg", ifPcx},
        {"pcx with an odd depth", B({0x0A, 5, 1, 3}) + Zeros(8), "", ifUnknown},
        {"bmp with its size scores two", BmpHeader(40), ".jpg", ifBmp},
        {"bmp with a wrong size scores one", BmpHeader(41), ".jpg", ifJpeg},
        {"bmp with a wrong size and its extension", BmpHeader(41), ".bmp", ifBmp},
        {"bmpmiomap scores two", Text("RL") + B({1, 0}) + Zeros(8), ".bmp", ifBmpMioMap},
        {"bmpmiomap with an odd version scores one", Text("RL") + B({5, 0}) + Zeros(8), ".bmp", ifBmp},
        {"ico", B({0, 0, 1, 0, 1, 0}) + Zeros(8), "", ifIco},
        {"ico ties with the cur extension", B({0, 0, 1, 0, 1, 0}) + Zeros(8), ".cur", ifIco},
        {"cur", B({0, 0, 2, 0, 1, 0}) + Zeros(8), "", ifCur},
        {"icon without images", B({0, 0, 1, 0, 0, 0, 0x30, 0}) + Zeros(8), "", ifUnknown},
        {"paint.net with xml", Text("PDN3") + B({4, 0, 0, '<'}) + Zeros(4), ".jpg", ifPaintDotNet},
        {"paint.net without xml scores one", Text("PDN3") + B({4, 0, 0, 'x'}) + Zeros(4), ".jpg", ifJpeg},
        {"paint.net header longer than the stream", Text("PDN3") + B({5, 0, 0, '<'}) + Zeros(4), "", ifUnknown},
        {"phoxo scores two", Text("oXo ") + B({1, 0, 0, 0}), ".jpg", ifPhoxo},
        {"phoxo of another version scores one", Text("oXo ") + B({2, 0, 0, 0}), ".jpg", ifJpeg},
        {"lazpaint with header", Text("LazPaint") + Zeros(40), ".jpg", ifLazPaint},
        {"lazpaint header with a bad field", Text("LazPaint") + Zeros(24) + U32(1) + Zeros(12), "", ifUnknown},
        {"lazpaint header cut short", Text("LazPaint") + Zeros(39), "", ifUnknown},
        {"older lazpaint layout", OlderLazPaint(3, 5), "", ifLazPaint},
        {"older lazpaint with reversed bounds", OlderLazPaint(3, 2), "", ifUnknown},
        {"psd", Text("8BPS") + B({0, 1}) + Zeros(8), ".jpg", ifPsd},
        {"psb is not psd", Text("8BPS") + B({0, 2}) + Zeros(8), "", ifUnknown},
        {"targa", TargaHeader(0, 2, 0, 0, 32, 0x28), ".jpg", ifTarga},
        {"targa with colour map", TargaHeader(1, 1, 1, 24, 8, 0), "", ifTarga},
        {"targa with an odd colour map entry", TargaHeader(1, 1, 1, 15, 8, 0), "", ifUnknown},
        {"targa with as many alpha bits as depth", TargaHeader(0, 3, 0, 0, 8, 8), "", ifUnknown},
        {"targa header cut short", FirstBytes(TargaHeader(0, 2, 0, 0, 32, 0), 17), "", ifUnknown},
        {"tiff little-endian", Text("II") + B({42, 0}) + Zeros(8), "", ifTiff},
        {"tiff big-endian", Text("MM") + B({0, 42}) + Zeros(8), "", ifTiff},
        {"tiff ties with the jpeg extension", Text("II") + B({42, 0}) + Zeros(8), ".jpg", ifJpeg},
        {"xpm 3", Text("/* XPM */\n"), "", ifXPixMap},
        {"xpm 2", Text("! XPM2\n  "), "", ifXPixMap},
        {"svg with declaration", Text("<?xml version=\"1.0\"?><svg>"), "", ifSvg},
        {"svg without declaration", Text("<svg xmlns=\"\">"), "", ifSvg},
        {"svg after a byte-order mark and a comment", B({0xEF, 0xBB, 0xBF}) + Text("<!-- x -->\n<svg\n>"), "", ifSvg},
        {"xml of another kind", Text("<?xml version=\"1.0\"?><html>"), "", ifUnknown},
        {"portable pixmap", Text("P6\n1 1\n255\n"), "", ifPortableAnyMap},
        {"portable arbitrary map is not scored", Text("P7\nWIDTH 1\n"), "", ifUnknown},
        {"webp", Text("RIFF") + U32(4) + Text("WEBPVP8 "), ".jpg", ifWebP},
        {"riff of another kind", Text("RIFF") + U32(4) + Text("WAVEfmt "), "", ifUnknown},
        {"avif", U32(0x1C000000) + Text("ftypavif"), ".jpg", ifAvif},
        {"avif sequence", U32(0x1C000000) + Text("ftypavis"), "", ifAvif},
        {"heif image", U32(0x1C000000) + Text("ftypmif1"), "", ifAvif},
        {"heic brand", U32(0x1C000000) + Text("ftypheic"), "", ifUnknown},
        {"text", Text("hello, world"), "", ifUnknown},
        {"whole file name as hint", Text("hello, world"), "/some/dir/photo.GIF", ifGif},
        {"five bytes with a hint", Text("GIF89"), "GIF", ifGif},
        {"five bytes without a hint", Text("GIF89"), "", ifUnknown},
        {"empty stream with a hint", {}, ".png", ifPng},
    };
}

// The fixture adds nothing of its own; each test reads its DetectionCase through GetParam.
class Detection : public testing::TestWithParam<DetectionCase> {};

TEST_P(Detection, ScoresTheLeadingBytes)
{
    const DetectionCase &c = GetParam();
    // The three bytes "abc" come before the case, so a guesser that reads from offset zero, or
    // does not seek back to position 3, fails.
    TMemoryStream stream(Text("abc") + c.bytes);
    stream.SetPosition(3);
    EXPECT_EQ(GuessImageFormat(&stream, c.extension), c.expected);
    EXPECT_EQ(stream.Position(), 3);
}

INSTANTIATE_TEST_SUITE_P(Signatures, Detection, testing::ValuesIn(DetectionCases()),
                         [](const testing::TestParamInfo<DetectionCase> &info) {
                             // Test names may hold only letters, digits and underscores, so each
                             // other character of the case name becomes '_'.
                             std::string name = info.param.name;
                             for (char &ch : name)
                                 if (!std::isalnum(static_cast<unsigned char>(ch)))
                                     ch = '_';
                             return name;
                         });

// A stream whose size promises 100 bytes more than it delivers.
class OverstatedStream : public TStream {
public:
    // Size adds 100 to the real length, so a guesser that trusts Size expects more bytes than Read
    // will return.
    explicit OverstatedStream(Bytes bytes) : bytes_(std::move(bytes)) {}
    int64_t Read(void *buffer, int64_t count) override
    {
        // The count is clipped to what remains, so a read near the end returns fewer bytes than
        // requested.
        const int64_t n = std::min<int64_t>(count, static_cast<int64_t>(bytes_.size()) - position_);
        std::copy_n(bytes_.begin() + position_, n, static_cast<uint8_t *>(buffer));
        position_ += n;
        return n;
    }
    int64_t Write(const void *, int64_t) override { return 0; }
    int64_t Size() const override { return static_cast<int64_t>(bytes_.size()) + 100; }
    void SetSize(int64_t) override {}
    int64_t Position() const override { return position_; }
    void SetPosition(int64_t position) override { position_ = position; }

private:
    Bytes bytes_;
    int64_t position_ = 0;
};

// The same five bytes with a hint give ifGif in a memory stream, but here the short read discards
// the extension's score as well, and the stream stays at 5, where the read stopped.
TEST(DetectionFailures, ShortLeadingReadClearsEveryScoreAndLeavesThePosition)
{
    OverstatedStream stream(Text("GIF89"));
    EXPECT_EQ(GuessImageFormat(&stream, ".gif"), ifUnknown);
    EXPECT_EQ(stream.Position(), 5);
}

// Without a stream only the extension is scored, and its case does not matter: "photo.TIFF" still
// gives ifTiff.
TEST(DetectionFailures, WithoutStreamOnlyTheExtensionCounts)
{
    EXPECT_EQ(GuessImageFormat(nullptr, "photo.TIFF"), ifTiff);
    EXPECT_EQ(GuessImageFormat(nullptr, ""), ifUnknown);
}

// The file's content outweighs its name (a PNG named .bmp), a three-byte file falls back to its
// extension, and a missing path or a directory gives ifUnknown.
TEST(DetectionByFileName, UsesContentThenTheExtensionAndNeverRaises)
{
    QTemporaryDir dir;
    const std::string pngNamedBmp = dir.filePath("picture.bmp").toStdString();
    testsupport::WriteFileBytes(pngNamedBmp, B({0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A}) + Zeros(8));
    EXPECT_EQ(GuessImageFormat(pngNamedBmp), ifPng);

    const std::string tinyGif = dir.filePath("tiny.gif").toStdString();
    testsupport::WriteFileBytes(tinyGif, Text("GIF"));
    EXPECT_EQ(GuessImageFormat(tinyGif), ifGif);

    EXPECT_EQ(GuessImageFormat(dir.filePath("missing.png").toStdString()), ifUnknown);
    EXPECT_EQ(GuessImageFormat(dir.path().toStdString()), ifUnknown);
}

// Accepts archives whose first entry is the OpenRaster mimetype; counts live instances.
class OpenRasterProbe : public TFPCustomImageReader {
public:
    OpenRasterProbe() { ++alive; }
    ~OpenRasterProbe() override { --alive; }
    static inline int alive = 0;
    static inline int64_t probedAt = -1;

protected:
    bool ProbeImageData(TStream &stream) override
    {
        probedAt = stream.Position();
        const Bytes head = stream.ReadAll(54);
        return head.size() == 54 && std::string(head.begin() + 30, head.end()) == "mimetypeimage/openraster";
    }
    void ReadImageData(TStream &, TFPCustomImage &) override {}
};

// Throws from inside the probe, so the test can check that the exception reaches the caller and
// the reader is still destroyed.
class ThrowingProbe : public OpenRasterProbe {
protected:
    bool ProbeImageData(TStream &) override { throw Exception("broken archive"); }
};

// The registry keeps its state between the steps of this test: a second registration for
// ifOpenRaster replaces the first factory, which is how the throwing probe comes into use.
TEST(DetectionOfArchives, OpenRasterNeedsItsReaderOnceOneIsRegistered)
{
    const Bytes zipHeader = B({0x50, 0x4B, 0x03, 0x04});
    const Bytes plainZip = zipHeader + Zeros(26) + Text("readme.txt") + Zeros(20);
    const Bytes openRaster = zipHeader + Zeros(26) + Text("mimetypeimage/openraster") + Zeros(8);

    // Before registration any ZIP signature counts as OpenRaster without a hint, but a ".jpg" hint
    // wins over it.
    ASSERT_FALSE(IsImageReaderRegistered(ifOpenRaster));
    EXPECT_EQ(MessageOf([] { CreateImageFormatReader(ifOpenRaster); }),
              "You need to call BGRAOpenRaster.RegisterOpenRasterFormat to read this image.");
    TMemoryStream unchecked(plainZip);
    EXPECT_EQ(GuessImageFormat(&unchecked, ""), ifOpenRaster);
    EXPECT_EQ(GuessImageFormat(&unchecked, ".jpg"), ifJpeg);

    // Once a reader is registered, the guesser asks it to confirm the archive: the probe runs at
    // the entry position 2, the stream is returned there, and a ZIP of another kind gives
    // ifUnknown.
    RegisterImageReader(ifOpenRaster, ReaderFactoryOf<OpenRasterProbe>());
    TMemoryStream document(Text("xy") + openRaster);
    document.SetPosition(2);
    EXPECT_EQ(GuessImageFormat(&document, ".jpg"), ifOpenRaster);
    EXPECT_EQ(OpenRasterProbe::probedAt, 2);
    EXPECT_EQ(document.Position(), 2);
    TMemoryStream other(plainZip);
    EXPECT_EQ(GuessImageFormat(&other, ""), ifUnknown);
    EXPECT_EQ(OpenRasterProbe::alive, 0);

    RegisterImageReader(ifOpenRaster, ReaderFactoryOf<ThrowingProbe>());
    TMemoryStream failing(openRaster);
    EXPECT_THROW(GuessImageFormat(&failing, ""), Exception);
    EXPECT_EQ(OpenRasterProbe::alive, 0);
}

// The text may be a bare extension, a file name, or a path.
struct ExtensionCase {
    std::string text;
    TBGRAImageFormat expected;
};

// Only the last dot after the last '/' counts, so "/a.b/c" and "folder/" have no extension,
// ".jpg." has an empty one, and a bare "png" is taken as an extension; case is ignored.
TEST(ExtensionMapping, FromExtensionTakesTheLastDotOfTheNamePart)
{
    const ExtensionCase cases[] = {
        {"IMG.TIFF", ifTiff},  {"png", ifPng},         {"photo.2023.jpg", ifJpeg}, {"archive.tar.gz", ifUnknown},
        {"/a.b/c", ifUnknown}, {".APNG", ifPng},       {"scan.oXo", ifPhoxo},      {"/x/y/map.PPM", ifPortableAnyMap},
        {"", ifUnknown},       {"folder/", ifUnknown}, {"ÉTÉ.JPEG", ifJpeg},       {".jpg.", ifUnknown},
    };
    for (const ExtensionCase &c : cases)
        EXPECT_EQ(ImageFormatFromExtension(c.text), c.expected) << c.text;
}

// ifCur and ifBmpMioMap share the extension of ifIco and ifBmp, so they cannot round-trip and the
// loop skips them; it runs from ifJpeg up to ImageFormatCount.
TEST(ExtensionMapping, BackAndForthExceptTheAsymmetricFormats)
{
    EXPECT_EQ(ExtensionOfImageFormat(ifUnknown), "?");
    EXPECT_EQ(ExtensionOfImageFormat(ifCur), "ico");
    EXPECT_EQ(ExtensionOfImageFormat(ifBmpMioMap), "bmp");
    EXPECT_EQ(ExtensionOfImageFormat(ifPhoxo), "oXo");
    EXPECT_EQ(ExtensionOfImageFormat(ifPortableAnyMap), "ppm");
    EXPECT_EQ(ExtensionOfImageFormat(ifTiff), "tif");
    for (int f = ifJpeg; f < ImageFormatCount; ++f) {
        const auto format = static_cast<TBGRAImageFormat>(f);
        if (format == ifCur || format == ifBmpMioMap)
            continue;
        EXPECT_EQ(ImageFormatFromExtension(ExtensionOfImageFormat(format)), format) << ExtensionOfImageFormat(format);
    }
}

} // namespace
