/*
 * Holds a palette and an image's pixels, either as palette indices or as direct colours, together
 * with key-value extras and a progress hook. TFPCustomImage turns index access into colour access
 * through the palette. TFPMemoryImage keeps one of two flat arrays, chosen by UsePalette;
 * coordinates outside the image read as transparent and are ignored on write.
 */
#include "FPImage.h"

#include "CheckedSize.h"

#include <algorithm>

int TFPPalette::IndexOf(const TFPColor &color) const
{
    const auto found = std::find(colors_.begin(), colors_.end(), color);
    return found == colors_.end() ? -1 : static_cast<int>(found - colors_.begin());
}

void TFPPalette::SetColor(int index, const TFPColor &color)
{
    if (index < 0)
        return;
    // An index past the end grows the palette: index 5 on 3 colours makes 6 entries.
    if (index >= Count())
        SetCount(index + 1);
    colors_[static_cast<size_t>(index)] = color;
}

void TFPCustomImage::SetSize(int width, int height)
{
    CheckedSize::RequireImageSize(width, height);
    width_ = width;
    height_ = height;
}

int TFPCustomImage::GetPixel(int x, int y) const
{
    const int index = palette_.IndexOf(GetColor(x, y));
    // A colour that is not in the palette reads as index 0.
    return index < 0 ? 0 : index;
}

void TFPCustomImage::SetPixel(int x, int y, int index)
{
    // An index outside the palette leaves the pixel unchanged.
    if (index >= 0 && index < palette_.Count())
        SetColor(x, y, palette_.Color(index));
}

std::string TFPCustomImage::Extra(const std::string &key) const
{
    for (const auto &[k, v] : extra_)
        if (k == key)
            return v;
    return {};
}

void TFPCustomImage::SetExtra(const std::string &key, const std::string &value)
{
    // Keys stay unique: an existing key is overwritten in place and keeps its position, while a
    // new key is appended.
    for (auto &[k, v] : extra_)
        if (k == key) {
            v = value;
            return;
        }
    extra_.emplace_back(key, value);
}

void TFPCustomImage::RemoveExtra(const std::string &key)
{
    std::erase_if(extra_, [&](const auto &entry) { return entry.first == key; });
}

void TFPCustomImage::Progress(TFPImgProgressStage stage, int percent, bool redrawNow, const TRect &rect,
                              const std::string &msg, bool &continueFlag)
{
    if (OnProgress)
        OnProgress(stage, percent, redrawNow, rect, msg, continueFlag);
}

void TFPMemoryImage::SetSize(int width, int height)
{
    TFPCustomImage::SetSize(width, height);
    // Resizing discards every pixel: indices reset to 0 and colours to transparent. The unused
    // array is emptied, so only one array holds data.
    const size_t count = static_cast<size_t>(width) * static_cast<size_t>(height);
    if (UsePalette()) {
        indices_.assign(count, 0);
        colors_.clear();
    } else {
        colors_.assign(count, colTransparent);
        indices_.clear();
    }
}

void TFPMemoryImage::SetUsePalette(bool value)
{
    if (value == UsePalette())
        return;
    TFPCustomImage::SetUsePalette(value);
    // Switching mode reallocates at the same size, so the existing pixels are lost.
    SetSize(width_, height_);
}

TFPColor TFPMemoryImage::GetColor(int x, int y) const
{
    if (x < 0 || y < 0 || x >= width_ || y >= height_)
        return colTransparent;
    if (UsePalette()) {
        const int index = indices_[Offset(x, y)];
        return index >= 0 && index < Palette().Count() ? Palette().Color(index) : colTransparent;
    }
    return colors_[Offset(x, y)];
}

void TFPMemoryImage::SetColor(int x, int y, const TFPColor &color)
{
    if (x < 0 || y < 0 || x >= width_ || y >= height_)
        return;
    if (UsePalette()) {
        int index = Palette().IndexOf(color);
        // Each distinct colour written in palette mode adds one palette entry.
        if (index < 0)
            index = Palette().Add(color);
        indices_[Offset(x, y)] = index;
    } else {
        colors_[Offset(x, y)] = color;
    }
}

int TFPMemoryImage::GetPixel(int x, int y) const
{
    if (!UsePalette() || x < 0 || y < 0 || x >= width_ || y >= height_)
        return TFPCustomImage::GetPixel(x, y);
    return indices_[Offset(x, y)];
}

void TFPMemoryImage::SetPixel(int x, int y, int index)
{
    if (!UsePalette()) {
        TFPCustomImage::SetPixel(x, y, index);
        return;
    }
    // The index is stored as given; GetColor reads one outside the palette as transparent.
    if (x >= 0 && y >= 0 && x < width_ && y < height_)
        indices_[Offset(x, y)] = index;
}
