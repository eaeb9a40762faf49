#pragma once

#include <QColor>
#include <QWidget>

class QBoxLayout;

// Gives a widget a filled background of its own.
void SetBackgroundColor(QWidget *widget, const QColor &color);
void SetTextColor(QWidget *widget, const QColor &color);
// The colour of a control's caption alone: a radio button or check box keeps the platform's colours for
// its indicator, so that its mark stays visible on the indicator's ground.
void SetCaptionColor(QWidget *widget, const QColor &color);

// Lays `owner`'s children out edge to edge with no gaps, top to bottom or left to right.
QBoxLayout *TightColumn(QWidget *owner);
QBoxLayout *TightRow(QWidget *owner);

// The control with its object name set, for building a form in one expression.
template <typename Control> Control *Named(Control *control, const char *name)
{
    control->setObjectName(name);
    return control;
}

// A plain named panel.
inline QWidget *NamedWidget(QWidget *parent, const char *name)
{
    return Named(new QWidget(parent), name);
}
