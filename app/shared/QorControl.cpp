/*
 * The base for the flat controls. Colours are stored in palette roles. An optional fixed
 * resolution drives ScaleToScreen. A left press and a matching release inside the control become a
 * Click, which finishes typing and then emits OnClick. DrawTextAt places text by its top-left
 * instead of Qt's baseline.
 */
#include "QorControl.h"

#include "FinishTyping.h"

#include <QMouseEvent>
#include <QPainter>
#include <cmath>

QorControl::QorControl(QWidget *owner) : QWidget(owner)
{
    WatchCompositions();
}

QColor QorControl::Color() const
{
    return palette().color(QPalette::Window);
}

void QorControl::SetColor(const QColor &color)
{
    SetPaletteColor(QPalette::Window, color);
}

QColor QorControl::FontColor() const
{
    return palette().color(QPalette::WindowText);
}

void QorControl::SetFontColor(const QColor &color)
{
    SetPaletteColor(QPalette::WindowText, color);
}

void QorControl::SetPaletteColor(QPalette::ColorRole role, const QColor &color)
{
    QPalette changed = palette();
    changed.setColor(role, color);
    setPalette(changed);
}

int QorControl::PixelsPerInch() const
{
    // Zero or a negative value falls back to the screen's horizontal logical resolution.
    return pixelsPerInch_ > 0 ? pixelsPerInch_ : logicalDpiX();
}

void QorControl::SetPixelsPerInch(int pixelsPerInch)
{
    pixelsPerInch_ = pixelsPerInch;
}

void QorControl::Click()
{
    FinishTyping(this);
    emit OnClick();
}

int QorControl::ScaleToScreen(double length) const
{
    // Rounds halves away from zero: at 144 pixels per inch, 10 becomes 15 and 5 becomes
    // lround(7.5) = 8.
    return static_cast<int>(std::lround(PixelsPerInch() / 96.0 * length));
}

void DrawTextAt(QPainter &painter, QPoint topLeft, const QString &text)
{
    // QPainter::drawText takes a baseline point, so the font's ascent is added to move from the
    // cell's top to the baseline.
    painter.drawText(QPoint(topLeft.x(), topLeft.y() + painter.fontMetrics().ascent()), text);
}

void QorControl::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    // Remembered so that a left release counts only after a left press on this control.
    leftButtonDown_ = true;
    event->accept();
}

void QorControl::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || !leftButtonDown_) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    leftButtonDown_ = false;
    event->accept();
    // Pressing, dragging out and releasing outside clears the press without a click.
    if (rect().contains(event->position().toPoint()))
        Click();
}
