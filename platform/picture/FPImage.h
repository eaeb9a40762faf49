#pragma once

#include "GraphicsTypes.h"

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

// 16 bits per channel, the colour every generic reader and writer speaks.
struct TFPColor {
    uint16_t red = 0, green = 0, blue = 0, alpha = 0;
    bool operator==(const TFPColor &) const = default;
};

inline constexpr TFPColor colTransparent{0, 0, 0, 0};
inline constexpr TFPColor colBlack{0, 0, 0, 0xFFFF};
inline constexpr TFPColor colWhite{0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF};

// 8-bit channels widen by x 257 so they come back unchanged through the 16-bit rule.
inline constexpr TFPColor FPColor(uint16_t r, uint16_t g, uint16_t b, uint16_t a = 0xFFFF)
{
    return {r, g, b, a};
}
inline constexpr TFPColor FPColor8(uint8_t r, uint8_t g, uint8_t b, uint8_t a = 255)
{
    return {static_cast<uint16_t>(r * 257), static_cast<uint16_t>(g * 257), static_cast<uint16_t>(b * 257),
            static_cast<uint16_t>(a * 257)};
}

// The 16-bit to 8-bit rule of the class library: colour channels round with
// (v + 127 - v div 256) div 256, alpha keeps its high byte.
inline constexpr uint8_t ColorChannel16To8(uint16_t v)
{
    return static_cast<uint8_t>((v + 127 - (v >> 8)) >> 8);
}
inline constexpr uint8_t AlphaChannel16To8(uint16_t v)
{
    return static_cast<uint8_t>(v >> 8);
}

class TFPPalette {
public:
    int Count() const { return static_cast<int>(colors_.size()); }
    void SetCount(int count) { colors_.resize(count < 0 ? 0 : static_cast<size_t>(count)); }
    void Clear() { colors_.clear(); }
    int Add(const TFPColor &color)
    {
        colors_.push_back(color);
        return Count() - 1;
    }
    // Index of the colour, -1 when absent.
    int IndexOf(const TFPColor &color) const;
    const TFPColor &Color(int index) const { return colors_.at(static_cast<size_t>(index)); }
    void SetColor(int index, const TFPColor &color);
    const std::vector<TFPColor> &Colors() const { return colors_; }

private:
    std::vector<TFPColor> colors_;
};

enum class TFPImgProgressStage { psStarting, psRunning, psEnding };

struct TRect {
    int Left = 0, Top = 0, Right = 0, Bottom = 0;
    bool operator==(const TRect &) const = default;
};

// Progress callback: stage, percent, redraw-now flag, rectangle, message, continue flag (in/out).
using TFPImgProgressEvent =
    std::function<void(TFPImgProgressStage, int, bool, const TRect &, const std::string &, bool &)>;

// The class library's generic image: a size, 16-bit colours per pixel (or palette indices),
// and string extra values beside the pixels. TBGRABitmap implements the same interface,
// so every reader and writer serves both.
class TFPCustomImage {
public:
    virtual ~TFPCustomImage() = default;

    int Width() const { return width_; }
    int Height() const { return height_; }
    // Raises EImageTooLarge for sizes no image can hold.
    virtual void SetSize(int width, int height);

    virtual TFPColor GetColor(int x, int y) const = 0;
    virtual void SetColor(int x, int y, const TFPColor &color) = 0;

    bool UsePalette() const { return usePalette_; }
    virtual void SetUsePalette(bool value) { usePalette_ = value; }
    TFPPalette &Palette() { return palette_; }
    const TFPPalette &Palette() const { return palette_; }
    // Palette index of a pixel; only meaningful while UsePalette is on.
    virtual int GetPixel(int x, int y) const;
    virtual void SetPixel(int x, int y, int index);

    // Extra values, kept in insertion order; keys compare exactly.
    std::string Extra(const std::string &key) const;
    void SetExtra(const std::string &key, const std::string &value);
    void RemoveExtra(const std::string &key);
    int ExtraCount() const { return static_cast<int>(extra_.size()); }
    const std::string &ExtraKey(int index) const { return extra_.at(static_cast<size_t>(index)).first; }
    const std::string &ExtraValue(int index) const { return extra_.at(static_cast<size_t>(index)).second; }
    const std::vector<std::pair<std::string, std::string>> &ExtraValues() const { return extra_; }
    void SetExtraValues(std::vector<std::pair<std::string, std::string>> values) { extra_ = std::move(values); }

    TFPImgProgressEvent OnProgress;
    // The image's own progress notification, used by readers that have no handler of their own.
    void Progress(TFPImgProgressStage stage, int percent, bool redrawNow, const TRect &rect, const std::string &msg,
                  bool &continueFlag);

protected:
    void SwapBase(TFPCustomImage &other) noexcept
    {
        std::swap(width_, other.width_);
        std::swap(height_, other.height_);
        std::swap(usePalette_, other.usePalette_);
        std::swap(palette_, other.palette_);
        std::swap(extra_, other.extra_);
        std::swap(OnProgress, other.OnProgress);
    }

    int width_ = 0;
    int height_ = 0;

private:
    bool usePalette_ = false;
    TFPPalette palette_;
    std::vector<std::pair<std::string, std::string>> extra_;
};

// A plain in-memory image of 16-bit colours, or of palette indices while UsePalette is on.
class TFPMemoryImage : public TFPCustomImage {
public:
    TFPMemoryImage() = default;
    TFPMemoryImage(int width, int height) { SetSize(width, height); }

    void SetSize(int width, int height) override;
    void SetUsePalette(bool value) override;
    TFPColor GetColor(int x, int y) const override;
    void SetColor(int x, int y, const TFPColor &color) override;
    int GetPixel(int x, int y) const override;
    void SetPixel(int x, int y, int index) override;

private:
    size_t Offset(int x, int y) const { return static_cast<size_t>(y) * static_cast<size_t>(width_) + x; }
    std::vector<TFPColor> colors_;
    std::vector<int> indices_;
};
