/*
 * Tests the PNG writer and its JNG and MNG relatives. Each test writes pictures to memory, then
 * reads them back with the library's own readers and, where tools are at hand, with pngcheck,
 * pngfix, exiftool, apngdis and ImageMagick. Noise and Smooth make the source pictures, and
 * SavePng and LoadPng wrap a PNG format object. Wide widens any record to 16-bit ARGB so that
 * pixels can be compared byte for byte. RowFilters pulls the filter byte of each row straight out
 * of a written stream. SetOption is called without a format object, so each helper sets the
 * numbered options it needs right before the save or load that uses them.
 */
#include "ImageOracle.h"
#include "ImagingConversion.h"
#include "ImagingNetworkGraphics.h"
#include "ImagingOptions.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QRegularExpression>
#include <zlib.h>

using namespace Imaging;
using Bytes = std::vector<uint8_t>;

namespace {

// A picture of the format with every byte from a fixed pseudo-random sequence (and a random
// palette with random alphas for Index8).
TImageData Noise(TImageFormat format, int width, int height, bool paletteAlpha = true)
{
    TImageData image;
    EXPECT_TRUE(AllocateImage(width, height, format, image));
    // Seeding with the format makes each format's noise different, yet the same from run to run.
    uint32_t state = 12345u + static_cast<uint32_t>(format);
    // This is a linear congruential step, and each call returns bits 16 to 23 of the new state.
    const auto next = [&state] { return state = state * 1103515245u + 12345u, uint8_t(state >> 16); };
    for (uint8_t &byte : image.Bits)
        byte = next();
    // With paletteAlpha false, every palette entry gets alpha 0xFF and only its colour is random.
    for (TColor32 &colour : image.Palette)
        colour = (paletteAlpha ? uint32_t(next()) << 24 : 0xFF000000u) | uint32_t(next()) << 16 |
                 uint32_t(next()) << 8 | next();
    return image;
}

// Both pictures in one wide format, so pixels can be compared whatever the formats hold.
Bytes Wide(TImageData image)
{
    // Converting both sides to 16-bit ARGB lets a source in one format be compared with a reader
    // that returns another, so only the sample values decide equality.
    EXPECT_TRUE(ConvertPixelFormat(image, ifA16R16G16B16));
    return image.Bits;
}

Bytes SavePng(TDynImageDataArray images, TMetadata &metadata, int32_t preFilter = 5, int32_t level = 5)
{
    // The caller's metadata goes to the format object, which is how the animation test's loop
    // count and frame delays reach the file.
    auto png = TImageFileFormat::CreateFileFormat<TPNGFileFormat>(&metadata);
    // Options 25 and 26 receive preFilter and level, and PreFilterChoosesTheRowFilters shows the
    // first one deciding the filter byte of every row.
    EXPECT_TRUE(SetOption(25, preFilter));
    EXPECT_TRUE(SetOption(26, level));
    Bytes bytes;
    // With -1 as the last argument, every picture in the array is written: the animation test
    // reads back all three frames it passed.
    EXPECT_TRUE(png->SaveToMemory(bytes, images, -1));
    return bytes;
}

TDynImageDataArray LoadPng(const Bytes &bytes, bool animated = true)
{
    TMetadata metadata;
    auto png = TImageFileFormat::CreateFileFormat<TPNGFileFormat>(&metadata);
    // Option 27 takes the animated flag. The animation test compares the true form, whose frames
    // are composed onto the canvas, with the false form, which gives each frame as stored.
    EXPECT_TRUE(SetOption(27, OptionBool(animated)));
    TMemoryStream stream(bytes);
    TDynImageDataArray images;
    EXPECT_TRUE(png->DecodeImages(stream, images, false));
    return images;
}

// The filter byte of every row of a non-interlaced single-image PNG, read straight from its IDAT.
std::vector<int> RowFilters(const Bytes &png, size_t rowBytes, int height)
{
    Bytes idat;
    // The loop walks the chunks after the 8-byte signature. Each chunk is a 4-byte big-endian
    // length, a 4-byte type, the data and a 4-byte CRC, hence the step of 12 plus length; the loop
    // stops once a full chunk no longer fits.
    for (size_t at = 8; at + 12 <= png.size();) {
        const uint32_t length =
            uint32_t(png[at]) << 24 | uint32_t(png[at + 1]) << 16 | uint32_t(png[at + 2]) << 8 | png[at + 3];
        // The zlib stream may be split over several IDAT chunks, so their data is joined before
        // inflating.
        if (std::string(png.begin() + at + 4, png.begin() + at + 8) == "IDAT")
            idat.insert(idat.end(), png.begin() + at + 8, png.begin() + at + 8 + length);
        at += 12 + length;
    }
    // Each inflated row is one filter byte followed by rowBytes of data, for example 1 + 27 = 28
    // bytes for a 9-pixel R8G8B8 row. This layout holds only without interlacing and when the
    // written depth matches the record's row size.
    Bytes raw((rowBytes + 1) * height);
    uLongf size = raw.size();
    EXPECT_EQ(uncompress(raw.data(), &size, idat.data(), idat.size()), Z_OK);
    std::vector<int> filters;
    for (int y = 0; y < height; ++y)
        filters.push_back(raw[y * (rowBytes + 1)]);
    return filters;
}

// Every format in the list must give a file that pngcheck and pngfix accept and that reads back to
// the same samples. Index8 runs twice, with and without alpha in the palette.
TEST(NetworkGraphicsWriter, EveryWritableFormatRoundTripsAndPassesPngcheck)
{
    OracleDir dir;
    const TImageFormat formats[] = {ifIndex8,       ifGray8,    ifA8Gray8,       ifGray16,       ifA16Gray16,
                                    ifR8G8B8,       ifA8R8G8B8, ifR16G16B16,     ifA16R16G16B16, ifB16G16R16,
                                    ifA16B16G16R16, ifBinary,   ifA32R32G32B32F, ifR5G6B5};
    int file = 0;
    for (const TImageFormat format : formats)
        for (const bool paletteAlpha : {true, false}) {
            if (format != ifIndex8 && !paletteAlpha)
                continue;
            SCOPED_TRACE(PixelFormatInfo(format).Name);
            TImageData source = Noise(format, 13, 7, paletteAlpha);
            if (format == ifA32R32G32B32F) {
                // Floats in 0..1, as pictures hold them.
                float *values = reinterpret_cast<float *>(source.Bits.data());
                // i % 97 / 96 cycles through 97 even steps from 0 to 1; for example, i = 48 gives
                // 0.5.
                for (size_t i = 0; i < source.Bits.size() / 4; ++i)
                    values[i] = static_cast<float>(i % 97) / 96.0f;
            }
            TMetadata metadata;
            // file % 7 walks option 25 through 0 to 6, and odd files pass 9 to option 26 while
            // even files pass 0, so the formats together cover every pre-filter value.
            const Bytes bytes = SavePng({source}, metadata, file % 7, file % 2 ? 9 : 0);
            // file is incremented here so that each format and palette variant gets its own file
            // name.
            const std::string path = dir.Save("f" + std::to_string(file++) + ".png", bytes);
            dir.Run("pngcheck", {"-q", QString::fromStdString(path)});
            dir.Run("pngfix", {QString::fromStdString(path)});
            const TDynImageDataArray back = LoadPng(bytes);
            ASSERT_EQ(back.size(), 1u);
            TImageData expected;
            DuplicateImage(source, expected);
            // Formats the class does not write are converted first: floats to 16 bits, packed to 8.
            if (format == ifA32R32G32B32F || format == ifR5G6B5)
                ConvertPixelFormat(expected, format == ifR5G6B5 ? ifR8G8B8 : ifA16B16G16R16);
            // Both sides are widened, so a reader that returns a different record format still
            // passes when the samples agree.
            EXPECT_EQ(Wide(back[0]), Wide(expected));
        }
}

// preFilter values 1, 2 and 3 force that filter on every row. Value 5 gives filter 4 for the
// colour formats but 0 for Gray8, and value 6 gives 0 on noisy Index8 rows.
TEST(NetworkGraphicsWriter, PreFilterChoosesTheRowFilters)
{
    TMetadata metadata;
    struct Case {
        TImageFormat format;
        int32_t preFilter;
        int expected; // -1: adaptive, not one filter throughout
    };
    const Case cases[] = {{ifR8G8B8, 5, 4}, {ifA8R8G8B8, 5, 4}, {ifGray8, 5, 0}, {ifIndex8, 6, 0},
                          {ifGray8, 2, 2},  {ifR8G8B8, 1, 1},   {ifIndex8, 3, 3}};
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(PixelFormatInfo(c.format).Name) + " " + std::to_string(c.preFilter));
        const TImageData image = Noise(c.format, 9, 6);
        const Bytes bytes = SavePng({image}, metadata, c.preFilter);
        // For these 8-bit formats the record's RowBytes equals the PNG row length, so RowFilters
        // can split the inflated data row by row.
        for (const int filter : RowFilters(bytes, image.RowBytes(), 6))
            EXPECT_EQ(filter, c.expected);
    }
    // Adaptive choice by the sum of the filtered bytes read as signed numbers, without signs:
    // "average" scores 322 against 384 for "none" on this row; summed as plain bytes, "none"
    // (650) would win over "average" (838).
    TImageData row;
    AllocateImage(6, 1, ifGray8, row);
    // Under "average", with no row above, each byte loses half its left neighbour: 130, 65, 190,
    // 3, 196, 254. Read as signed numbers, their magnitudes are 126, 65, 66, 3, 60, 2.
    row.Bits = {130, 130, 255, 130, 5, 0};
    const Bytes adaptive = SavePng({row}, metadata, 6);
    EXPECT_EQ(RowFilters(adaptive, 6, 1), std::vector<int>{3});
    // The adaptively filtered row must still decode to the same bytes.
    EXPECT_EQ(LoadPng(adaptive)[0].Bits, row.Bits);
}

// Three frames of different sizes and formats are written with a loop count and per-frame delays.
// The test then checks exiftool's counts, apngdis's delays and frame pictures, and both read modes
// of this library.
TEST(NetworkGraphicsWriter, AnimationsCarryDelaysAndPlayCount)
{
    OracleDir dir;
    TMetadata metadata;
    metadata.SetMetaItemForSaving("AnimationLoops", int64_t(3));
    // Delays are in milliseconds. apngdis reports 40 as 40/1000 s, while 700000 and 100000 come
    // back as 700/1 and 10000/100: the same lengths, with numerators that fit APNG's 16-bit field.
    const int64_t delays[] = {40, 700000, 100000};
    for (int i = 0; i < 3; ++i)
        metadata.SetMetaItemForSaving("FrameDelay", delays[i], i);
    // The third frame is the largest at 6x5; the second is RGB while the others carry alpha.
    TDynImageDataArray frames = {Noise(ifA8R8G8B8, 6, 4), Noise(ifR8G8B8, 3, 5), Noise(ifA8R8G8B8, 6, 5)};
    const Bytes bytes = SavePng(frames, metadata);
    const std::string path = dir.Save("anim.png", bytes);
    dir.Run("pngcheck", {"-q", QString::fromStdString(path)});
    QByteArray output;
    ASSERT_EQ(
        testsupport::RunProgram(
            "exiftool", {"-n", "-s3", "-AnimationPlays", "-AnimationFrames", QString::fromStdString(path)}, &output),
        0);
    // simplified() joins exiftool's two output lines into "plays frames".
    EXPECT_EQ(output.simplified().toStdString(), "3 3");
    dir.Run("apngdis", {QString::fromStdString(path), "frame"});
    const char *expectedDelays[] = {"delay=40/1000", "delay=700/1", "delay=10000/100"};
    // The first frame was copied into a picture of the largest size; the others keep theirs,
    // the second converted to the first's format.
    TImageData first;
    AllocateImage(6, 5, ifA8R8G8B8, first);
    // The 6x4 frame and the 6x5 picture have rows of the same width, so copying the bytes fills
    // the top four rows unchanged.
    std::copy(frames[0].Bits.begin(), frames[0].Bits.end(), first.Bits.begin());
    TImageData second;
    DuplicateImage(frames[1], second);
    ConvertPixelFormat(second, ifA8R8G8B8);
    const TImageData *expected[] = {&first, &second, &frames[2]};
    const TDynImageDataArray ours = LoadPng(bytes, false);
    const TDynImageDataArray composedFrames = LoadPng(bytes);
    ASSERT_EQ(ours.size(), 3u);
    ASSERT_EQ(composedFrames.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const std::string frame = dir.Path("frame" + std::to_string(i + 1));
        const Bytes text = testsupport::ReadFileBytes(frame + ".txt");
        EXPECT_EQ(QString::fromLatin1(reinterpret_cast<const char *>(text.data()), static_cast<int>(text.size()))
                      .trimmed()
                      .toStdString(),
                  expectedDelays[i]);
        // Frames read without composing must match the frames built above.
        EXPECT_EQ(Wide(ours[static_cast<size_t>(i)]), Wide(*expected[i]));
        // apngdis composes every frame onto the canvas, as our composing reader does.
        const OraclePicture oracle = dir.DecodeWithImageMagick(frame + ".png");
        const TImageData &composed = composedFrames[static_cast<size_t>(i)];
        ASSERT_EQ(oracle.width, composed.Width);
        ASSERT_EQ(oracle.height, composed.Height);
        // Where the oracle pixel is fully transparent, only alpha is compared, since the colour
        // under zero alpha is not fixed.
        for (int y = 0; y < composed.Height; ++y)
            for (int x = 0; x < composed.Width; ++x) {
                const uint8_t *p = composed.Row(y) + x * 4;
                const TBGRAPixel o = oracle.Pixel8(x, y);
                ASSERT_EQ(p[3], o.alpha) << x << "," << y;
                if (o.alpha) {
                    // The record stores blue, green, red, alpha, hence p[2] against red and p[0]
                    // against blue.
                    ASSERT_EQ((std::array<int, 3>{p[2], p[1], p[0]}), (std::array<int, 3>{o.red, o.green, o.blue}));
                }
            }
    }
}

// The two frames' palettes differ and a PNG holds one palette, so the writer stores true colour.
// Wide then checks that every pixel's colour and alpha survive.
TEST(NetworkGraphicsWriter, IndexedFramesWithDifferentPalettesAreWrittenInTrueColour)
{
    OracleDir dir;
    TMetadata metadata;
    // Both palettes are opaque, so the true-colour frames must come back as A8R8G8B8 with full
    // alpha to compare equal.
    TDynImageDataArray frames = {Noise(ifIndex8, 4, 4, false), Noise(ifIndex8, 4, 4, false)};
    // Changing one entry of the second palette is enough to make the two palettes differ.
    frames[1].Palette[0] = 0xFF102030;
    const Bytes bytes = SavePng(frames, metadata);
    const TDynImageDataArray back = LoadPng(bytes, false);
    ASSERT_EQ(back.size(), 2u);
    EXPECT_EQ(back[0].Format, ifA8R8G8B8);
    EXPECT_EQ(Wide(back[0]), Wide(frames[0]));
    EXPECT_EQ(Wide(back[1]), Wide(frames[1]));
    // With one palette the frames stay indexed.
    frames[1].Palette = frames[0].Palette;
    // Once the palettes are equal, the frames must stay indexed.
    EXPECT_EQ(LoadPng(SavePng(frames, metadata), false)[1].Format, ifIndex8);
}

// A smooth picture, so JPEG coding stays close to it.
TImageData Smooth(TImageFormat format, int width, int height)
{
    // Pixels are built in A8R8G8B8 and then converted, so every format gets the same gradients.
    // For 24x16, blue runs from 40 to 132, red from 200 down to 131 and alpha from 255 down to
    // 141, all within a byte.
    TImageData image;
    AllocateImage(width, height, ifA8R8G8B8, image);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            uint8_t *p = image.Row(y) + x * 4;
            p[0] = uint8_t(40 + x * 4);
            p[1] = uint8_t(60 + y * 4);
            p[2] = uint8_t(200 - x * 3);
            p[3] = uint8_t(255 - (x + y) * 3);
        }
    ConvertPixelFormat(image, format);
    return image;
}

int LargestDifference(const TImageData &a, const TImageData &b)
{
    // Returns the worst difference on an 8-bit scale: both pictures are widened, each
    // little-endian pair is read back, and the difference is divided by 257, so 65535 against 0
    // gives 255.
    const Bytes wa = Wide(a), wb = Wide(b);
    // A size mismatch returns 65536, above any tolerance the tests allow, so pictures of different
    // sizes always fail.
    if (wa.size() != wb.size())
        return 65536;
    int worst = 0;
    for (size_t i = 0; i + 1 < wa.size(); i += 2)
        worst = std::max(worst, std::abs((wa[i] | wa[i + 1] << 8) - (wb[i] | wb[i + 1] << 8)) / 257);
    return worst;
}

template <class Format> TDynImageDataArray Reload(const Bytes &bytes)
{
    TMetadata metadata;
    // A fresh format object decodes every picture in the stream.
    auto format = TImageFileFormat::CreateFileFormat<Format>(&metadata);
    TMemoryStream stream(bytes);
    TDynImageDataArray images;
    EXPECT_TRUE(format->DecodeImages(stream, images, false));
    return images;
}

TEST(NetworkGraphicsWriter, JngAndMngFilesReadBack)
{
    OracleDir dir;
    struct Case {
        const char *name;
        TImageFormat format;
        bool lossyAlpha;
        bool progressive;
        // JPEG-coded alpha cases skip pngcheck; the others must pass it.
        bool pngcheck; // pngcheck knows no JPEG alpha
    };
    const Case cases[] = {{"grey.jng", ifGray8, false, false, true},
                          {"colour.jng", ifR8G8B8, false, true, true},
                          {"png-alpha.jng", ifA8R8G8B8, false, false, true},
                          {"jpeg-alpha.jng", ifA8R8G8B8, true, true, false},
                          {"grey-alpha.jng", ifA8Gray8, true, false, false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TMetadata metadata;
        auto jng = TImageFileFormat::CreateFileFormat<TJNGFileFormat>(&metadata);
        // The case's lossyAlpha and progressive flags go to options 40 and 44, and 95 goes to
        // option 43, all before saving.
        ASSERT_TRUE(SetOption(40, OptionBool(c.lossyAlpha)));
        ASSERT_TRUE(SetOption(43, 95));
        ASSERT_TRUE(SetOption(44, OptionBool(c.progressive)));
        TDynImageDataArray images = {Smooth(c.format, 24, 16)};
        Bytes bytes;
        // Index 0 writes the single picture.
        ASSERT_TRUE(jng->SaveToMemory(bytes, images, 0));
        const std::string path = dir.Save(c.name, bytes);
        if (c.pngcheck)
            dir.Run("pngcheck", {"-q", QString::fromStdString(path)});
        const TDynImageDataArray ours = Reload<TJNGFileFormat>(bytes);
        EXPECT_EQ(ours[0].Format, c.format);
        // The tolerance of 6 on the 8-bit scale allows for JPEG coding of the smooth gradient.
        EXPECT_LE(LargestDifference(ours[0], images[0]), 6);
        // ImageMagick reads the same pixels from our file.
        const OraclePicture magick = dir.DecodeWithImageMagick(path);
        TImageData back = ours[0];
        ConvertPixelFormat(back, ifA8R8G8B8);
        int worst = 0;
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 24; ++x) {
                const uint8_t *p = back.Row(y) + x * 4;
                const TBGRAPixel o = magick.Pixel8(x, y);
                // Alpha, red and blue of every pixel are held to within 1 of ImageMagick's
                // reading.
                worst = std::max({worst, std::abs(p[3] - o.alpha), std::abs(p[2] - o.red), std::abs(p[0] - o.blue)});
            }
        EXPECT_LE(worst, 1);
    }

    for (const bool lossy : {false, true}) {
        SCOPED_TRACE(lossy ? "JPEG frames" : "PNG frames");
        TMetadata metadata;
        auto mng = TImageFileFormat::CreateFileFormat<TMNGFileFormat>(&metadata);
        // lossy goes to option 32 and 95 to option 36. PNG-coded frames must come back exact, and
        // JPEG-coded ones within 8.
        ASSERT_TRUE(SetOption(32, OptionBool(lossy)));
        ASSERT_TRUE(SetOption(36, 95));
        // The two frames differ in size and format: one has no alpha, the other does.
        TDynImageDataArray images = {Smooth(ifR8G8B8, 20, 10), Smooth(ifA8R8G8B8, 8, 30)};
        Bytes bytes;
        ASSERT_TRUE(mng->SaveToMemory(bytes, images, -1));
        const std::string path = dir.Save(lossy ? "jpeg.mng" : "png.mng", bytes);
        dir.Run("pngcheck", {"-q", QString::fromStdString(path)});
        const TDynImageDataArray ours = Reload<TMNGFileFormat>(bytes);
        ASSERT_EQ(ours.size(), 2u);
        for (size_t i = 0; i < 2; ++i)
            EXPECT_LE(LargestDifference(ours[i], images[i]), lossy ? 8 : 0);
    }
}

} // namespace
