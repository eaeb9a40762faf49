#pragma once

#include <QColor>

class QWidget;

// Gives a widget a filled background of its own.
void SetBackgroundColor(QWidget *widget, const QColor &color);
void SetTextColor(QWidget *widget, const QColor &color);
