/*
 * Adapters between any TFPCustomImage and 8-bit BGRA rows. A TBGRABitmap is read and written
 * through its own scan lines. Any other image goes pixel by pixel through GetColor and SetColor
 * with colour conversion. The writers' size check and byte packing live here too.
 */
#include "ImageRows.h"

#include "Exceptions.h"

#include <algorithm>

// The cast chooses the path once; only the generic path needs the one-row buffer.
SourceRows::SourceRows(const TFPCustomImage &image) : image_(image), bitmap_(dynamic_cast<const TBGRABitmap *>(&image))
{
    if (!bitmap_)
        row_.resize(static_cast<size_t>(image.Width()));
}

// On the generic path every call overwrites the same buffer, so only the most recently fetched row
// is valid.
const TBGRAPixel *SourceRows::Row(int y)
{
    if (bitmap_)
        return bitmap_->ScanLine(y);
    for (int x = 0; x < Width(); ++x)
        row_[static_cast<size_t>(x)] = FPColorToBGRA(image_.GetColor(x, y));
    return row_.data();
}

// The generic path converts rows until one pixel has alpha below 255, so a fully opaque picture is
// read completely.
bool SourceRows::HasTransparentPixels()
{
    if (bitmap_)
        return bitmap_->HasTransparentPixels();
    for (int y = 0; y < Height(); ++y) {
        const TBGRAPixel *row = Row(y);
        if (std::any_of(row, row + Width(), [](TBGRAPixel p) { return p.alpha != 255; }))
            return true;
    }
    return false;
}

// A bitmap's own memory is used without copying. Other images are converted row by row into copy_,
// reserved at width × height pixels so it is allocated once.
ContiguousPixels::ContiguousPixels(const TFPCustomImage &image)
{
    if (const auto *bitmap = dynamic_cast<const TBGRABitmap *>(&image)) {
        data_ = bitmap->Data();
        return;
    }
    SourceRows rows(image);
    copy_.reserve(static_cast<size_t>(image.Width()) * static_cast<size_t>(image.Height()));
    for (int y = 0; y < image.Height(); ++y) {
        const TBGRAPixel *row = rows.Row(y);
        copy_.insert(copy_.end(), row, row + image.Width());
    }
    data_ = copy_.data();
}

void TargetRows::Store(int y, const TBGRAPixel *row)
{
    if (bitmap_) {
        // Copies the bitmap's width of pixels, so row must hold at least that many.
        std::copy(row, row + bitmap_->Width(), bitmap_->ScanLine(y));
        return;
    }
    for (int x = 0; x < image_.Width(); ++x)
        image_.SetColor(x, y, BGRAToFPColor(row[x]));
}

void TargetRows::Store(int y, const TFPColor *row)
{
    if (bitmap_) {
        TBGRAPixel *target = bitmap_->ScanLine(y);
        for (int x = 0; x < bitmap_->Width(); ++x)
            target[x] = FPColorToBGRA(row[x]);
        return;
    }
    for (int x = 0; x < image_.Width(); ++x)
        image_.SetColor(x, y, row[x]);
}

// A zero or negative width or height is refused before anything is written.
void RequireWritableImage(const TFPCustomImage &image, const std::string &formatName)
{
    if (image.Width() <= 0 || image.Height() <= 0)
        throw FPImageException("Cannot write an empty image as " + formatName);
}

// Writes 3 bytes per pixel, or 4 with alpha, so out must hold count times that.
void PackRedGreenBlue(const TBGRAPixel *pixels, int count, bool withAlpha, uint8_t *out)
{
    for (int x = 0; x < count; ++x) {
        *out++ = pixels[x].red;
        *out++ = pixels[x].green;
        *out++ = pixels[x].blue;
        if (withAlpha)
            *out++ = pixels[x].alpha;
    }
}

void PackBlueGreenRed(const TBGRAPixel *pixels, int count, bool withAlpha, uint8_t *out)
{
    for (int x = 0; x < count; ++x) {
        *out++ = pixels[x].blue;
        *out++ = pixels[x].green;
        *out++ = pixels[x].red;
        if (withAlpha)
            *out++ = pixels[x].alpha;
    }
}
