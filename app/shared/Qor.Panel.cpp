/*
 * Paints the group panel's caption at a fixed spot, then its frame when ShowBorder is on. With a
 * caption, the frame is built from filled line rectangles with a gap in the top line for the
 * caption. With no caption, it is a single rounded rectangle. The constructor's contents margins
 * keep laid-out children clear of the frame and the caption line.
 */
#include "Qor.Panel.h"

#include "BGRColor.h"

#include <QPainter>

namespace {

// The frame's top line is drawn at half the line height, so it runs through the middle of the
// caption.
constexpr QPoint CaptionPosition(15, 0);

// Both end points are drawn, so that the lines meet at the corners.
void DrawLine(QPainter &painter, QPoint from, QPoint to, const QColor &color)
{
    // QRect(from, to) includes both points; normalized() makes the order of the two points
    // irrelevant.
    painter.fillRect(QRect(from, to).normalized(), color);
}

} // namespace

TQorPanel::TQorPanel(QWidget *owner) : QorControl(owner), borderColor_(ColorFromBGR(0xB16300))
{
    resize(60, 28);
    AdjustInnerRect();
}

void TQorPanel::AdjustInnerRect()
{
    // Not scaled; the 20-pixel top margin leaves room for the caption line.
    setContentsMargins(5, 20, 5, 5);
}

void TQorPanel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setPen(FontColor());
    DrawTextAt(painter, CaptionPosition, caption_);
    if (!showBorder_)
        return;
    if (caption_.isEmpty())
        PaintRoundedFrame(painter);
    else
        PaintCaptionedFrame(painter);
}

void TQorPanel::PaintCaptionedFrame(QPainter &painter) const
{
    const QFontMetrics metrics = painter.fontMetrics();
    const int lineY = metrics.height() / 2;
    const int right = width() - 3;
    const int bottom = height() - 1;
    DrawLine(painter, QPoint(1, lineY + 1), QPoint(1, bottom), borderColor_);
    DrawLine(painter, QPoint(2, lineY), QPoint(12, lineY), borderColor_);
    // For a 40-pixel caption the top line stops at 12 and resumes at 58. That clears the caption's
    // 15 to 54 with room on each side.
    DrawLine(painter, QPoint(metrics.horizontalAdvance(caption_) + 18, lineY), QPoint(right, lineY), borderColor_);
    DrawLine(painter, QPoint(right, lineY + 1), QPoint(right, bottom), borderColor_);
    DrawLine(painter, QPoint(2, bottom), QPoint(right, bottom), borderColor_);
}

void TQorPanel::PaintRoundedFrame(QPainter &painter) const
{
    painter.setPen(QPen(borderColor_, 1));
    // With a brush set, the frame also fills its inside with the control's colour.
    painter.setBrush(Color());
    // The outline covers the pixels from 2 to width - 3 and height - 3: inset by 2 on every side.
    painter.drawRoundedRect(QRect(2, 2, width() - 5, height() - 5), 2, 2);
}
