/*
 * Checks the 16-to-8-bit channel rules and how TBGRABitmap stores pixels. Pixels are RGBA bytes
 * with the top row first, and AsQImage gives a view on that same memory. The tests also cover size
 * limits raised before anything is allocated, Swap carrying resolution and extras along with the
 * pixels, and transparent new pixels with copies that keep every pixel.
 */
#include "BGRABitmap.h"
#include "Exceptions.h"

#include <algorithm>
#include <gtest/gtest.h>

TEST(ColorRule, SixteenBitChannelsRoundAndEightBitValuesSurvive)
{
    for (int v = 0; v < 256; ++v) {
        // v * 257 is the 16-bit form of the 8-bit v, so both rules must give v back for all 256
        // values.
        EXPECT_EQ(ColorChannel16To8(static_cast<uint16_t>(v * 257)), v);
        EXPECT_EQ(AlphaChannel16To8(static_cast<uint16_t>(v * 257)), v);
    }
    // (33024 + 127 - 129) div 256 = 128, where the high byte alone would give 129.
    EXPECT_EQ(ColorChannel16To8(0x8100), 0x80);
    // The same input gives 0x81 for alpha, so the alpha rule does not round the way the colour
    // rule does.
    EXPECT_EQ(AlphaChannel16To8(0x8100), 0x81);
}

TEST(Bitmap, StoresRgbaTopRowFirstAndViewsWithoutCopying)
{
    TBGRABitmap bitmap(3, 2);
    bitmap.SetPixelAt(0, 0, BGRA(10, 20, 30, 40));
    bitmap.SetPixelAt(2, 1, BGRA(1, 2, 3, 255));
    const auto *bytes = reinterpret_cast<const uint8_t *>(bitmap.Data());
    EXPECT_EQ(bytes[0], 10);
    EXPECT_EQ(bytes[3], 40);
    // Pixel (x, y) starts at byte (y * width + x) * 4, red first and alpha fourth. Pixel (2, 1)
    // starts at (1 * 3 + 2) * 4 = 20, so its blue is at byte 22.
    EXPECT_EQ(bytes[(1 * 3 + 2) * 4 + 2], 3);

    const QImage view = bitmap.AsQImage();
    // The view must point at the bitmap's own bytes, not at a copy.
    EXPECT_EQ(view.constBits(), bytes);
    EXPECT_EQ(view.pixelColor(2, 1), QColor(1, 2, 3, 255));
    EXPECT_EQ(TBGRABitmap::FromQImage(view).GetPixelAt(0, 0), BGRA(10, 20, 30, 40));
}

TEST(Bitmap, ImpossibleSizesRaiseBeforeAllocating)
{
    TBGRABitmap bitmap(2, 2);
    EXPECT_THROW(bitmap.SetSize(100000, 100000), EImageTooLarge);
    EXPECT_THROW(bitmap.SetSize(-1, 5), EImageTooLarge);
    // After both throws the bitmap must still be 2 x 2 with four pixels.
    EXPECT_EQ(bitmap.Width(), 2);
    EXPECT_EQ(bitmap.PixelCount(), 4u);
}

TEST(Bitmap, SwapExchangesPixelsResolutionAndExtras)
{
    TBGRABitmap a(1, 1, BGRA(1, 1, 1));
    a.ResolutionX = 300;
    a.ResolutionUnit = TResolutionUnit::ruPixelsPerInch;
    a.SetExtra("ID", "x");
    TBGRABitmap b(2, 3);
    a.Swap(b);
    EXPECT_EQ(a.Width(), 2);
    EXPECT_EQ(b.GetPixelAt(0, 0), BGRA(1, 1, 1));
    EXPECT_EQ(b.ResolutionX, 300);
    EXPECT_EQ(b.ResolutionUnit, TResolutionUnit::ruPixelsPerInch);
    EXPECT_EQ(b.Extra("ID"), "x");
    // a had no extras before the swap, so afterwards it must hold none.
    EXPECT_EQ(a.ExtraCount(), 0);
}

TEST(Bitmap, FpColorsGoThroughTheSixteenBitRule)
{
    TBGRABitmap bitmap(1, 1);
    bitmap.SetColor(0, 0, FPColor(0x8100, 0xFFFF, 0, 0x7FFF));
    // 0x8100 becomes 0x80 and 0x7FFF becomes 0x7F. Because alpha is not zero, the clear that
    // follows must leave the pixel unchanged.
    EXPECT_EQ(bitmap.GetPixelAt(0, 0), BGRA(0x80, 255, 0, 0x7F));
    bitmap.ClearTransparentPixels();
    EXPECT_EQ(bitmap.GetPixelAt(0, 0), BGRA(0x80, 255, 0, 0x7F));
    bitmap.SetPixelAt(0, 0, BGRA(5, 6, 7, 0));
    EXPECT_TRUE(bitmap.HasTransparentPixels());
    bitmap.ClearTransparentPixels();
    // Only alpha 0 counts as transparent, and clearing replaces the whole pixel, colour included.
    EXPECT_EQ(bitmap.GetPixelAt(0, 0), BGRAPixelTransparent);
}

TEST(Bitmap, NewPixelsAreTransparentAndCopiesKeepEveryPixel)
{
    // Small pictures come from the allocator, large ones (here 16 MiB) are mapped from the system.
    for (const auto &[width, height] : {std::pair{3, 2}, std::pair{2048, 2048}}) {
        TBGRABitmap bitmap(width, height, BGRA(1, 2, 3));
        bitmap.SetSize(width + 1, height);
        // After the resize every pixel must be transparent, the old 1, 2, 3 fill included, not
        // only the new column.
        EXPECT_EQ(std::count(bitmap.Data(), bitmap.Data() + bitmap.PixelCount(), BGRAPixelTransparent),
                  static_cast<std::ptrdiff_t>(bitmap.PixelCount()))
            << width;
        bitmap.SetPixelAt(width, height - 1, BGRA(7, 8, 9));
        const TBGRABitmap copy(bitmap);
        EXPECT_EQ(copy.GetPixelAt(width, height - 1), BGRA(7, 8, 9)) << width;
        EXPECT_TRUE(std::equal(copy.Data(), copy.Data() + copy.PixelCount(), bitmap.Data())) << width;
    }
}

TEST(Bitmap, UninitializedSizeKeepsTheSizeRules)
{
    TBGRABitmap bitmap;
    bitmap.SetSizeUninitialized(5, 4);
    EXPECT_EQ(bitmap.PixelCount(), 20u);
    // 2^20 x 2^20 is over 10^12 pixels, and the uninitialized path must refuse it too.
    EXPECT_THROW(bitmap.SetSizeUninitialized(1 << 20, 1 << 20), EImageTooLarge);
}
