#pragma once

#include "FPImage.h"
#include "PictureMemory.h"

#include <QImage>
#include <cstdint>
#include <memory>

// One pixel as it lies in memory: red, green, blue, alpha.
struct TBGRAPixel {
    uint8_t red = 0, green = 0, blue = 0, alpha = 0;
    bool operator==(const TBGRAPixel &) const = default;
};
static_assert(sizeof(TBGRAPixel) == 4);

inline constexpr TBGRAPixel BGRAPixelTransparent{0, 0, 0, 0};
inline constexpr TBGRAPixel BGRA(uint8_t r, uint8_t g, uint8_t b, uint8_t a = 255)
{
    return {r, g, b, a};
}

inline constexpr TBGRAPixel FPColorToBGRA(const TFPColor &c)
{
    return {ColorChannel16To8(c.red), ColorChannel16To8(c.green), ColorChannel16To8(c.blue),
            AlphaChannel16To8(c.alpha)};
}
inline constexpr TFPColor BGRAToFPColor(const TBGRAPixel &p)
{
    return FPColor8(p.red, p.green, p.blue, p.alpha);
}

enum class TResolutionUnit { ruNone, ruPixelsPerInch, ruPixelsPerCentimeter };

// The 32-bit picture of the program: 8 bits of red, green, blue and alpha per pixel,
// top row first, with a resolution. CurrentImage is one of these.
class TBGRABitmap : public TFPCustomImage {
public:
    TBGRABitmap() = default;
    TBGRABitmap(int width, int height);
    TBGRABitmap(int width, int height, TBGRAPixel fill);

    TBGRABitmap(const TBGRABitmap &other);
    TBGRABitmap &operator=(const TBGRABitmap &other);
    TBGRABitmap(TBGRABitmap &&) noexcept = default;
    TBGRABitmap &operator=(TBGRABitmap &&) noexcept = default;

    // Raises EImageTooLarge before allocating for sizes no bitmap can hold; new pixels are transparent.
    void SetSize(int width, int height) override;
    // Like SetSize, but the pixels are left as memory holds them: only for readers that go on to
    // write every pixel. Wherever rows can stay unwritten (a short file) SetSize is the one to use.
    void SetSizeUninitialized(int width, int height);

    TFPColor GetColor(int x, int y) const override;
    void SetColor(int x, int y, const TFPColor &color) override;

    TBGRAPixel GetPixelAt(int x, int y) const;
    void SetPixelAt(int x, int y, TBGRAPixel pixel);
    TBGRAPixel *ScanLine(int y) { return pixels_.get() + static_cast<size_t>(y) * static_cast<size_t>(width_); }
    const TBGRAPixel *ScanLine(int y) const
    {
        return pixels_.get() + static_cast<size_t>(y) * static_cast<size_t>(width_);
    }
    TBGRAPixel *Data() { return pixels_.get(); }
    const TBGRAPixel *Data() const { return pixels_.get(); }
    size_t PixelCount() const { return pixelCount_; }
    bool Empty() const { return width_ == 0 || height_ == 0; }

    void Fill(TBGRAPixel color);
    bool HasTransparentPixels() const;
    // Every pixel whose alpha is 0 becomes transparent black.
    void ClearTransparentPixels();
    // Exchanges everything, resolution and extra values included.
    void Swap(TBGRABitmap &other) noexcept;

    // The XOR mask of icons and cursors: colours inverted on screen where the AND mask is set.
    TBGRABitmap *XorMask() const { return xorMask_.get(); }
    // Creates a transparent mask of the bitmap's size when there is none.
    TBGRABitmap &NeedXorMask();
    void DiscardXorMask() { xorMask_.reset(); }

    double ResolutionX = 96;
    double ResolutionY = 96;
    TResolutionUnit ResolutionUnit = TResolutionUnit::ruNone;

    // A view of the pixels without copying; valid until the bitmap is resized or destroyed.
    QImage AsQImage() const;
    // A deep copy of any QImage, converted to RGBA.
    static TBGRABitmap FromQImage(const QImage &image);

private:
    enum class NewPixels { Transparent, Uninitialized };
    void Allocate(int width, int height, NewPixels content);

    // Transparent is all zero bytes, so fresh zeroed memory needs no pass of its own.
    PictureBuffer<TBGRAPixel> pixels_;
    size_t pixelCount_ = 0;
    std::unique_ptr<TBGRABitmap> xorMask_;
};
