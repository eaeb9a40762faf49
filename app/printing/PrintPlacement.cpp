#include "PrintPlacement.h"

#include "BGRAResample.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {

// Ratios are divided in double and kept in single precision, as are the products they scale; a side
// that would round to nothing keeps one dot, so a thin picture still prints.
int64_t Scaled(int side, float ratio)
{
    return std::max<int64_t>(1, static_cast<int64_t>(std::nearbyint(static_cast<float>(side) * ratio)));
}

float Ratio(int to, int from)
{
    return static_cast<float>(static_cast<double>(to) / from);
}

// How many of `count` source pixels fall on the first `shown` of `drawn` units: at least one, rounded up so
// that the shown part is covered to its edge.
int SourcePixelsShown(int count, int64_t shown, int64_t drawn)
{
    const int64_t pixels = (int64_t{count} * shown + drawn - 1) / drawn;
    return static_cast<int>(std::clamp<int64_t>(pixels, 1, count));
}

} // namespace

std::optional<PrintDrawingSize> DrawingSizeForPrintSize(int printSize, QSize picture, QSize area)
{
    if (picture.isEmpty())
        return std::nullopt;
    switch (printSize) {
    case 0:
        return PrintDrawingSize{std::max(1, area.width()), std::max(1, area.height())};
    case 1: {
        const float ratio = Ratio(area.height(), picture.height());
        return PrintDrawingSize{Scaled(picture.width(), ratio), Scaled(picture.height(), ratio)};
    }
    case 2: {
        // The smaller ratio keeps the whole picture on the area; the width ratio alone would cut a tall
        // picture off at the bottom.
        const float ratio = std::min(Ratio(area.width(), picture.width()), Ratio(area.height(), picture.height()));
        return PrintDrawingSize{Scaled(picture.width(), ratio), Scaled(picture.height(), ratio)};
    }
    default:
        return std::nullopt;
    }
}

TPrintDrawing::TPrintDrawing(const TBGRABitmap &picture, int printSize, QSize area, PrintPixels pixels)
{
    const std::optional<PrintDrawingSize> drawn =
        DrawingSizeForPrintSize(printSize, QSize(picture.Width(), picture.Height()), area);
    if (!drawn)
        return;
    // The part of the drawing on the area, and the part of the picture under it.
    const int64_t shownWidth = std::clamp<int64_t>(area.width(), 1, drawn->width);
    const int64_t shownHeight = std::clamp<int64_t>(area.height(), 1, drawn->height);
    const int sourceWidth = SourcePixelsShown(picture.Width(), shownWidth, drawn->width);
    const int sourceHeight = SourcePixelsShown(picture.Height(), shownHeight, drawn->height);
    target_ = QRectF(0, 0, static_cast<double>(drawn->width) * sourceWidth / picture.Width(),
                     static_cast<double>(drawn->height) * sourceHeight / picture.Height());

    // A picture shrunk on the sheet is resampled to the dots it covers there, and of the copy only the part
    // shown is made; one drawn at its own size or larger goes as it is, without a copy.
    const int64_t copyWidth = std::min<int64_t>(picture.Width(), drawn->width);
    const int64_t copyHeight = std::min<int64_t>(picture.Height(), drawn->height);
    if (pixels == PrintPixels::ScaledByPainter || (copyWidth == picture.Width() && copyHeight == picture.Height())) {
        pixels_ = QImage(reinterpret_cast<const uchar *>(picture.Data()), sourceWidth, sourceHeight,
                         static_cast<qsizetype>(picture.Width()) * 4, QImage::Format_RGBA8888);
        return;
    }
    const QRect window(0, 0, SourcePixelsShown(static_cast<int>(copyWidth), shownWidth, drawn->width),
                       SourcePixelsShown(static_cast<int>(copyHeight), shownHeight, drawn->height));
    resampled_ = FineResample(picture, static_cast<int>(copyWidth), static_cast<int>(copyHeight), window);
    pixels_ = resampled_.AsQImage();
    target_ = QRectF(0, 0, static_cast<double>(drawn->width) * window.width() / copyWidth,
                     static_cast<double>(drawn->height) * window.height() / copyHeight);
}

void TPrintDrawing::Draw(QPainter &painter) const
{
    if (!pixels_.isNull())
        painter.drawImage(target_, pixels_);
}
