// The sample files in tests/data/lzp (the fuzz target's seeds and the end-to-end test's pictures) are
// written by the builders here: run with FEROLUX_WRITE_LZP_SAMPLES=1 to write them again.
#include "BGRACompressableBitmap.h"
#include "BGRALzpCommon.h"
#include "BGRAReadLzp.h"
#include "LzpBuilders.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

using namespace lzptest;

// A file name under the lzp data directory, the picture it must decode to, and the bytes that
// encode it.
struct Sample {
    const char *name;
    TBGRABitmap picture;
    Bytes file;
};

// Fills the inner rectangle and leaves a margin-wide transparent border; for 40 x 30 with margin 5
// that is columns 5 to 34 and rows 5 to 24.
TBGRABitmap Framed(int width, int height, TBGRAPixel inside, int margin)
{
    TBGRABitmap picture(width, height);
    for (int y = margin; y < height - margin; ++y)
        for (int x = margin; x < width - margin; ++x)
            picture.SetPixelAt(x, y, inside);
    return picture;
}

Bytes ContainerBytes(const TBGRABitmap &picture, const std::string &caption)
{
    TMemoryStream stream;
    TBGRACompressableBitmap(picture, caption).WriteContainer(stream);
    return stream.Bytes();
}

std::vector<Sample> Samples()
{
    std::vector<Sample> samples;
    const TBGRABitmap blue(120, 80, BGRA(0, 0, 255));
    samples.push_back({"blue-rle.lzp", blue, HeaderFile({48, 120, 80}, RleImage(blue, {LzpOpaque, "blue"}))});

    const TBGRABitmap red = Framed(40, 30, BGRA(255, 0, 0), 5);
    // The header variant with a compressable-bitmap container as its image.
    samples.push_back({"red-chunks.lzp", red, HeaderFile({48, 40, 30, 1, 48, 1}, ContainerBytes(red, "red"))});

    TBGRABitmap ramp(20, 10);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 20; ++x)
            ramp.SetPixelAt(x, y, BGRA(uint8_t(x * 12), uint8_t(y * 25), 128));
    // The older variant: a bare container with no header.
    samples.push_back({"older-variant.lzp", ramp, ContainerBytes(ramp, "ramp")});

    TBGRABitmap four(16, 16);
    // Translucent, opaque and fully transparent colours, four in all, well within palette mode's
    // 256.
    const TBGRAPixel colours[] = {BGRA(255, 0, 0, 128), BGRA(0, 255, 0), BGRA(0, 0, 255, 200), BGRAPixelTransparent};
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            four.SetPixelAt(x, y, colours[(x / 4 + y / 4) % 4]);
    samples.push_back({"palette.lzp", four, HeaderFile({48, 16, 16, 2}, RleImage(four, {LzpPaletteMode, "four"}))});
    return samples;
}

TEST(LazPaintSamples, DecodeToThePicturesTheyWereBuiltFrom)
{
    // Any value of the variable rewrites the files first; without it the stored files must already
    // exist and still decode.
    const bool write = std::getenv("FEROLUX_WRITE_LZP_SAMPLES") != nullptr;
    for (const Sample &s : Samples()) {
        const std::string path = testsupport::DataPath(std::string("lzp/") + s.name);
        if (write)
            testsupport::WriteFileBytes(path, s.file);
        TMemoryStream stream(testsupport::ReadFileBytes(path));
        TBGRABitmap picture;
        TBGRAReaderLazPaint().ReadImage(&stream, &picture);
        // Sizes are compared first, so std::equal stays within the expected picture.
        EXPECT_TRUE(picture.Width() == s.picture.Width() && picture.Height() == s.picture.Height() &&
                    std::equal(picture.Data(), picture.Data() + picture.PixelCount(), s.picture.Data()))
            << s.name;
    }
}

} // namespace
