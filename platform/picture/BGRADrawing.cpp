/*
 * Provides pixel blending and bitmap drawing. The per-pixel operations share BlendedTrivially for
 * the easy cases and Composite for translucent-over-translucent. PutImage clips the source against
 * the destination once, in ForEachOverlappingRow, then applies a row operation to each overlapping
 * row, or a pixel operation through ForEachOverlap. The gamma tables are built on first use and
 * kept for the life of the process.
 */
#include "BGRADrawing.h"

#include "PixelRows.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

const std::array<uint16_t, 256> &ExpansionTable()
{
    // Built once, on the first call, as a function-local static with thread-safe initialisation.
    // Example: 128 gives round(65535 × (128/255)^1.7), about 20305; 0 gives 0 and 255 gives 65535.
    static const std::array<uint16_t, 256> table = [] {
        std::array<uint16_t, 256> t{};
        for (int i = 0; i < 256; ++i)
            t[i] = static_cast<uint16_t>(std::lround(65535.0 * std::pow(i / 255.0, BlendingGamma)));
        return t;
    }();
    return table;
}

const std::vector<uint8_t> &CompressionTable()
{
    // There is one entry per 16-bit value, so compression is a single lookup. It inverts the
    // expansion: for example, 20305 maps back to 128.
    static const std::vector<uint8_t> table = [] {
        std::vector<uint8_t> t(65536);
        for (int v = 0; v < 65536; ++v)
            t[v] = static_cast<uint8_t>(std::lround(255.0 * std::pow(v / 65535.0, 1.0 / BlendingGamma)));
        return t;
    }();
    return table;
}

// Source-over of two translucent pixels, the colours mixed in the space `expand` leads to.
template <class Expand, class Compress>
TBGRAPixel Composite(TBGRAPixel dest, TBGRAPixel source, Expand expand, Compress compress)
{
    // Works in units of 1/255 of alpha to stay in integers: outAlpha255 is the result alpha times
    // 255. Example: source alpha 128 over destination alpha 128 gives da = 16256, outAlpha255 =
    // 48896 and a result alpha of (48896 + 127) / 255 = 192. Callers come here only after
    // BlendedTrivially, so source alpha is non-zero and the divisor is never 0.
    const uint32_t sa = source.alpha;
    const uint32_t da = dest.alpha * (255 - sa);
    const uint32_t outAlpha255 = sa * 255 + da;
    const auto mix = [&](uint8_t s, uint8_t d) {
        // Each colour is the alpha-weighted mean of both channels in the chosen space, rounded to
        // nearest. The products reach about 65535 × 65025, hence the 64-bit arithmetic.
        const uint64_t sum = uint64_t{expand(s)} * sa * 255 + uint64_t{expand(d)} * da;
        return compress(static_cast<uint32_t>((sum + outAlpha255 / 2) / outAlpha255));
    };
    return {mix(source.red, dest.red), mix(source.green, dest.green), mix(source.blue, dest.blue),
            static_cast<uint8_t>((outAlpha255 + 127) / 255)};
}

// Identity and Narrow make Composite mix the stored 8-bit values unchanged; LinearBlendPixel uses
// them.
uint32_t Identity(uint8_t v)
{
    return v;
}

uint8_t Narrow(uint32_t v)
{
    return static_cast<uint8_t>(v);
}

// An invisible source changes nothing; an opaque one, or any source over nothing, replaces.
bool BlendedTrivially(TBGRAPixel &dest, TBGRAPixel source)
{
    // Returns true when dest is already final. Source alpha 0 leaves dest untouched. An opaque
    // source, or a fully transparent dest, takes the source as it is. Everything else needs real
    // blending.
    if (source.alpha == 0)
        return true;
    if (source.alpha != 255 && dest.alpha != 0)
        return false;
    dest = source;
    return true;
}

void XorPixel(TBGRAPixel &dest, TBGRAPixel source)
{
    dest.red ^= source.red;
    dest.green ^= source.green;
    dest.blue ^= source.blue;
    // Alpha is XORed too, so an opaque source over an opaque destination yields alpha 0.
    dest.alpha ^= source.alpha;
}

// Calls rowOp(destination, source, count) for each row where the source put at (x, y) covers the destination.
template <class RowOp>
void ForEachOverlappingRow(TBGRABitmap &dest, int x, int y, const TBGRABitmap &source, RowOp rowOp)
{
    // The sums are taken in 64 bits so that a far-off x or y plus the source size cannot overflow
    // int. Example: a destination 100 wide and a source 30 wide at x = -10 give left 0 and right
    // 20; the source starts at its column 10, with 20 pixels per row.
    const int left = std::max(0, x), top = std::max(0, y);
    const int right = static_cast<int>(std::min<int64_t>(dest.Width(), int64_t{x} + source.Width()));
    const int bottom = static_cast<int>(std::min<int64_t>(dest.Height(), int64_t{y} + source.Height()));
    // No columns overlap. An empty range of rows simply skips the loop below.
    if (right <= left)
        return;
    for (int row = top; row < bottom; ++row)
        rowOp(dest.ScanLine(row) + left, source.ScanLine(row - y) + (left - x), static_cast<size_t>(right - left));
}

template <class Op> void ForEachOverlap(TBGRABitmap &dest, int x, int y, const TBGRABitmap &source, Op op)
{
    // Adapts a per-pixel operation to the row interface.
    ForEachOverlappingRow(dest, x, y, source, [&op](TBGRAPixel *d, const TBGRAPixel *s, size_t count) {
        for (size_t i = 0; i < count; ++i)
            op(d[i], s[i]);
    });
}

} // namespace

uint16_t GammaExpansion(uint8_t value)
{
    return ExpansionTable()[value];
}

uint8_t GammaCompression(uint16_t value)
{
    return CompressionTable()[value];
}

void DrawPixelWithTransparency(TBGRAPixel &dest, TBGRAPixel source)
{
    if (BlendedTrivially(dest, source))
        return;
    // An opaque destination takes a plain weighted mean out of 256, computed with a shift. Source
    // alpha here runs from 1 to 254; the +1 from 128 on turns it into weights 1 to 127 and 129 to
    // 255, so alpha 200 weighs 201/256. The sum stays within 16 bits, and alpha stays 255.
    if (dest.alpha == 255) {
        const uint32_t weight = source.alpha + (source.alpha >= 128 ? 1 : 0);
        const auto mix = [weight](uint8_t s, uint8_t d) {
            return GammaCompression(
                static_cast<uint16_t>((GammaExpansion(s) * weight + GammaExpansion(d) * (256 - weight)) >> 8));
        };
        dest = {mix(source.red, dest.red), mix(source.green, dest.green), mix(source.blue, dest.blue), 255};
        return;
    }
    // A translucent destination gets full source-over, with gamma expansion and compression on
    // each channel.
    dest =
        Composite(dest, source, GammaExpansion, [](uint32_t v) { return GammaCompression(static_cast<uint16_t>(v)); });
}

void LinearBlendPixel(TBGRAPixel &dest, TBGRAPixel source)
{
    if (BlendedTrivially(dest, source))
        return;
    // This is the same composite without gamma, applied to the stored values.
    dest = Composite(dest, source, Identity, Narrow);
}

void PutImage(TBGRABitmap &dest, int x, int y, const TBGRABitmap &source, TDrawMode mode)
{
    // A mode outside these five cases draws nothing.
    switch (mode) {
    case TDrawMode::dmSet:
        // Copies raw pixels, alpha included, so transparent source pixels overwrite the
        // destination as well.
        ForEachOverlappingRow(dest, x, y, source, [](TBGRAPixel *d, const TBGRAPixel *s, size_t count) {
            std::memmove(d, s, count * sizeof(TBGRAPixel));
        });
        break;
    case TDrawMode::dmSetExceptTransparent:
        ForEachOverlappingRow(dest, x, y, source, PutVisiblePixels);
        break;
    case TDrawMode::dmLinearBlend:
        ForEachOverlap(dest, x, y, source, LinearBlendPixel);
        break;
    case TDrawMode::dmDrawWithTransparency:
        ForEachOverlap(dest, x, y, source, DrawPixelWithTransparency);
        break;
    case TDrawMode::dmXor:
        ForEachOverlap(dest, x, y, source, XorPixel);
        break;
    }
}

void FillRectSet(TBGRABitmap &dest, const TRect &rect, TBGRAPixel color)
{
    const int left = std::max(0, rect.Left), top = std::max(0, rect.Top);
    const int right = std::min(dest.Width(), rect.Right), bottom = std::min(dest.Height(), rect.Bottom);
    // std::max keeps the end of each row's range from falling before its start, so a rect with
    // Left 50 and Right 20 fills nothing. Rows outside the clipped Top to Bottom range are skipped
    // by the loop.
    for (int row = top; row < bottom; ++row)
        std::fill(dest.ScanLine(row) + left, dest.ScanLine(row) + std::max(left, right), color);
}

TBGRAPixel ColorToBGRA(TColor color)
{
    if (color == clNone)
        return BGRAPixelTransparent;
    // Red is the low byte, green the next and blue the third; higher bits are dropped by the
    // casts. Example: 0x0080FF gives red 255, green 128, blue 0 and alpha 255.
    return BGRA(static_cast<uint8_t>(color), static_cast<uint8_t>(color >> 8), static_cast<uint8_t>(color >> 16));
}

TBGRABitmap BitmapFrom(const TFPCustomImage &image)
{
    // A platform bitmap goes through the copy constructor, which keeps its resolution and XOR
    // mask.
    if (const auto *bitmap = dynamic_cast<const TBGRABitmap *>(&image))
        return *bitmap;
    // Other images are converted through GetColor, with each 16-bit channel reduced to 8 bits. The
    // resolution stays at its default, and only the extra values are carried over.
    TBGRABitmap copy(image.Width(), image.Height());
    for (int y = 0; y < image.Height(); ++y) {
        TBGRAPixel *row = copy.ScanLine(y);
        for (int x = 0; x < image.Width(); ++x)
            row[x] = FPColorToBGRA(image.GetColor(x, y));
    }
    copy.SetExtraValues(image.ExtraValues());
    return copy;
}
