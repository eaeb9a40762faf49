/*
 * Holds a picture as one row-major vector of width x height pixels, with a resolution and an
 * optional xor mask of the same size. It offers the image base class's colour interface,
 * bounds-checked pixel access and conversion to and from QImage. Copying duplicates the pixels and
 * the mask, and assignment copies before it swaps, so a failed copy leaves the target as it was.
 */
#include "BGRABitmap.h"

#include <algorithm>
#include <cstring>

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
      ResolutionUnit(other.ResolutionUnit), pixels_(other.pixels_),
      xorMask_(other.xorMask_ ? std::make_unique<TBGRABitmap>(*other.xorMask_) : nullptr)
{
}

TBGRABitmap &TBGRABitmap::operator=(const TBGRABitmap &other)
{
    if (this != &other) {
        TBGRABitmap copy(other);
        Swap(copy);
    }
    return *this;
}

void TBGRABitmap::SetSize(int width, int height)
{
    // Only a real change of size reallocates. Any change keeps nothing: going from 4x3 to 3x4
    // keeps the same pixel count but still clears every pixel to transparent.
    if (width == width_ && height == height_ && pixels_.size() == static_cast<size_t>(width) * height)
        return;
    TFPCustomImage::SetSize(width, height);
    pixels_.assign(static_cast<size_t>(width) * static_cast<size_t>(height), BGRAPixelTransparent);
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
    // Coordinates outside the bitmap read as transparent, and SetPixelAt drops writes to them, so
    // callers need no clipping.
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
    std::fill(pixels_.begin(), pixels_.end(), color);
}

bool TBGRABitmap::HasTransparentPixels() const
{
    return std::any_of(pixels_.begin(), pixels_.end(), [](TBGRAPixel p) { return p.alpha != 255; });
}

void TBGRABitmap::ClearTransparentPixels()
{
    // Pixels with zero alpha but leftover colour become the one transparent value, so pixels that
    // look alike also compare equal.
    for (auto &p : pixels_)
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
    xorMask_.swap(other.xorMask_);
}

TBGRABitmap &TBGRABitmap::NeedXorMask()
{
    // The mask is made anew, all transparent, whenever the bitmap's size no longer matches it, and
    // its old contents are lost.
    if (!xorMask_ || xorMask_->Width() != width_ || xorMask_->Height() != height_)
        xorMask_ = std::make_unique<TBGRABitmap>(width_, height_);
    return *xorMask_;
}

QImage TBGRABitmap::AsQImage() const
{
    // The image uses the pixel vector in place without copying it, so it is valid only while this
    // bitmap lives and keeps its size.
    if (Empty())
        return {};
    return QImage(reinterpret_cast<const uchar *>(pixels_.data()), width_, height_, static_cast<qsizetype>(width_) * 4,
                  QImage::Format_RGBA8888);
}

TBGRABitmap TBGRABitmap::FromQImage(const QImage &image)
{
    // Any format is first converted to RGBA8888, and then each row is copied on its own through
    // constScanLine, width x 4 bytes at a time.
    const QImage rgba = image.convertToFormat(QImage::Format_RGBA8888);
    TBGRABitmap bitmap(rgba.width(), rgba.height());
    for (int y = 0; y < rgba.height(); ++y)
        std::memcpy(bitmap.ScanLine(y), rgba.constScanLine(y), static_cast<size_t>(rgba.width()) * 4);
    return bitmap;
}
