#pragma once

#include "BGRABitmap.h"

#include <QImage>
#include <QRectF>
#include <QSize>

#include <cstdint>
#include <optional>

class QPainter;

// The size of the rectangle a picture of `picture` size is drawn into on an area of `area` size for the
// print size (the Tag of the print-size buttons): 0 stretches it over the area, 1 scales both sides by the
// height ratio, 2 fits the whole picture with its aspect kept. Its top-left corner is the area's. Each side
// is at least 1, however thin the picture, and may reach far past the area ("Original" of a panorama), so
// it is counted in 64 bits. Nothing for another print size or an empty picture.
struct PrintDrawingSize {
    int64_t width = 0;
    int64_t height = 0;
    bool operator==(const PrintDrawingSize &) const = default;
};
std::optional<PrintDrawingSize> DrawingSizeForPrintSize(int printSize, QSize picture, QSize area);

// How a drawing's pixels reach the painter: scaled by the painter, which on screen samples only what it
// shows; or resampled beforehand to the dots they cover, for a printer document, which keeps the pixels it is
// given whatever their number.
enum class PrintPixels { ScaledByPainter, ResampledToDots };

// The picture as one print size draws it on an area, ready to be drawn once or more: only the part that
// lies on the area, resampled to the area's dots it covers, so a picture far larger than the sheet costs a
// sheet's worth of pixels and no side exceeds what a printer document can hold. It may show the picture's
// own pixels, so it lives no longer than the picture.
class TPrintDrawing {
public:
    TPrintDrawing(const TBGRABitmap &picture, int printSize, QSize area, PrintPixels pixels);

    // Draws onto a painter whose area is the one given, the rest left as it is; nothing for a print size
    // that draws nothing.
    void Draw(QPainter &painter) const;

private:
    TBGRABitmap resampled_;
    QImage pixels_;
    QRectF target_;
};
