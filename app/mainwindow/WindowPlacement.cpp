/*
 * Computes window top-left positions with plain rectangle arithmetic, then applies them through
 * Qt's screen list. Each placement first picks a work area: the one that shares the most area with
 * the main window, or the one nearest the pointer. It then shifts the window by KeptInside.
 */
#include "WindowPlacement.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <algorithm>

namespace {

QRect CentredOn(const QPoint &centre, const QSize &window)
{
    // QRect's centre rounds down: a 400×300 window centred on (960, 540) gets the top-left (761,
    // 391).
    return {centre - QRect(QPoint(0, 0), window).center(), window};
}

// The least move that puts the window inside the area; along a direction it does not fit in, its top or
// left edge goes to the area's.
QPoint KeptInside(const QRect &window, const QRect &area)
{
    // Example: left 1800 and width 400 in an area from 0 to 1919 gives min(1800, 1520) = 1520. A
    // window 2000 wide gives -80, which the max raises to 0.
    return {std::max(std::min(window.left(), area.right() + 1 - window.width()), area.left()),
            std::max(std::min(window.top(), area.bottom() + 1 - window.height()), area.top())};
}

qint64 SharedArea(const QRect &a, const QRect &b)
{
    const QRect shared = a & b;
    // The area is multiplied in 64 bits so that large rectangles cannot overflow int.
    return shared.isEmpty() ? 0 : qint64(shared.width()) * shared.height();
}

qint64 SquaredDistance(const QPoint &point, const QRect &area)
{
    // A point inside the area gives 0, so a monitor that contains the pointer always wins
    // min_element.
    const qint64 dx = std::max({area.left() - point.x(), 0, point.x() - area.right()});
    const qint64 dy = std::max({area.top() - point.y(), 0, point.y() - area.bottom()});
    return dx * dx + dy * dy;
}

} // namespace

QPoint OpeningWindowTopLeft(const QSize &window, const QRect &workArea)
{
    return KeptInside(CentredOn(workArea.center(), window), workArea);
}

QPoint CompanionWindowTopLeft(const QSize &window, const QRect &mainWindow, const QList<QRect> &workAreas,
                              const QRect &primaryWorkArea)
{
    const auto monitor = std::max_element(workAreas.begin(), workAreas.end(), [&](const QRect &a, const QRect &b) {
        return SharedArea(a, mainWindow) < SharedArea(b, mainWindow);
    });
    // An empty list, or a main window off every monitor, falls back to the primary work area.
    if (monitor == workAreas.end() || SharedArea(*monitor, mainWindow) == 0)
        return OpeningWindowTopLeft(window, primaryWorkArea);
    return KeptInside(CentredOn(mainWindow.center(), window), *monitor);
}

QPoint DroppedWindowTopLeft(const QRect &window, const QPoint &pointer, const QList<QRect> &workAreas)
{
    const auto monitor = std::min_element(workAreas.begin(), workAreas.end(), [&](const QRect &a, const QRect &b) {
        return SquaredDistance(pointer, a) < SquaredDistance(pointer, b);
    });
    // With no monitors the window stays where it was dropped.
    return monitor == workAreas.end() ? window.topLeft() : KeptInside(window, *monitor);
}

QList<QRect> MonitorWorkAreas()
{
    QList<QRect> areas;
    for (const QScreen *screen : QGuiApplication::screens())
        areas.append(screen->availableGeometry());
    return areas;
}

void PlaceBeside(QWidget &window, const QWidget &mainWindow)
{
    const QScreen *primary = QGuiApplication::primaryScreen();
    // Without a primary screen the window is left unmoved.
    if (!primary)
        return;
    window.move(CompanionWindowTopLeft(window.frameGeometry().size(), mainWindow.frameGeometry(), MonitorWorkAreas(),
                                       primary->availableGeometry()));
}
