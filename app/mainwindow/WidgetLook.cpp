/*
 * Small helpers that set widget palette colours and build box layouts with no gaps.
 */
#include "WidgetLook.h"

#include <QBoxLayout>
#include <QWidget>

void SetBackgroundColor(QWidget *widget, const QColor &color)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, color);
    widget->setPalette(palette);
    // Without autofill the Window colour is not painted behind the widget, so the new colour would
    // not show.
    widget->setAutoFillBackground(true);
}

void SetTextColor(QWidget *widget, const QColor &color)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, color);
    // Setting three roles covers labels, buttons and text editors in one call.
    palette.setColor(QPalette::ButtonText, color);
    palette.setColor(QPalette::Text, color);
    widget->setPalette(palette);
}

void SetCaptionColor(QWidget *widget, const QColor &color)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, color);
    widget->setPalette(palette);
}

namespace {
QBoxLayout *Tight(QBoxLayout *layout)
{
    // Zero margins and spacing make the children touch each other and the owner's edges.
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    return layout;
}
} // namespace

QBoxLayout *TightColumn(QWidget *owner)
{
    return Tight(new QVBoxLayout(owner));
}

QBoxLayout *TightRow(QWidget *owner)
{
    return Tight(new QHBoxLayout(owner));
}
