// The JPEG reader against djpeg's decode of files made at test time by cjpeg and ImageMagick.
#include "BGRABitmap.h"
#include "BGRAReadJpeg.h"
#include "Exceptions.h"
#include "FPImage.h"
#include "JpegDecompressor.h"
#include "ManyScanJpeg.h"
#include "Streams.h"
#include "TestSupport.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using Bytes = std::vector<uint8_t>;

// Holds the decoded size and the pixels in row-major order, top row first.
struct PnmImage {
    int width = 0;
    int height = 0;
    std::vector<TBGRAPixel> pixels;
};

// Reads the binary PGM or PPM that djpeg writes.
PnmImage ParsePnm(const Bytes &bytes)
{
    PnmImage image;
    // Position 2 skips the magic. The three numbers read are width, height and maximum sample
    // value, each preceded by whitespace. Header comments are not handled, and each sample is read
    // as one byte.
    size_t pos = 2;
    int fields[3] = {};
    for (int &field : fields) {
        while (pos < bytes.size() && std::isspace(bytes[pos]))
            ++pos;
        while (pos < bytes.size() && std::isdigit(bytes[pos]))
            field = field * 10 + (bytes[pos++] - '0');
    }
    // Skips the single whitespace byte that ends the header before the binary samples.
    ++pos;
    image.width = fields[0];
    image.height = fields[1];
    // P5 is greyscale with one byte a pixel. Anything else is read as P6 with red, green and blue
    // bytes, and at() throws if the data is shorter than the header claims.
    const bool grey = bytes.at(1) == '5';
    for (int i = 0; i < image.width * image.height; ++i) {
        if (grey) {
            const uint8_t v = bytes.at(pos++);
            image.pixels.push_back(BGRA(v, v, v));
        } else {
            image.pixels.push_back(BGRA(bytes.at(pos), bytes.at(pos + 1), bytes.at(pos + 2)));
            pos += 3;
        }
    }
    return image;
}

class JpegReaderTest : public testing::Test {
protected:
    void SetUp() override
    {
        // A missing tool fails the test instead of skipping it.
        if (!testsupport::HaveProgram("cjpeg") || !testsupport::HaveProgram("djpeg") ||
            !testsupport::HaveProgram("convert"))
            GTEST_FAIL() << "cjpeg, djpeg and ImageMagick are needed";
        ASSERT_TRUE(dir_.isValid());
        // Each test gets its own temporary directory with a freshly written source picture.
        source_ = Path("source.ppm");
        WriteSourcePicture(source_);
    }

    std::string Path(const std::string &name) const
    {
        return dir_.filePath(QString::fromStdString(name)).toStdString();
    }

    // A picture with smooth gradients and sharp edges, so every stage of the decoder matters.
    static void WriteSourcePicture(const std::string &path)
    {
        // Neither 173 nor 91 is a multiple of 8, so the picture ends in partial blocks on both
        // axes.
        const int width = 173, height = 91;
        std::string header = "P6\n" + std::to_string(width) + " " + std::to_string(height) + "\n255\n";
        Bytes bytes(header.begin(), header.end());
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                // Cells of 13 x 11 pixels alternate: even cells get green 230 and the others green
                // y * 2. Red ramps with x (x = 172 gives 253), and blue is x * y wrapped to
                // 0..255.
                const bool edge = ((x / 13) + (y / 11)) % 2 == 0;
                bytes.push_back(static_cast<uint8_t>(x * 255 / width));
                bytes.push_back(static_cast<uint8_t>(edge ? 230 : y * 2));
                bytes.push_back(static_cast<uint8_t>((x * y) % 256));
            }
        testsupport::WriteFileBytes(path, bytes);
    }

    std::string MakeJpeg(const std::string &name, const QString &program, QStringList arguments)
    {
        const std::string out = Path(name);
        // cjpeg takes its options, then -outfile, then the input last. For ImageMagick the input
        // goes first and the output last, and its .jpg name chooses the format.
        if (program == "cjpeg")
            arguments << "-outfile" << QString::fromStdString(out) << QString::fromStdString(source_);
        else
            arguments.prepend(QString::fromStdString(source_)), arguments << QString::fromStdString(out);
        EXPECT_EQ(testsupport::RunProgram(program, arguments), 0) << arguments.join(' ').toStdString();
        return out;
    }

    PnmImage Djpeg(const std::string &jpeg, bool fast, int scaleDenominator = 1)
    {
        // Every call overwrites the same output file, so its result is parsed before the next call
        // can replace it.
        const std::string out = Path("djpeg.pnm");
        QStringList arguments{"-pnm"};
        // -fast corresponds to jpBestSpeed, and -scale 1/N to the reduced decode that a cover box
        // selects.
        if (fast)
            arguments << "-fast";
        if (scaleDenominator != 1)
            arguments << "-scale" << QString("1/%1").arg(scaleDenominator);
        arguments << "-outfile" << QString::fromStdString(out) << QString::fromStdString(jpeg);
        EXPECT_EQ(testsupport::RunProgram("djpeg", arguments), 0);
        return ParsePnm(testsupport::ReadFileBytes(out));
    }

    static TBGRABitmap Decode(const Bytes &bytes, TJPEGReadPerformance performance, int boxWidth = 0, int boxHeight = 0)
    {
        TMemoryStream stream;
        // The bytes are written and the stream is rewound to 0 so the reader starts at the first
        // marker. A box of 0 x 0 means no box.
        stream.WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
        stream.SetPosition(0);
        TBGRAReaderJpeg reader;
        reader.Performance = performance;
        reader.CoverBoxWidth = boxWidth;
        reader.CoverBoxHeight = boxHeight;
        TBGRABitmap bitmap;
        reader.ReadImage(&stream, &bitmap);
        return bitmap;
    }

    // Sizes must match in full, but pixels are compared only over the first rows rows. The first 4
    // differing pixels are reported one by one, and the total is checked at the end.
    static void ExpectSamePixels(const TBGRABitmap &actual, const PnmImage &expected, int rows)
    {
        ASSERT_EQ(actual.Width(), expected.width);
        ASSERT_EQ(actual.Height(), expected.height);
        int mismatches = 0;
        for (int y = 0; y < rows; ++y)
            for (int x = 0; x < expected.width; ++x)
                if (actual.GetPixelAt(x, y) != expected.pixels[static_cast<size_t>(y) * expected.width + x] &&
                    ++mismatches < 5)
                    ADD_FAILURE() << "pixel " << x << "," << y << " differs";
        EXPECT_EQ(mismatches, 0);
    }

    QTemporaryDir dir_;
    std::string source_;
};

struct JpegKind {
    const char *name;
    const char *program;
    QStringList arguments;
};

// GenericImageGetsTheSameColours picks entries 0 and 7 by position, so baseline must stay first
// and cmyk last.
const JpegKind JpegKinds[] = {
    {"baseline", "cjpeg", {"-quality", "85"}},
    {"progressive", "cjpeg", {"-progressive"}},
    {"grey", "cjpeg", {"-grayscale"}},
    {"restart", "cjpeg", {"-restart", "1"}},
    {"sampled444", "cjpeg", {"-sample", "1x1"}},
    {"sampled422", "cjpeg", {"-sample", "2x1"}},
    {"imagemagick", "convert", {"-quality", "90"}},
    {"cmyk", "convert", {"-colorspace", "CMYK"}},
};

TEST_F(JpegReaderTest, DecodesLikeDjpegInBothModes)
{
    // Each kind must equal djpeg pixel for pixel twice: accurate mode against plain djpeg, and
    // fast mode against djpeg -fast.
    for (const JpegKind &kind : JpegKinds) {
        SCOPED_TRACE(kind.name);
        const std::string jpeg = MakeJpeg(std::string(kind.name) + ".jpg", kind.program, kind.arguments);
        const Bytes bytes = testsupport::ReadFileBytes(jpeg);
        const PnmImage accurate = Djpeg(jpeg, false);
        ExpectSamePixels(Decode(bytes, TJPEGReadPerformance::jpBestQuality), accurate, accurate.height);
        const PnmImage fast = Djpeg(jpeg, true);
        ExpectSamePixels(Decode(bytes, TJPEGReadPerformance::jpBestSpeed), fast, fast.height);
    }
}

TEST_F(JpegReaderTest, CoverBoxDecodesAtTheSmallestReducedSizeThatCoversIt)
{
    // The source is 173 x 91; fitted into each box it shows at the size the comment gives.
    const struct {
        int boxWidth, boxHeight, denominator;
    } cases[] = {
        {20, 20, 8},   // 20 x 10, 1/8 is 22 x 12
        {40, 30, 4},   // 40 x 21, 1/8 is too narrow, 1/4 is 44 x 23
        {80, 60, 2},   // 80 x 42, 1/2 is 87 x 46
        {100, 100, 1}, // 100 x 52, 1/2 is too narrow
        {500, 500, 1}, // the picture fits as it is
        {0, 0, 1},     // no box
    };
    const std::string jpeg = MakeJpeg("cover.jpg", "cjpeg", {"-quality", "85"});
    const Bytes bytes = testsupport::ReadFileBytes(jpeg);
    for (const auto &c : cases) {
        SCOPED_TRACE(std::to_string(c.boxWidth) + "x" + std::to_string(c.boxHeight));
        // Besides the denominator itself, the picture decoded for the box must equal djpeg's
        // output at that scale, size included.
        EXPECT_EQ(JpegScaleDenominatorToCover(173, 91, c.boxWidth, c.boxHeight), c.denominator);
        const PnmImage expected = Djpeg(jpeg, false, c.denominator);
        ExpectSamePixels(Decode(bytes, TJPEGReadPerformance::jpBestQuality, c.boxWidth, c.boxHeight), expected,
                         expected.height);
    }
    // A camera-sized picture for the explorer's preview box and larger boxes.
    EXPECT_EQ(JpegScaleDenominatorToCover(4000, 3000, 400, 300), 8);
    // 1000 x 750 at 1/8 is 500 x 375, too small, while 1/4 gives exactly 1000 x 750. For 1200 x
    // 900, 1/4 falls short and 1/2 (2000 x 1500) covers it. For 2100 x 1575 even 1/2 falls short,
    // so the full size is used.
    EXPECT_EQ(JpegScaleDenominatorToCover(4000, 3000, 1000, 750), 4);
    EXPECT_EQ(JpegScaleDenominatorToCover(4000, 3000, 1200, 900), 2);
    EXPECT_EQ(JpegScaleDenominatorToCover(4000, 3000, 2100, 1575), 1);
}

TEST_F(JpegReaderTest, GenericImageGetsTheSameColours)
{
    for (const char *kind : {"baseline", "cmyk"}) {
        SCOPED_TRACE(kind);
        // The first letter picks the spec: baseline is entry 0 and cmyk entry 7.
        const JpegKind &spec = kind[0] == 'b' ? JpegKinds[0] : JpegKinds[7];
        const Bytes bytes =
            testsupport::ReadFileBytes(MakeJpeg(std::string(kind) + ".jpg", spec.program, spec.arguments));
        const TBGRABitmap bitmap = Decode(bytes, TJPEGReadPerformance::jpBestQuality);
        TMemoryStream stream;
        stream.WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
        stream.SetPosition(0);
        // The same bytes also go through the generic image interface. Its colours must equal the
        // bitmap's at every pixel, including after CMYK conversion.
        TFPMemoryImage image;
        TBGRAReaderJpeg().ReadImage(&stream, &image);
        ASSERT_EQ(image.Width(), bitmap.Width());
        for (int y = 0; y < image.Height(); ++y)
            for (int x = 0; x < image.Width(); ++x)
                ASSERT_EQ(image.GetColor(x, y), bitmap.GetColor(x, y)) << x << "," << y;
    }
}

TEST_F(JpegReaderTest, DensityBecomesResolution)
{
    struct Case {
        QStringList arguments;
        TResolutionUnit unit;
        double density;
    } cases[] = {
        {{"-density", "300", "-units", "PixelsPerInch"}, TResolutionUnit::ruPixelsPerInch, 300},
        {{"-density", "118", "-units", "PixelsPerCentimeter"}, TResolutionUnit::ruPixelsPerCentimeter, 118},
    };
    for (const Case &c : cases) {
        // ImageMagick writes the density and unit into the file, and both axes must come back with
        // that value and unit.
        const TBGRABitmap bitmap = Decode(testsupport::ReadFileBytes(MakeJpeg("density.jpg", "convert", c.arguments)),
                                          TJPEGReadPerformance::jpBestQuality);
        EXPECT_EQ(bitmap.ResolutionUnit, c.unit);
        EXPECT_EQ(bitmap.ResolutionX, c.density);
        EXPECT_EQ(bitmap.ResolutionY, c.density);
    }
    // A JFIF segment without a unit carries only the aspect ratio.
    const TBGRABitmap plain =
        Decode(testsupport::ReadFileBytes(MakeJpeg("plain.jpg", "cjpeg", {})), TJPEGReadPerformance::jpBestQuality);
    // cjpeg run without options writes no unit, so the 1:1 ratio comes back as 1 on both axes.
    EXPECT_EQ(plain.ResolutionUnit, TResolutionUnit::ruNone);
    EXPECT_EQ(plain.ResolutionX, 1);
    EXPECT_EQ(plain.ResolutionY, 1);
}

// A picture inside a larger file, read from the file and from memory: the same pixels and density, and the
// stream left right after the picture's end marker, where whatever follows it starts.
TEST_F(JpegReaderTest, FileAndMemoryStreamsReadAnEmbeddedPictureAlike)
{
    const std::string jpeg = MakeJpeg("embedded.jpg", "convert", {"-density", "300", "-units", "PixelsPerInch"});
    const Bytes picture = testsupport::ReadFileBytes(jpeg);
    const PnmImage expected = Djpeg(jpeg, false);
    // 1000 filler bytes come before the picture and 300000 after it. A reader that consumed data
    // past the end marker would therefore end up beyond the expected position.
    const Bytes before(1000, 0x55), after(300000, 0xAA);
    Bytes container = before;
    container.insert(container.end(), picture.begin(), picture.end());
    container.insert(container.end(), after.begin(), after.end());
    const std::string containerPath = Path("container.bin");
    testsupport::WriteFileBytes(containerPath, container);

    TFileStream file(containerPath, TFileMode::fmOpenRead);
    TMemoryStream memory(container);
    for (TStream *stream : {static_cast<TStream *>(&file), static_cast<TStream *>(&memory)}) {
        // Both streams start at the picture rather than at 0, so the reader must work from the
        // current position.
        stream->SetPosition(static_cast<int64_t>(before.size()));
        TBGRABitmap bitmap;
        TBGRAReaderJpeg().ReadImage(stream, &bitmap);
        ExpectSamePixels(bitmap, expected, expected.height);
        EXPECT_EQ(bitmap.ResolutionUnit, TResolutionUnit::ruPixelsPerInch);
        EXPECT_EQ(bitmap.ResolutionX, 300);
        // The stream must stop at 1000 plus the picture's length, just past its end marker.
        EXPECT_EQ(stream->Position(), static_cast<int64_t>(before.size() + picture.size()));
    }
}

TEST_F(JpegReaderTest, TruncatedFileGivesTheRowsItHolds)
{
    const std::string jpeg = MakeJpeg("truncated.jpg", "cjpeg", {"-quality", "85"});
    Bytes bytes = testsupport::ReadFileBytes(jpeg);
    const PnmImage full = Djpeg(jpeg, false);
    // Keeping two thirds of the bytes cuts the entropy data partway through. Decoding must still
    // succeed, and the top 16 rows must equal the full decode.
    bytes.resize(bytes.size() * 2 / 3);
    const TBGRABitmap partial = Decode(bytes, TJPEGReadPerformance::jpBestQuality);
    ExpectSamePixels(partial, full, 16);
}

TEST_F(JpegReaderTest, CorruptDataNeverCrashes)
{
    const Bytes original = testsupport::ReadFileBytes(MakeJpeg("corrupt.jpg", "cjpeg", {"-progressive"}));
    // Each stride XORs every 7th, 31st, 97th or 401st byte with 0x5A, starting at offset 20. The
    // first 20 bytes, which hold the start marker, stay untouched.
    for (size_t stride : {7u, 31u, 97u, 401u}) {
        Bytes bytes = original;
        for (size_t i = 20; i < bytes.size(); i += stride)
            bytes[i] ^= 0x5A;
        // Either outcome passes: a picture of positive width, or an Exception with a message. A
        // crash or any other exception type fails the test.
        try {
            const TBGRABitmap bitmap = Decode(bytes, TJPEGReadPerformance::jpBestQuality);
            EXPECT_GT(bitmap.Width(), 0);
        } catch (const Exception &e) {
            EXPECT_FALSE(e.Message().empty());
        }
    }
}

TEST(JpegReaderErrorTest, LibjpegMessageIsRaised)
{
    TMemoryStream stream;
    // A start-of-image marker followed directly by an end-of-image marker holds no frame.
    // libjpeg's own message must reach the caller as an FPImageException.
    const Bytes bytes{0xFF, 0xD8, 0xFF, 0xD9};
    stream.WriteBuffer(bytes.data(), 4);
    stream.SetPosition(0);
    TBGRABitmap bitmap;
    try {
        TBGRAReaderJpeg().ReadImage(&stream, &bitmap);
        FAIL() << "no failure";
    } catch (const FPImageException &e) {
        EXPECT_EQ(e.Message(), "JPEG datastream contains no image");
    }
}

// Every scan walks every block, so the scans a file may hold are what bounds the decoding time.
TEST(JpegReaderErrorTest, MoreScansThanTheLimitAreRefused)
{
    struct Case {
        int scans;
        bool decodes;
    } cases[] = {{1, true}, {JpegDecompressor::MaxScanCount, true}, {JpegDecompressor::MaxScanCount + 1, false}};
    for (const Case &c : cases) {
        TMemoryStream stream(ManyScanJpeg(64, 48, c.scans));
        TBGRABitmap bitmap;
        try {
            TBGRAReaderJpeg().ReadImage(&stream, &bitmap);
            EXPECT_TRUE(c.decodes) << c.scans;
            EXPECT_EQ(bitmap.Width(), 64);
            EXPECT_EQ(bitmap.Height(), 48);
        } catch (const FPImageException &e) {
            EXPECT_FALSE(c.decodes) << c.scans;
            EXPECT_EQ(e.Message(), "Too many scans in progressive JPEG (more than 300)");
        }
    }
}

// Fewer scans of a bigger picture walk as many blocks: the blocks all scans walk together are bounded
// too, by the pixel limit (300 x 256 blocks under a limit of 2^16 pixels).
TEST(JpegReaderErrorTest, ScansWalkingMoreBlocksThanTheLimitAreRefused)
{
    const testsupport::PictureLimit limit(uint64_t{1} << 16);
    // Under this pixel limit, the block budget is 76800.
    ASSERT_EQ(JpegDecompressor::MaxBlocksWalked(), 76800u);
    struct Case {
        int scans;
        bool decodes;
    } cases[] = {{75, true}, {76, false}};
    for (const Case &c : cases) {
        // 256 x 256 grey: 1024 blocks a scan.
        TMemoryStream stream(ManyScanJpeg(256, 256, c.scans));
        TBGRABitmap bitmap;
        try {
            TBGRAReaderJpeg().ReadImage(&stream, &bitmap);
            EXPECT_TRUE(c.decodes) << c.scans;
        } catch (const FPImageException &e) {
            EXPECT_FALSE(c.decodes) << c.scans;
            EXPECT_EQ(e.Message(), "Progressive JPEG scans walk too many blocks (more than 76800)");
        }
    }
}

TEST(JpegReaderProbeTest, AgreesWithDetectionAndKeepsPosition)
{
    struct Case {
        Bytes bytes;
        bool expected;
    } cases[] = {
        {{0xFF, 0xD8, 0xFF, 0xE0, 0x00}, true},  {{0xFF, 0xD8, 0xFF, 0xC0}, true},
        {{0xFF, 0xD8, 0xFF, 0x01, 0x00}, false}, {{0xFF, 0xD8, 0xFF}, false},
        {{0x89, 'P', 'N', 'G'}, false},
    };
    // The probe accepts an APP0 or SOF0 marker after the start marker. It rejects a marker byte of
    // 01, a stream that ends after the third byte, and a PNG signature.
    for (const Case &c : cases) {
        TMemoryStream stream;
        stream.WriteBuffer(c.bytes.data(), static_cast<int64_t>(c.bytes.size()));
        stream.SetPosition(0);
        TBGRAReaderJpeg reader;
        EXPECT_EQ(reader.CheckStream(&stream), c.expected);
        // The probe must leave the stream at 0 whatever it answered.
        EXPECT_EQ(stream.Position(), 0);
    }
}

} // namespace
