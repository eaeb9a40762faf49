/*
 * Checks three PNG writer behaviours. Sixteen-bit samples survive exactly, UseAlpha alone picks
 * the colour type in the header, and a stream that takes no bytes makes writing throw
 * FPImageException.
 */
#include "Exceptions.h"
#include "FPWritePNG.h"
#include "ImageOracle.h"

#include <gtest/gtest.h>

namespace {

TEST(PngWriter, SixteenBitSamplesKeepEveryBit)
{
    TFPMemoryImage image(5, 4);
    // Alpha 0x8001 at x = 2 has a low byte that differs from its high byte, so any pass through 8
    // bits would change it and fail the exact comparison below.
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 5; ++x)
            image.SetColor(x, y,
                           FPColor(static_cast<uint16_t>(x * 13107 + y), static_cast<uint16_t>(0x1234 + 977 * y),
                                   static_cast<uint16_t>(65535 - x * 3001),
                                   static_cast<uint16_t>(x == 2 ? 0x8001 : 0xFFFF)));
    TFPWriterPNG writer;
    writer.SixteenBitSamples = true;
    OracleDir dir;
    const std::string path = dir.Save("deep.png", WriteToBytes(writer, image));
    EXPECT_EQ(dir.Identify(path, "%z"), "16");
    // Asking for a 16-bit decode must give a maximum of 65535, so At returns full 16-bit samples
    // for the exact comparison.
    const OraclePicture picture = dir.DecodeWithImageMagick(path, 16);
    ASSERT_EQ(picture.maxValue, 65535);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 5; ++x)
            EXPECT_EQ(picture.At(x, y), image.GetColor(x, y)) << x << "," << y;
}

TEST(PngWriter, AlphaUseOffWritesRgbEvenForTransparentPictures)
{
    TBGRABitmap source = GradientPicture(6, 6, true);
    TFPWriterPNG writer;
    writer.UseAlpha = false;
    const auto bytes = WriteToBytes(writer, source);
    // Colour type in the header chunk: 2 is RGB, 6 RGBA.
    ASSERT_GT(bytes.size(), 26u);
    // The colour type sits at byte 25: 8 signature bytes, 4 of chunk length, 4 of "IHDR", 4 of
    // width, 4 of height and 1 of bit depth.
    EXPECT_EQ(bytes[25], 2);
    writer.UseAlpha = true;
    EXPECT_EQ(WriteToBytes(writer, source)[25], 6);
}

TEST(PngWriter, StreamFailureRaisesInsteadOfCrashing)
{
    // Write reports zero bytes written on every call. The writer must turn this into an exception
    // rather than carry on.
    class FullStream : public TMemoryStream {
    public:
        int64_t Write(const void *, int64_t) override { return 0; }
    } stream;
    TBGRABitmap source = GradientPicture(6, 6, false);
    TFPWriterPNG writer;
    EXPECT_THROW(writer.WriteImage(&stream, &source), FPImageException);
}

} // namespace
