/*
 * Implements the platform bitmap: a flat buffer of width × height four-byte pixels stored row
 * after row, plus resolution fields and an optional XOR mask that is itself a bitmap. Resizing
 * goes through SetSize or SetSizeUninitialized, which set the base class's size and then call
 * Allocate, so pixelCount_ follows the buffer. Copies are deep, mask included, and copy assignment
 * is built on Swap. Coordinate access clips to the bitmap, while ScanLine and Data give raw
 * memory.
 */
#include "BGRABitmap.h"

#include <algorithm>
#include <cstring>
#include <span>

TBGRABitmap::TBGRABitmap(int width, int height)
{
    SetSize(width, height);
}

TBGRABitmap::TBGRABitmap(int width, int height, TBGRAPixel fill)
{
    SetSize(width, height);
    Fill(fill);
}

TBGRABitmap::TBGRABitmap(const TBGRABitmap &other)
    : TFPCustomImage(other), ResolutionX(other.ResolutionX), ResolutionY(other.ResolutionY),
      ResolutionUnit(other.ResolutionUnit),
      xorMask_(other.xorMask_ ? std::make_unique<TBGRABitmap>(*other.xorMask_) : nullptr)
{
    // Uninitialized memory is enough because the copy below overwrites every pixel. The count
    // check skips memcpy when the source is empty and the buffer is null.
    Allocate(other.width_, other.height_, NewPixels::Uninitialized);
    if (pixelCount_ != 0)
        std::memcpy(pixels_.get(), other.pixels_.get(), pixelCount_ * sizeof(TBGRAPixel));
}

TBGRABitmap &TBGRABitmap::operator=(const TBGRABitmap &other)
{
    if (this != &other) {
        // The copy is made first and then swapped in, so if copying throws, this bitmap is left as
        // it was.
        TBGRABitmap copy(other);
        Swap(copy);
    }
    return *this;
}

void TBGRABitmap::SetSize(int width, int height)
{
    // The pixelCount_ test means a bitmap whose size fields match but whose buffer does not still
    // allocates.
    if (width == width_ && height == height_ && pixelCount_ == static_cast<size_t>(width) * height)
        return;
    TFPCustomImage::SetSize(width, height);
    Allocate(width, height, NewPixels::Transparent);
}

void TBGRABitmap::SetSizeUninitialized(int width, int height)
{
    if (width == width_ && height == height_ && pixelCount_ == static_cast<size_t>(width) * height)
        return;
    TFPCustomImage::SetSize(width, height);
    Allocate(width, height, NewPixels::Uninitialized);
}

void TBGRABitmap::Allocate(int width, int height, NewPixels content)
{
    const size_t count = static_cast<size_t>(width) * static_cast<size_t>(height);
    // The old buffer is released before the new one is requested. pixelCount_ is zeroed so that,
    // if allocation throws, the count still matches the empty buffer.
    pixels_.reset();
    pixelCount_ = 0;
    pixels_ = AllocatePictureMemory<TBGRAPixel>(count, content == NewPixels::Transparent);
    pixelCount_ = count;
}

TFPColor TBGRABitmap::GetColor(int x, int y) const
{
    return BGRAToFPColor(GetPixelAt(x, y));
}

void TBGRABitmap::SetColor(int x, int y, const TFPColor &color)
{
    SetPixelAt(x, y, FPColorToBGRA(color));
}

TBGRAPixel TBGRABitmap::GetPixelAt(int x, int y) const
{
    // Reads outside the bitmap give transparent black instead of failing.
    if (x < 0 || y < 0 || x >= width_ || y >= height_)
        return BGRAPixelTransparent;
    return ScanLine(y)[x];
}

void TBGRABitmap::SetPixelAt(int x, int y, TBGRAPixel pixel)
{
    if (x >= 0 && y >= 0 && x < width_ && y < height_)
        ScanLine(y)[x] = pixel;
}

void TBGRABitmap::Fill(TBGRAPixel color)
{
    std::fill(Data(), Data() + pixelCount_, color);
}

bool TBGRABitmap::HasTransparentPixels() const
{
    // Returns false for an empty bitmap. Any alpha below 255, even 254, counts as transparent.
    return std::any_of(Data(), Data() + pixelCount_, [](TBGRAPixel p) { return p.alpha != 255; });
}

void TBGRABitmap::ClearTransparentPixels()
{
    // Makes invisible pixels compare equal: for example, (10, 20, 30, 0) becomes (0, 0, 0, 0).
    for (TBGRAPixel &p : std::span(Data(), pixelCount_))
        if (p.alpha == 0)
            p = BGRAPixelTransparent;
}

void TBGRABitmap::Swap(TBGRABitmap &other) noexcept
{
    SwapBase(other);
    std::swap(ResolutionX, other.ResolutionX);
    std::swap(ResolutionY, other.ResolutionY);
    std::swap(ResolutionUnit, other.ResolutionUnit);
    pixels_.swap(other.pixels_);
    std::swap(pixelCount_, other.pixelCount_);
    xorMask_.swap(other.xorMask_);
}

TBGRABitmap &TBGRABitmap::NeedXorMask()
{
    // A mask of another size, left over from before a resize, is replaced by a fresh transparent
    // one and its contents are lost.
    if (!xorMask_ || xorMask_->Width() != width_ || xorMask_->Height() != height_)
        xorMask_ = std::make_unique<TBGRABitmap>(width_, height_);
    return *xorMask_;
}

QImage TBGRABitmap::AsQImage() const
{
    if (Empty())
        return {};
    // Format_RGBA8888 has the same byte order as TBGRAPixel, and rows are packed at width × 4
    // bytes, so the view can wrap pixels_ directly.
    return QImage(reinterpret_cast<const uchar *>(pixels_.get()), width_, height_, static_cast<qsizetype>(width_) * 4,
                  QImage::Format_RGBA8888);
}

TBGRABitmap TBGRABitmap::FromQImage(const QImage &image)
{
    // The conversion fixes the byte order. Rows are then copied one at a time because a QImage's
    // bytes per line need not equal width × 4. A null image gives an empty bitmap.
    const QImage rgba = image.convertToFormat(QImage::Format_RGBA8888);
    TBGRABitmap bitmap;
    bitmap.SetSizeUninitialized(rgba.width(), rgba.height());
    for (int y = 0; y < rgba.height(); ++y)
        std::memcpy(bitmap.ScanLine(y), rgba.constScanLine(y), static_cast<size_t>(rgba.width()) * 4);
    return bitmap;
}
