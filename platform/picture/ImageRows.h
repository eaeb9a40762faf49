#pragma once

#include "BGRABitmap.h"

#include <string>
#include <vector>

// Rows of any image as 8-bit RGBA pixels for the writers. A TBGRABitmap hands out
// its own rows without copying; other images are converted one row at a time.
class SourceRows {
public:
    explicit SourceRows(const TFPCustomImage &image);

    int Width() const { return image_.Width(); }
    int Height() const { return image_.Height(); }
    // Valid until the next call.
    const TBGRAPixel *Row(int y);
    bool HasTransparentPixels();

private:
    const TFPCustomImage &image_;
    const TBGRABitmap *bitmap_;
    std::vector<TBGRAPixel> row_;
};

// The whole picture as one block of RGBA pixels, top row first, for encoders that take
// a single buffer: a TBGRABitmap's own memory, a converted copy of any other image.
class ContiguousPixels {
public:
    explicit ContiguousPixels(const TFPCustomImage &image);
    const TBGRAPixel *Data() const { return data_; }

private:
    std::vector<TBGRAPixel> copy_;
    const TBGRAPixel *data_;
};

// Stores decoded rows into any image: straight into a TBGRABitmap, through the
// generic colour interface otherwise.
class TargetRows {
public:
    explicit TargetRows(TFPCustomImage &image) : image_(image), bitmap_(dynamic_cast<TBGRABitmap *>(&image)) {}

    // The bitmap's own row when the target is a TBGRABitmap, else nullptr.
    TBGRAPixel *DirectRow(int y) { return bitmap_ ? bitmap_->ScanLine(y) : nullptr; }
    void Store(int y, const TBGRAPixel *row);
    // 16-bit colours reach a bitmap through the 16-bit to 8-bit colour rule.
    void Store(int y, const TFPColor *row);

private:
    TFPCustomImage &image_;
    TBGRABitmap *bitmap_;
};

// Every writer refuses a picture without pixels instead of writing a file no reader accepts.
void RequireWritableImage(const TFPCustomImage &image, const std::string &formatName);

// Byte orders of the writers' rows; alpha follows the colour when asked for.
void PackRedGreenBlue(const TBGRAPixel *pixels, int count, bool withAlpha, uint8_t *out);
void PackBlueGreenRed(const TBGRAPixel *pixels, int count, bool withAlpha, uint8_t *out);
