/*
 * Paints an on/off switch whose layout comes entirely from the control's width and height.
 * GeometryOf places the band, the two end caps, both knob positions and the caption's x, with the
 * switch at the left or the right. paintEvent fills that geometry: band, caps, then the knob for
 * the current state, and finally the caption at a pixel size derived from the font's point size. A
 * click goes through the base class before the state is flipped.
 */
#include "Qor.ToogleButton.h"

#include "BGRColor.h"

#include <QFontInfo>
#include <QPainter>
#include <algorithm>

namespace {

// Where the parts of a switch W wide and H high go. The track is a band between two circle
// centres with a half-circle cap at each end; the knob sits on one of the two centres.
struct SwitchGeometry {
    QRect band;
    QPointF firstCapCentre;
    QPointF secondCapCentre;
    QPointF checkedKnobCentre;
    QPointF uncheckedKnobCentre;
    // Left edge of the caption, before or after the switch.
    int captionX;
};

// For a height of 30 with the text after: band 15 to 44, caps at 15 and 45, knob at 45 when
// checked and 15 when not, caption at 65. With the text before on a 120-wide control: band 75 to
// 104, caps and knob positions 75 and 105, caption at 5.
SwitchGeometry GeometryOf(int w, int h, bool textBeforeButton)
{
    // Integer division, so an odd height rounds the radius down.
    const int half = h / 2;
    if (textBeforeButton)
        return {QRect(QPoint(w - h - half, 0), QPoint(w - h + half - 1, h - 1)),
                QPointF(w - 2 * h + half, half),
                QPointF(w - half, half),
                QPointF(w - half, half),
                QPointF(w - h - half, half),
                5};
    return {QRect(QPoint(half, 0), QPoint(half + h - 1, h - 1)),
            QPointF(half, half),
            QPointF(half + h, half),
            QPointF(2 * h - half, half),
            QPointF(half, half),
            2 * h + 5};
}

void FillCircle(QPainter &painter, QPointF centre, int radius, const QColor &color)
{
    // No pen, so the circles blend into the band without an outline.
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    painter.drawEllipse(centre, radius, radius);
}

} // namespace

TQorToogleButton::TQorToogleButton(QWidget *owner)
    : QorControl(owner), caption_(QStringLiteral(" ")), buttonColor_(ColorFromBGR(0xE17D04)),
      buttonCheckedColor_(ColorFromBGR(0xFFFFFF)), buttonUnCheckedColor_(ColorFromBGR(0))
{
    resize(60, 30);
    setMouseTracking(true);
}

void TQorToogleButton::SetChecked(bool checked)
{
    checked_ = checked;
    repaint();
}

void TQorToogleButton::Click()
{
    QorControl::Click();
    SetChecked(!checked_);
}

void TQorToogleButton::paintEvent(QPaintEvent *)
{
    const int h = height();
    const SwitchGeometry geometry = GeometryOf(width(), h, textBeforeButton_);
    // While disabled, the set track colour is ignored.
    const QColor track = isEnabled() ? buttonColor_ : ColorFromBGR(0x808080);

    QPainter painter(this);
    painter.fillRect(rect(), Color());
    // The band is filled before antialiasing is switched on, so its straight edges stay sharp
    // while the round parts are smoothed.
    painter.fillRect(geometry.band, track);
    painter.setRenderHint(QPainter::Antialiasing);
    FillCircle(painter, geometry.firstCapCentre, h / 2, track);
    FillCircle(painter, geometry.secondCapCentre, h / 2, track);
    // The knob's radius is a third of the height: 10 for a 30-high switch.
    if (checked_)
        FillCircle(painter, geometry.checkedKnobCentre, h / 3, buttonCheckedColor_);
    else
        FillCircle(painter, geometry.uncheckedKnobCentre, h / 3, buttonUnCheckedColor_);

    // The caption's size follows the screen resolution given, not the one Qt would apply to the font.
    const int textHeight = std::max(1, ScaleToScreen(QFontInfo(font()).pointSizeF()));
    QFont captionFont = font();
    // A pixel size replaces the point size. A 9-point font at 144 pixels per inch gives
    // lround(13.5) = 14 pixels; max keeps it at least 1.
    captionFont.setPixelSize(textHeight);
    painter.setFont(captionFont);
    painter.setPen(FontColor());
    // Centred using the computed pixel height rather than the font metrics.
    DrawTextAt(painter, QPoint(geometry.captionX, h / 2 - textHeight / 2), caption_);
}

void TQorToogleButton::mouseMoveEvent(QMouseEvent *event)
{
    QorControl::mouseMoveEvent(event);
    setCursor(Qt::PointingHandCursor);
}

void TQorToogleButton::leaveEvent(QEvent *event)
{
    QorControl::leaveEvent(event);
    unsetCursor();
}
