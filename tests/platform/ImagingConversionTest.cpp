/*
 * Checks ConvertPixelFormat of the Imaging kit: how each pixel format reads into A8R8G8B8, which
 * formats give eight-bit data back unchanged, and how equal-pixel runs, Index8 reduction, the
 * binary threshold and the colour reduction mask behave. It also checks the half-float helpers.
 * Pictures are built by MakeImage from little-endian byte lists made by Le16, Le32 and Floats.
 * Option tests set kit-wide options and put them back to their defaults afterwards.
 */
#include "ImagingConversion.h"
#include "ImagingOptions.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <gtest/gtest.h>
#include <string>

using namespace Imaging;

namespace {

// Allocates first so Width, Height, Format and Palette are set as AllocateImage sets them. It then
// checks that the given bytes fill the picture exactly before swapping them in.
TImageData MakeImage(TImageFormat format, int width, int height, const std::vector<uint8_t> &bits)
{
    TImageData image;
    EXPECT_TRUE(AllocateImage(width, height, format, image));
    EXPECT_EQ(image.Bits.size(), bits.size());
    image.Bits = bits;
    return image;
}

// Writes each value low byte first, so Le16({0x1234}) gives 0x34, 0x12.
std::vector<uint8_t> Le16(std::initializer_list<uint16_t> values)
{
    std::vector<uint8_t> bytes;
    for (const uint16_t v : values)
        bytes.insert(bytes.end(), {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8)});
    return bytes;
}
std::vector<uint8_t> Le32(std::initializer_list<uint32_t> values)
{
    std::vector<uint8_t> bytes;
    for (const uint32_t v : values)
        for (int shift = 0; shift < 32; shift += 8)
            bytes.push_back(static_cast<uint8_t>(v >> shift));
    return bytes;
}
// Reinterprets each float's bits with bit_cast and writes them low byte first, like Le32.
std::vector<uint8_t> Floats(std::initializer_list<float> values)
{
    std::vector<uint8_t> bytes;
    for (const float v : values) {
        const std::vector<uint8_t> one = Le32({std::bit_cast<uint32_t>(v)});
        bytes.insert(bytes.end(), one.begin(), one.end());
    }
    return bytes;
}

// Bytes B, G, R, A of the picture converted to A8R8G8B8.
std::vector<uint8_t> AsArgb(TImageData image)
{
    // The image is taken by value, so the caller's picture is never converted.
    EXPECT_TRUE(ConvertPixelFormat(image, ifA8R8G8B8));
    EXPECT_EQ(image.Format, ifA8R8G8B8);
    return image.Bits;
}

TEST(ImagingConversion, EveryOrdinaryFormatReachesA8R8G8B8ByItsOwnRule)
{
    const float nan = std::nanf("");
    struct Case {
        const char *what;
        TImageFormat format;
        std::vector<uint8_t> pixel;
        std::vector<uint8_t> bgra;
    };
    // 16-bit channels scale by 255/65535 and drop the fraction, so 0x8000 gives 127.5 as 127 while
    // 0x8080 gives exactly 128. Floats and halves round, so 0.5 gives 128, and they clamp to
    // 0..255 with NaN as 0. Packed fields repeat their top bits: in 5-6-5, green 32 gives 10000010
    // = 130 and blue 1 gives 8.
    const Case cases[] = {
        {"grey", ifGray8, {0x80}, {0x80, 0x80, 0x80, 255}},
        {"grey, alpha", ifA8Gray8, {0x40, 0x7F}, {0x40, 0x40, 0x40, 0x7F}},
        {"16-bit grey through ColorChannel16To8", ifGray16, Le16({0x8000}), {127, 127, 127, 255}},
        {"32-bit grey keeps its top byte", ifGray32, Le32({0x12FFFFFF}), {0x12, 0x12, 0x12, 255}},
        {"64-bit grey keeps its top byte", ifGray64, Le32({0x76543210, 0xFEDCBA98}), {0xFE, 0xFE, 0xFE, 255}},
        {"16-bit grey and alpha", ifA16Gray16, Le16({0x1234, 0x8080}), {0x12, 0x12, 0x12, 128}},
        {"one bit each", ifX5R1G1B1, {0b101}, {255, 0, 255, 255}},
        {"3-3-2 replicated", ifR3G3B2, {0b01110001}, {0x55, 0x92, 0x6D, 255}},
        {"5-6-5 replicated", ifR5G6B5, Le16({31 << 11 | 32 << 5 | 1}), {8, 130, 255, 255}},
        {"1-5-5-5 with alpha", ifA1R5G5B5, Le16({0x8000 | 16 << 10 | 31}), {255, 0, 132, 255}},
        {"1-5-5-5 without alpha", ifX1R5G5B5, Le16({16 << 10 | 31}), {255, 0, 132, 255}},
        {"4-4-4-4", ifA4R4G4B4, Le16({0x1234}), {0x44, 0x33, 0x22, 0x11}},
        {"X4-4-4-4", ifX4R4G4B4, Le16({0x1234}), {0x44, 0x33, 0x22, 255}},
        {"B, G, R bytes", ifR8G8B8, {1, 2, 3}, {1, 2, 3, 255}},
        {"unused top byte gives opaque", ifX8R8G8B8, {1, 2, 3, 0}, {1, 2, 3, 255}},
        {"16-bit B, G, R", ifR16G16B16, Le16({0xFFFF, 0x8080, 0x0000}), {255, 128, 0, 255}},
        {"16-bit B, G, R, A", ifA16R16G16B16, Le16({0xFFFF, 0x8080, 0x0000, 0x0101}), {255, 128, 0, 1}},
        {"16-bit R, G, B", ifB16G16R16, Le16({0xFFFF, 0x8080, 0x0000}), {0, 128, 255, 255}},
        {"16-bit R, G, B, A", ifA16B16G16R16, Le16({0xFFFF, 0x8080, 0x0000, 0xFFFF}), {0, 128, 255, 255}},
        {"one float is grey", ifR32F, Floats({0.5f}), {128, 128, 128, 255}},
        {"floats clamp", ifR32F, Floats({2.0f}), {255, 255, 255, 255}},
        {"negative float", ifR32F, Floats({-1.0f}), {0, 0, 0, 255}},
        {"NaN gives 0", ifR32F, Floats({nan}), {0, 0, 0, 255}},
        {"float B, G, R, A", ifA32R32G32B32F, Floats({1.0f, 0.25f, nan, 0.5f}), {255, 64, 0, 128}},
        {"float R, G, B, A", ifA32B32G32R32F, Floats({1.0f, 0.25f, 0.0f, 3.0f}), {0, 64, 255, 255}},
        {"half is grey", ifR16F, Le16({0x3800}), {128, 128, 128, 255}},
        {"half B, G, R, A", ifA16R16G16B16F, Le16({0x3C00, 0x3400, 0x0000, 0x3800}), {255, 64, 0, 128}},
        {"half R, G, B, A", ifA16B16G16R16F, Le16({0x3C00, 0x3400, 0x0000, 0xBC00}), {0, 64, 255, 0}},
        {"float B, G, R", ifR32G32B32F, Floats({0.0f, 0.5f, 7.0f}), {0, 128, 255, 255}},
        {"float R, G, B", ifB32G32R32F, Floats({0.0f, 0.5f, 7.0f}), {255, 128, 0, 255}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(AsArgb(MakeImage(c.format, 1, 1, c.pixel)), c.bgra);
    }
}

TEST(ImagingConversion, IndexedAndBinaryPicturesReachA8R8G8B8)
{
    // Pixel values are palette indices. Each TColor32 entry is read as A, R, G, B from its high
    // byte down, so entry 2, 0xFFAABBCC, gives the bytes CC, BB, AA, FF.
    TImageData indexed = MakeImage(ifIndex8, 3, 1, {2, 0, 2});
    indexed.Palette[0] = 0x80112233;
    indexed.Palette[2] = 0xFFAABBCC;
    EXPECT_EQ(AsArgb(indexed),
              (std::vector<uint8_t>{0xCC, 0xBB, 0xAA, 0xFF, 0x33, 0x22, 0x11, 0x80, 0xCC, 0xBB, 0xAA, 0xFF}));

    // Nine pixels a row: the second byte holds one pixel and padding; 1 is white.
    const TImageData binary = MakeImage(ifBinary, 9, 1, {0b10100000, 0b10000000});
    const std::vector<uint8_t> argb = AsArgb(binary);
    // Pixels 0 and 2 come from set bits of the first byte, read high bit first, and pixel 8 comes
    // from the top bit of the second byte.
    const uint8_t expected[] = {255, 0, 255, 0, 0, 0, 0, 0, 255};
    for (int x = 0; x < 9; ++x) {
        SCOPED_TRACE(x);
        EXPECT_EQ(argb[4 * x], expected[x]);
        EXPECT_EQ(argb[4 * x + 3], 255);
    }
}

// Every 8-bit value in every channel, in one row of 256 pixels.
TImageData AllValues(bool grey, bool opaque)
{
    // Channels 0 and 3 use i*7 and i*13 modulo 256; both factors are odd, so each still runs
    // through all 256 values once. The grey flag makes the three colour bytes equal and opaque
    // fixes alpha at 255, to suit formats without colour or alpha.
    TImageData image;
    AllocateImage(256, 1, ifA8R8G8B8, image);
    for (int i = 0; i < 256; ++i) {
        uint8_t *p = image.Bits.data() + 4 * i;
        p[0] = static_cast<uint8_t>(grey ? i : i * 7);
        p[1] = static_cast<uint8_t>(grey ? i : 255 - i);
        p[2] = static_cast<uint8_t>(i);
        p[3] = static_cast<uint8_t>(opaque ? 255 : i * 13);
    }
    return image;
}

TEST(ImagingConversion, FormatsThatHoldEightBitsGiveThemBackUnchanged)
{
    struct Case {
        TImageFormat format;
        bool grey, opaque;
    };
    // Each format gets input it can hold: grey formats get grey pixels, formats without alpha get
    // opaque ones. Index8 passes because the row's 256 pixels give exactly 256 colours.
    const Case cases[] = {
        {ifA16R16G16B16, false, false},
        {ifA16B16G16R16, false, false},
        {ifA32R32G32B32F, false, false},
        {ifA32B32G32R32F, false, false},
        {ifA16R16G16B16F, false, false},
        {ifA16B16G16R16F, false, false},
        {ifR8G8B8, false, true},
        {ifX8R8G8B8, false, true},
        {ifR16G16B16, false, true},
        {ifB16G16R16, false, true},
        {ifR32G32B32F, false, true},
        {ifB32G32R32F, false, true},
        {ifGray8, true, true},
        {ifA8Gray8, true, false},
        {ifGray16, true, true},
        {ifA16Gray16, true, false},
        {ifGray32, true, true},
        {ifGray64, true, true},
        {ifR32F, true, true},
        {ifR16F, true, true},
        {ifIndex8, false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(PixelFormatInfo(c.format).Name);
        const TImageData source = AllValues(c.grey, c.opaque);
        TImageData image = source;
        ASSERT_TRUE(ConvertPixelFormat(image, c.format));
        EXPECT_EQ(image.Format, c.format);
        // TestImage must accept the converted picture before it is converted back.
        EXPECT_TRUE(TestImage(image));
        ASSERT_TRUE(ConvertPixelFormat(image, ifA8R8G8B8));
        EXPECT_EQ(image.Bits, source.Bits);
    }
}

// Repeated pixels, also across the end of a row, give the bytes each gives alone, whichever
// format they come from and go to.
TEST(ImagingConversion, RunsOfEqualPixelsConvertAsEachPixelAlone)
{
    struct Case {
        TImageFormat from, to;
        std::vector<uint8_t> first, second;
    };
    // Each case pairs a pixel with a different one, zero and NaN among them, across integer,
    // packed, grey and float formats. Any result carried from one pixel over to the next equal one
    // would show up.
    const Case cases[] = {
        {ifR8G8B8, ifA8R8G8B8, {1, 2, 3}, {4, 5, 6}},
        {ifA16R16G16B16, ifA8R8G8B8, Le16({100, 2000, 30000, 65535}), Le16({0, 0, 0, 0})},
        {ifGray16, ifR5G6B5, Le16({40000}), Le16({0})},
        {ifA8R8G8B8, ifA32R32G32B32F, {9, 8, 7, 6}, {0, 0, 0, 0}},
        {ifR32F, ifGray8, Floats({0.25f}), Floats({std::nanf("")})},
    };
    // Three pixels a row: first first second / second first first.
    const int order[] = {0, 0, 1, 1, 0, 0};
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(PixelFormatInfo(c.from).Name) + " to " + PixelFormatInfo(c.to).Name);
        std::vector<uint8_t> bits;
        // Pixels 0 and 1 repeat within the first row, pixels 2 and 3 repeat across the row break,
        // and pixels 4 and 5 repeat within the second row.
        for (const int which : order)
            bits.insert(bits.end(), (which ? c.second : c.first).begin(), (which ? c.second : c.first).end());
        TImageData picture = MakeImage(c.from, 3, 2, bits);
        ASSERT_TRUE(ConvertPixelFormat(picture, c.to));

        TImageData alone[2] = {MakeImage(c.from, 1, 1, c.first), MakeImage(c.from, 1, 1, c.second)};
        for (TImageData &one : alone)
            ASSERT_TRUE(ConvertPixelFormat(one, c.to));
        // Bytes per converted pixel; the check reads pixel i at i * size, taking rows as packed
        // without padding.
        const size_t size = alone[0].Bits.size();
        for (size_t i = 0; i < std::size(order); ++i) {
            SCOPED_TRACE(i);
            const std::vector<uint8_t> &expected = alone[order[i]].Bits;
            EXPECT_TRUE(std::equal(expected.begin(), expected.end(), picture.Bits.begin() + i * size));
        }
    }
}

TEST(ImagingConversion, PackedFieldsKeepTheirValuesBetweenEachOther)
{
    // Every 16-bit 1-5-5-5 pattern through A8R8G8B8 and back.
    std::vector<uint8_t> bits;
    // 65536 two-byte values fill exactly 256 x 256 pixels, so every 16-bit pattern, alpha bit
    // included, appears once.
    for (uint32_t v = 0; v < 65536; ++v)
        bits.insert(bits.end(), {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8)});
    const TImageData source = MakeImage(ifA1R5G5B5, 256, 256, bits);
    TImageData image = source;
    // The round trip is exact only if narrowing each widened five-bit field gives the field back.
    // Red 16 widens to 132, whose top five bits are 16 again.
    ASSERT_TRUE(ConvertPixelFormat(image, ifA8R8G8B8));
    ASSERT_TRUE(ConvertPixelFormat(image, ifA1R5G5B5));
    EXPECT_EQ(image.Bits, source.Bits);
}

TEST(ImagingConversion, Index8HoldsUpTo256ColoursExactly)
{
    const TImageData source = AllValues(false, false);
    TImageData image = source;
    ASSERT_TRUE(ConvertPixelFormat(image, ifIndex8));
    ASSERT_EQ(image.Palette.size(), 256u);
    ASSERT_TRUE(ConvertPixelFormat(image, ifA8R8G8B8));
    EXPECT_EQ(image.Bits, source.Bits);

    // 4096 colours are reduced to 256 opaque entries, each pixel mapped to a near one.
    TImageData many;
    AllocateImage(64, 64, ifA8R8G8B8, many);
    // Each channel takes one of 16 levels, 0, 17, ..., 255, from four bits of i, so the 64 x 64
    // picture holds 4096 distinct opaque colours.
    for (int i = 0; i < 4096; ++i) {
        uint8_t *p = many.Bits.data() + 4 * i;
        p[0] = static_cast<uint8_t>((i & 15) * 17);
        p[1] = static_cast<uint8_t>(((i >> 4) & 15) * 17);
        p[2] = static_cast<uint8_t>((i >> 8) * 17);
        p[3] = 255;
    }
    TImageData reduced = many;
    ASSERT_TRUE(ConvertPixelFormat(reduced, ifIndex8));
    ASSERT_TRUE(ConvertPixelFormat(reduced, ifA8R8G8B8));
    int largest = 0;
    for (size_t i = 0; i < many.Bits.size(); ++i)
        largest = std::max(largest, std::abs(many.Bits[i] - reduced.Bits[i]));
    EXPECT_GT(largest, 0);
    // The reduction must lose something, but no channel may move by more than 40.
    EXPECT_LE(largest, 40);
}

TEST(ImagingConversion, TheReductionMaskLeavesChannelsOut)
{
    // The same colour at four alphas: without the alpha channel in the mask they are one colour.
    TImageData image = MakeImage(ifA8R8G8B8, 4, 1, {1, 2, 3, 0, 1, 2, 3, 80, 1, 2, 3, 160, 1, 2, 3, 255});
    // The mask is kit-wide, so it is narrowed to red, green and blue for one conversion only and
    // set back to 255 before any check.
    RegisterKitOptions();
    ASSERT_TRUE(SetOption(ImagingColorReductionMask, ChannelRed | ChannelGreen | ChannelBlue));
    TImageData indexed = image;
    ConvertPixelFormat(indexed, ifIndex8);
    SetOption(ImagingColorReductionMask, 255);
    EXPECT_EQ(indexed.Bits, (std::vector<uint8_t>{0, 0, 0, 0}));
    // The single entry holds the shared colour, opaque, although the pixels' alphas were 0, 80,
    // 160 and 255.
    EXPECT_EQ(indexed.Palette[0], 0xFF030201u);

    ConvertPixelFormat(image, ifIndex8);
    // With the full mask the four alphas make four palette entries, indexed in pixel order.
    EXPECT_EQ(image.Bits, (std::vector<uint8_t>{0, 1, 2, 3}));
}

TEST(ImagingConversion, BinaryIsGreyAtOrAboveTheThreshold)
{
    RegisterKitOptions();
    const TImageData grey = MakeImage(ifGray8, 10, 1, {0, 127, 128, 129, 255, 200, 199, 0, 0, 128});
    struct Case {
        int32_t threshold;
        std::vector<uint8_t> bits;
    };
    // Ten pixels pack high bit first into two bytes. At 128, positions 2 to 6 and 9 reach the
    // threshold, giving 00111110 and 01000000. At 200, only the 255 and the 200 at positions 4 and
    // 5 do.
    for (const Case &c : {Case{128, {0b00111110, 0b01000000}}, Case{200, {0b00001100, 0b00000000}}}) {
        SCOPED_TRACE(c.threshold);
        SetOption(ImagingBinaryTreshold, c.threshold);
        TImageData image = grey;
        ASSERT_TRUE(ConvertPixelFormat(image, ifBinary));
        EXPECT_EQ(image.Bits, c.bits);
    }
    // Puts the threshold back to its default for later tests.
    SetOption(ImagingBinaryTreshold, 128);
}

// Block truncation coding has no codec in the kit, either way.
TEST(ImagingConversion, BtcHasNoCodecAndInvalidPicturesConvertNothing)
{
    // MakeImage requires the byte count to match, so two bytes is what AllocateImage gives a 4 x 4
    // ifBTC picture. Conversion then throws EImagingError with BTC as source and as target.
    TImageData blocks = MakeImage(ifBTC, 4, 4, std::vector<uint8_t>(2, 0));
    EXPECT_THROW(ConvertPixelFormat(blocks, ifA8R8G8B8), EImagingError);
    TImageData pixels = MakeImage(ifGray8, 4, 4, std::vector<uint8_t>(16, 0));
    EXPECT_THROW(ConvertPixelFormat(pixels, ifBTC), EImagingError);

    // A format value cast from 3 makes the call return false instead of throwing, as does a
    // picture that was never allocated.
    EXPECT_FALSE(ConvertPixelFormat(pixels, static_cast<TImageFormat>(3)));
    TImageData empty;
    EXPECT_FALSE(ConvertPixelFormat(empty, ifA8R8G8B8));
}

TEST(ImagingConversion, HalfFloatsConvertBothWays)
{
    struct Case {
        uint16_t half;
        float value;
    };
    // Includes the largest finite half, 65504, and the smallest subnormal and normal halves; each
    // value must map exactly both ways.
    const Case cases[] = {
        {0x0000, 0.0f},     {0x3C00, 1.0f},           {0xC000, -2.0f},         {0x3555, 0.333251953125f},
        {0x7BFF, 65504.0f}, {0x0001, 5.96046448e-8f}, {0x0400, 6.10351562e-5f}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.half);
        EXPECT_EQ(HalfToFloat(c.half), c.value);
        EXPECT_EQ(FloatToHalf(c.value), c.half);
    }
    // A value beyond the half range becomes 0x7C00, the half encoding of infinity, and NaN must
    // stay NaN through both conversions.
    EXPECT_EQ(FloatToHalf(1e6f), 0x7C00);
    EXPECT_TRUE(std::isnan(HalfToFloat(FloatToHalf(std::nanf("")))));
}

} // namespace
