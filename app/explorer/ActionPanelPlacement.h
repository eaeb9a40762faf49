#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

// The explorer's action panel opens at the mouse, or at this point of the file list when the keyboard
// opens it.
inline constexpr QPoint KeyboardActionPanelPoint(20, 20);

// The top-left corner of the action panel, in the coordinates of the file list's parent, for a click at
// `point` (relative to the list, whose geometry in its parent is `list`): below and to the right of the
// point, but above it when the panel would reach the list's bottom edge and to its left when the panel
// would run past the list's right edge.
QPoint ActionPanelTopLeft(const QPoint &point, const QRect &list, const QSize &panel);
