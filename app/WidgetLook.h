#pragma once

#include <QColor>

class QBoxLayout;
class QWidget;

// Gives a widget a filled background of its own.
void SetBackgroundColor(QWidget *widget, const QColor &color);
void SetTextColor(QWidget *widget, const QColor &color);

// Lays `owner`'s children out edge to edge with no gaps, top to bottom or left to right.
QBoxLayout *TightColumn(QWidget *owner);
QBoxLayout *TightRow(QWidget *owner);
