#include "WindowPlacement.h"

#include <algorithm>

QPoint OpeningWindowTopLeft(const QSize &window, const QRect &workArea)
{
    const QPoint centred = workArea.center() - QRect(QPoint(0, 0), window).center();
    return {std::max(centred.x(), workArea.left()), std::max(centred.y(), workArea.top())};
}
