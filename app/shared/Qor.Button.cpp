/*
 * Paints the flat button and switches it between its normal and hover look. Each paint picks one
 * fill colour and passes it to every step. The steps run in a fixed order: background, optional
 * arrow, then text and image. Every piece of text goes through DrawTextOnFill, so it sits on a
 * patch of the fill colour. Mouse moves set a one-shot hover flag and repaint at once; the next
 * paint uses the flag and clears it.
 */
#include "Qor.Button.h"

#include "BGRColor.h"
#include "ImageList.h"

#include <QMouseEvent>
#include <QPainter>
#include <utility>

namespace {

// Used unscaled for both the fill and the border, so the rounding is the same number of pixels at
// any screen resolution.
constexpr int CornerRadius = 10;
constexpr int TextIndent = 8;
// Counted from the control's left edge rather than from the image's right edge: a 16-pixel image
// at 96 pixels per inch spans 8 to 24, and the text starts at 32.
constexpr int TextGapAfterImage = 16;
constexpr int ArrowGapToRightEdge = 10;
// Beside an image, a description needs less than the width minus the image and this much, or it shows as "...".
constexpr int DescriptionMargin = 32;

// Text of the button stands on the fill colour, so that it stays readable over a border line.
void DrawTextOnFill(QPainter &painter, QPoint topLeft, const QString &text, const QColor &fill)
{
    const QFontMetrics metrics = painter.fontMetrics();
    // The patch is exactly one text line high and as wide as the text's advance, starting at
    // `topLeft`.
    painter.fillRect(QRect(topLeft, QSize(metrics.horizontalAdvance(text), metrics.height())), fill);
    DrawTextAt(painter, topLeft, text);
}

} // namespace

// SetColor copies the normal colour into the Window role, which PaintBackground shows outside the
// rounded shape. A later SetColorNormal leaves that role unchanged.
TQorButton::TQorButton(QWidget *owner)
    : QorControl(owner), colorNormal_(palette().color(QPalette::Button)), colorHover_(ColorFromBGR(0xC0C0C0)),
      fontDescriptionColor_(palette().color(QPalette::WindowText)), borderColor_(ColorFromBGR(0))
{
    resize(170, 32);
    SetColor(colorNormal_);
    // Without tracking, move events would arrive only while a button is held, and the hover look
    // would never show on a plain pass over the button.
    setMouseTracking(true);
}

void TQorButton::paintEvent(QPaintEvent *)
{
    // std::exchange reads the flag and clears it in one step. Only the paint that directly follows
    // a mouse move shows the hover colour.
    const QColor fill = std::exchange(paintHoverLookNext_, false) ? colorHover_ : colorNormal_;
    QPainter painter(this);
    painter.setPen(FontColor());
    PaintBackground(painter, fill);
    if (showArrow_)
        PaintArrow(painter, fill);
    // Text goes last because the description step switches font and pen without restoring them.
    PaintTextAndImage(painter, fill);
}

void TQorButton::mouseMoveEvent(QMouseEvent *event)
{
    QorControl::mouseMoveEvent(event);
    paintHoverLookNext_ = true;
    // repaint() paints synchronously, inside this call, so that paint is the one that sees and
    // clears the flag set just above.
    repaint();
    setCursor(Qt::PointingHandCursor);
}

void TQorButton::leaveEvent(QEvent *event)
{
    QorControl::leaveEvent(event);
    paintHoverLookNext_ = false;
    repaint();
    unsetCursor();
}

void TQorButton::PaintBackground(QPainter &painter, const QColor &fill) const
{
    // Paints the control's own colour under everything, so the corners outside the rounded shape
    // show it.
    painter.fillRect(rect(), Color());
    // The save/restore pair keeps antialiasing, pen and brush from reaching the text painted
    // afterwards.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    if (roundedCorners_) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(fill);
        painter.drawRoundedRect(QRectF(rect()), CornerRadius, CornerRadius);
    } else {
        painter.fillRect(rect(), fill);
    }
    if (showBorder_) {
        painter.setPen(QPen(borderColor_, 1));
        painter.setBrush(Qt::NoBrush);
        if (roundedCorners_) {
            // Half a pixel in, so the one-pixel line covers the outermost pixels instead of straddling them.
            painter.drawRoundedRect(QRectF(0.5, 0.5, width() - 1, height() - 1), CornerRadius, CornerRadius);
        } else {
            // Straight lines on whole pixels need no smoothing, which would only soften the corners.
            painter.setRenderHint(QPainter::Antialiasing, false);
            // Qt strokes a one-pixel rectangle one pixel larger than its size. For a 170×32
            // button, QRect(0,0,169,31) therefore covers x 0 to 169 and y 0 to 31.
            painter.drawRect(QRect(0, 0, width() - 1, height() - 1));
        }
    }
    painter.restore();
}

void TQorButton::PaintArrow(QPainter &painter, const QColor &fill) const
{
    const QString arrow = QStringLiteral(">");
    const QFontMetrics metrics = painter.fontMetrics();
    // Right-aligned with a 10-pixel gap: a 7-pixel arrow on a 170-wide button starts at x 153.
    DrawTextOnFill(
        painter,
        QPoint(width() - metrics.horizontalAdvance(arrow) - ArrowGapToRightEdge, height() / 2 - metrics.height() / 2),
        arrow, fill);
}

void TQorButton::PaintTextAndImage(QPainter &painter, const QColor &fill) const
{
    const QFontMetrics metrics = painter.fontMetrics();
    // Precedence: an image list wins over the description, and the description wins over centring.
    // TitleOnCenter matters only when neither applies.
    if (images_) {
        PaintImageWithText(painter, fill);
    } else if (showDescription_) {
        PaintCaptionAndDescription(painter, fill, TextIndent, std::nullopt);
    } else if (titleOnCenter_) {
        DrawTextOnFill(
            painter, QPoint(width() / 2 - metrics.horizontalAdvance(caption_) / 2, height() / 2 - metrics.height() / 2),
            caption_, fill);
    } else {
        DrawTextOnFill(painter, QPoint(TextIndent, height() / 2 - metrics.height() / 2), caption_, fill);
    }
}

void TQorButton::PaintImageWithText(QPainter &painter, const QColor &fill) const
{
    // An index out of range, including the default -1, paints neither the image nor the caption.
    if (imageIndex_ < 0 || imageIndex_ >= images_->Count())
        return;
    // Asks the list for the resolution matching its width at this screen: a 16-pixel list at 144
    // pixels per inch asks for 24.
    const TImageListResolution &resolution = images_->Resolution(ScaleToScreen(images_->Width()));
    resolution.Draw(painter, ScaleToScreen(TextIndent), height() / 2 - resolution.Height() / 2, imageIndex_);
    const int textX = resolution.Width() + TextGapAfterImage;
    if (showDescription_) {
        // On a 170-wide button with a 16-pixel image the room is 122, so a description 122 pixels
        // or wider shows as "...".
        PaintCaptionAndDescription(painter, fill, textX, width() - resolution.Width() - DescriptionMargin);
    } else {
        DrawTextOnFill(painter, QPoint(textX, height() / 2 - painter.fontMetrics().height() / 2), caption_, fill);
    }
}

void TQorButton::PaintCaptionAndDescription(QPainter &painter, const QColor &fill, int x,
                                            std::optional<int> descriptionRoom) const
{
    // The caption ends just above the middle and the description starts just below it. With a
    // 13-pixel line in a 32-high button, the tops are at 2 and 17.
    DrawTextOnFill(painter, QPoint(x, height() / 2 - painter.fontMetrics().height() - 1), caption_, fill);
    painter.setFont(fontDescription_);
    painter.setPen(fontDescriptionColor_);
    // The description is measured in its own font, which was set just above. The text-only layout
    // passes no limit, so there it is never cut.
    const bool fits = !descriptionRoom || painter.fontMetrics().horizontalAdvance(description_) < *descriptionRoom;
    DrawTextOnFill(painter, QPoint(x, height() / 2 + 1), fits ? description_ : QStringLiteral("..."), fill);
}
