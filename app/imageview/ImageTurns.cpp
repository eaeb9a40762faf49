#include "ImageTurns.h"

#include "PixelBytes.h"

#include <algorithm>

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

} // namespace

TBGRABitmap RotateCounterClockwise(const TBGRABitmap &source)
{
    TBGRABitmap turned = TurnedCanvas(source);
    TurnMask(source, turned, RotateCounterClockwise);
    const int width = source.Width();
    for (int y = 0; y < source.Height(); ++y) {
        const TBGRAPixel *row = source.ScanLine(y);
        for (int x = 0; x < width; ++x)
            turned.ScanLine(width - 1 - x)[y] = row[x];
    }
    return turned;
}

TBGRABitmap RotateClockwise(const TBGRABitmap &source)
{
    TBGRABitmap turned = TurnedCanvas(source);
    TurnMask(source, turned, RotateClockwise);
    const int height = source.Height();
    for (int y = 0; y < height; ++y) {
        const TBGRAPixel *row = source.ScanLine(y);
        for (int x = 0; x < source.Width(); ++x)
            turned.ScanLine(x)[height - 1 - y] = row[x];
    }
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
