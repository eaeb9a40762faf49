/*
 * Writes one gradient picture with transparency through each lossless writer and has ImageMagick
 * decode the saved bytes. The decoded pixels are then checked against what that format keeps of
 * alpha. Each case pairs a factory for a configured writer with its alpha rule. The suite crosses
 * every case with two sources: the bitmap itself and a generic memory copy of it. Two further
 * tests check that opaque pictures get no alpha channel in PNG, Targa and TIFF, and that a written
 * TIFF also survives libtiff's tiff2rgba.
 */
#include "FPWriteBMP.h"
#include "FPWritePCX.h"
#include "FPWritePNG.h"
#include "FPWritePNM.h"
#include "FPWriteTarga.h"
#include "FPWriteTiff.h"
#include "FPWriteXPM.h"
#include "ImageOracle.h"

#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace {

// What the format keeps of a pixel's alpha.
enum class AlphaRule { Kept, Dropped, Thresholded };

// One format under test. create builds a fresh writer on each call, so no test instance shares
// writer state with another.
struct LosslessCase {
    const char *name;
    const char *extension;
    std::function<std::unique_ptr<TFPCustomImageWriter>()> create;
    AlphaRule alpha;
};

// Returns a factory that holds setup by value. Each call makes a new Writer, applies setup only if
// one was given (an empty function is skipped), and hands the writer back as the base writer type.
template <class Writer>
std::function<std::unique_ptr<TFPCustomImageWriter>()> Make(std::function<void(Writer &)> setup = {})
{
    return [setup] {
        auto writer = std::make_unique<Writer>();
        if (setup)
            setup(*writer);
        return std::unique_ptr<TFPCustomImageWriter>(std::move(writer));
    };
}

// extension names the saved file, so the decoder is chosen by it. The Bmp and Png pairs differ
// only in the writer option set in their setup.
const LosslessCase Cases[] = {
    {"Bmp24", "bmp", Make<TFPWriterBMP>(), AlphaRule::Dropped},
    {"Bmp32", "bmp", Make<TFPWriterBMP>([](auto &w) { w.BitsPerPixel = 32; }), AlphaRule::Kept},
    {"Png", "png", Make<TFPWriterPNG>(), AlphaRule::Kept},
    {"PngWithoutAlpha", "png", Make<TFPWriterPNG>([](auto &w) { w.UseAlpha = false; }), AlphaRule::Dropped},
    {"Pcx", "pcx", Make<TFPWriterPCX>(), AlphaRule::Dropped},
    {"Targa", "tga", Make<TFPWriterTarga>(), AlphaRule::Kept},
    {"Tiff", "tif", Make<TFPWriterTiff>(), AlphaRule::Kept},
    {"Xpm", "xpm", Make<TFPWriterXPM>(), AlphaRule::Thresholded},
    {"Ppm", "ppm", Make<TFPWriterPNM>([](auto &w) { w.ColorDepth = TPNMColorDepth::pcdRGB; }), AlphaRule::Dropped},
};

void PrintTo(const LosslessCase &c, std::ostream *os)
{
    *os << c.name;
}

// Turns a source pixel into what the decoded file should show. Kept returns it unchanged, and
// Dropped rebuilds it from the colour channels alone. Thresholded maps alpha 127 to fully
// transparent and alpha 128 to the bare colour.
TBGRAPixel Expected(TBGRAPixel source, AlphaRule rule)
{
    switch (rule) {
    case AlphaRule::Kept:
        return source;
    case AlphaRule::Dropped:
        return BGRA(source.red, source.green, source.blue);
    case AlphaRule::Thresholded:
        return source.alpha < 128 ? BGRAPixelTransparent : BGRA(source.red, source.green, source.blue);
    }
    // Reached only for a value outside the three rules.
    return source;
}

// The sizes are asserted first, so the loop never reads past the decoded picture. Alpha is
// compared at every pixel, but colour only where the expected alpha is nonzero, so fully
// transparent pixels match by alpha alone.
void ExpectOracleShows(const TBGRABitmap &source, const OraclePicture &decoded, AlphaRule rule)
{
    ASSERT_EQ(decoded.width, source.Width());
    ASSERT_EQ(decoded.height, source.Height());
    for (int y = 0; y < source.Height(); ++y)
        for (int x = 0; x < source.Width(); ++x) {
            const TBGRAPixel expected = Expected(source.GetPixelAt(x, y), rule);
            const TBGRAPixel actual = decoded.Pixel8(x, y);
            ASSERT_EQ(actual.alpha, expected.alpha) << "at " << x << "," << y;
            if (expected.alpha != 0) {
                ASSERT_EQ(actual, expected) << "at " << x << "," << y;
            }
        }
}

class LosslessWriter : public testing::TestWithParam<std::tuple<LosslessCase, bool>> {};

TEST_P(LosslessWriter, OracleDecodesTheSourcePixels)
{
    // genericSource decides what the writer is handed: the memory-image copy or the bitmap seen as
    // its base image class. Either way the decoded pixels are checked against the bitmap.
    const auto &[format, genericSource] = GetParam();
    TBGRABitmap source = GradientPicture(37, 23, true);
    TFPMemoryImage generic = AsMemoryImage(source);
    auto writer = format.create();
    const auto bytes =
        genericSource ? WriteToBytes(*writer, generic) : WriteToBytes(*writer, static_cast<TFPCustomImage &>(source));

    OracleDir dir;
    const std::string path = dir.Save(std::string("out.") + format.extension, bytes);
    ExpectOracleShows(source, dir.DecodeWithImageMagick(path), format.alpha);
}

// Nine cases times two sources give eighteen instances, named for example "Png_Generic" or
// "Bmp32_Bitmap".
INSTANTIATE_TEST_SUITE_P(Formats, LosslessWriter, testing::Combine(testing::ValuesIn(Cases), testing::Bool()),
                         [](const auto &info) {
                             return std::string(std::get<0>(info.param).name) +
                                    (std::get<1>(info.param) ? "_Generic" : "_Bitmap");
                         });

TEST(LosslessWriter, OpaquePicturesGetNoAlphaChannel)
{
    TBGRABitmap opaque = GradientPicture(9, 7, false);
    OracleDir dir;
    // The writers are held by shared_ptr because elements of an initializer list are const and
    // cannot be moved out, so unique_ptr would not compile here.
    for (const auto &[extension, writer] : std::vector<std::pair<std::string, std::shared_ptr<TFPCustomImageWriter>>>{
             {"png", std::make_shared<TFPWriterPNG>()},
             {"tga", std::make_shared<TFPWriterTarga>()},
             {"tif", std::make_shared<TFPWriterTiff>()}}) {
        const std::string path = dir.Save("opaque." + extension, WriteToBytes(*writer, opaque));
        // ImageMagick must report the channels as "srgb" alone, with no alpha channel, for each of
        // the three formats.
        EXPECT_EQ(dir.Identify(path, "%[channels]"), "srgb") << extension;
    }
}

TEST(LosslessWriter, TiffDecodesThroughLibtiffsOwnTool)
{
    TBGRABitmap source = GradientPicture(31, 19, false);
    TFPWriterTiff writer;
    OracleDir dir;
    const std::string path = dir.Save("out.tif", WriteToBytes(writer, source));
    // tiff2rgba rewrites the file through libtiff into rgba.tif. That copy is decoded and compared
    // with the Dropped rule, as the source is opaque.
    dir.Run("tiff2rgba", {QString::fromStdString(path), QString::fromStdString(dir.Path("rgba.tif"))});
    ExpectOracleShows(source, dir.DecodeWithImageMagick(dir.Path("rgba.tif")), AlphaRule::Dropped);
}

} // namespace
