/*
 * Tests the kit's block-compressed formats and its resizing through ConvertPixelFormat and
 * ResizeImage. Hand-built 4 × 4 blocks made from ColourHalf and ChannelHalf check each decoding
 * mode pixel by pixel through PixelAt. Encoding is round-tripped on a generated picture, and its
 * RMS error is held against libsquish's on the same input. The last test resizes a 2 × 2 picture
 * with both filters in three ordinary formats, and checks that a DXT5 picture keeps its format.
 */
#include "ImagingConversion.h"
#include "ImagingResize.h"
#include "LittleEndianBytes.h"

#include <gtest/gtest.h>
#include <squish.h>

#include <array>
#include <cmath>

using namespace Imaging;

namespace {

using Rgba = std::array<int, 4>;

// Allocates a picture in a block format and replaces its bytes with the given blocks; the size
// check catches a block list of the wrong length, where one DXT1 4 × 4 block needs 8 bytes.
TImageData BlockPicture(TImageFormat format, int width, int height, const std::vector<uint8_t> &blocks)
{
    TImageData image;
    EXPECT_TRUE(AllocateImage(width, height, format, image));
    EXPECT_EQ(image.Size, blocks.size());
    image.Bits = blocks;
    return image;
}

// Red, green, blue and alpha of a decoded pixel (grey pictures give their grey three times).
Rgba PixelAt(const TImageData &image, int x, int y)
{
    // A8R8G8B8 bytes are stored B, G, R, A and are reordered here so red comes first.
    const uint8_t *p = image.Row(y) + x * PixelFormatInfo(image.Format).BytesPerPixel;
    if (image.Format == ifGray8)
        return {p[0], p[0], p[0], 255};
    return {p[2], p[1], p[0], p[3]};
}

// Two RGB565 end points followed by 2-bit indices, with pixel 0 in the lowest bits and one byte
// per row of four.
std::vector<uint8_t> ColourHalf(uint16_t c0, uint16_t c1, uint32_t indices)
{
    std::vector<uint8_t> out;
    PutU16(out, c0);
    PutU16(out, c1);
    PutU32(out, indices);
    return out;
}

// A channel block whose pixel i takes index i % 8.
std::vector<uint8_t> ChannelHalf(uint8_t a0, uint8_t a1)
{
    std::vector<uint8_t> out{a0, a1};
    uint64_t indices = 0;
    for (int i = 0; i < 16; ++i)
        indices |= uint64_t(i % 8) << (3 * i);
    for (int i = 0; i < 6; ++i)
        out.push_back(static_cast<uint8_t>(indices >> (8 * i)));
    return out;
}

std::vector<uint8_t> Joined(std::vector<uint8_t> first, const std::vector<uint8_t> &second)
{
    first.insert(first.end(), second.begin(), second.end());
    return first;
}

// Indices 0, 1, 2, 3 for pixels 0 to 3, repeated on every row.
constexpr uint32_t Ramp = 0xE4E4E4E4;

TEST(BlockCodec, DecodesEachModeByThePublishedRules)
{
    struct Case {
        const char *name;
        TImageFormat format;
        std::vector<uint8_t> block;
        std::vector<std::pair<int, Rgba>> pixels; // pixel index in the block, expected colour
    };
    // Four-bit alphas are taken low nibble first and widened by 17: pixel 1 gets 17, pixel 3 gets
    // 51, and pixel 15, the high nibble of 0xFE, gets 255.
    const std::vector<uint8_t> dxt3Alpha = {0x10, 0x32, 0x54, 0x76, 0x98, 0xBA, 0xDC, 0xFE};
    // Expected values drop fractions. Four-colour index 2 is (2 c0 + c1) / 3, so red and blue give
    // 170, 0, 85, and the three-colour midpoint is 127. Eight-value index k ≥ 2 is ((8 − k) a0 +
    // (k − 1) a1) / 7, so 255 and 0 give 218 at index 2 and 36 at index 7. Six-value index k is
    // ((6 − k) a0 + (k − 1) a1) / 5, so 32 and 160 give 57 at index 2.
    const Case cases[] = {
        {"DXT1 four colours (red above blue)",
         ifDXT1,
         ColourHalf(0xF800, 0x001F, Ramp),
         {{0, {255, 0, 0, 255}}, {1, {0, 0, 255, 255}}, {2, {170, 0, 85, 255}}, {3, {85, 0, 170, 255}}}},
        {"DXT1 three colours and transparency (blue below red)",
         ifDXT1,
         ColourHalf(0x001F, 0xF800, Ramp),
         {{0, {0, 0, 255, 255}}, {1, {255, 0, 0, 255}}, {2, {127, 0, 127, 255}}, {3, {0, 0, 0, 0}}}},
        {"DXT1 equal end points use three colours",
         ifDXT1,
         ColourHalf(0x07E0, 0x07E0, Ramp),
         {{2, {0, 255, 0, 255}}, {3, {0, 0, 0, 0}}}},
        {"DXT1 end points widened by bit replication",
         ifDXT1,
         ColourHalf(0x8410, 0x0000, 0),
         {{0, {132, 130, 132, 255}}}},
        {"DXT3 explicit alpha, colours always in four-colour mode",
         ifDXT3,
         Joined(dxt3Alpha, ColourHalf(0x001F, 0xF800, Ramp)),
         {{0, {0, 0, 255, 0}}, {1, {255, 0, 0, 17}}, {3, {170, 0, 85, 51}}, {15, {170, 0, 85, 255}}}},
        {"DXT5 eight-value alpha",
         ifDXT5,
         Joined(ChannelHalf(255, 0), ColourHalf(0xF800, 0xF800, 0)),
         {{0, {255, 0, 0, 255}}, {1, {255, 0, 0, 0}}, {2, {255, 0, 0, 218}}, {7, {255, 0, 0, 36}}}},
        {"DXT5 six-value alpha with 0 and 255",
         ifDXT5,
         Joined(ChannelHalf(32, 160), ColourHalf(0x001F, 0xF800, Ramp)),
         {{2, {85, 0, 170, 57}}, {5, {255, 0, 0, 134}}, {6, {85, 0, 170, 0}}, {7, {170, 0, 85, 255}}}},
        {"ATI1N one channel to grey",
         ifATI1N,
         ChannelHalf(200, 10),
         {{0, {200, 200, 200, 255}}, {4, {118, 118, 118, 255}}}},
        {"ATI1N six-value mode", ifATI1N, ChannelHalf(10, 200), {{3, {86, 86, 86, 255}}, {7, {255, 255, 255, 255}}}},
        {"ATI2N red and green, blue 0, opaque",
         ifATI2N,
         Joined(ChannelHalf(255, 0), ChannelHalf(0, 100)),
         {{0, {255, 0, 0, 255}}, {2, {218, 20, 0, 255}}, {6, {72, 0, 0, 255}}}},
        // Blocks of zero bytes, as the missing rest of a short file holds them.
        {"DXT1 zero block opaque black",
         ifDXT1,
         std::vector<uint8_t>(8, 0),
         {{0, {0, 0, 0, 255}}, {15, {0, 0, 0, 255}}}},
        {"DXT3 zero block transparent", ifDXT3, std::vector<uint8_t>(16, 0), {{0, {0, 0, 0, 0}}, {15, {0, 0, 0, 0}}}},
        {"DXT5 zero block transparent", ifDXT5, std::vector<uint8_t>(16, 0), {{0, {0, 0, 0, 0}}, {15, {0, 0, 0, 0}}}},
        {"ATI1N zero block black", ifATI1N, std::vector<uint8_t>(8, 0), {{0, {0, 0, 0, 255}}, {15, {0, 0, 0, 255}}}},
        {"ATI2N zero block opaque black",
         ifATI2N,
         std::vector<uint8_t>(16, 0),
         {{0, {0, 0, 0, 255}}, {15, {0, 0, 0, 255}}}},
    };
    // In the ATI2N case, the green half has 0 ≤ 100 and so uses the six-value rule, giving 20 at
    // index 2 and 0 at index 6. In the zero blocks, DXT1's equal end points choose three-colour
    // mode, yet index 0 stays opaque, while DXT5's equal zero alphas give 0.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TImageData image = BlockPicture(c.format, 4, 4, c.block);
        // ATI1N decodes to one grey channel and is compared as Gray8. In the widening case, red
        // and blue 16 become 16 × 8 + 16 / 4 = 132, and green 32 becomes 32 × 4 + 32 / 16 = 130.
        ASSERT_TRUE(ConvertPixelFormat(image, c.format == ifATI1N ? ifGray8 : ifA8R8G8B8));
        for (const auto &[index, expected] : c.pixels)
            EXPECT_EQ(PixelAt(image, index % 4, index / 4), expected) << "pixel " << index;
    }
}

TEST(BlockCodec, EdgeBlocksAreClippedToThePicture)
{
    // 5 x 3: two blocks side by side, of which the picture keeps 4 + 1 columns and 3 rows.
    const std::vector<uint8_t> blocks =
        Joined(ColourHalf(0xF800, 0x001F, 0x00000000), ColourHalf(0x07E0, 0x001F, 0x55555555));
    TImageData image = BlockPicture(ifDXT1, 5, 3, blocks);
    ASSERT_TRUE(ConvertPixelFormat(image, ifA8R8G8B8));
    ASSERT_EQ(image.Width, 5);
    ASSERT_EQ(image.Height, 3);
    EXPECT_EQ(PixelAt(image, 3, 2), (Rgba{255, 0, 0, 255}));
    EXPECT_EQ(PixelAt(image, 4, 0), (Rgba{0, 0, 255, 255}));
    EXPECT_EQ(PixelAt(image, 4, 2), (Rgba{0, 0, 255, 255}));
}

// A picture with smooth gradients, sharp edges and, where asked, graded and cut-out alpha.
TImageData TestPicture(int width, int height)
{
    TImageData image;
    AllocateImage(width, height, ifA8R8G8B8, image);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            uint8_t *p = image.Row(y) + 4 * x;
            // Stripes give sharp edges. Alpha is 0 on every ninth diagonal and otherwise falls by
            // 2 per column, reaching 183 at width 37.
            const bool stripe = (x / 6 + y / 5) % 3 == 0;
            p[0] = static_cast<uint8_t>(stripe ? 30 : x * 255 / width);
            p[1] = static_cast<uint8_t>(y * 255 / height);
            p[2] = static_cast<uint8_t>(stripe ? 220 : (x * y) % 256);
            p[3] = static_cast<uint8_t>((x + y) % 9 == 0 ? 0 : 255 - x * 2);
        }
    return image;
}

// libsquish takes bytes in R, G, B, A order, so the first and third bytes of each A8R8G8B8 pixel
// are swapped.
std::vector<uint8_t> SquishRgba(const TImageData &argb)
{
    std::vector<uint8_t> rgba(argb.Bits.size());
    for (size_t i = 0; i < rgba.size(); i += 4) {
        rgba[i] = argb.Bits[i + 2];
        rgba[i + 1] = argb.Bits[i + 1];
        rgba[i + 2] = argb.Bits[i];
        rgba[i + 3] = argb.Bits[i + 3];
    }
    return rgba;
}

// Root-mean-square error over the channels a block format keeps (colour only where the pixel
// is opaque enough for DXT1 to keep it).
double RmsError(TImageFormat format, const std::vector<uint8_t> &original, const std::vector<uint8_t> &decoded)
{
    // Channel indices are in R, G, B, A order: DXT1 is judged on colour, ATI1N on red alone, and
    // ATI2N on red and green.
    std::vector<int> channels;
    switch (format) {
    case ifDXT1:
        channels = {0, 1, 2};
        break;
    case ifATI1N:
        channels = {0};
        break;
    case ifATI2N:
        channels = {0, 1};
        break;
    default:
        channels = {0, 1, 2, 3};
        break;
    }
    double sum = 0;
    size_t count = 0;
    for (size_t i = 0; i < original.size(); i += 4) {
        // DXT1 keeps only 1-bit alpha, so pixels below 128 decode as transparent and their colours
        // are left out of the error.
        if (format == ifDXT1 && original[i + 3] < 128)
            continue;
        for (const int c : channels) {
            const double d = double(original[i + c]) - decoded[i + c];
            sum += d * d;
            ++count;
        }
    }
    return std::sqrt(sum / double(count));
}

TEST(BlockCodec, EncodingStaysCloseToLibsquish)
{
    struct Case {
        TImageFormat format;
        int squishFlags;
        double ownLimit; // RMS error per kept channel on the test picture, whose noise no block format keeps
    };
    const Case cases[] = {
        {ifDXT1, squish::kDxt1, 12.0}, {ifDXT3, squish::kDxt3, 10.5}, {ifDXT5, squish::kDxt5, 10.5},
        {ifATI1N, squish::kBc4, 2.0},  {ifATI2N, squish::kBc5, 4.0},
    };
    const TImageData picture = TestPicture(37, 23);
    for (const Case &c : cases) {
        SCOPED_TRACE(PixelFormatInfo(c.format).Name);
        TImageData source = picture;
        std::vector<uint8_t> reference = SquishRgba(source);
        // For ATI1N the kit encodes grey, so the reference carries the Gray8 values in its red
        // bytes and both encoders are judged on the same input.
        if (c.format == ifATI1N) { // the grey the kit encodes, in red
            ConvertPixelFormat(source, ifGray8);
            for (size_t i = 0; i < source.Bits.size(); ++i)
                reference[4 * i] = source.Bits[i];
        }
        TImageData encoded = source;
        ASSERT_TRUE(ConvertPixelFormat(encoded, c.format));
        ASSERT_EQ(encoded.Format, c.format);
        TImageData decoded = encoded;
        ConvertPixelFormat(decoded, ifA8R8G8B8);
        const double own = RmsError(c.format, reference, SquishRgba(decoded));

        // libsquish compresses the same reference bytes, so both errors are measured against
        // identical pixels.
        std::vector<uint8_t> squishBlocks(static_cast<size_t>(squish::GetStorageRequirements(37, 23, c.squishFlags)));
        squish::CompressImage(reference.data(), 37, 23, squishBlocks.data(), c.squishFlags);
        std::vector<uint8_t> squishDecoded(reference.size());
        // libsquish 1.15 decodes only DXT1 to DXT5 itself; its BC4 and BC5 blocks go through the kit.
        if (c.format == ifATI1N || c.format == ifATI2N) {
            TImageData theirs = BlockPicture(c.format, 37, 23, squishBlocks);
            ConvertPixelFormat(theirs, ifA8R8G8B8);
            squishDecoded = SquishRgba(theirs);
        } else {
            squish::DecompressImage(squishDecoded.data(), 37, 23, squishBlocks.data(), c.squishFlags);
        }
        const double theirs = RmsError(c.format, reference, squishDecoded);
        // Our error must stay under a fixed limit and within 10% of libsquish's; the message shows
        // libsquish's error either way.
        EXPECT_LE(own, c.ownLimit) << "libsquish: " << theirs;
        EXPECT_LE(own, theirs * 1.1) << "libsquish: " << theirs;
    }
}

TEST(BlockCodec, OneExactColourComesBackExactly)
{
    // 0x8410 in RGB565 widens to (132, 130, 132).
    for (const TImageFormat format : {ifDXT1, ifDXT3, ifDXT5, ifATI2N}) {
        SCOPED_TRACE(PixelFormatInfo(format).Name);
        TImageData image;
        // 6 × 5 is not a multiple of 4, so the edge blocks lie partly outside the picture and must
        // still round-trip exactly.
        AllocateImage(6, 5, ifA8R8G8B8, image);
        for (size_t i = 0; i < image.Bits.size(); i += 4) {
            image.Bits[i] = 132;
            image.Bits[i + 1] = 130;
            image.Bits[i + 2] = 132;
            image.Bits[i + 3] = 255;
        }
        const TImageData original = image;
        ASSERT_TRUE(ConvertPixelFormat(image, format));
        ASSERT_TRUE(ConvertPixelFormat(image, ifA8R8G8B8));
        // ATI2N keeps only red and green, and it decodes blue as 0 and alpha as 255.
        if (format == ifATI2N)
            EXPECT_EQ(PixelAt(image, 5, 4), (Rgba{132, 130, 0, 255}));
        else
            EXPECT_EQ(image.Bits, original.Bits);
    }
}

TEST(BlockCodec, TransparentPixelsSurviveDxt1)
{
    TImageData image = TestPicture(8, 8);
    TImageData encoded = image;
    ConvertPixelFormat(encoded, ifDXT1);
    ConvertPixelFormat(encoded, ifA8R8G8B8);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            EXPECT_EQ(PixelAt(encoded, x, y)[3], PixelAt(image, x, y)[3] >= 128 ? 255 : 0) << x << "," << y;
}

TEST(ImagingResize, BothFiltersOnOrdinaryAndBlockFormats)
{
    // 2 x 2 of black, red / white, blue (A8R8G8B8 bytes B, G, R, A).
    const std::vector<uint8_t> quad = {0, 0, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255, 255, 0, 0, 255};
    struct Case {
        TResizeFilter filter;
        int side;
        std::vector<std::pair<std::pair<int, int>, Rgba>> pixels;
    };
    // Nearest at size 4 gives each source pixel a 2 × 2 square, so (2, 1) is the red one. In the
    // bilinear case, output (1, 0) mixes black and red 3 : 1, giving 255 / 4 ≈ 64. (1, 1) weighs
    // black 9, red 3, white 3 and blue 1 out of 16, giving 96, 48, 64. The 1 × 1 result is the
    // plain average, 128, 64, 128.
    const Case cases[] = {
        {rfNearest,
         4,
         {{{0, 0}, {0, 0, 0, 255}}, {{1, 1}, {0, 0, 0, 255}}, {{2, 1}, {255, 0, 0, 255}}, {{3, 3}, {0, 0, 255, 255}}}},
        {rfNearest, 1, {{{0, 0}, {0, 0, 0, 255}}}},
        // Centres a quarter pixel from the corner pixels mix 3 : 1 along each side; the corners stay.
        {rfBilinear,
         4,
         {{{0, 0}, {0, 0, 0, 255}},
          {{1, 0}, {64, 0, 0, 255}},
          {{1, 1}, {96, 48, 64, 255}},
          {{3, 3}, {0, 0, 255, 255}}}},
        {rfBilinear, 1, {{{0, 0}, {128, 64, 128, 255}}}},
    };
    for (const TImageFormat format : {ifA8R8G8B8, ifA16B16G16R16, ifR5G6B5})
        for (const Case &c : cases) {
            SCOPED_TRACE(PixelFormatInfo(format).Name + " filter " + std::to_string(c.filter) + " to " +
                         std::to_string(c.side));
            TImageData image;
            AllocateImage(2, 2, ifA8R8G8B8, image);
            image.Bits = quad;
            ConvertPixelFormat(image, format);
            ASSERT_TRUE(ResizeImage(image, c.side, c.side, c.filter));
            EXPECT_EQ(image.Format, format);
            ConvertPixelFormat(image, ifA8R8G8B8);
            // R5G6B5 keeps only 5 or 6 bits per channel, so it gets a wider tolerance than the
            // 8-bit and 16-bit formats.
            const int tolerance = format == ifR5G6B5 ? 4 : 1;
            for (const auto &[at, expected] : c.pixels) {
                const Rgba actual = PixelAt(image, at.first, at.second);
                for (int i = 0; i < 4; ++i)
                    EXPECT_NEAR(actual[i], expected[i], tolerance) << at.first << "," << at.second << " channel " << i;
            }
        }
    TImageData blocks;
    AllocateImage(8, 8, ifA8R8G8B8, blocks);
    ConvertPixelFormat(blocks, ifDXT5);
    // An 8 × 8 DXT5 picture resized to 4 × 2 fits in one block, so a size of 16 bytes confirms
    // that the result stayed block-compressed.
    ASSERT_TRUE(ResizeImage(blocks, 4, 2, rfBilinear));
    EXPECT_EQ(blocks.Format, ifDXT5);
    EXPECT_EQ(blocks.Size, 16u);
}

} // namespace
