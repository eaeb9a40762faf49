#include "ImageTurns.h"

#include <gtest/gtest.h>
#include <string>

namespace {

// Every pixel distinct, so a pixel put in the wrong place shows.
TBGRABitmap Numbered(int width, int height)
{
    TBGRABitmap bitmap(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            bitmap.ScanLine(y)[x] = TBGRAPixel{static_cast<uint8_t>(x), static_cast<uint8_t>(x >> 8),
                                               static_cast<uint8_t>(y), static_cast<uint8_t>(y >> 8)};
    return bitmap;
}

// The turns move pixels a tile at a time; sides that end inside a tile, and pictures thinner than one,
// land every pixel where the turn puts it.
TEST(ImageTurns, EveryPixelLandsWhereTheTurnPutsIt)
{
    for (const auto &[width, height] : {std::pair{130, 67}, std::pair{64, 64}, std::pair{1, 200}, std::pair{300, 1}}) {
        SCOPED_TRACE(std::to_string(width) + "x" + std::to_string(height));
        const TBGRABitmap source = Numbered(width, height);
        const TBGRABitmap counter = RotateCounterClockwise(source);
        const TBGRABitmap clockwise = RotateClockwise(source);
        ASSERT_EQ(counter.Width(), height);
        ASSERT_EQ(counter.Height(), width);
        ASSERT_EQ(clockwise.Width(), height);
        ASSERT_EQ(clockwise.Height(), width);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                ASSERT_EQ(counter.GetPixelAt(y, width - 1 - x), source.GetPixelAt(x, y)) << x << "," << y;
                ASSERT_EQ(clockwise.GetPixelAt(height - 1 - y, x), source.GetPixelAt(x, y)) << x << "," << y;
            }
    }
}

} // namespace
