/*
 * Places the action panel at the click, flipped above or left when it would overflow the list.
 */
#include "ActionPanelPlacement.h"

QPoint ActionPanelTopLeft(const QPoint &point, const QRect &list, const QSize &panel)
{
    const int top = list.height() - panel.height() > point.y() ? point.y() : point.y() - panel.height();
    const int left =
        list.width() - panel.width() < point.x() ? list.left() + point.x() - panel.width() : list.left() + point.x();
    return {left, top};
}
