#include "ImagingBlockCodec.h"

#include "ByteReader.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

namespace Imaging {

namespace {

constexpr int BlockSide = 4;
constexpr int BlockPixels = 16;

// One pixel in the byte order of A8R8G8B8: blue, green, red, alpha.
using Bgra = std::array<uint8_t, 4>;
using ColourBlock = std::array<Bgra, BlockPixels>;
using ChannelBlock = std::array<uint8_t, BlockPixels>;

uint64_t Load48(const uint8_t *p)
{
    return LoadU32LE(p) | (static_cast<uint64_t>(LoadU16LE(p + 4)) << 32);
}
// The low `count` bytes of the value, least significant first.
void StoreLittleEndian(uint8_t *p, uint64_t value, int count)
{
    for (int i = 0; i < count; ++i)
        p[i] = static_cast<uint8_t>(value >> (8 * i));
}

// RGB565 widened to 8 bits a channel by repeating each field's top bits below it.
Bgra Expand565(uint16_t c)
{
    const int r = c >> 11, g = (c >> 5) & 63, b = c & 31;
    return {static_cast<uint8_t>(b << 3 | b >> 2), static_cast<uint8_t>(g << 2 | g >> 4),
            static_cast<uint8_t>(r << 3 | r >> 2), 255};
}

uint8_t Mix(int a, int b, int weightA, int weightB, int divisor)
{
    return static_cast<uint8_t>((weightA * a + weightB * b) / divisor);
}

// The four colours a colour block's indices choose from. Only DXT1 knows the three-colour mode,
// chosen when the first end point is not above the second; its fourth colour is transparent black.
std::array<Bgra, 4> ColourPalette(uint16_t c0, uint16_t c1, bool threeColourMode)
{
    const Bgra a = Expand565(c0), b = Expand565(c1);
    std::array<Bgra, 4> palette{a, b, {}, {}};
    for (int i = 0; i < 3; ++i) {
        if (threeColourMode) {
            palette[2][i] = Mix(a[i], b[i], 1, 1, 2);
        } else {
            palette[2][i] = Mix(a[i], b[i], 2, 1, 3);
            palette[3][i] = Mix(a[i], b[i], 1, 2, 3);
        }
    }
    palette[2][3] = 255;
    palette[3][3] = threeColourMode ? 0 : 255;
    return palette;
}

bool IsThreeColourMode(uint16_t c0, uint16_t c1, bool dxt1)
{
    return dxt1 && c0 <= c1;
}

void DecodeColourBlock(const uint8_t *block, bool dxt1, ColourBlock &out)
{
    const uint16_t c0 = LoadU16LE(block), c1 = LoadU16LE(block + 2);
    const std::array<Bgra, 4> palette = ColourPalette(c0, c1, IsThreeColourMode(c0, c1, dxt1));
    const uint32_t indices = LoadU32LE(block + 4);
    for (int i = 0; i < BlockPixels; ++i)
        out[i] = palette[(indices >> (2 * i)) & 3];
}

// The eight values of an interpolated channel block (DXT5 alpha, ATI1N, each ATI2N channel): six
// between the end points when the first is above the second, else four between them plus 0 and 255.
std::array<uint8_t, 8> ChannelPalette(uint8_t a0, uint8_t a1)
{
    std::array<uint8_t, 8> values{a0, a1};
    if (a0 > a1) {
        for (int i = 1; i <= 6; ++i)
            values[static_cast<size_t>(i + 1)] = Mix(a0, a1, 7 - i, i, 7);
    } else {
        for (int i = 1; i <= 4; ++i)
            values[static_cast<size_t>(i + 1)] = Mix(a0, a1, 5 - i, i, 5);
        values[6] = 0;
        values[7] = 255;
    }
    return values;
}

void DecodeChannelBlock(const uint8_t *block, ChannelBlock &out)
{
    const std::array<uint8_t, 8> values = ChannelPalette(block[0], block[1]);
    const uint64_t indices = Load48(block + 2);
    for (int i = 0; i < BlockPixels; ++i)
        out[i] = values[(indices >> (3 * i)) & 7];
}

// One block of the picture's format as A8R8G8B8 pixels (ATI1N gives its grey in every byte but alpha).
void DecodeBlock(TImageFormat format, const uint8_t *block, ColourBlock &out)
{
    ChannelBlock channel{}, second{};
    switch (format) {
    case ifDXT1:
        DecodeColourBlock(block, true, out);
        break;
    case ifDXT3:
        DecodeColourBlock(block + 8, false, out);
        for (int i = 0; i < BlockPixels; ++i)
            out[i][3] = static_cast<uint8_t>(((block[i / 2] >> (4 * (i % 2))) & 15) * 17);
        break;
    case ifDXT5:
        DecodeColourBlock(block + 8, false, out);
        DecodeChannelBlock(block, channel);
        for (int i = 0; i < BlockPixels; ++i)
            out[i][3] = channel[i];
        break;
    case ifATI1N:
        DecodeChannelBlock(block, channel);
        for (int i = 0; i < BlockPixels; ++i)
            out[i] = {channel[i], channel[i], channel[i], 255};
        break;
    case ifATI2N:
        DecodeChannelBlock(block, channel);
        DecodeChannelBlock(block + 8, second);
        for (int i = 0; i < BlockPixels; ++i)
            out[i] = {0, second[i], channel[i], 255};
        break;
    default:
        break;
    }
}

// ---- Encoding ----

struct Vec3 {
    double x = 0, y = 0, z = 0;
};
Vec3 operator+(Vec3 a, Vec3 b)
{
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}
Vec3 operator-(Vec3 a, Vec3 b)
{
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
Vec3 operator*(Vec3 a, double s)
{
    return {a.x * s, a.y * s, a.z * s};
}
double Dot(Vec3 a, Vec3 b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

Vec3 ColourOf(const Bgra &p)
{
    return {p[2] * 1.0, p[1] * 1.0, p[0] * 1.0};
}

uint16_t Quantise565(Vec3 c)
{
    const auto field = [](double v, int max) {
        return static_cast<uint16_t>(std::clamp(static_cast<int>(std::lround(v * max / 255.0)), 0, max));
    };
    return static_cast<uint16_t>(field(c.x, 31) << 11 | field(c.y, 63) << 5 | field(c.z, 31));
}

int ColourError(const Bgra &a, const Bgra &b)
{
    int error = 0;
    for (int i = 0; i < 3; ++i)
        error += (a[i] - b[i]) * (a[i] - b[i]);
    return error;
}

struct ColourFit {
    uint16_t c0 = 0, c1 = 0;
    uint32_t indices = 0;
    int64_t error = 0;
};

// Indices of the nearest palette colours for the opaque pixels (three choices in the three-colour
// mode, whose fourth is kept for the transparent ones).
ColourFit IndexColours(uint16_t c0, uint16_t c1, bool threeColourMode, const ColourBlock &pixels,
                       const std::array<bool, BlockPixels> &opaque)
{
    const std::array<Bgra, 4> palette = ColourPalette(c0, c1, threeColourMode);
    ColourFit fit{c0, c1, 0, 0};
    for (int i = 0; i < BlockPixels; ++i) {
        uint32_t best = 3;
        if (opaque[i]) {
            int bestError = 1 << 30;
            for (uint32_t k = 0; k < (threeColourMode ? 3u : 4u); ++k) {
                const int error = ColourError(palette[k], pixels[i]);
                if (error < bestError) {
                    bestError = error;
                    best = k;
                }
            }
            fit.error += bestError;
        }
        fit.indices |= best << (2 * i);
    }
    return fit;
}

// End points in the order the mode needs: the first above the second for four colours, not
// above it for three.
ColourFit FitWithEndPoints(Vec3 a, Vec3 b, bool threeColourMode, const ColourBlock &pixels,
                           const std::array<bool, BlockPixels> &opaque)
{
    uint16_t c0 = Quantise565(a), c1 = Quantise565(b);
    if (threeColourMode ? c0 > c1 : c0 < c1)
        std::swap(c0, c1);
    return IndexColours(c0, c1, threeColourMode, pixels, opaque);
}

// The end points that best reproduce the pixels with the indices chosen: least squares over the
// weights each index gives the first end point.
bool SolveEndPoints(const ColourFit &fit, bool threeColourMode, const ColourBlock &pixels,
                    const std::array<bool, BlockPixels> &opaque, Vec3 &a, Vec3 &b)
{
    static constexpr double fourWeights[4] = {1, 0, 2.0 / 3, 1.0 / 3};
    static constexpr double threeWeights[4] = {1, 0, 0.5, 0};
    const double *weights = threeColourMode ? threeWeights : fourWeights;
    double aa = 0, bb = 0, ab = 0;
    Vec3 ax, bx;
    for (int i = 0; i < BlockPixels; ++i) {
        if (!opaque[i])
            continue;
        const double w = weights[(fit.indices >> (2 * i)) & 3];
        const Vec3 x = ColourOf(pixels[i]);
        aa += w * w;
        bb += (1 - w) * (1 - w);
        ab += w * (1 - w);
        ax = ax + x * w;
        bx = bx + x * (1 - w);
    }
    const double determinant = aa * bb - ab * ab;
    if (std::fabs(determinant) < 1e-9)
        return false;
    a = (ax * bb - bx * ab) * (1 / determinant);
    b = (bx * aa - ax * ab) * (1 / determinant);
    return true;
}

// Colour end points along the principal axis of the opaque pixels' colours, then refined once.
void EncodeColourBlock(const ColourBlock &pixels, bool dxt1, uint8_t *out)
{
    std::array<bool, BlockPixels> opaque{};
    int count = 0;
    Vec3 mean;
    for (int i = 0; i < BlockPixels; ++i) {
        opaque[i] = !dxt1 || pixels[i][3] >= 128;
        if (opaque[i]) {
            mean = mean + ColourOf(pixels[i]);
            ++count;
        }
    }
    const bool threeColourMode = count < BlockPixels;
    if (count == 0) { // all transparent: equal end points and index 3 everywhere
        StoreLittleEndian(out, 0, 4);
        StoreLittleEndian(out + 4, 0xFFFFFFFFu, 4);
        return;
    }
    mean = mean * (1.0 / count);
    double covariance[6] = {};
    for (int i = 0; i < BlockPixels; ++i) {
        if (!opaque[i])
            continue;
        const Vec3 d = ColourOf(pixels[i]) - mean;
        covariance[0] += d.x * d.x;
        covariance[1] += d.x * d.y;
        covariance[2] += d.x * d.z;
        covariance[3] += d.y * d.y;
        covariance[4] += d.y * d.z;
        covariance[5] += d.z * d.z;
    }
    Vec3 axis{1, 1, 1};
    for (int iteration = 0; iteration < 8; ++iteration) {
        const Vec3 next{Dot(axis, {covariance[0], covariance[1], covariance[2]}),
                        Dot(axis, {covariance[1], covariance[3], covariance[4]}),
                        Dot(axis, {covariance[2], covariance[4], covariance[5]})};
        const double length = std::sqrt(Dot(next, next));
        if (length < 1e-9)
            break;
        axis = next * (1 / length);
    }
    double low = 1e30, high = -1e30;
    for (int i = 0; i < BlockPixels; ++i) {
        if (!opaque[i])
            continue;
        const double t = Dot(ColourOf(pixels[i]) - mean, axis);
        low = std::min(low, t);
        high = std::max(high, t);
    }
    ColourFit best = FitWithEndPoints(mean + axis * high, mean + axis * low, threeColourMode, pixels, opaque);
    Vec3 a, b;
    if (best.error > 0 && SolveEndPoints(best, threeColourMode, pixels, opaque, a, b)) {
        const ColourFit refined = FitWithEndPoints(a, b, threeColourMode, pixels, opaque);
        if (refined.error < best.error)
            best = refined;
    }
    StoreLittleEndian(out, best.c0, 2);
    StoreLittleEndian(out + 2, best.c1, 2);
    StoreLittleEndian(out + 4, best.indices, 4);
}

struct ChannelFit {
    uint8_t a0 = 0, a1 = 0;
    uint64_t indices = 0;
    int64_t error = 0;
};

ChannelFit IndexChannel(uint8_t a0, uint8_t a1, const ChannelBlock &values)
{
    const std::array<uint8_t, 8> palette = ChannelPalette(a0, a1);
    ChannelFit fit{a0, a1, 0, 0};
    for (int i = 0; i < BlockPixels; ++i) {
        uint64_t best = 0;
        int bestError = 1 << 30;
        for (uint64_t k = 0; k < 8; ++k) {
            const int error = (palette[k] - values[i]) * (palette[k] - values[i]);
            if (error < bestError) {
                bestError = error;
                best = k;
            }
        }
        fit.indices |= best << (3 * i);
        fit.error += bestError;
    }
    return fit;
}

// The extremes in the eight-value mode, or the extremes other than 0 and 255 in the six-value
// mode, whichever reproduces the block better.
void EncodeChannelBlock(const ChannelBlock &values, uint8_t *out)
{
    const auto [low, high] = std::minmax_element(values.begin(), values.end());
    ChannelFit best = IndexChannel(*high, *low, values);
    uint8_t innerLow = 255, innerHigh = 0;
    for (const uint8_t v : values)
        if (v != 0 && v != 255) {
            innerLow = std::min(innerLow, v);
            innerHigh = std::max(innerHigh, v);
        }
    if (innerLow > innerHigh)
        innerLow = innerHigh = 0;
    const ChannelFit sixValues = IndexChannel(innerLow, innerHigh, values);
    if (sixValues.error < best.error)
        best = sixValues;
    out[0] = best.a0;
    out[1] = best.a1;
    StoreLittleEndian(out + 2, best.indices, 6);
}

void EncodeBlock(TImageFormat format, const ColourBlock &pixels, uint8_t *out)
{
    ChannelBlock channel{};
    const auto take = [&](int byte) {
        for (int i = 0; i < BlockPixels; ++i)
            channel[i] = pixels[i][static_cast<size_t>(byte)];
    };
    switch (format) {
    case ifDXT1:
        EncodeColourBlock(pixels, true, out);
        break;
    case ifDXT3:
        for (int i = 0; i < BlockPixels; i += 2) {
            const auto nibble = [&](int k) { return (pixels[k][3] * 15 + 127) / 255; };
            out[i / 2] = static_cast<uint8_t>(nibble(i) | nibble(i + 1) << 4);
        }
        EncodeColourBlock(pixels, false, out + 8);
        break;
    case ifDXT5:
        take(3);
        EncodeChannelBlock(channel, out);
        EncodeColourBlock(pixels, false, out + 8);
        break;
    case ifATI1N:
        take(0);
        EncodeChannelBlock(channel, out);
        break;
    case ifATI2N:
        take(2);
        EncodeChannelBlock(channel, out);
        take(1);
        EncodeChannelBlock(channel, out + 8);
        break;
    default:
        break;
    }
}

// Each block decoded and its rows stored in the picture, `PixelBytes` of each pixel (a Gray8 pixel is the
// first byte). A known pixel size turns the stores into a few fixed-size moves instead of one call per pixel.
template <size_t PixelBytes> void StoreDecodedBlocks(const TImageData &blocks, int blockBytes, TImageData &pixels)
{
    const int blocksAcross = (blocks.Width + BlockSide - 1) / BlockSide;
    const int blocksDown = (blocks.Height + BlockSide - 1) / BlockSide;
    const uint8_t *block = blocks.Bits.data();
    // Where a block of zero bytes decodes to zero pixels, such blocks (the zero-filled rest of a
    // short file among them) are left as the zero-filled picture already has them.
    const std::array<uint8_t, 16> zeroBlock{};
    ColourBlock decoded;
    DecodeBlock(blocks.Format, zeroBlock.data(), decoded);
    const bool zeroBlocksAreBlank = std::all_of(decoded.begin(), decoded.end(), [](const Bgra &pixel) {
        return std::all_of(pixel.begin(), pixel.begin() + static_cast<ptrdiff_t>(PixelBytes),
                           [](uint8_t byte) { return byte == 0; });
    });
    const auto blockSize = static_cast<size_t>(blockBytes);
    for (int by = 0; by < blocksDown; ++by)
        for (int bx = 0; bx < blocksAcross; ++bx, block += blockBytes) {
            if (zeroBlocksAreBlank && std::memcmp(block, zeroBlock.data(), blockSize) == 0)
                continue;
            DecodeBlock(blocks.Format, block, decoded);
            const int rows = std::min(BlockSide, blocks.Height - by * BlockSide);
            const int columns = std::min(BlockSide, blocks.Width - bx * BlockSide);
            for (int y = 0; y < rows; ++y) {
                uint8_t *out = pixels.Row(by * BlockSide + y) + static_cast<size_t>(bx) * BlockSide * PixelBytes;
                const Bgra *row = decoded.data() + y * BlockSide;
                if (PixelBytes == sizeof(Bgra) && columns == BlockSide) {
                    std::memcpy(out, row, BlockSide * sizeof(Bgra));
                    continue;
                }
                for (int x = 0; x < columns; ++x, out += PixelBytes)
                    std::memcpy(out, row[x].data(), PixelBytes);
            }
        }
}

// Block truncation coding has no published layout the kit follows.
void RequireCodec(const TImageFormatInfo &info)
{
    if (info.Format < ifDXT1 || info.Format > ifATI2N || info.Format == ifBTC)
        RaiseImaging("No block codec for the pixel format " + info.Name + ".");
}

} // namespace

TImageData DecodeBlocks(const TImageData &blocks)
{
    const TImageFormatInfo &info = PixelFormatInfo(blocks.Format);
    RequireCodec(info);
    const TImageFormat target = info.SpecialNearestFormat;
    TImageData pixels;
    AllocateImage(blocks.Width, blocks.Height, target, pixels);
    const size_t pixelBytes = static_cast<size_t>(PixelFormatInfo(target).BytesPerPixel);
    if (pixelBytes == sizeof(Bgra))
        StoreDecodedBlocks<sizeof(Bgra)>(blocks, info.BlockBytes, pixels);
    else
        StoreDecodedBlocks<1>(blocks, info.BlockBytes, pixels);
    return pixels;
}

TImageData EncodeBlocks(const TImageData &pixels, TImageFormat blockFormat)
{
    const TImageFormatInfo &info = PixelFormatInfo(blockFormat);
    RequireCodec(info);
    TImageData blocks;
    AllocateImage(pixels.Width, pixels.Height, blockFormat, blocks);
    const bool gray = pixels.Format == ifGray8;
    const size_t pixelBytes = gray ? 1 : 4;
    const int blocksAcross = (pixels.Width + BlockSide - 1) / BlockSide;
    const int blocksDown = (pixels.Height + BlockSide - 1) / BlockSide;
    uint8_t *out = blocks.Bits.data();
    ColourBlock block;
    for (int by = 0; by < blocksDown; ++by)
        for (int bx = 0; bx < blocksAcross; ++bx, out += info.BlockBytes) {
            // Pixels past the picture's edge repeat the last row and column, which adds no colour.
            for (int i = 0; i < BlockPixels; ++i) {
                const int y = std::min(by * BlockSide + i / BlockSide, pixels.Height - 1);
                const int x = std::min(bx * BlockSide + i % BlockSide, pixels.Width - 1);
                const uint8_t *p = pixels.Row(y) + static_cast<size_t>(x) * pixelBytes;
                block[static_cast<size_t>(i)] = gray ? Bgra{p[0], p[0], p[0], 255} : Bgra{p[0], p[1], p[2], p[3]};
            }
            EncodeBlock(blockFormat, block, out);
        }
    return blocks;
}

} // namespace Imaging
