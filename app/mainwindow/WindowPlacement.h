#pragma once

#include <QList>
#include <QPoint>
#include <QRect>
#include <QSize>

class QWidget;

// Where a window of `window`'s size opens in the screen's work area: centred along each direction it fits
// in, else starting at the area's edge there, so its title bar and its top-left controls are never off
// the screen, however small the screen.
QPoint OpeningWindowTopLeft(const QSize &window, const QRect &workArea);

// Where a window of `window`'s size opens beside the main window, whose frame is `mainWindow`: centred on
// it, then moved just as far as it takes to lie in the work area of the monitor that shows most of the main
// window (from the area's edge where it does not fit, as above). When no monitor shows the main window (its
// monitor is gone), centred in the primary monitor's work area.
QPoint CompanionWindowTopLeft(const QSize &window, const QRect &mainWindow, const QList<QRect> &workAreas,
                              const QRect &primaryWorkArea);

// Where a window dragged to `window` ends when the button is let go with the pointer at `pointer`: moved just
// as far as it takes to lie in the work area of the monitor under the pointer (the nearest one when the
// pointer is on none), from the area's edge where it does not fit.
QPoint DroppedWindowTopLeft(const QRect &window, const QPoint &pointer, const QList<QRect> &workAreas);

// The work areas of the monitors connected now, the primary one's first.
QList<QRect> MonitorWorkAreas();

// Moves a window about to open beside the main window to its place there (CompanionWindowTopLeft).
void PlaceBeside(QWidget &window, const QWidget &mainWindow);
