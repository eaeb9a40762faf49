// Chunk-layer rules, APNG frames and pixel edge cases of the PNG reader on hand-built chunk streams.
#include "BGRABitmap.h"
#include "BGRAReadJpeg.h"
#include "BGRAReadPng.h"
#include "Exceptions.h"
#include "ImageFormatRegistry.h"
#include "PngChunkWriter.h"
#include "PngScanlines.h"
#include "RegisterFormats.h"
#include "Streams.h"

#include <gtest/gtest.h>

#include <png.h>

namespace {

using Bytes = PngChunkWriter::Bytes;

// Copies the bytes into a memory stream and rewinds to 0, so the reader starts at the signature.
TMemoryStream StreamOf(const Bytes &bytes)
{
    TMemoryStream stream;
    stream.WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
    stream.SetPosition(0);
    return stream;
}

// Takes the caller's image and reader, so tests can inspect the reader's frames and counts after
// the read.
void Read(const Bytes &bytes, TFPCustomImage &image, TBGRAReaderPNG &reader)
{
    TMemoryStream stream = StreamOf(bytes);
    reader.ReadImage(&stream, &image);
}

TBGRABitmap Read(const Bytes &bytes)
{
    TBGRABitmap bitmap;
    TBGRAReaderPNG reader;
    Read(bytes, bitmap, reader);
    return bitmap;
}

// Returns the message of the program's Exception, or "no failure" when the read succeeds; other
// exception types pass through.
std::string ReadError(const Bytes &bytes)
{
    try {
        Read(bytes);
    } catch (const Exception &e) {
        return e.Message();
    }
    return "no failure";
}

// Opaque red, green, blue, white pixels across a 2 x 2 picture.
uint32_t Quadrants(int x, int y)
{
    // Values are 0xRRGGBBAA, indexed by y * 2 + x: (1, 0) is green and (1, 1) is white.
    static const uint32_t colors[4] = {0xFF0000FF, 0x00FF00FF, 0x0000FFFF, 0xFFFFFFFF};
    return colors[y * 2 + x];
}

// Uncompressed scanlines, each with its filter byte, as ImageData takes them.
const Bytes QuadrantRows = PngChunkWriter::RgbaScanlines(2, 2, Quadrants);

// Only the IHDR of a 2 x 2, 8-bit, colour type 6 (RGBA) picture; each test appends its own chunks.
PngChunkWriter RgbaPicture()
{
    return std::move(PngChunkWriter().Header(2, 2, 8, 6));
}

Bytes Palette2()
{
    // Two RGB entries, red and blue.
    return {255, 0, 0, 0, 0, 255};
}

struct MessageCase {
    const char *name;
    Bytes file;
    std::string message;
};

// Lets gtest print the case name instead of the raw bytes.
void PrintTo(const MessageCase &c, std::ostream *os)
{
    *os << c.name;
}

class PngMessageTest : public testing::TestWithParam<MessageCase> {};

TEST_P(PngMessageTest, RaisesTheReaderMessage)
{
    EXPECT_EQ(ReadError(GetParam().file), GetParam().message);
}

// Built the same way as QuadrantRows: both scanlines of the 2 x 2 quadrant picture.
const Bytes OneRgbaRow = PngChunkWriter::RgbaScanlines(2, 2, Quadrants);

// Each file stops at the failure named by its message. A true third argument to Chunk gives that
// chunk a wrong CRC, and for an unknown critical chunk the CRC failure is reported first.
// 0x80000000 is above the largest chunk length PNG allows, while 0x10000000 is allowed but runs
// past the stream. An fcTL before IDAT makes IDAT frame 0, so its 1 x 1 size must match the 2 x 2
// header. tRNS before PLTE meets a palette of zero entries. The zlib layer's own message passes
// through unchanged.
INSTANTIATE_TEST_SUITE_P(
    Chunks, PngMessageTest,
    testing::Values(
        MessageCase{"IdatCrc", RgbaPicture().Chunk("IDAT", PngChunkWriter::Compress(OneRgbaRow), true).End().Data(),
                    "CRC check failed for IDAT chunk"},
        MessageCase{"CriticalUnknown", RgbaPicture().Chunk("ABCD", {1}).ImageData(OneRgbaRow).End().Data(),
                    "Critical chunk ABCD not recognized"},
        MessageCase{"CriticalUnknownCrc", RgbaPicture().Chunk("ABCD", {1}, true).ImageData(OneRgbaRow).End().Data(),
                    "CRC check failed for Unkn chunk"},
        MessageCase{"NoEnd", RgbaPicture().ImageData(OneRgbaRow).Data(),
                    "Unexpected end of stream when reading next chunk"},
        MessageCase{"SecondHeader", RgbaPicture().Header(2, 2, 8, 6).ImageData(OneRgbaRow).End().Data(),
                    "Second IHDR chunk found"},
        MessageCase{"PaletteTwice",
                    PngChunkWriter().Header(2, 2, 8, 3).Chunk("PLTE", Palette2()).Chunk("PLTE", Palette2()).Data(),
                    "Palette specified multiple times"},
        MessageCase{"PaletteLength", PngChunkWriter().Header(2, 2, 8, 3).Chunk("PLTE", {1, 2, 3, 4}).Data(),
                    "Invalid length for PLTE chunk"},
        MessageCase{"TooManyAlphas",
                    PngChunkWriter().Header(2, 2, 8, 3).Chunk("PLTE", Palette2()).Chunk("tRNS", {1, 2, 3}).Data(),
                    "To much alpha values for palette"},
        MessageCase{"AlphasBeforePalette", PngChunkWriter().Header(2, 2, 8, 3).Chunk("tRNS", {1}).Data(),
                    "To much alpha values for palette"},
        MessageCase{"PhysLength", RgbaPicture().Chunk("pHYs", Bytes(8)).Data(), "Invalid length for pHYs chunk"},
        MessageCase{"FrameCount", RgbaPicture().AnimationControl(0, 0).Data(), "Invalid frame count"},
        MessageCase{"LoopCount", RgbaPicture().AnimationControl(1, 0xFFFFFFFF).Data(), "Invalid loop count"},
        MessageCase{"ActlLength", RgbaPicture().Chunk("acTL", Bytes(4)).Data(), "Invalid length for acTL chunk"},
        MessageCase{"FctlLength", RgbaPicture().AnimationControl(1, 0).Chunk("fcTL", Bytes(25)).Data(),
                    "Invalid length for fcTL chunk"},
        MessageCase{"FrameOutside", RgbaPicture().AnimationControl(1, 0).FrameControl(0, 2, 2, 1, 0).Data(),
                    "Frame outside of image"},
        MessageCase{"FrameFarOutside",
                    RgbaPicture().AnimationControl(1, 0).FrameControl(0, 0xFFFFFFFF, 1, 0xFFFFFFFF, 0).Data(),
                    "Frame outside of image"},
        MessageCase{"FdatFirst", RgbaPicture().AnimationControl(1, 0).FrameData(1, OneRgbaRow).Data(),
                    "Missing Frame Control chunk"},
        MessageCase{"FdatLength", RgbaPicture().AnimationControl(1, 0).FrameControl(0, 1, 1).Chunk("fdAT", {0}).Data(),
                    "Invalid length for fdAT chunk"},
        MessageCase{"MainFrameSize",
                    RgbaPicture().AnimationControl(1, 0).FrameControl(0, 1, 1).ImageData(OneRgbaRow).End().Data(),
                    "Main frame must match the image dimensions"},
        MessageCase{"TooManyFrames",
                    RgbaPicture().AnimationControl(1, 0).FrameControl(0, 2, 2).FrameControl(1, 1, 1).Data(),
                    "Actual frame count exceed defined count"},
        MessageCase{"NoImageData", RgbaPicture().End().Data(), "Missing image data"},
        MessageCase{"LengthOverMaximum", RgbaPicture().ChunkWithLength("IDAT", 0x80000000, Bytes(16)).Data(),
                    "Length exceed maximum for IDAT chunk"},
        MessageCase{"LengthOverStream", RgbaPicture().ChunkWithLength("IDAT", 0x10000000, Bytes(16)).Data(),
                    "Length exceeds stream length for IDAT chunk"},
        MessageCase{"HeaderNotFirst", PngChunkWriter().Chunk("gAMA", PngChunkWriter::U32(45455)).Data(),
                    "Wrong image format"},
        MessageCase{"UndefinedDepth", PngChunkWriter().Header(2, 2, 4, 2).ImageData(OneRgbaRow).End().Data(),
                    "Wrong image format"},
        MessageCase{"CorruptZlib", RgbaPicture().Chunk("IDAT", {1, 2, 3, 4}).End().Data(), "incorrect header check"},
        MessageCase{"PaletteIndexWithoutEntry",
                    PngChunkWriter().Header(1, 1, 8, 3).Chunk("PLTE", Palette2()).ImageData({0, 5}).End().Data(),
                    "Invalid palette index 5"},
        MessageCase{"TooLarge", PngChunkWriter().Header(100000, 100000, 8, 6).ImageData({0}).End().Data(),
                    "Image too large: 100000 x 100000"}),
    [](const auto &info) { return std::string(info.param.name); });

// Each variant adds something the reader passes over: an ancillary chunk with a bad CRC, an
// unknown ancillary chunk, a PLTE in an RGBA picture, a 2-byte gAMA, and a gamma of zero. The
// pixels must match the plain picture.
TEST(PngChunkTest, AncillaryChunksWithWrongCrcOrUnknownTypeAreSkipped)
{
    const Bytes expected = RgbaPicture().ImageData(QuadrantRows).End().Data();
    const TBGRABitmap reference = Read(expected);
    for (const Bytes &file : {RgbaPicture().Chunk("tEXt", {'a', 0, 'b'}, true).ImageData(QuadrantRows).End().Data(),
                              RgbaPicture().Chunk("abCd", {1, 2}).ImageData(QuadrantRows).End().Data(),
                              RgbaPicture().Chunk("PLTE", Palette2()).ImageData(QuadrantRows).End().Data(),
                              RgbaPicture().Chunk("gAMA", {0, 1}).ImageData(QuadrantRows).End().Data(),
                              RgbaPicture().Chunk("gAMA", Bytes(4)).ImageData(QuadrantRows).End().Data()}) {
        const TBGRABitmap bitmap = Read(file);
        ASSERT_EQ(bitmap.Width(), 2);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(bitmap.GetPixelAt(i % 2, i / 2), reference.GetPixelAt(i % 2, i / 2));
    }
    // Confirms that the reference itself decoded, with green at (1, 0).
    EXPECT_EQ(reference.GetPixelAt(1, 0), BGRA(0, 255, 0));
}

TEST(PngChunkTest, FailureInTheChunkLoopLeavesTheTargetUntouched)
{
    TBGRABitmap bitmap(3, 3, BGRA(1, 2, 3));
    TBGRAReaderPNG reader;
    // The unknown critical chunk comes after the image data, and the 3 x 3 bitmap keeps its size
    // and colour, so the target is written only after the chunk loop succeeds.
    const Bytes file = RgbaPicture().ImageData(QuadrantRows).Chunk("ABCD", {}).End().Data();
    EXPECT_THROW(Read(file, bitmap, reader), PNGImageException);
    EXPECT_EQ(bitmap.Width(), 3);
    EXPECT_EQ(bitmap.GetPixelAt(2, 2), BGRA(1, 2, 3));
}

TEST(PngChunkTest, PhysicalSizeBecomesResolution)
{
    // 3780 pixels per metre on both axes with unit byte 1; stored per centimetre as 3780 / 100 =
    // 37.8.
    Bytes phys = PngChunkWriter::U32(3780);
    const Bytes y = PngChunkWriter::U32(3780);
    phys.insert(phys.end(), y.begin(), y.end());
    phys.push_back(1);
    const TBGRABitmap bitmap = Read(RgbaPicture().Chunk("pHYs", phys).ImageData(QuadrantRows).End().Data());
    EXPECT_EQ(bitmap.ResolutionUnit, TResolutionUnit::ruPixelsPerCentimeter);
    EXPECT_NEAR(bitmap.ResolutionX, 37.8, 1e-5);
    EXPECT_NEAR(bitmap.ResolutionY, 37.8, 1e-5);
    const TBGRABitmap plain = Read(RgbaPicture().ImageData(QuadrantRows).End().Data());
    // Without pHYs the unit is none and the resolution stays 1.
    EXPECT_EQ(plain.ResolutionUnit, TResolutionUnit::ruNone);
    EXPECT_EQ(plain.ResolutionX, 1);
}

// Frame i is a 2 x 2 picture of one grey level; frame 1 is 1 x 2 at column 1.
Bytes ThreeFrameAnimation(bool firstFrameIsDefault)
{
    // The grey level is copied into the R, G and B bytes with alpha 0xFF in the low byte: level 10
    // gives 0x0A0A0AFF.
    const auto frameRows = [](int width, uint8_t level) {
        return PngChunkWriter::RgbaScanlines(width, 2,
                                             [level](int, int) { return uint32_t(level) * 0x01010100u + 0xFF; });
    };
    PngChunkWriter png;
    // Three frames declared, with a loop count of 7.
    png.Header(2, 2, 8, 6).AnimationControl(3, 7);
    // With the fcTL before IDAT, IDAT is frame 0. Otherwise IDAT, at level 99, is a default
    // picture outside the animation and frame 0 comes from an fdAT. Sequence numbers run 0 to 5
    // across fcTL and fdAT chunks.
    if (firstFrameIsDefault)
        png.FrameControl(0, 2, 2).ImageData(frameRows(2, 10));
    else
        png.ImageData(frameRows(2, 99)).FrameControl(0, 2, 2).FrameData(1, frameRows(2, 10));
    // Frame 1: sequence 2, 1 x 2 at x 1, y 0, with delay 3 over a denominator of 0, which reads
    // back as 100.
    png.FrameControl(2, 1, 2, 1, 0, 3, 0).FrameData(3, frameRows(1, 20));
    png.FrameControl(4, 2, 2).FrameData(5, frameRows(2, 30));
    return png.End().Data();
}

TEST(PngAnimationTest, FramesDecodeToTheirSourcePictures)
{
    for (bool firstFrameIsDefault : {true, false}) {
        SCOPED_TRACE(firstFrameIsDefault);
        TBGRABitmap bitmap;
        TBGRAReaderPNG reader;
        Read(ThreeFrameAnimation(firstFrameIsDefault), bitmap, reader);
        EXPECT_EQ(reader.FrameCount(), 3);
        EXPECT_EQ(reader.LoopCount(), 7);
        // -1 when IDAT is not one of the frames.
        EXPECT_EQ(reader.MainFrameIndex(), firstFrameIsDefault ? 0 : -1);
        // The bitmap itself gets IDAT's picture, level 10 or 99.
        EXPECT_EQ(bitmap.GetPixelAt(0, 0), firstFrameIsDefault ? BGRA(10, 10, 10) : BGRA(99, 99, 99));
        const uint8_t levels[3] = {10, 20, 30};
        for (int i = 0; i < 3; ++i) {
            // Starting at 5 x 5 shows that DecodeFrame resizes the target to the frame's own size,
            // 1 wide for frame 1.
            TBGRABitmap frame(5, 5, BGRA(1, 2, 3));
            reader.DecodeFrame(i, frame);
            const TPNGFrameControl control = reader.GetFrameControl(i);
            ASSERT_EQ(frame.Width(), static_cast<int>(control.Width));
            ASSERT_EQ(frame.Height(), 2);
            EXPECT_EQ(frame.GetPixelAt(0, 1), BGRA(levels[i], levels[i], levels[i]));
        }
        const TPNGFrameControl second = reader.GetFrameControl(1);
        EXPECT_EQ(second.XOffset, 1u);
        EXPECT_EQ(second.DelayNumerator, 3);
        EXPECT_EQ(second.DelayDenominator, 100);
        // Frame 1's fcTL carries sequence number 2, kept as four big-endian bytes.
        EXPECT_EQ(second.SequenceNumber, (std::array<uint8_t, 4>{0, 0, 0, 2}));
    }
}

TEST(PngAnimationTest, FewerFramesThanDeclaredLowerTheCount)
{
    TBGRABitmap bitmap;
    TBGRAReaderPNG reader;
    // Five frames declared, three fcTL chunks present, sequence numbers 0 to 4.
    Read(RgbaPicture()
             .AnimationControl(5, 0)
             .FrameControl(0, 2, 2)
             .ImageData(QuadrantRows)
             .FrameControl(1, 2, 2)
             .FrameData(2, QuadrantRows)
             .FrameControl(3, 2, 2)
             .FrameData(4, QuadrantRows)
             .End()
             .Data(),
         bitmap, reader);
    // The count drops to the three frames found instead of the read failing.
    EXPECT_EQ(reader.FrameCount(), 3);
}

TEST(PngAnimationTest, StillPictureHasNoFrames)
{
    TBGRABitmap bitmap;
    TBGRAReaderPNG reader;
    // Without acTL the frame chunks are not part of an animation and are ignored.
    Read(RgbaPicture().FrameControl(0, 1, 1).ImageData(QuadrantRows).FrameData(1, {0}).End().Data(), bitmap, reader);
    // Bottom-left is blue, as in the plain picture.
    EXPECT_EQ(bitmap.GetPixelAt(0, 1), BGRA(0, 0, 255));
    try {
        reader.GetFrameControl(0);
        FAIL() << "no failure";
    } catch (const PNGImageException &e) {
        EXPECT_EQ(e.Message(), "This PNG is not animated");
    }
}

TEST(PngPixelTest, ShortDataLeavesRemainingRowsTransparent)
{
    // Colour 0x102030 with alpha 0xFF - y; each row is 1 filter byte plus 2 x 4 sample bytes, 9 in
    // all.
    const Bytes allRows = PngChunkWriter::RgbaScanlines(2, 4, [](int, int y) { return 0x10203000u + 0xFF - y; });
    // 2 x 9 + 5 = 23 bytes: two whole rows and the filter byte and first pixel of row 2.
    const Bytes firstTwoRows(allRows.begin(), allRows.begin() + 2 * 9 + 5);
    // Starts red, so transparent rows below show they were cleared and not left as they were.
    TBGRABitmap bitmap(2, 4, BGRA(255, 0, 0));
    TBGRAReaderPNG reader;
    Read(PngChunkWriter().Header(2, 4, 8, 6).ImageData(firstTwoRows).End().Data(), bitmap, reader);
    // Row 1's alpha is 0xFF - 1.
    EXPECT_EQ(bitmap.GetPixelAt(1, 1), BGRA(0x10, 0x20, 0x30, 0xFE));
    for (int y = 2; y < 4; ++y)
        for (int x = 0; x < 2; ++x)
            EXPECT_EQ(bitmap.GetPixelAt(x, y), BGRAPixelTransparent) << x << "," << y;
}

// 5 x 3 RGBA scanlines are 3 x (1 + 20) = 63 bytes. Only a stream that inflates to exactly the
// buffer size counts as whole: a buffer one byte short or one byte over fails, as do a cut stream,
// a bad header and a bare 2-byte header.
TEST(PngInflateTest, WholeStreamInflatesOnlyWhenItHoldsExactlyThePicture)
{
    const Bytes rows = PngChunkWriter::RgbaScanlines(5, 3, [](int x, int y) { return 0x01020304u * (x + 7 * y); });
    const Bytes stream = PngChunkWriter::Compress(rows);
    Bytes badHeader = stream;
    // Flipping the low bit of the second header byte changes the 16-bit header by 1, so it is no
    // longer a multiple of 31 and zlib's header check fails.
    badHeader[1] ^= 1;
    struct Case {
        const char *name;
        Bytes data;
        size_t outSize;
        bool whole;
    } cases[] = {
        {"sound", stream, rows.size(), true},
        {"more data than rows", stream, rows.size() - 1, false},
        {"fewer data than rows", stream, rows.size() + 1, false},
        {"truncated", Bytes(stream.begin(), stream.begin() + static_cast<long>(stream.size() / 2)), rows.size(), false},
        {"header check fails", badHeader, rows.size(), false},
        {"two bytes", Bytes(stream.begin(), stream.begin() + 2), rows.size(), false},
    };
    for (const Case &c : cases) {
        Bytes out(c.outSize);
        EXPECT_EQ(InflateWholeStream(c.data, out), c.whole) << c.name;
        if (c.whole) {
            EXPECT_EQ(out, rows) << c.name;
        }
    }
}

namespace {

// An 8-bit RGB or RGBA picture written by libpng with every row under one filter.
Bytes WriteWithLibpng(int width, int height, int channels, int filter, const Bytes &samples)
{
    // Returns no bytes if libpng jumps back on an error; the write callback appends each block of
    // output to file through the io pointer.
    Bytes file;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // libpng jumps back here on any error during the write, and the structs are freed before
    // returning.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return {};
    }
    png_set_write_fn(
        png, &file,
        [](png_structp p, png_bytep data, png_size_t size) {
            auto *out = static_cast<Bytes *>(png_get_io_ptr(p));
            out->insert(out->end(), data, data + size);
        },
        nullptr);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                 channels == 4 ? PNG_COLOR_TYPE_RGBA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    // A single filter flag makes libpng use that filter on every row.
    png_set_filter(png, 0, filter);
    std::vector<png_bytep> rows(static_cast<size_t>(height));
    // Each row points into samples, width x channels bytes per row; the cast is needed because
    // libpng's row type is non-const.
    for (int y = 0; y < height; ++y)
        rows[static_cast<size_t>(y)] =
            const_cast<png_bytep>(samples.data() + static_cast<size_t>(y) * static_cast<size_t>(width * channels));
    png_set_rows(png, info, rows.data());
    // The identity transform writes the samples as they are.
    png_write_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
    png_destroy_write_struct(&png, &info);
    return file;
}

} // namespace

// Every filter gives back the samples libpng filtered, for pixels of 3 and 4 bytes, through sums that wrap and
// Paeth's ties (noise makes both), on rows of one pixel and of many.
TEST(PngPixelTest, EveryFilterGivesBackTheSamplesLibpngFiltered)
{
    const std::pair<int, const char *> filters[] = {{PNG_FILTER_NONE, "none"},
                                                    {PNG_FILTER_SUB, "sub"},
                                                    {PNG_FILTER_UP, "up"},
                                                    {PNG_FILTER_AVG, "average"},
                                                    {PNG_FILTER_PAETH, "paeth"}};
    // A fixed seed gives the same samples on every run; each sample takes the top byte of the
    // generator state.
    uint32_t noise = 12345;
    for (const int channels : {3, 4}) {
        for (const int width : {1, 37}) {
            const int height = 9;
            Bytes samples(static_cast<size_t>(width * height * channels));
            for (size_t i = 0; i < samples.size(); ++i) {
                noise = noise * 1103515245u + 12345u;
                // Runs of equal samples among the noise give Paeth's ties.
                samples[i] = i % 7 < 2 ? 200 : static_cast<uint8_t>(noise >> 24);
            }
            // 2 channel counts x 2 widths x 5 filters make 20 pictures.
            for (const auto &[filter, name] : filters) {
                SCOPED_TRACE(testing::Message() << channels << " channels, " << width << " wide, " << name);
                const TBGRABitmap bitmap = Read(WriteWithLibpng(width, height, channels, filter, samples));
                ASSERT_EQ(bitmap.PixelCount(), static_cast<size_t>(width * height));
                for (size_t p = 0; p < bitmap.PixelCount(); ++p) {
                    const uint8_t *s = samples.data() + p * static_cast<size_t>(channels);
                    const TBGRAPixel expected = BGRA(s[0], s[1], s[2], channels == 4 ? s[3] : 255);
                    // A pixel without alpha is stored as transparent black.
                    ASSERT_EQ(bitmap.Data()[p], expected.alpha == 0 ? BGRAPixelTransparent : expected) << p;
                }
            }
        }
    }
}

TEST(PngPixelTest, UnknownFilterTypeLeavesRowAsRead)
{
    // Grey 2 x 1 with filter byte 7, which is no PNG filter; the samples 40 and 50 are taken as
    // read.
    const TBGRABitmap bitmap = Read(PngChunkWriter().Header(2, 1, 8, 0).ImageData({7, 40, 50}).End().Data());
    EXPECT_EQ(bitmap.GetPixelAt(0, 0), BGRA(40, 40, 40));
    EXPECT_EQ(bitmap.GetPixelAt(1, 0), BGRA(50, 50, 50));
}

TEST(PngPixelTest, TransparentPixelsAreStoredAsTransparentBlack)
{
    struct Case {
        const char *name;
        Bytes file;
        TBGRAPixel first, second;
    } cases[] = {
        {"grey tRNS 0", PngChunkWriter().Header(2, 1, 8, 0).Chunk("tRNS", {0, 0}).ImageData({0, 0, 9}).End().Data(),
         BGRAPixelTransparent, BGRA(9, 9, 9)},
        {"rgb tRNS",
         PngChunkWriter()
             .Header(2, 1, 8, 2)
             .Chunk("tRNS", {0, 1, 0, 2, 0, 3})
             .ImageData({0, 1, 2, 3, 1, 2, 4})
             .End()
             .Data(),
         BGRAPixelTransparent, BGRA(1, 2, 4)},
        {"rgba16 alpha 0",
         PngChunkWriter()
             .Header(2, 1, 16, 6)
             .ImageData({0, 9, 9, 8, 8, 7, 7, 0, 0, 0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0x80, 0})
             .End()
             .Data(),
         BGRAPixelTransparent, BGRA(0x12, 0x56, 0x9A, 0x80)},
        {"rgba8 alpha 0", PngChunkWriter().Header(2, 1, 8, 6).ImageData({0, 5, 6, 7, 0, 5, 6, 7, 1}).End().Data(),
         BGRAPixelTransparent, BGRA(5, 6, 7, 1)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const TBGRABitmap bitmap = Read(c.file);
        EXPECT_EQ(bitmap.GetPixelAt(0, 0), c.first);
        EXPECT_EQ(bitmap.GetPixelAt(1, 0), c.second);
    }
}

TEST(PngPixelTest, GammaOfOneLightensPaletteColours)
{
    const auto picture = [](uint32_t gamma) {
        return PngChunkWriter()
            .Header(1, 1, 8, 3)
            .Chunk("gAMA", PngChunkWriter::U32(gamma))
            .Chunk("PLTE", {128, 64, 255})
            .ImageData({0, 0})
            .End()
            .Data();
    };
    // 45455 / 100000 as exponent: 255 x (128/255)^0.45455 = 186.2.
    const TBGRAPixel lightened = Read(picture(100000)).GetPixelAt(0, 0);
    // 64 the same way: 255 x (64/255)^0.45455 is about 136, while 255 stays 255.
    EXPECT_NEAR(lightened.red, 186, 1);
    EXPECT_NEAR(lightened.green, 136, 1);
    EXPECT_EQ(lightened.blue, 255);
    // A gAMA of 45455 leaves the palette colours as written.
    EXPECT_EQ(Read(picture(45455)).GetPixelAt(0, 0), BGRA(128, 64, 255));
}

TEST(PngPixelTest, PaletteTargetGetsIndicesAndPalette)
{
    TFPMemoryImage image;
    // With a palette target the reader stores indices and the palette instead of colours.
    image.SetUsePalette(true);
    TBGRAReaderPNG reader;
    // 4 x 1 at 2 bits: the byte 0b00011000 holds 00, 01, 10, 00, which are indices 0, 1, 2, 0.
    // tRNS gives entry 1 an alpha of 128.
    Read(PngChunkWriter()
             .Header(4, 1, 2, 3)
             .Chunk("PLTE", {10, 20, 30, 40, 50, 60, 70, 80, 90})
             .Chunk("tRNS", {255, 128})
             .ImageData({0, 0b00011000})
             .End()
             .Data(),
         image, reader);
    ASSERT_EQ(image.Palette().Count(), 3);
    // FPColor channels are 16-bit, with each 8-bit value times 257, so 40 becomes 10280.
    EXPECT_EQ(image.Palette().Color(1), FPColor(40 * 257, 50 * 257, 60 * 257, 128 * 257));
    const int expected[4] = {0, 1, 2, 0};
    for (int x = 0; x < 4; ++x)
        EXPECT_EQ(image.GetPixel(x, 0), expected[x]);
}

TEST(PngPixelTest, GenericTargetKeepsSixteenBitSamples)
{
    TFPMemoryImage image;
    TBGRAReaderPNG reader;
    Read(PngChunkWriter().Header(1, 1, 16, 2).ImageData({0, 0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC}).End().Data(), image,
         reader);
    // A generic image keeps all 16 bits: 0x1234 rather than 0x1212.
    EXPECT_EQ(image.GetColor(0, 0), FPColor(0x1234, 0x5678, 0x9ABC));
}

// A one-column grey picture whose row y holds y mod 256.
Bytes TallPicture(int height)
{
    Bytes rows;
    for (int y = 0; y < height; ++y)
        rows.insert(rows.end(), {0, static_cast<uint8_t>(y)});
    // Each row is filter byte 0 and then y cut to a byte by the cast.
    return PngChunkWriter().Header(1, static_cast<uint32_t>(height), 8, 0).ImageData(rows).End().Data();
}

TEST(PngPreviewTest, RowsAreSkippedByPowersOfTwo)
{
    struct Case {
        int height, maxHeight, rows, step;
    } cases[] = {{1000, 100, 125, 8}, {10000, 1, 40, 256}, {1000, 0, 1000, 1}};
    for (const Case &c : cases) {
        TBGRABitmap bitmap;
        TBGRAReaderPNG reader;
        reader.PreviewMaxHeight = c.maxHeight;
        Read(TallPicture(c.height), bitmap, reader);
        ASSERT_EQ(bitmap.Height(), c.rows);
        for (int y : {1, c.rows - 1})
            EXPECT_EQ(bitmap.GetPixelAt(0, y).red, static_cast<uint8_t>(y * c.step));
    }
}

TEST(PngPreviewTest, DraftBitmapReportsTheFullSize)
{
    TMemoryStream stream = StreamOf(TallPicture(1000));
    int width = 0, height = 0;
    // With the same limit of 100 as the first preview case the draft keeps 125 rows, while width
    // and height report the full 1 x 1000.
    const auto draft = TBGRAReaderPNG().DecodeDraftBitmap(stream, 50, 100, width, height);
    EXPECT_EQ(draft->Height(), 125);
    EXPECT_EQ(width, 1);
    EXPECT_EQ(height, 1000);
}

TEST(PngPreviewTest, PeekReadsOnlyTheHeader)
{
    struct Case {
        Bytes file;
        TQuickImageInfo info;
    } cases[] = {
        {PngChunkWriter().Header(7, 5, 16, 6).Data(), {7, 5, 48, 16}},
        {PngChunkWriter().Header(7, 5, 16, 0).Data(), {7, 5, 8, 0}},
        {PngChunkWriter().Header(7, 5, 4, 3).Data(), {7, 5, 4, 0}},
        {PngChunkWriter().Header(7, 5, 8, 4).Data(), {7, 5, 8, 8}},
        {PngChunkWriter().Chunk("IHDR", Bytes(12)).Data(), {}},
        {Bytes(40, 0), {}},
    };
    for (const Case &c : cases) {
        TMemoryStream stream = StreamOf(c.file);
        EXPECT_EQ(TBGRAReaderPNG().PeekImageInfo(stream), c.info);
    }
}

TEST(FormatRegistrationTest, PngAndJpegReadersAreRegistered)
{
    // Registers the program's formats; the dynamic_casts check the concrete reader type created
    // for each format.
    RegisterImageFormats();
    EXPECT_NE(dynamic_cast<TBGRAReaderPNG *>(CreateImageFormatReader(ifPng).get()), nullptr);
    EXPECT_NE(dynamic_cast<TBGRAReaderJpeg *>(CreateImageFormatReader(ifJpeg).get()), nullptr);
}

} // namespace

// The content check reads the signature and header and puts the stream back; the read starts from there.
TEST(PngReader, ContentCheckLeavesTheStreamWhereItWas)
{
    // Three bytes of junk come before the PNG, and reading starts at position 3.
    Bytes file{0xAA, 0xBB, 0xCC};
    const Bytes png = RgbaPicture().ImageData(QuadrantRows).End().Data();
    file.insert(file.end(), png.begin(), png.end());
    TMemoryStream stream(file);
    stream.SetPosition(3);
    TBGRAReaderPNG reader;
    EXPECT_TRUE(reader.CheckStream(&stream));
    // CheckStream puts the position back to where it found it, so ReadImage starts at the
    // signature.
    EXPECT_EQ(stream.Position(), 3);
    TBGRABitmap bitmap;
    reader.ReadImage(&stream, &bitmap);
    EXPECT_EQ(bitmap.Width(), 2);
    // Quadrants(1, 1) is 0xFFFFFFFF, and the shifts split it into red, green, blue and alpha of
    // 255 each.
    EXPECT_EQ(bitmap.GetPixelAt(1, 1), BGRA(Quadrants(1, 1) >> 24, (Quadrants(1, 1) >> 16) & 255,
                                            (Quadrants(1, 1) >> 8) & 255, Quadrants(1, 1) & 255));
}
