/*
 * Checks the PNG, APNG, MNG and JNG decoders against outside readers: libpng, and the cjpeg,
 * apngdis and ImageMagick tools run through OracleDir. Test files are built chunk by chunk with
 * PngChunkWriter. Decode<Format> reads them into TImageData frames. FromKit reorders a frame into
 * the RGBA layout that DecodeWithLibpng also produces, so Difference can compare the two by their
 * largest channel gap. Decode keeps one static TMetadata per format. One test sets option 27 to
 * false and then back to true, and that option is shared by every decoder.
 */
#include "ImageOracle.h"
#include "ImagingConversion.h"
#include "ImagingGraphic.h"
#include "ImagingNetworkGraphics.h"
#include "ImagingOptions.h"
#include "ImagingResize.h"
#include "ImagingZLib.h"
#include "PngChunkWriter.h"
#include "RegisterImagingFormats.h"
#include "TestSupport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QDir>
#include <cstring>
#include <png.h>

using namespace Imaging;
using Bytes = PngChunkWriter::Bytes;
using testing::HasSubstr;
using testsupport::ReadFileBytes;

namespace {

// A picture as 8-bit red, green, blue, alpha.
struct Rgba {
    // Pixels run row by row, four bytes per pixel, with no padding between rows.
    int width = 0, height = 0;
    std::vector<uint8_t> pixels;
    // Points at pixel (x, y), which the caller must keep in range. For width 6, pixel (2, 1)
    // starts at byte (1 * 6 + 2) * 4 = 32.
    const uint8_t *At(int x, int y) const { return pixels.data() + (static_cast<size_t>(y) * width + x) * 4; }
};

// libpng's pixels without gamma correction: expanded, tRNS as alpha, 16-bit samples scaled.
Rgba DecodeWithLibpng(const std::vector<uint8_t> &bytes)
{
    // Read cursor for the callback below; `at` counts the bytes already handed to libpng.
    struct Source {
        const std::vector<uint8_t> *bytes;
        size_t at;
    } source{&bytes, 0};
    // With no error callbacks given, libpng's default error handling jumps back to the setjmp
    // point below.
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    Rgba picture;
    std::vector<png_bytep> rows;
    // Any later png_error returns here, including the read callback's "end of data". The structs
    // are freed and the failure becomes a C++ exception.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        throw std::runtime_error("libpng refuses the file");
    }
    // A lambda without captures converts to the plain function pointer libpng needs. A read past
    // the end of the vector is refused before any copy is made.
    png_set_read_fn(png, &source, [](png_structp p, png_bytep out, png_size_t count) {
        auto *s = static_cast<Source *>(png_get_io_ptr(p));
        if (s->at + count > s->bytes->size())
            png_error(p, "end of data");
        std::memcpy(out, s->bytes->data() + s->at, count);
        s->at += count;
    });
    // These transforms turn every colour type and depth into 8-bit RGBA. They expand palettes,
    // low-bit grey and tRNS, scale 16-bit samples down, copy grey into RGB, and add an opaque
    // alpha after the colour. Interlace handling makes png_read_image return whole rows. No gamma
    // transform is set.
    png_read_info(png, info);
    png_set_expand(png);
    png_set_scale_16(png);
    png_set_gray_to_rgb(png);
    png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
    png_set_interlace_handling(png);
    // Updates the info for the transforms above, so the size read next describes the RGBA output.
    png_read_update_info(png, info);
    picture.width = static_cast<int>(png_get_image_width(png, info));
    picture.height = static_cast<int>(png_get_image_height(png, info));
    // Four bytes per pixel holds because the transforms above always give RGBA8.
    picture.pixels.resize(static_cast<size_t>(picture.width) * picture.height * 4);
    for (int y = 0; y < picture.height; ++y)
        rows.push_back(picture.pixels.data() + static_cast<size_t>(y) * picture.width * 4);
    png_read_image(png, rows.data());
    png_destroy_read_struct(&png, &info, nullptr);
    return picture;
}

// Takes the image by value, so converting it leaves the caller's frame alone. ifA8R8G8B8 stores
// blue, green, red, alpha, and the loop swaps this to red, green, blue, alpha. The bytes {30, 20,
// 10, 0} become {10, 20, 30, 0}.
Rgba FromKit(TImageData image)
{
    // EXPECT rather than ASSERT: if the conversion fails, the test goes on with whatever Bits
    // hold.
    EXPECT_TRUE(ConvertPixelFormat(image, ifA8R8G8B8));
    Rgba picture{image.Width, image.Height, {}};
    // The test `i + 3 < size` stops before a partial pixel at the end.
    for (size_t i = 0; i + 3 < image.Bits.size(); i += 4)
        picture.pixels.insert(picture.pixels.end(),
                              {image.Bits[i + 2], image.Bits[i + 1], image.Bits[i], image.Bits[i + 3]});
    return picture;
}

// Largest channel difference; pixels transparent in the reference compare by alpha only.
int Difference(const Rgba &actual, const Rgba &expected)
{
    // 256 is larger than any channel gap of 255, so a size mismatch fails every threshold the
    // tests use.
    if (actual.width != expected.width || actual.height != expected.height)
        return 256;
    int worst = 0;
    for (size_t i = 0; i < expected.pixels.size(); i += 4) {
        // When the reference alpha is 0, `c` starts at 3 and only alpha is compared. Otherwise all
        // four channels are compared.
        const int channels = expected.pixels[i + 3] == 0 ? 1 : 4;
        for (int c = 4 - channels; c < 4; ++c)
            worst = std::max(worst, std::abs(actual.pixels[i + c] - expected.pixels[i + c]));
    }
    return worst;
}

template <class Format>
TDynImageDataArray Decode(const Bytes &bytes, bool onlyFirst = false, TMetadata *metadata = nullptr)
{
    // A function-local static in a template: each Format instantiation keeps one TMetadata, and it
    // persists across every call that passes no metadata.
    static TMetadata own;
    auto format = TImageFileFormat::CreateFileFormat<Format>(metadata ? metadata : &own);
    TMemoryStream stream(bytes);
    TDynImageDataArray images;
    // The decode result is only expected, not asserted, so the caller gets whatever frames were
    // produced.
    EXPECT_TRUE(format->DecodeImages(stream, images, onlyFirst));
    return images;
}

// Every *.png in the pngsuite data folder is decoded with default options. Each must give one
// frame, the same with onlyFirst, and pixels within 1 of libpng's reading.
TEST(NetworkGraphicsDecode, PngSuiteMatchesLibpngWithoutGamma)
{
    const QDir suite(QString::fromStdString(testsupport::DataPath("pngsuite")));
    int files = 0;
    for (const QString &name : suite.entryList({"*.png"}, QDir::Files)) {
        SCOPED_TRACE(name.toStdString());
        const Bytes bytes = ReadFileBytes(suite.filePath(name).toStdString());
        auto format = TImageFileFormat::CreateFileFormat<TPNGFileFormat>();
        // Files whose names start with 'x' only have to end in an EImagingError or a return. Any
        // other exception fails the test, and so does a crash. Both onlyFirst modes are tried.
        if (name.startsWith('x')) {
            // Broken files: a message or a picture, never a crash.
            for (const bool onlyFirst : {true, false}) {
                TMemoryStream stream(bytes);
                TDynImageDataArray images;
                try {
                    format->DecodeImages(stream, images, onlyFirst);
                } catch (const EImagingError &) {
                }
            }
            continue;
        }
        const TDynImageDataArray all = Decode<TPNGFileFormat>(bytes);
        const TDynImageDataArray first = Decode<TPNGFileFormat>(bytes, true);
        // Asserted so that the [0] indexing below stays valid.
        ASSERT_EQ(all.size(), 1u);
        ASSERT_EQ(first.size(), 1u);
        ASSERT_TRUE(TestImage(all[0]));
        EXPECT_EQ(first[0].Bits, all[0].Bits);
        EXPECT_LE(Difference(FromKit(all[0]), DecodeWithLibpng(bytes)), 1);
        ++files;
    }
    // Checking the count stops an empty or missing data folder from passing without testing
    // anything.
    EXPECT_GT(files, 150);
}

// Filter-0 rows of one byte per pixel (or packed samples) as given.
Bytes Rows(const std::vector<Bytes> &rows)
{
    Bytes raw;
    for (const Bytes &row : rows) {
        raw.push_back(0);
        raw.insert(raw.end(), row.begin(), row.end());
    }
    return raw;
}

// A 3x2, 1-bit palette picture becomes ifBinary only when its palette is exactly black then white.
// White then black, or any third entry, keeps ifIndex8.
TEST(NetworkGraphicsDecode, OneBitPalettesOfBlackThenWhiteAreBinary)
{
    struct Case {
        const char *name;
        Bytes palette;
        TImageFormat format;
    };
    const Case cases[] = {
        {"black then white", {0, 0, 0, 255, 255, 255}, ifBinary},
        {"white then black", {255, 255, 255, 0, 0, 0}, ifIndex8},
        {"third entry", {0, 0, 0, 255, 255, 255, 9, 9, 9}, ifIndex8},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        PngChunkWriter png;
        // Row 0xA0 = 101 gives indices 1, 0, 1. Row 0x40 = 010 gives 0, 1, 0. So (0,0), (2,0) and
        // (1,1) show entry 1, and (1,0) shows entry 0.
        png.Header(3, 2, 1, 3).Chunk("PLTE", c.palette).ImageData(Rows({{0xA0}, {0x40}})).End();
        const TDynImageDataArray images = Decode<TPNGFileFormat>(png.Data());
        ASSERT_EQ(images[0].Format, c.format);
        const Rgba picture = FromKit(images[0]);
        const auto colour = [&](int x, int y) { return picture.At(x, y)[0]; };
        // Red of palette entry 1, which sits at bytes 3 to 5 of the palette.
        const int one = c.palette[3];
        EXPECT_EQ(colour(0, 0), one);
        EXPECT_EQ(colour(1, 0), c.palette[0]);
        EXPECT_EQ(colour(2, 0), one);
        EXPECT_EQ(colour(1, 1), one);
    }
}

TEST(NetworkGraphicsDecode, TransparencyAndBackgroundChunks)
{
    // A 2-bit grey key of 3: the sample 3 reads as 255 and matches the key.
    PngChunkWriter grey;
    // Byte 0x1B = 00 01 10 11 gives samples 0 to 3. Each is scaled by 85, giving 0, 85, 170, 255.
    // The 16-bit key {0, 3} matches only the last sample.
    grey.Header(4, 1, 2, 0).Chunk("tRNS", {0, 3}).ImageData(Rows({{0x1B}})).End();
    TDynImageDataArray images = Decode<TPNGFileFormat>(grey.Data());
    ASSERT_EQ(images[0].Format, ifA8Gray8);
    // ifA8Gray8 stores grey then alpha for each pixel, so only the fourth pixel has alpha 0.
    EXPECT_EQ(images[0].Bits, (Bytes{0, 255, 85, 255, 170, 255, 255, 0}));

    // RGB with a key and no bKGD: key pixels keep their colour with alpha 0.
    PngChunkWriter rgb;
    // The key is the 16-bit triple (10, 20, 30). The first pixel matches it. The second differs in
    // blue (31), so it stays opaque.
    rgb.Header(2, 1, 8, 2).Chunk("tRNS", {0, 10, 0, 20, 0, 30}).ImageData(Rows({{10, 20, 30, 10, 20, 31}})).End();
    images = Decode<TPNGFileFormat>(rgb.Data());
    ASSERT_EQ(images[0].Format, ifA8R8G8B8);
    // Memory order is blue, green, red, alpha.
    EXPECT_EQ(images[0].Bits, (Bytes{30, 20, 10, 0, 31, 20, 10, 255}));

    // With a bKGD the key pixels take the background colour.
    PngChunkWriter background;
    // The background is red 1, green 2, blue 3. It replaces the colour of the keyed pixel only,
    // which is stored as {3, 2, 1, 0}.
    background.Header(2, 1, 8, 2).Chunk("tRNS", {0, 10, 0, 20, 0, 30}).Chunk("bKGD", {0, 1, 0, 2, 0, 3});
    background.ImageData(Rows({{10, 20, 30, 10, 20, 31}})).End();
    images = Decode<TPNGFileFormat>(background.Data());
    EXPECT_EQ(images[0].Bits, (Bytes{3, 2, 1, 0, 31, 20, 10, 255}));

    // A 4-entry palette with two alphas; the rest opaque, then opaque white.
    PngChunkWriter indexed;
    // Four RGB entries, with tRNS alphas 0 and 128 for the first two.
    indexed.Header(1, 1, 8, 3).Chunk("PLTE", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}).Chunk("tRNS", {0, 128});
    indexed.ImageData(Rows({{0}})).End();
    images = Decode<TPNGFileFormat>(indexed.Data());
    ASSERT_EQ(images[0].Format, ifIndex8);
    const std::vector<TColor32> &palette = images[0].Palette;
    // TColor32 reads as 0xAARRGGBB. Entry 0 is alpha 0 with red 1, green 2, blue 3.
    EXPECT_EQ(palette[0], 0x00010203u);
    EXPECT_EQ(palette[1], 0x80040506u);
    EXPECT_EQ(palette[2], 0xFF070809u);
    EXPECT_EQ(palette[3], 0xFF0A0B0Cu);
    // Entries past the file's four are filled with opaque white, up to entry 255.
    EXPECT_EQ(palette[4], 0xFFFFFFFFu);
    EXPECT_EQ(palette[255], 0xFFFFFFFFu);

    // A key on a 1-bit grey picture changes nothing: Binary has no alpha to give.
    PngChunkWriter binary;
    // An 8x1, 1-bit row of four 1s then four 0s, with key 1. Both the format and the packed byte
    // come back unchanged.
    binary.Header(8, 1, 1, 0).Chunk("tRNS", {0, 1}).ImageData(Rows({{0xF0}})).End();
    images = Decode<TPNGFileFormat>(binary.Data());
    EXPECT_EQ(images[0].Format, ifBinary);
    EXPECT_EQ(images[0].Bits, Bytes{0xF0});
}

// Builds the IHDR by hand: width 1, height 1, depth 16, colour type 2, compression 0, filter
// method 64, interlace 0. Filter method 64 is the MNG intrapixel differencing method.
TEST(NetworkGraphicsDecode, IntrapixelFilterAddsGreenModulo65536)
{
    PngChunkWriter::Bytes data = PngChunkWriter::U32(1);
    const Bytes h = PngChunkWriter::U32(1);
    data.insert(data.end(), h.begin(), h.end());
    data.insert(data.end(), {16, 2, 0, 64, 0});
    PngChunkWriter mng = PngChunkWriter::Mng();
    mng.Chunk("MHDR", Bytes(28, 0)).Chunk("IHDR", data);
    // Big-endian samples: red 0xFFF0, green 0x0020, blue 0x0001.
    mng.ImageData(Rows({{0xFF, 0xF0, 0x00, 0x20, 0x00, 0x01}})).End().Chunk("MEND", {});
    const TDynImageDataArray images = Decode<TMNGFileFormat>(mng.Data());
    ASSERT_EQ(images[0].Format, ifR16G16B16);
    // Copied in host byte order, as the decoder stores 16-bit samples in Bits.
    uint16_t samples[3];
    std::memcpy(samples, images[0].Bits.data(), 6);
    // Memory order blue, green, red: blue 0x0001 + 0x0020, red 0xFFF0 + 0x0020 wrapped.
    EXPECT_EQ(samples[0], 0x0021);
    EXPECT_EQ(samples[1], 0x0020);
    EXPECT_EQ(samples[2], 0x0010);
}

// An 8-bit RGBA animation frame of one colour.
Bytes Solid(int width, int height, uint32_t rgba)
{
    return PngChunkWriter::RgbaScanlines(width, height, [rgba](int, int) { return rgba; });
}

TEST(NetworkGraphicsDecode, LoadAnimatedOffGivesEveryFrameAtItsOwnSize)
{
    PngChunkWriter png;
    // A 4x4 APNG of two frames: a 4x4 red frame from IDAT, then a 2x3 green frame at offset (1,
    // 1).
    png.Header(4, 4, 8, 6).AnimationControl(2, 0).FrameControl(0, 4, 4).ImageData(Solid(4, 4, 0xFF0000FF));
    png.FrameControl(1, 2, 3, 1, 1).FrameData(2, Solid(2, 3, 0x00FF00FF)).End();
    auto format = TImageFileFormat::CreateFileFormat<TPNGFileFormat>();
    // Option 27 is global. With it false, frame 1 keeps its own 2x3 size. After it is set back to
    // true, the same stream gives frame 1 at the canvas width of 4.
    ASSERT_TRUE(SetOption(27, OptionBool(false)));
    TMemoryStream stream(png.Data());
    TDynImageDataArray images;
    ASSERT_TRUE(format->DecodeImages(stream, images, false));
    ASSERT_EQ(images.size(), 2u);
    EXPECT_EQ(images[1].Width, 2);
    EXPECT_EQ(images[1].Height, 3);
    ASSERT_TRUE(SetOption(27, OptionBool(true)));
    // The stream is rewound so the second decode reads the same bytes.
    stream.SetPosition(0);
    ASSERT_TRUE(format->DecodeImages(stream, images, false));
    EXPECT_EQ(images[1].Width, 4);
}

// JPEG data made by cjpeg from a PPM or PGM picture of the given pixels.
Bytes Cjpeg(const OracleDir &dir, const std::string &name, int width, int height, int channels, uint8_t value,
            QStringList arguments = {})
{
    const std::string header = std::string(channels == 1 ? "P5" : "P6") + "\n" + std::to_string(width) + " " +
                               std::to_string(height) + "\n255\n";
    Bytes bytes(header.begin(), header.end());
    bytes.resize(bytes.size() + static_cast<size_t>(width * height * channels), value);
    const std::string source = dir.Save(name + ".pnm", bytes);
    dir.Run("cjpeg",
            arguments << "-outfile" << QString::fromStdString(dir.Path(name)) << QString::fromStdString(source));
    return ReadFileBytes(dir.Path(name));
}

// The 16 JHDR data bytes, in this order: width and height, colour type, sample depth, compression
// 8, interlace 0, alpha depth, alpha compression, alpha filter 0 and alpha interlace 0. Byte 15 is
// therefore the alpha interlace method.
Bytes Jhdr(uint32_t width, uint32_t height, uint8_t colorType, uint8_t sampleDepth, uint8_t alphaDepth,
           uint8_t alphaCompression)
{
    Bytes data = PngChunkWriter::U32(width);
    const Bytes h = PngChunkWriter::U32(height);
    data.insert(data.end(), h.begin(), h.end());
    data.insert(data.end(), {colorType, sampleDepth, 8, 0, alphaDepth, alphaCompression, 0, 0});
    return data;
}

TEST(NetworkGraphicsDecode, JngColourAndAlpha)
{
    OracleDir dir;
    // An 8x4 RGB JPEG with every sample at 200, at quality 100, so colour values stay within 1.
    const Bytes colour = Cjpeg(dir, "colour.jpg", 8, 4, 3, 200, {"-quality", "100"});

    // Colour type 14 with 8-bit PNG alpha in IDAT.
    Bytes alphaRows;
    // Four rows, each starting with filter byte 0 and holding alphas 0, 30, ..., 210.
    for (int y = 0; y < 4; ++y) {
        alphaRows.push_back(0);
        for (int x = 0; x < 8; ++x)
            alphaRows.push_back(static_cast<uint8_t>(x * 30));
    }
    PngChunkWriter idat = PngChunkWriter::Jng();
    idat.Chunk("JHDR", Jhdr(8, 4, 14, 8, 8, 0)).Chunk("JDAT", colour).ImageData(alphaRows).End();
    TDynImageDataArray images = Decode<TJNGFileFormat>(idat.Data());
    ASSERT_EQ(images[0].Format, ifA8R8G8B8);
    for (int x = 0; x < 8; ++x) {
        // Bytes 3 and 1 of each ifA8R8G8B8 pixel are alpha and green.
        EXPECT_EQ(images[0].Row(2)[x * 4 + 3], x * 30);
        EXPECT_NEAR(images[0].Row(2)[x * 4 + 1], 200, 1);
    }

    // JDAA alpha smaller than the picture is stretched by nearest neighbour.
    const Bytes alpha = Cjpeg(dir, "alpha.jpg", 4, 2, 1, 100, {"-quality", "100"});
    PngChunkWriter jdaa = PngChunkWriter::Jng();
    jdaa.Chunk("JHDR", Jhdr(8, 4, 14, 8, 8, 8)).Chunk("JDAT", colour).Chunk("JDAA", alpha).End();
    images = Decode<TJNGFileFormat>(jdaa.Data());
    ASSERT_EQ(images[0].Format, ifA8R8G8B8);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 8; ++x)
            ASSERT_NEAR(images[0].Row(y)[x * 4 + 3], 100, 1);

    // 1-bit PNG alpha widens to 0 and 255.
    PngChunkWriter binary = PngChunkWriter::Jng();
    binary.Chunk("JHDR", Jhdr(8, 4, 14, 8, 1, 0)).Chunk("JDAT", colour);
    // Each row 0x80 makes pixel 0 a 1 and the other seven pixels 0.
    binary.ImageData(Rows({{0x80}, {0x80}, {0x80}, {0x80}})).End();
    images = Decode<TJNGFileFormat>(binary.Data());
    EXPECT_EQ(images[0].Row(0)[3], 255);
    EXPECT_EQ(images[0].Row(0)[7], 0);

    // 12-bit samples: a black picture of the frame size.
    PngChunkWriter deep = PngChunkWriter::Jng();
    // Sample depth 12, and three JDAT bytes that are never turned into pixels. The result is 5x3
    // RGB of zeros: 5 * 3 * 3 = 45 bytes.
    deep.Chunk("JHDR", Jhdr(5, 3, 10, 12, 0, 0)).Chunk("JDAT", {1, 2, 3}).End();
    images = Decode<TJNGFileFormat>(deep.Data());
    ASSERT_EQ(images[0].Format, ifR8G8B8);
    EXPECT_EQ(images[0].Width, 5);
    EXPECT_EQ(images[0].Bits, Bytes(45, 0));
}

// Grey samples of `depth` bits stored as PNG rows (filter 0), progressive or in the seven
// interlace passes.
Bytes StoredGreyRows(int width, int height, int depth, bool interlaced, const std::vector<int> &samples)
{
    static const int startRow[7] = {0, 0, 4, 0, 2, 0, 1}, startColumn[7] = {0, 4, 0, 2, 0, 1, 0};
    static const int rowStep[7] = {8, 8, 8, 4, 4, 2, 2}, columnStep[7] = {8, 8, 4, 4, 2, 2, 1};
    Bytes stored;
    for (int pass = 0; pass < (interlaced ? 7 : 1); ++pass) {
        const int x0 = interlaced ? startColumn[pass] : 0, dx = interlaced ? columnStep[pass] : 1;
        const int y0 = interlaced ? startRow[pass] : 0, dy = interlaced ? rowStep[pass] : 1;
        // A pass that starts right of the last column holds no pixels, so it writes no rows at
        // all. A pass that starts below the last row writes none through the loop bounds.
        if (x0 >= width)
            continue;
        for (int y = y0; y < height; y += dy) {
            stored.push_back(0);
            const size_t rowStart = stored.size();
            int bit = 0;
            for (int x = x0; x < width; x += dx, bit += depth) {
                const int sample = samples[static_cast<size_t>(y * width + x)];
                // 16-bit samples are written high byte first. 8-bit samples take one byte.
                if (depth == 16) {
                    stored.insert(stored.end(), {static_cast<uint8_t>(sample >> 8), static_cast<uint8_t>(sample)});
                    continue;
                }
                if (depth == 8) {
                    stored.push_back(static_cast<uint8_t>(sample));
                    continue;
                }
                // Smaller depths are packed from the high bit down. A new byte is opened at each
                // 8-bit boundary, so the last byte of a row is padded with zero bits. For depth 2,
                // the sample at bit 2 is shifted left by 8 - 2 - 2 = 4.
                if (bit % 8 == 0)
                    stored.push_back(0);
                stored[rowStart + static_cast<size_t>(bit / 8)] |=
                    static_cast<uint8_t>(sample << (8 - depth - bit % 8));
            }
        }
    }
    return stored;
}

// An alpha picture larger than its JPEG colour picture is shrunk while it is decoded, to the pixels
// decoding it whole and resizing it by nearest neighbour gives.
TEST(NetworkGraphicsDecode, JngAlphaLargerThanItsColourIsSampled)
{
    OracleDir dir;
    struct Case {
        int alphaWidth, alphaHeight, colourWidth, colourHeight;
    };
    // Alpha larger in both directions, wider but shorter, narrower but taller, and the same size
    // as the 5x3 colour picture.
    const Case sizes[] = {{13, 7, 5, 3}, {13, 2, 5, 3}, {3, 9, 5, 3}, {5, 3, 5, 3}};
    for (const Case &size : sizes) {
        const Bytes colour =
            Cjpeg(dir, "c" + std::to_string(size.colourWidth), size.colourWidth, size.colourHeight, 1, 90);
        for (const int depth : {1, 2, 4, 8, 16})
            for (const bool interlaced : {false, true}) {
                SCOPED_TRACE(testing::Message() << size.alphaWidth << "x" << size.alphaHeight << " depth " << depth
                                                << (interlaced ? " interlaced" : ""));
                const int w = size.alphaWidth, h = size.alphaHeight;
                std::vector<int> samples(static_cast<size_t>(w * h));
                for (int i = 0; i < w * h; ++i)
                    samples[static_cast<size_t>(i)] = (i * 7919 + 13) % (1 << depth);
                Bytes header =
                    Jhdr(static_cast<uint32_t>(w), static_cast<uint32_t>(h), 12, 8, static_cast<uint8_t>(depth), 0);
                // Sets the alpha interlace byte of the JHDR to Adam7 or none.
                header[15] = interlaced ? 1 : 0;
                PngChunkWriter jng = PngChunkWriter::Jng();
                jng.Chunk("JHDR", header).Chunk("JDAT", colour);
                jng.ImageData(StoredGreyRows(w, h, depth, interlaced, samples)).End();
                const TDynImageDataArray images = Decode<TJNGFileFormat>(jng.Data());
                ASSERT_EQ(images[0].Format, ifA8Gray8);

                // The expected alpha is the whole alpha picture, widened to Gray8 and then resized
                // to the colour size by nearest neighbour.
                TImageData whole;
                ASSERT_TRUE(AllocateImage(w, h, depth == 16 ? ifGray16 : ifGray8, whole));
                // These scales map the largest sample to 255: 1 * 255, 3 * 85 and 15 * 17. 8-bit
                // samples stay as they are.
                const int scale = depth == 1 ? 255 : depth == 2 ? 85 : depth == 4 ? 17 : 1;
                for (int i = 0; i < w * h; ++i) {
                    const int sample = samples[static_cast<size_t>(i)];
                    if (depth == 16)
                        std::memcpy(whole.Bits.data() + 2 * i, &sample, 2);
                    else
                        whole.Bits[static_cast<size_t>(i)] = static_cast<uint8_t>(sample * scale);
                }
                ConvertPixelFormat(whole, ifGray8);
                ResizeImage(whole, size.colourWidth, size.colourHeight, rfNearest);
                for (size_t i = 0; i < whole.Bits.size(); ++i)
                    ASSERT_EQ(images[0].Bits[2 * i + 1], whole.Bits[i]) << "pixel " << i;
            }
    }
}

// A 12-bit JNG cannot show its colours, but its black picture takes its alpha.
TEST(NetworkGraphicsDecode, TwelveBitJngKeepsItsAlpha)
{
    PngChunkWriter jng = PngChunkWriter::Jng();
    // A 2x2 JNG with colour type 14, 12-bit samples and 8-bit PNG alpha.
    jng.Chunk("JHDR", Jhdr(2, 2, 14, 12, 8, 0)).Chunk("JDAT", {1, 2, 3});
    jng.ImageData(Rows({{10, 20}, {30, 40}})).End();
    const TDynImageDataArray images = Decode<TJNGFileFormat>(jng.Data());
    ASSERT_EQ(images[0].Format, ifA8R8G8B8);
    // The black colour is stored as blue, green, red = 0, with the alphas 10, 20, 30, 40 from the
    // IDAT rows.
    EXPECT_EQ(images[0].Bits, (Bytes{0, 0, 0, 10, 0, 0, 0, 20, 0, 0, 0, 30, 0, 0, 0, 40}));
}

TEST(NetworkGraphicsDecode, MngImagesAndTheEmptyMng)
{
    OracleDir dir;
    PngChunkWriter mng = PngChunkWriter::Mng();
    // One MNG holding a 2x2 8-bit grey PNG with samples 1 to 4, then an 8x8 grey JNG of 77. With
    // onlyFirst, only the PNG comes back.
    mng.Chunk("MHDR", Bytes(28, 0)).Header(2, 2, 8, 0).ImageData(Rows({{1, 2}, {3, 4}})).End();
    mng.Chunk("JHDR", Jhdr(8, 8, 8, 8, 0, 0)).Chunk("JDAT", Cjpeg(dir, "grey.jpg", 8, 8, 1, 77)).End();
    mng.Chunk("MEND", {});
    for (const bool onlyFirst : {false, true}) {
        const TDynImageDataArray images = Decode<TMNGFileFormat>(mng.Data(), onlyFirst);
        ASSERT_EQ(images.size(), onlyFirst ? 1u : 2u);
        EXPECT_EQ(images[0].Bits, (Bytes{1, 2, 3, 4}));
        if (!onlyFirst) {
            EXPECT_EQ(images[1].Format, ifGray8);
            // Byte 20 of an 8-wide Gray8 picture is pixel (4, 2).
            EXPECT_NEAR(images[1].Bits[20], 77, 1);
        }
    }

    // An MHDR with frame width 6, height 5 and zero in every other field, and no images after it.
    Bytes mhdr = PngChunkWriter::U32(6);
    const Bytes h = PngChunkWriter::U32(5);
    mhdr.insert(mhdr.end(), h.begin(), h.end());
    mhdr.resize(28);
    const TDynImageDataArray empty =
        Decode<TMNGFileFormat>(PngChunkWriter::Mng().Chunk("MHDR", mhdr).Chunk("MEND", {}).Data());
    ASSERT_EQ(empty.size(), 1u);
    EXPECT_EQ(empty[0].Format, ifA8R8G8B8);
    EXPECT_EQ(empty[0].Width, 6);
    // The empty MNG still gives one fully transparent 6x5 ARGB picture: 6 * 5 * 4 = 120 zero
    // bytes.
    EXPECT_EQ(empty[0].Bits, Bytes(6 * 5 * 4, 0));
}

// One file of the dispose and blend table: a 6 x 5 canvas, optionally a default image outside
// the animation, then frames full and partial, with partly transparent pixels.
struct FrameSpec {
    // The frame's size and offset on the canvas, its dispose and blend ops, and its colour with
    // alpha in the low byte.
    uint32_t width, height, x, y;
    uint8_t dispose, blend;
    uint32_t rgba;
};

// Builds a 6x5 RGBA APNG whose acTL counts only the frames listed.
Bytes Animation(const std::vector<FrameSpec> &frames, bool defaultOutside)
{
    PngChunkWriter png;
    png.Header(6, 5, 8, 6).AnimationControl(static_cast<uint32_t>(frames.size()), 0);
    uint32_t sequence = 0;
    // An IDAT written before any fcTL is a default image that is not part of the animation.
    if (defaultOutside)
        png.ImageData(Solid(6, 5, 0x123456FF));
    for (size_t i = 0; i < frames.size(); ++i) {
        const FrameSpec &f = frames[i];
        // fcTL and fdAT share one sequence counter, each taking the next number.
        png.FrameControl(sequence++, f.width, f.height, f.x, f.y, 1, 10, f.dispose, f.blend);
        // Half of every frame is half transparent.
        const Bytes rows =
            PngChunkWriter::RgbaScanlines(static_cast<int>(f.width), static_cast<int>(f.height),
                                          [&](int x, int) { return x % 2 ? (f.rgba & 0xFFFFFF00u) | 0x80 : f.rgba; });
        // Without a default image, frame 0's pixels go in IDAT and take no sequence number. Every
        // other frame uses fdAT.
        if (i == 0 && !defaultOutside)
            png.ImageData(rows);
        else
            png.FrameData(sequence++, rows);
    }
    png.End();
    return png.Data();
}

TEST(NetworkGraphicsDecode, AnimationsComposeLikeApngdis)
{
    OracleDir dir;
    // The four sequences mix the APNG dispose ops 0 to 2 with blend ops 0 and 1, on full and
    // partial frames, some with colours that are already translucent. Each sequence is built with
    // and without a default image.
    const std::vector<std::vector<FrameSpec>> sequences = {
        {{6, 5, 0, 0, 0, 0, 0xFF0000FF},
         {3, 2, 1, 1, 0, 1, 0x00FF00FF},
         {2, 2, 4, 3, 1, 0, 0x0000FFFF},
         {6, 5, 0, 0, 2, 1, 0x808080FF},
         {1, 1, 5, 4, 0, 0, 0xFFFFFFFF}},
        {{6, 5, 0, 0, 1, 0, 0xFF0000FF}, {2, 2, 1, 1, 2, 0, 0x0000FFFF}, {1, 1, 0, 0, 0, 0, 0x00FF00FF}},
        {{6, 5, 0, 0, 0, 0, 0xFF0000FF}, {6, 5, 0, 0, 1, 1, 0x0000FFFF}, {6, 5, 0, 0, 1, 1, 0x00FF0080}},
        {{6, 5, 0, 0, 2, 1, 0xFF00FFFF},
         {4, 3, 2, 2, 2, 1, 0x00FFFFFF},
         {3, 3, 0, 0, 1, 1, 0x00FFFF80},
         {2, 5, 3, 0, 2, 0, 0xFFFF0080},
         {6, 5, 0, 0, 0, 1, 0x20202040}},
    };
    int file = 0;
    for (const auto &frames : sequences)
        for (const bool defaultOutside : {false, true}) {
            SCOPED_TRACE(file);
            const std::string name = "anim" + std::to_string(file++);
            const Bytes bytes = Animation(frames, defaultOutside);
            dir.Save(name + ".png", bytes);
            // apngdis writes each composed frame as name_N.png. Those files are read back with
            // libpng as the reference.
            dir.Run("apngdis", {QString::fromStdString(dir.Path(name + ".png")), QString::fromStdString(name + "_")});
            const TDynImageDataArray all = Decode<TPNGFileFormat>(bytes);
            const TDynImageDataArray first = Decode<TPNGFileFormat>(bytes, true);
            ASSERT_EQ(all.size(), frames.size());
            ASSERT_EQ(first.size(), 1u);
            // Decoding only the first frame must give the same pixels as frame 0 of a full decode.
            EXPECT_EQ(first[0].Bits, all[0].Bits);
            // apngdis numbers from 1 and counts a default image outside the animation as frame 0.
            for (size_t i = 0; i < frames.size(); ++i) {
                SCOPED_TRACE(i);
                const std::string oracle = dir.Path(name + "_" + std::to_string(i + 1) + ".png");
                EXPECT_LE(Difference(FromKit(all[i]), DecodeWithLibpng(ReadFileBytes(oracle))), 1);
            }
        }
}

TEST(NetworkGraphicsDecode, ImageMagickMngAndJngFiles)
{
    OracleDir dir;
    // `a` is a 20x10 red-to-blue gradient and `b` a plain 7x13 colour. `alpha` is `a` with alpha
    // rising from left to right, from the fx expression i/w.
    const std::string a = dir.Path("a.png"), b = dir.Path("b.png"), alpha = dir.Path("alpha.png");
    dir.Run("convert", {"-size", "20x10", "gradient:red-blue", QString::fromStdString(a)});
    dir.Run("convert", {"-size", "7x13", "xc:#208040", QString::fromStdString(b)});
    dir.Run("convert", {QString::fromStdString(a), "-alpha", "set", "-channel", "A", "-fx", "i/w", "+channel",
                        QString::fromStdString(alpha)});
    // An MNG of PNG images gives each picture it was made from.
    const std::string mng = dir.Path("two.mng");
    // ImageMagick writes both pictures into one MNG. Each decoded frame must match libpng's
    // reading of its source within 1.
    dir.Run("convert", {QString::fromStdString(a), QString::fromStdString(b), QString::fromStdString(mng)});
    const TDynImageDataArray images = Decode<TMNGFileFormat>(ReadFileBytes(mng));
    ASSERT_EQ(images.size(), 2u);
    EXPECT_LE(Difference(FromKit(images[0]), DecodeWithLibpng(ReadFileBytes(a))), 1);
    EXPECT_LE(Difference(FromKit(images[1]), DecodeWithLibpng(ReadFileBytes(b))), 1);

    // JNG files with PNG alpha (8-bit source) and JPEG alpha, against ImageMagick's own reading.
    struct Case {
        const char *name;
        QStringList arguments;
    };
    const Case cases[] = {{"png-alpha.jng", {"-quality", "95"}}, {"jpeg-alpha.jng", {"-compress", "JPEG"}}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string jng = dir.Path(c.name);
        // Makes one JNG from the alpha picture with each argument set, then compares our decode
        // with ImageMagick's own reading of that file.
        dir.Run("convert", QStringList{QString::fromStdString(alpha)} + c.arguments << QString::fromStdString(jng));
        const TDynImageDataArray decoded = Decode<TJNGFileFormat>(ReadFileBytes(jng));
        const OraclePicture oracle = dir.DecodeWithImageMagick(jng);
        const Rgba ours = FromKit(decoded[0]);
        ASSERT_EQ(ours.width, oracle.width);
        int worst = 0;
        for (int y = 0; y < oracle.height; ++y)
            for (int x = 0; x < oracle.width; ++x) {
                const TBGRAPixel p = oracle.Pixel8(x, y);
                const uint8_t *q = ours.At(x, y);
                // Alpha is compared everywhere. Red and blue are compared only where the reference
                // pixel is visible, and green is not compared.
                worst = std::max({worst, std::abs(q[3] - p.alpha), p.alpha ? std::abs(q[0] - p.red) : 0,
                                  p.alpha ? std::abs(q[2] - p.blue) : 0});
            }
        EXPECT_LE(worst, 1);
    }
}

TEST(NetworkGraphicsDecode, InflateFailuresRaiseZlibsText)
{
    // A valid zlib header followed by bytes that cannot inflate. With onlyFirst, decoding must
    // throw EDecompressionError carrying zlib's text.
    const Bytes bytes = PngChunkWriter().Header(4, 4, 8, 2).Chunk("IDAT", {0x78, 0x9C, 0xFF, 0xFF, 0xFF}).End().Data();
    auto format = TImageFileFormat::CreateFileFormat<TPNGFileFormat>();
    TMemoryStream stream(bytes);
    TDynImageDataArray images;
    try {
        format->DecodeImages(stream, images, true);
        FAIL() << "no error";
    } catch (const EDecompressionError &error) {
        EXPECT_EQ(error.Message(), "zlib: data error");
    }
    // Data that ends early leaves the rows it does not reach zero.
    Bytes rows = Rows({{9, 9, 9}, {8, 8, 8}});
    // Two filter-0 rows of one RGB pixel each. Cutting 6 bytes removes zlib's 4-byte checksum and
    // some of the deflate data. The decode must still succeed with an image that passes TestImage.
    Bytes compressed = PngChunkWriter::Compress(rows);
    compressed.resize(compressed.size() - 6);
    const TDynImageDataArray cut =
        Decode<TPNGFileFormat>(PngChunkWriter().Header(1, 2, 8, 2).Chunk("IDAT", compressed).End().Data());
    ASSERT_TRUE(TestImage(cut[0]));
}

TEST(NetworkGraphicsDecode, DataAnnouncingMoreThanTheFrameInflatesNoFurther)
{
    // 16 MiB of zeros as the raw rows of a 2x2 grey frame, which needs only 2 rows of 1 + 2 bytes.
    // Decoding stops inflating after those rows, and the frame is four zero pixels.
    Bytes zeros(16 << 20, 0);
    PngChunkWriter bomb;
    bomb.Header(2, 2, 8, 0).ImageData(zeros).End();
    const TDynImageDataArray bombed = Decode<TPNGFileFormat>(bomb.Data());
    EXPECT_EQ(bombed[0].Bits, Bytes(4, 0));
}

TEST(NetworkGraphicsDecode, HundredThousandFrames)
{
    PngChunkWriter many;
    const Bytes rows = Solid(1, 1, 0xFF0000FF);
    // Frame 0 takes fcTL 0 and IDAT. Frame i takes fcTL 2i - 1 and fdAT 2i, so the sequence runs
    // 0, 1, 2, 3, ... with no gaps.
    many.Header(1, 1, 8, 6).AnimationControl(100000, 0).FrameControl(0, 1, 1).ImageData(rows);
    for (uint32_t i = 1; i < 100000; ++i)
        many.FrameControl(2 * i - 1, 1, 1, 0, 0, 1, 10, 0, 1).FrameData(2 * i, rows);
    many.End();
    // With onlyFirst, one frame comes back. A full decode gives all 100000.
    EXPECT_EQ(Decode<TPNGFileFormat>(many.Data(), true).size(), 1u);
    EXPECT_EQ(Decode<TPNGFileFormat>(many.Data()).size(), 100000u);
}

// Each file ends, on the viewer's road, with a picture or a message, and read whole by the class
// its content chooses with the frames it holds, a message, or a refusal.
TEST(NetworkGraphicsDecode, HostileFilesEndWithAMessageOrAPicture)
{
    const Bytes rows = Solid(1, 1, 0xFF0000FF);
    struct Case {
        const char *name;
        Bytes bytes;
        const char *shownMessage; // null: a picture is shown
        const char *wholeMessage; // null: `frames` pictures, none for a refusal
        size_t frames;
    };
    // Width 0x80000000. The insert repeats the first four bytes as the height, and the resize pads
    // to 28 bytes.
    Bytes mhdr = PngChunkWriter::U32(0x80000000u);
    mhdr.insert(mhdr.end(), mhdr.begin(), mhdr.end());
    mhdr.resize(28);
    PngChunkWriter hugeFrame;
    // A 4x4 default image in IDAT comes before the single frame. That frame's fcTL claims a
    // 0x80000000 square but holds only 1x1 data.
    hugeFrame.Header(4, 4, 8, 6).AnimationControl(1, 0).ImageData(Solid(4, 4, 0));
    hugeFrame.FrameControl(0, 0x80000000u, 0x80000000u).FrameData(1, rows).End();
    const char *notValid = "does not contain valid image";
    const char *idat = "Error when reading IDAT chunk data.";
    const char *allocation = "Error while creating image data";
    // The other cases: an IDAT whose length promises 999 bytes with no IEND, a 0x7FFFFFFF square
    // RGBA header, an undecodable zlib stream, depth 7, a 16384 square with no IDAT, and an acTL
    // of zero frames over a normal IDAT.
    const Case cases[] = {
        {"huge fcTL", hugeFrame.Data(), notValid, nullptr, 1},
        {"huge MHDR", PngChunkWriter::Mng().Chunk("MHDR", mhdr).Chunk("MEND", {}).Data(), notValid, nullptr, 0},
        {"truncated IDAT", PngChunkWriter().Header(4, 4, 8, 2).ChunkWithLength("IDAT", 999, {1, 2}).Data(), idat, idat,
         0},
        {"huge IHDR", PngChunkWriter().Header(0x7FFFFFFF, 0x7FFFFFFF, 8, 6).ImageData(rows).End().Data(), allocation,
         allocation, 0},
        {"bad zlib", PngChunkWriter().Header(4, 4, 8, 2).Chunk("IDAT", {0x78, 0x9C, 0xFF, 0xFF, 0xFF}).End().Data(),
         "zlib: data error", "zlib: data error", 0},
        {"unknown depth", PngChunkWriter().Header(4, 4, 7, 2).ImageData(rows).End().Data(), notValid, nullptr, 0},
        {"no image data", PngChunkWriter().Header(16384, 16384, 8, 6).End().Data(), idat, idat, 0},
        {"animation of no frames",
         PngChunkWriter().Header(1, 1, 8, 6).AnimationControl(0, 0).ImageData(rows).End().Data(), nullptr, nullptr, 1},
    };
    // Registration lets TImagingBitmap and the format lookup below find these decoders.
    RegisterImagingFormats();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TImagingBitmap shown;
        TMemoryStream stream(c.bytes);
        std::string message;
        try {
            // The viewer's path. A failure must be an EImagingError carrying the expected text.
            // Otherwise the bitmap must not be empty.
            shown.LoadFromStream(stream);
        } catch (const EImagingError &error) {
            message = error.what();
        }
        if (c.shownMessage)
            EXPECT_THAT(message, HasSubstr(c.shownMessage));
        else
            EXPECT_FALSE(shown.IsEmpty()) << message;

        stream.SetPosition(0);
        // The content, not a file name, chooses the decoder class. Every case must be recognised
        // as some format.
        TImageFileFormat *format = FindImageFileFormatByExt(DetermineStreamFormat(stream));
        ASSERT_NE(format, nullptr);
        TDynImageDataArray images;
        message.clear();
        bool read = false;
        try {
            read = format->LoadFromMemory(c.bytes.data(), static_cast<int64_t>(c.bytes.size()), images);
        } catch (const EImagingError &error) {
            message = error.what();
        }
        if (c.wholeMessage) {
            EXPECT_THAT(message, HasSubstr(c.wholeMessage));
            // When a message is expected, the return value and the frames are not checked.
            continue;
        }
        EXPECT_EQ(message, "");
        // LoadFromMemory reports success only when it gives frames. Each frame given must pass
        // TestImage.
        EXPECT_EQ(read, c.frames > 0);
        EXPECT_EQ(images.size(), c.frames);
        for (const TImageData &image : images)
            EXPECT_TRUE(TestImage(image));
    }
}

} // namespace
