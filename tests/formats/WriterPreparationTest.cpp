/*
 * Checks that the format registry hands out writers prepared for whether the picture is
 * transparent, and that the batch formats have writers and readers registered. Each test registers
 * the formats before querying them.
 */
#include "BGRAImageFormat.h"
#include "FPWriteBMP.h"
#include "FPWritePNG.h"
#include "FPWriteXPM.h"
#include "ImageFormatRegistry.h"
#include "RegisterFormats.h"

#include <gtest/gtest.h>

namespace {

TEST(WriterPreparation, FollowsThePicturesTransparency)
{
    RegisterImageFormats();
    // A transparent picture should give a 32-bit BMP and a PNG with alpha. An opaque one should
    // give 24 bits and no alpha.
    for (const bool transparent : {false, true}) {
        auto bmp = CreateImageFormatWriter(ifBmp, transparent);
        // The cast checks that the factory returns this writer type. ASSERT_NE stops the test
        // before a null pointer is used.
        auto *bmpWriter = dynamic_cast<TBGRAWriterBMP *>(bmp.get());
        ASSERT_NE(bmpWriter, nullptr);
        EXPECT_EQ(bmpWriter->BitsPerPixel, transparent ? 32 : 24);

        auto png = CreateImageFormatWriter(ifPng, transparent);
        auto *pngWriter = dynamic_cast<TBGRACustomWriterPNG *>(png.get());
        ASSERT_NE(pngWriter, nullptr);
        EXPECT_EQ(pngWriter->UseAlpha, transparent);
    }
    auto xpm = CreateImageFormatWriter(ifXPixMap, false);
    auto *xpmWriter = dynamic_cast<TFPWriterXPM *>(xpm.get());
    ASSERT_NE(xpmWriter, nullptr);
    // Only the opaque XPM writer is checked, and it should use two characters per pixel code.
    EXPECT_EQ(xpmWriter->ColorCharSize, 2);
}

TEST(WriterPreparation, BatchFormatsAreRegistered)
{
    RegisterImageFormats();
    for (TBGRAImageFormat format :
         {ifJpeg, ifPng, ifBmp, ifPcx, ifTarga, ifTiff, ifXPixMap, ifPortableAnyMap, ifWebP, ifAvif})
        EXPECT_TRUE(IsImageWriterRegistered(format)) << format;
    for (TBGRAImageFormat format : {ifXwd, ifPortableAnyMap, ifWebP, ifAvif})
        EXPECT_TRUE(IsImageReaderRegistered(format)) << format;
}

} // namespace
