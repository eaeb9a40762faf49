/*
 * Small palette helpers for giving a widget its own background or text colour.
 */
#include "WidgetLook.h"

#include <QWidget>

void SetBackgroundColor(QWidget *widget, const QColor &color)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, color);
    widget->setPalette(palette);
    // Without auto-fill, a plain QWidget would not paint the Window colour set above.
    widget->setAutoFillBackground(true);
}

void SetTextColor(QWidget *widget, const QColor &color)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, color);
    // Labels use WindowText, buttons use ButtonText, and editors and item views use Text, so one
    // colour covers all three kinds.
    palette.setColor(QPalette::ButtonText, color);
    palette.setColor(QPalette::Text, color);
    widget->setPalette(palette);
}
