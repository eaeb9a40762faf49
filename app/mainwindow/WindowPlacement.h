#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

// Where a window of `window`'s size opens in the screen's work area: centred along each direction it fits
// in, else starting at the area's edge there, so its title bar and its top-left controls are never off
// the screen, however small the screen.
QPoint OpeningWindowTopLeft(const QSize &window, const QRect &workArea);
