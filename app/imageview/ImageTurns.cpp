#include "ImageTurns.h"

#include "PixelBytes.h"

#include <algorithm>
#include <array>

namespace {

// A bitmap of swapped size that keeps the source's resolution, each axis taking the other's.
TBGRABitmap TurnedCanvas(const TBGRABitmap &source)
{
    TBGRABitmap turned(source.Height(), source.Width());
    turned.ResolutionX = source.ResolutionY;
    turned.ResolutionY = source.ResolutionX;
    turned.ResolutionUnit = source.ResolutionUnit;
    return turned;
}

// An icon's XOR mask turns with its picture, so the two keep covering the same pixels.
template <typename Turn> void TurnMask(const TBGRABitmap &source, TBGRABitmap &turned, Turn turn)
{
    if (source.XorMask() != nullptr)
        turned.NeedXorMask() = turn(*source.XorMask());
}

// Walking whole rows would write the turned picture a column at a time, a cache miss per pixel. The picture
// goes in square tiles instead: a tile's rows are copied into a small block first, so the turn reads and writes
// only memory that stays in the cache, and each row of the turned tile is written in one go. Rows of a large
// picture lie a power of two apart and would share few cache sets; the block keeps them from evicting each
// other. `target` (x, y) is where the source pixel (x, y) goes.
template <typename Target> void TurnInTiles(const TBGRABitmap &source, Target target)
{
    constexpr int TileSide = 64;
    std::array<TBGRAPixel, TileSide * TileSide> tile;
    for (int top = 0; top < source.Height(); top += TileSide) {
        const int bottom = std::min(source.Height(), top + TileSide);
        for (int left = 0; left < source.Width(); left += TileSide) {
            const int right = std::min(source.Width(), left + TileSide);
            for (int y = top; y < bottom; ++y)
                std::copy(source.ScanLine(y) + left, source.ScanLine(y) + right, &tile[(y - top) * TileSide]);
            for (int x = left; x < right; ++x)
                for (int y = top; y < bottom; ++y)
                    target(x, y) = tile[static_cast<size_t>((y - top) * TileSide + x - left)];
        }
    }
}

} // namespace

TBGRABitmap RotateCounterClockwise(const TBGRABitmap &source)
{
    TBGRABitmap turned = TurnedCanvas(source);
    TurnMask(source, turned, RotateCounterClockwise);
    const int width = source.Width();
    TurnInTiles(source, [&](int x, int y) -> TBGRAPixel & { return turned.ScanLine(width - 1 - x)[y]; });
    return turned;
}

TBGRABitmap RotateClockwise(const TBGRABitmap &source)
{
    TBGRABitmap turned = TurnedCanvas(source);
    TurnMask(source, turned, RotateClockwise);
    const int height = source.Height();
    TurnInTiles(source, [&](int x, int y) -> TBGRAPixel & { return turned.ScanLine(x)[height - 1 - y]; });
    return turned;
}

void FlipHorizontally(TBGRABitmap &bitmap)
{
    if (bitmap.XorMask() != nullptr)
        FlipHorizontally(*bitmap.XorMask());
    for (int y = 0; y < bitmap.Height(); ++y)
        std::reverse(bitmap.ScanLine(y), bitmap.ScanLine(y) + bitmap.Width());
}

void FlipVertically(TBGRABitmap &bitmap)
{
    if (bitmap.XorMask() != nullptr)
        FlipVertically(*bitmap.XorMask());
    TurnRowsUpsideDown(reinterpret_cast<uint8_t *>(bitmap.Data()), bitmap.Width() * sizeof(TBGRAPixel),
                       bitmap.Height());
}
