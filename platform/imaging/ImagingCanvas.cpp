/*
 * Rectangle operations on pictures whose pixels take a whole number of bytes. Each public routine
 * first refuses invalid pictures. It then narrows its rectangle with ClipTo for one picture or
 * Share for a source and a target, so the row loops only touch addresses inside both buffers. Copy
 * and blend walk the shared area row by row, reading the matching source row at the offset Share
 * keeps. Fill, clear and colour replacement go through ForEachPixel, which hands each pixel inside
 * the picture to a small lambda. BlendImage falls back to CopyRect for formats it cannot blend.
 */
#include "ImagingCanvas.h"

#include <algorithm>
#include <cstring>

namespace Imaging {

namespace {

// The part of a rectangle of `width` x `height` at (x, y) that lies inside a picture, with the
// offset into the rectangle where that part starts.
struct Clip {
    // Half-open bounds: a rectangle that misses the picture, or has zero or negative size, ends
    // with x0 >= x1 or y0 >= y1.
    int64_t x0, y0, x1, y1; // inside the picture, right and bottom excluded
    bool Empty() const { return x0 >= x1 || y0 >= y1; }
};

// Intersects the rectangle with [0, Width) x [0, Height). Example: x = -3, width = 10 on a picture
// 5 wide gives x0 = max(-3, 0) = 0 and x1 = min(7, 5) = 5.
Clip ClipTo(const TImageData &image, int64_t x, int64_t y, int64_t width, int64_t height)
{
    return {std::max<int64_t>(x, 0), std::max<int64_t>(y, 0), std::min<int64_t>(x + width, image.Width),
            std::min<int64_t>(y + height, image.Height)};
}

// Formats whose BytesPerPixel is not positive are refused, since every row loop steps by that many
// bytes.
bool HasWholePixels(const TImageData &image)
{
    return TestImage(image) && PixelFormatInfo(image.Format).BytesPerPixel > 0;
}

// The source rectangle clipped to the source, moved to (x, y), clipped again to the target:
// the area both pictures share, as its rectangle in the target and the matching source origin.
struct SharedArea {
    Clip dest;
    int64_t sourceX, sourceY;
};

// Returns false when nothing overlaps, and area is then not meaningful. The target position moves
// by whatever the source clip cut off at the left and top, and the source origin moves by whatever
// the target clip then cuts off, so columns stay paired. Example: rect.X = -2, x = 10 gives
// inSource.x0 = 0 and toX = 12; had toX been -3, dest.x0 = 0 and sourceX = inSource.x0 + 3.
bool Share(const TImageData &source, const TImageRect &rect, const TImageData &dest, int64_t x, int64_t y,
           SharedArea &area)
{
    const Clip inSource = ClipTo(source, rect.X, rect.Y, rect.Width, rect.Height);
    if (inSource.Empty())
        return false;
    const int64_t toX = x + (inSource.x0 - rect.X);
    const int64_t toY = y + (inSource.y0 - rect.Y);
    area.dest = ClipTo(dest, toX, toY, inSource.x1 - inSource.x0, inSource.y1 - inSource.y0);
    area.sourceX = inSource.x0 + (area.dest.x0 - toX);
    area.sourceY = inSource.y0 + (area.dest.y0 - toY);
    return !area.dest.Empty();
}

// "Over" for one channel layout: `channels` samples of `Sample` with alpha last.
template <class Sample> void BlendRow(const Sample *source, Sample *dest, int64_t pixels, int channels)
{
    using Wide = uint64_t;
    // All bits set: 255 for bytes, 65535 for 16-bit samples.
    constexpr Wide maximum = static_cast<Sample>(~Sample(0));
    const int alpha = channels - 1;
    for (int64_t i = 0; i < pixels; ++i, source += channels, dest += channels) {
        const Wide sourceAlpha = source[alpha];
        // A fully transparent source pixel leaves the target untouched.
        if (sourceAlpha == 0)
            continue;
        // With an opaque source or an empty target, the formula below yields the source values, so
        // they are copied outright.
        if (sourceAlpha == maximum || dest[alpha] == 0) {
            std::copy(source, source + channels, dest);
            continue;
        }
        // u and v are the source and target weights, both scaled by maximum, and the new alpha is
        // sum / maximum = sa + (max - sa) * da / max. Example with bytes: sa = 128, da = 255 gives
        // u = 32640, v = 32385, sum = 65025 and alpha 255. With 16-bit samples every product stays
        // at or below 65535^3, under 2^48, so Wide cannot overflow.
        const Wide u = sourceAlpha * maximum;
        const Wide v = (maximum - sourceAlpha) * dest[alpha];
        const Wide sum = u + v;
        for (int c = 0; c < alpha; ++c)
            dest[c] = static_cast<Sample>((source[c] * u + dest[c] * v) / sum);
        dest[alpha] = static_cast<Sample>(sum / maximum);
    }
}

// Calls `visit` with the address of every pixel of the rectangle inside the picture.
template <class Visit> void ForEachPixel(TImageData &image, const TImageRect &rect, Visit visit)
{
    if (!HasWholePixels(image))
        return;
    const Clip clip = ClipTo(image, rect.X, rect.Y, rect.Width, rect.Height);
    if (clip.Empty())
        return;
    const size_t bpp = static_cast<size_t>(PixelFormatInfo(image.Format).BytesPerPixel);
    for (int64_t y = clip.y0; y < clip.y1; ++y) {
        uint8_t *pixel = image.Row(static_cast<int>(y)) + static_cast<size_t>(clip.x0) * bpp;
        for (int64_t x = clip.x0; x < clip.x1; ++x, pixel += bpp)
            visit(pixel);
    }
}

} // namespace

// Rows are copied top to bottom; memmove keeps a single row correct when source and target are one
// picture and the row overlaps itself.
void CopyRect(const TImageData &source, const TImageRect &rect, TImageData &dest, int64_t x, int64_t y)
{
    if (!HasWholePixels(source) || !HasWholePixels(dest) || source.Format != dest.Format)
        return;
    SharedArea area;
    if (!Share(source, rect, dest, x, y, area))
        return;
    const size_t bpp = static_cast<size_t>(PixelFormatInfo(dest.Format).BytesPerPixel);
    const size_t bytes = static_cast<size_t>(area.dest.x1 - area.dest.x0) * bpp;
    for (int64_t row = area.dest.y0; row < area.dest.y1; ++row) {
        // The source row is sourceY plus the distance from the first target row.
        const uint8_t *from =
            source.Row(static_cast<int>(area.sourceY + row - area.dest.y0)) + static_cast<size_t>(area.sourceX) * bpp;
        std::memmove(dest.Row(static_cast<int>(row)) + static_cast<size_t>(area.dest.x0) * bpp, from, bytes);
    }
}

// `pixel` must hold at least BytesPerPixel bytes. Nothing is written for refused pictures or empty
// clips.
void FillRect(TImageData &image, const TImageRect &rect, const uint8_t *pixel)
{
    const size_t bpp = static_cast<size_t>(PixelFormatInfo(image.Format).BytesPerPixel);
    ForEachPixel(image, rect, [&](uint8_t *target) { std::memcpy(target, pixel, bpp); });
}

void ClearRect(TImageData &image, const TImageRect &rect)
{
    // These 16 zero bytes serve as the pixel; FillRect copies only BytesPerPixel of them.
    const uint8_t zero[16] = {};
    FillRect(image, rect, zero);
}

void BlendImage(const TImageData &source, TImageData &dest, int64_t x, int64_t y)
{
    if (!HasWholePixels(source) || !HasWholePixels(dest) || source.Format != dest.Format)
        return;
    const TImageFormatInfo &info = PixelFormatInfo(dest.Format);
    // Bytes per channel; it is only meaningful when the channels divide the pixel evenly, which
    // the next test checks.
    const int sampleBytes = info.BytesPerPixel / info.ChannelCount;
    // Only integer formats with alpha and 1- or 2-byte channels go through BlendRow. Float formats
    // and the rest take the plain copy of the whole source.
    const bool blends = info.HasAlphaChannel && !info.IsFloatingPoint && !info.UsePixelFormat &&
                        info.BytesPerPixel % info.ChannelCount == 0 && (sampleBytes == 1 || sampleBytes == 2);
    if (!blends) {
        CopyRect(source, WholeImage(source), dest, x, y);
        return;
    }
    SharedArea area;
    // The rectangle is always the whole source, so the shared area is the source clipped to the
    // target.
    if (!Share(source, WholeImage(source), dest, x, y, area))
        return;
    const size_t bpp = static_cast<size_t>(info.BytesPerPixel);
    const int64_t pixels = area.dest.x1 - area.dest.x0;
    for (int64_t row = area.dest.y0; row < area.dest.y1; ++row) {
        const uint8_t *from =
            source.Row(static_cast<int>(area.sourceY + row - area.dest.y0)) + static_cast<size_t>(area.sourceX) * bpp;
        uint8_t *to = dest.Row(static_cast<int>(row)) + static_cast<size_t>(area.dest.x0) * bpp;
        // BlendRow takes the last sample of each pixel as its alpha.
        if (sampleBytes == 1)
            BlendRow(from, to, pixels, info.ChannelCount);
        else
            BlendRow(reinterpret_cast<const uint16_t *>(from), reinterpret_cast<uint16_t *>(to), pixels,
                     info.ChannelCount);
    }
}

// A pixel matches only if all of its BytesPerPixel bytes equal `from`.
void ReplaceColor(TImageData &image, const TImageRect &rect, const uint8_t *from, const uint8_t *to)
{
    const size_t bpp = static_cast<size_t>(PixelFormatInfo(image.Format).BytesPerPixel);
    ForEachPixel(image, rect, [&](uint8_t *pixel) {
        if (std::memcmp(pixel, from, bpp) == 0)
            std::memcpy(pixel, to, bpp);
    });
}

} // namespace Imaging
