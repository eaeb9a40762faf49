/*
 * Converts pictures between the kit's pixel formats through one common wide pixel. ReadPixel turns
 * any ordinary source pixel into four TSample channels, each holding a 0..1 value and the 8-bit
 * value the source itself implies. WritePixel then stores those channels in the target layout.
 * ConvertPixelFormat is the entry point: it first unpacks Binary and block pictures to an ordinary
 * format. It then takes one of four routes: ordinary conversion, building a palette via A8R8G8B8,
 * thresholding via Gray8, or block encoding via the nearest format of the block format.
 */
#include "ImagingConversion.h"

#include "ByteReader.h"
#include "ByteWriter.h"
#include "ColorOctree.h"
#include "FPImage.h"
#include "ImagingBlockCodec.h"
#include "ImagingOptions.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <unordered_map>

namespace Imaging {

namespace {

// One channel on its way between formats: its value on the 0..1 scale (floats may pass it) and
// the 8-bit value the source's own rule gives, so that narrowing to 8 bits follows the source:
// 16-bit samples through ColorChannel16To8, 32- and 64-bit grey by their top byte, packed
// fields by bit replication, floats clamped and rounded.
struct TSample {
    // Full-precision value. Float sources may take it outside 0..1; integer targets clamp it,
    // while float targets store it as it is.
    double Value = 0;
    // Used by the 8-bit targets, so a conversion from 8-bit channels to 8-bit channels stays
    // exact.
    uint8_t Narrow = 0;
};

struct TWidePixel {
    TSample R, G, B, A;
};

// Clamps to 0..1 and rounds to nearest. Example: 0.5 gives floor(127.5 + 0.5) = 128.
uint8_t RoundedByte(double value)
{
    if (!(value > 0)) // NaN as well
        return 0;
    if (value >= 1)
        return 255;
    return static_cast<uint8_t>(std::floor(value * 255 + 0.5));
}

TSample Sample8(uint32_t v)
{
    return {v / 255.0, static_cast<uint8_t>(v)};
}
TSample Sample16(uint32_t v)
{
    return {v / 65535.0, ColorChannel16To8(static_cast<uint16_t>(v))};
}
TSample Sample32(uint32_t v)
{
    // The top byte is the narrowing: 0x80000000 gives 128.
    return {v / 4294967295.0, static_cast<uint8_t>(v >> 24)};
}
TSample Sample64(uint64_t v)
{
    return {static_cast<double>(v) / 18446744073709551615.0, static_cast<uint8_t>(v >> 56)};
}
TSample SampleFloat(double v)
{
    return {v, RoundedByte(v)};
}
// A packed field of `bits` bits; replication repeats the field's bits down to the 8th.
TSample SampleBits(uint32_t v, int bits)
{
    // Example: a 5-bit 22 (10110) needs two rounds, which give 1011010110 with 10 bits filled. The
    // shift by 2 leaves 10110101 = 181, next to 22 / 31 * 255 ≈ 180.9. A 1-bit 1 repeats eight
    // times into 255.
    uint32_t replicated = 0;
    int filled = 0;
    while (filled < 8) {
        replicated = (replicated << bits) | v;
        filled += bits;
    }
    return {v / static_cast<double>((1u << bits) - 1), static_cast<uint8_t>(replicated >> (filled - 8))};
}
// Alpha for formats that have no alpha channel.
const TSample Opaque{1.0, 255};

TWidePixel Gray(TSample gray, TSample alpha = Opaque)
{
    return {gray, gray, gray, alpha};
}

float LoadFloat(const uint8_t *p)
{
    return std::bit_cast<float>(LoadU32LE(p));
}
void StoreFloat(uint8_t *p, double v)
{
    StoreU32LE(p, std::bit_cast<uint32_t>(static_cast<float>(v)));
}

// The shift needs count below 32; the calls here use 1 to 8.
uint32_t Bits(uint32_t value, int shift, int count)
{
    return (value >> shift) & ((1u << count) - 1);
}

// Channels in memory order of the four-channel layouts: B, G, R, A unless red and blue are swapped.
TWidePixel FromBgra(TSample first, TSample second, TSample third, TSample alpha, bool swapped)
{
    return swapped ? TWidePixel{first, second, third, alpha} : TWidePixel{third, second, first, alpha};
}

// Decodes the pixel at p. For Index8, the palette colour has alpha in its top byte and then red,
// green and blue. Formats without alpha report Opaque, and formats not listed yield an all-zero
// pixel. The 8-bit RGB layouts keep blue at the lowest address.
TWidePixel ReadPixel(TImageFormat format, const uint8_t *p, const std::vector<TColor32> &palette)
{
    switch (format) {
    case ifIndex8: {
        const TColor32 color = palette[*p];
        return {Sample8(Bits(color, 16, 8)), Sample8(Bits(color, 8, 8)), Sample8(Bits(color, 0, 8)),
                Sample8(color >> 24)};
    }
    case ifGray8:
        return Gray(Sample8(p[0]));
    case ifA8Gray8:
        return Gray(Sample8(p[0]), Sample8(p[1]));
    case ifGray16:
        return Gray(Sample16(LoadU16LE(p)));
    case ifGray32:
        return Gray(Sample32(LoadU32LE(p)));
    case ifGray64:
        return Gray(Sample64(LoadU64LE(p)));
    case ifA16Gray16:
        return Gray(Sample16(LoadU16LE(p)), Sample16(LoadU16LE(p + 2)));
    case ifX5R1G1B1:
        return {SampleBits(Bits(p[0], 2, 1), 1), SampleBits(Bits(p[0], 1, 1), 1), SampleBits(Bits(p[0], 0, 1), 1),
                Opaque};
    case ifR3G3B2:
        return {SampleBits(Bits(p[0], 5, 3), 3), SampleBits(Bits(p[0], 2, 3), 3), SampleBits(Bits(p[0], 0, 2), 2),
                Opaque};
    case ifR5G6B5: {
        const uint32_t v = LoadU16LE(p);
        return {SampleBits(Bits(v, 11, 5), 5), SampleBits(Bits(v, 5, 6), 6), SampleBits(Bits(v, 0, 5), 5), Opaque};
    }
    case ifA1R5G5B5:
    case ifX1R5G5B5: {
        const uint32_t v = LoadU16LE(p);
        return {SampleBits(Bits(v, 10, 5), 5), SampleBits(Bits(v, 5, 5), 5), SampleBits(Bits(v, 0, 5), 5),
                format == ifA1R5G5B5 ? SampleBits(Bits(v, 15, 1), 1) : Opaque};
    }
    case ifA4R4G4B4:
    case ifX4R4G4B4: {
        const uint32_t v = LoadU16LE(p);
        return {SampleBits(Bits(v, 8, 4), 4), SampleBits(Bits(v, 4, 4), 4), SampleBits(Bits(v, 0, 4), 4),
                format == ifA4R4G4B4 ? SampleBits(Bits(v, 12, 4), 4) : Opaque};
    }
    case ifR8G8B8:
        return {Sample8(p[2]), Sample8(p[1]), Sample8(p[0]), Opaque};
    case ifA8R8G8B8:
        return {Sample8(p[2]), Sample8(p[1]), Sample8(p[0]), Sample8(p[3])};
    case ifX8R8G8B8:
        return {Sample8(p[2]), Sample8(p[1]), Sample8(p[0]), Opaque};
    case ifR16G16B16:
    case ifB16G16R16:
        return FromBgra(Sample16(LoadU16LE(p)), Sample16(LoadU16LE(p + 2)), Sample16(LoadU16LE(p + 4)), Opaque,
                        format == ifB16G16R16);
    case ifA16R16G16B16:
    case ifA16B16G16R16:
        return FromBgra(Sample16(LoadU16LE(p)), Sample16(LoadU16LE(p + 2)), Sample16(LoadU16LE(p + 4)),
                        Sample16(LoadU16LE(p + 6)), format == ifA16B16G16R16);
    case ifR32F:
        // Single-channel floats become grey.
        return Gray(SampleFloat(LoadFloat(p)));
    case ifR16F:
        return Gray(SampleFloat(HalfToFloat(LoadU16LE(p))));
    case ifA32R32G32B32F:
    case ifA32B32G32R32F:
        return FromBgra(SampleFloat(LoadFloat(p)), SampleFloat(LoadFloat(p + 4)), SampleFloat(LoadFloat(p + 8)),
                        SampleFloat(LoadFloat(p + 12)), format == ifA32B32G32R32F);
    case ifA16R16G16B16F:
    case ifA16B16G16R16F:
        return FromBgra(SampleFloat(HalfToFloat(LoadU16LE(p))), SampleFloat(HalfToFloat(LoadU16LE(p + 2))),
                        SampleFloat(HalfToFloat(LoadU16LE(p + 4))), SampleFloat(HalfToFloat(LoadU16LE(p + 6))),
                        format == ifA16B16G16R16F);
    case ifR32G32B32F:
    case ifB32G32R32F:
        return FromBgra(SampleFloat(LoadFloat(p)), SampleFloat(LoadFloat(p + 4)), SampleFloat(LoadFloat(p + 8)), Opaque,
                        format == ifB32G32R32F);
    default:
        return {};
    }
}

// Luma of the ITU-R BT.601 weights, on the wide scale and on the 8-bit narrowing.
TSample Luma(const TWidePixel &pixel)
{
    const double value = 0.299 * pixel.R.Value + 0.587 * pixel.G.Value + 0.114 * pixel.B.Value;
    // The narrow luma is weighted from the narrow channels rather than taken from value, so 8-bit
    // grey from 8-bit colour follows the plain 8-bit formula. Example: R = 255, G = B = 0 gives
    // 76.245, which rounds to 76.
    const double narrow = 0.299 * pixel.R.Narrow + 0.587 * pixel.G.Narrow + 0.114 * pixel.B.Narrow;
    return {value, static_cast<uint8_t>(std::min(255.0, std::floor(narrow + 0.5)))};
}

// Clamps to 0..1 and scales to 0..maximum with rounding; NaN gives 0. Example for 4 bits: 0.5 * 15
// + 0.5 = 8.0, which stores 8.
uint64_t Scaled(double value, double maximum)
{
    if (!(value > 0))
        return 0;
    if (value >= 1)
        return static_cast<uint64_t>(maximum);
    return static_cast<uint64_t>(std::floor(value * maximum + 0.5));
}
uint32_t To16(const TSample &s)
{
    return static_cast<uint32_t>(Scaled(s.Value, 65535));
}
uint32_t ToBits(const TSample &s, int bits)
{
    return static_cast<uint32_t>(Scaled(s.Value, (1u << bits) - 1));
}

// Memory order B, G, R, A (or R, G, B, A when swapped) of `size`-byte channels.
template <class Store>
void ToBgra(const TWidePixel &pixel, bool swapped, bool withAlpha, int size, uint8_t *p, Store store)
{
    const TSample &first = swapped ? pixel.R : pixel.B;
    const TSample &third = swapped ? pixel.B : pixel.R;
    store(p, first);
    store(p + size, pixel.G);
    store(p + 2 * size, third);
    if (withAlpha)
        store(p + 3 * size, pixel.A);
}

// Stores one wide pixel. 8-bit channels take Narrow, wider integer fields scale Value, and float
// targets store Value unclamped. Formats not listed, such as ifIndex8 and ifBinary, write nothing.
void WritePixel(TImageFormat format, uint8_t *p, const TWidePixel &pixel)
{
    const auto store16 = [](uint8_t *q, const TSample &s) { StoreU16LE(q, To16(s)); };
    const auto storeFloat = [](uint8_t *q, const TSample &s) { StoreFloat(q, s.Value); };
    const auto storeHalf = [](uint8_t *q, const TSample &s) {
        StoreU16LE(q, FloatToHalf(static_cast<float>(s.Value)));
    };
    switch (format) {
    case ifGray8:
        p[0] = Luma(pixel).Narrow;
        break;
    case ifA8Gray8:
        p[0] = Luma(pixel).Narrow;
        p[1] = pixel.A.Narrow;
        break;
    case ifGray16:
        StoreU16LE(p, To16(Luma(pixel)));
        break;
    case ifGray32:
        StoreU32LE(p, static_cast<uint32_t>(Scaled(Luma(pixel).Value, 4294967295.0)));
        break;
    case ifGray64: {
        // Doubles carry 53 bits: the top 32 come from the value, the low ones repeat them.
        const uint64_t top = Scaled(Luma(pixel).Value, 4294967295.0);
        // Value 1 gives top = 0xFFFFFFFF and all 64 bits set, so white stays white.
        StoreU64LE(p, (top << 32) | top);
        break;
    }
    case ifA16Gray16:
        StoreU16LE(p, To16(Luma(pixel)));
        StoreU16LE(p + 2, To16(pixel.A));
        break;
    case ifX5R1G1B1:
        p[0] = static_cast<uint8_t>(ToBits(pixel.R, 1) << 2 | ToBits(pixel.G, 1) << 1 | ToBits(pixel.B, 1));
        break;
    case ifR3G3B2:
        p[0] = static_cast<uint8_t>(ToBits(pixel.R, 3) << 5 | ToBits(pixel.G, 3) << 2 | ToBits(pixel.B, 2));
        break;
    case ifR5G6B5:
        StoreU16LE(p, ToBits(pixel.R, 5) << 11 | ToBits(pixel.G, 6) << 5 | ToBits(pixel.B, 5));
        break;
    case ifA1R5G5B5:
    case ifX1R5G5B5:
        // X1R5G5B5 sets its unused top bit to 1.
        StoreU16LE(p, (format == ifA1R5G5B5 ? ToBits(pixel.A, 1) : 1) << 15 | ToBits(pixel.R, 5) << 10 |
                          ToBits(pixel.G, 5) << 5 | ToBits(pixel.B, 5));
        break;
    case ifA4R4G4B4:
    case ifX4R4G4B4:
        // X4R4G4B4 fills its unused nibble with 15.
        StoreU16LE(p, (format == ifA4R4G4B4 ? ToBits(pixel.A, 4) : 15) << 12 | ToBits(pixel.R, 4) << 8 |
                          ToBits(pixel.G, 4) << 4 | ToBits(pixel.B, 4));
        break;
    case ifR8G8B8:
    case ifA8R8G8B8:
    case ifX8R8G8B8:
        p[0] = pixel.B.Narrow;
        p[1] = pixel.G.Narrow;
        p[2] = pixel.R.Narrow;
        if (format != ifR8G8B8)
            p[3] = format == ifA8R8G8B8 ? pixel.A.Narrow : 255;
        break;
    case ifR16G16B16:
    case ifB16G16R16:
        ToBgra(pixel, format == ifB16G16R16, false, 2, p, store16);
        break;
    case ifA16R16G16B16:
    case ifA16B16G16R16:
        ToBgra(pixel, format == ifA16B16G16R16, true, 2, p, store16);
        break;
    case ifR32F:
        StoreFloat(p, Luma(pixel).Value);
        break;
    case ifR16F:
        StoreU16LE(p, FloatToHalf(static_cast<float>(Luma(pixel).Value)));
        break;
    case ifA32R32G32B32F:
    case ifA32B32G32R32F:
        ToBgra(pixel, format == ifA32B32G32R32F, true, 4, p, storeFloat);
        break;
    case ifA16R16G16B16F:
    case ifA16B16G16R16F:
        ToBgra(pixel, format == ifA16B16G16R16F, true, 2, p, storeHalf);
        break;
    case ifR32G32B32F:
    case ifB32G32R32F:
        ToBgra(pixel, format == ifB32G32R32F, false, 4, p, storeFloat);
        break;
    default:
        break;
    }
}

// Known formats other than special, indexed and the ifDefault placeholder.
bool IsOrdinary(const TImageFormatInfo &info)
{
    return info.IsKnown() && !info.IsSpecial && !info.IsIndexed && info.Format != ifDefault;
}

// Gives the kit option `id`, or `fallback` when GetOption reports InvalidOption.
int32_t KitOption(int id, int32_t fallback)
{
    const int32_t value = GetOption(id);
    return value == InvalidOption ? fallback : value;
}

// Both buffers are addressed with rows Width * BytesPerPixel bytes apart, with no padding.
TImageData ConvertOrdinary(const TImageData &source, TImageFormat target)
{
    TImageData result;
    AllocateImage(source.Width, source.Height, target, result);
    const size_t width = static_cast<size_t>(source.Width);
    const size_t sourceBytes = static_cast<size_t>(PixelFormatInfo(source.Format).BytesPerPixel);
    const size_t targetBytes = static_cast<size_t>(PixelFormatInfo(target).BytesPerPixel);
    const size_t sourceRowBytes = width * sourceBytes;
    const size_t targetRowBytes = width * targetBytes;
    // Equal rows, and equal pixels within a row, convert to the same bytes. Flat areas, and above
    // all the cleared rest of a picture whose file held only a little of its data, then cost a
    // comparison instead of a conversion through wide samples.
    for (int y = 0; y < source.Height; ++y) {
        const uint8_t *in = source.Bits.data() + sourceRowBytes * static_cast<size_t>(y);
        uint8_t *out = result.Bits.data() + targetRowBytes * static_cast<size_t>(y);
        // Compares with the previous source row; the matching target row has already been written.
        if (y > 0 && std::memcmp(in, in - sourceRowBytes, sourceRowBytes) == 0) {
            std::memcpy(out, out - targetRowBytes, targetRowBytes);
            continue;
        }
        for (size_t x = 0; x < width; ++x, in += sourceBytes, out += targetBytes) {
            // Compares only with the previous source pixel, so a run of equal pixels is converted
            // once.
            if (x > 0 && std::memcmp(in, in - sourceBytes, sourceBytes) == 0)
                std::memcpy(out, out - targetBytes, targetBytes);
            else
                WritePixel(target, out, ReadPixel(source.Format, in, source.Palette));
        }
    }
    return result;
}

// Binary rows are padded to whole bytes, with the leftmost pixel in the high bit, and a 1 becomes
// 255. Example: x = 10 reads byte 1, bit 7 - 2 = 5.
TImageData BinaryToGray8(const TImageData &source)
{
    TImageData result;
    AllocateImage(source.Width, source.Height, ifGray8, result);
    const size_t rowBytes = (static_cast<size_t>(source.Width) + 7) / 8;
    for (int y = 0; y < source.Height; ++y) {
        const uint8_t *row = source.Bits.data() + rowBytes * static_cast<size_t>(y);
        uint8_t *out = result.Row(y);
        for (int x = 0; x < source.Width; ++x)
            out[x] = (row[x / 8] >> (7 - x % 8)) & 1 ? 255 : 0;
    }
    return result;
}

// Grey at or above the threshold is white, the bit 1.
TImageData Gray8ToBinary(const TImageData &gray)
{
    // With the fallback, grey 127 gives the bit 0 and 128 gives 1. Bits are only ORed in, so
    // darker pixels keep the bit as it was allocated.
    const int32_t threshold = KitOption(ImagingBinaryTreshold, 128);
    TImageData result;
    AllocateImage(gray.Width, gray.Height, ifBinary, result);
    const size_t rowBytes = (static_cast<size_t>(gray.Width) + 7) / 8;
    for (int y = 0; y < gray.Height; ++y) {
        const uint8_t *in = gray.Row(y);
        uint8_t *row = result.Bits.data() + rowBytes * static_cast<size_t>(y);
        for (int x = 0; x < gray.Width; ++x)
            if (in[x] >= threshold)
                row[x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
    }
    return result;
}

// The channels left out of the reduction mask take 0 (alpha 255) before the colours are counted.
TColor32 MaskedColor(TColor32 color, int32_t mask)
{
    // Example: a mask with only ChannelRed and ChannelAlpha turns 0x80123456 into 0x80120000;
    // without ChannelAlpha the result is 0xFF120000.
    TColor32 kept = 0;
    if (mask & ChannelBlue)
        kept |= 0x000000FFu;
    if (mask & ChannelGreen)
        kept |= 0x0000FF00u;
    if (mask & ChannelRed)
        kept |= 0x00FF0000u;
    return (color & kept) | ((mask & ChannelAlpha) ? (color & 0xFF000000u) : 0xFF000000u);
}

// Up to 256 distinct colours become the palette exactly, in order of first appearance; more are
// reduced by the octree over red, green and blue and mapped to the nearest opaque entry.
TImageData Argb32ToIndex8(const TImageData &argb)
{
    const int32_t mask = KitOption(ImagingColorReductionMask, 255);
    const size_t count = static_cast<size_t>(argb.Width) * static_cast<size_t>(argb.Height);
    // Colours are masked before counting, so channels the mask drops no longer tell colours apart.
    std::vector<TColor32> colors(count);
    for (size_t i = 0; i < count; ++i)
        colors[i] = MaskedColor(LoadU32LE(argb.Bits.data() + 4 * i), mask);

    TImageData result;
    AllocateImage(argb.Width, argb.Height, ifIndex8, result);
    std::unordered_map<TColor32, uint8_t> indexOf;
    // Collects distinct colours and stops once 257 are seen, which already rules out an exact
    // palette.
    for (const TColor32 color : colors) {
        if (indexOf.size() > 256)
            break;
        if (!indexOf.contains(color))
            indexOf.emplace(color, static_cast<uint8_t>(indexOf.size()));
    }
    if (indexOf.size() <= 256) {
        for (const auto &[color, index] : indexOf)
            result.Palette[index] = color;
        for (size_t i = 0; i < count; ++i)
            result.Bits[i] = indexOf.at(colors[i]);
        return result;
    }

    using namespace ColorReduction;
    // Alpha is dropped: the octree sees only red, green and blue.
    const auto rgbOf = [](TColor32 c) { return Rgb(Bits(c, 16, 8), Bits(c, 8, 8), Bits(c, 0, 8)); };
    ColorOctree octree;
    for (const TColor32 color : colors) {
        octree.Add(rgbOf(color));
        // Reducing after each addition keeps LeafCount at 256 or fewer, so each palette index fits
        // in a byte.
        while (octree.LeafCount() > 256)
            octree.Reduce();
    }
    const std::vector<uint32_t> table = octree.Colors();
    for (size_t i = 0; i < table.size(); ++i)
        result.Palette[i] = 0xFF000000u | Red(table[i]) << 16 | Green(table[i]) << 8 | Blue(table[i]);
    TruncatedColorLookup lookup(table.data(), static_cast<int>(table.size()));
    // Each masked colour maps through lookup to an index into table.
    for (size_t i = 0; i < count; ++i)
        result.Bits[i] = lookup.IndexOf(rgbOf(colors[i]));
    return result;
}

// Binary pictures and formats with a block size need unpacking before any per-pixel conversion.
bool IsPacked(const TImageData &image)
{
    return image.Format == ifBinary || PixelFormatInfo(image.Format).BlockBytes > 0;
}

// A packed picture in an ordinary format: block formats decoded, Binary unpacked to grey.
TImageData Unpacked(const TImageData &image)
{
    return image.Format == ifBinary ? BinaryToGray8(image) : DecodeBlocks(image);
}

} // namespace

// Decodes binary16. Exponent 0 means zero or a subnormal, mantissa * 2^-24, and 31 means infinity
// or NaN. Otherwise the implicit bit 0x400 joins the mantissa and the scale is 2^(exponent - 25).
// Example: 0x3C00 has exponent 15 and mantissa 0, giving 1024 * 2^-10 = 1.0.
float HalfToFloat(uint16_t half)
{
    const uint32_t sign = (half >> 15) & 1;
    const int exponent = (half >> 10) & 0x1F;
    const uint32_t mantissa = half & 0x3FF;
    float magnitude;
    if (exponent == 0)
        magnitude = std::ldexp(static_cast<float>(mantissa), -24);
    else if (exponent == 31)
        magnitude = mantissa ? std::numeric_limits<float>::quiet_NaN() : std::numeric_limits<float>::infinity();
    else
        magnitude = std::ldexp(static_cast<float>(mantissa | 0x400), exponent - 25);
    return sign ? -magnitude : magnitude;
}

// Rounds with std::nearbyint under the current rounding mode, which is ties to even by default.
uint16_t FloatToHalf(float value)
{
    const uint32_t bits = std::bit_cast<uint32_t>(value);
    const auto sign = static_cast<uint16_t>((bits >> 16) & 0x8000);
    if (std::isnan(value))
        return static_cast<uint16_t>(sign | 0x7E00);
    const float magnitude = std::fabs(value);
    if (magnitude >= 65520.0f) // rounds past the largest half
        return static_cast<uint16_t>(sign | 0x7C00);
    if (magnitude < std::ldexp(1.0f, -14)) // subnormal halves: steps of 2^-24
        return static_cast<uint16_t>(sign | static_cast<uint16_t>(std::nearbyint(std::ldexp(magnitude, 24))));
    int exponent = 0;
    const float fraction = std::frexp(magnitude, &exponent); // magnitude = fraction * 2^exponent, fraction in [0.5, 1)
    auto mantissa = static_cast<uint32_t>(std::nearbyint(std::ldexp(fraction, 11))); // 1024..2048
    // Rounding carried into the next power of two: the mantissa restarts at 1024 and the exponent
    // grows by one.
    if (mantissa == 2048) {
        mantissa = 1024;
        ++exponent;
    }
    // The value is mantissa / 1024 * 2^(exponent - 1) and halves add a bias of 15, hence exponent
    // + 14; the mask drops the implicit bit. Example: 1.0 gives fraction 0.5, exponent 1 and
    // mantissa 1024, so 15 << 10 = 0x3C00.
    return static_cast<uint16_t>(sign | static_cast<uint32_t>(exponent + 14) << 10 | (mantissa & 0x3FF));
}

// Converts in place. Returns true on success, also when the picture already has the target; false
// leaves the picture untouched. ifDefault stands for A8R8G8B8.
bool ConvertPixelFormat(TImageData &image, TImageFormat target)
{
    if (target == ifDefault)
        target = ifA8R8G8B8;
    const TImageFormatInfo &targetInfo = PixelFormatInfo(target);
    if (!TestImage(image) || !targetInfo.IsKnown())
        return false;
    if (image.Format == target)
        return true;

    // Ordinary pictures are read where they are: a copy would cost as much as the conversion.
    const bool packed = IsPacked(image);
    TImageData unpacked;
    if (packed)
        unpacked = Unpacked(image);
    // ordinary is either the picture itself or its unpacked copy.
    TImageData &ordinary = packed ? unpacked : image;
    TImageData result;
    if (IsOrdinary(targetInfo) || targetInfo.IsIndexed) {
        // Only an unpacked copy can match the target here, since an equal format has already
        // returned; moving it avoids a copy.
        if (ordinary.Format == target)
            result = std::move(ordinary);
        else if (targetInfo.IsIndexed)
            result = Argb32ToIndex8(ordinary.Format == ifA8R8G8B8 ? ordinary : ConvertOrdinary(ordinary, ifA8R8G8B8));
        else
            result = ConvertOrdinary(ordinary, target);
    } else if (target == ifBinary) {
        // Binary is thresholded from Gray8.
        result = Gray8ToBinary(ordinary.Format == ifGray8 ? ordinary : ConvertOrdinary(ordinary, ifGray8));
    } else {
        // Any other target is encoded by EncodeBlocks from the format that SpecialNearestFormat
        // names.
        const TImageFormat nearest = targetInfo.SpecialNearestFormat;
        result = EncodeBlocks(ordinary.Format == nearest ? ordinary : ConvertOrdinary(ordinary, nearest), target);
    }
    // The old buffers are released only after result is complete, because ordinary may be the
    // picture itself.
    ReleaseImage(image);
    image = std::move(result);
    return true;
}

} // namespace Imaging
