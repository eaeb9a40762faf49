#include "WindowPlacement.h"

#include <gtest/gtest.h>

namespace {

// A small monitor at the origin beside the primary one.
const QList<QRect> SmallBesidePrimary = {{640, 0, 1600, 1000}, {0, 0, 640, 480}};
// A panel along the primary monitor's top, a monitor left of it (at negative positions) and a larger one
// right of it.
const QList<QRect> ThreeWithPanel = {{0, 27, 1920, 1053}, {-1280, 200, 1280, 1024}, {1920, 0, 2560, 1440}};
// A second monitor above the primary one.
const QList<QRect> Stacked = {{0, 0, 1920, 1080}, {0, -1080, 1920, 1080}};

constexpr QSize QrWindow(657, 398);
constexpr QSize BatchWindow(1000, 760);

// Centred on the main window, moved onto the monitor showing most of it; on the primary monitor when
// none shows it.
TEST(CompanionWindowTopLeft, CentresOnTheMainWindowWithinItsMonitor)
{
    struct Case {
        const char *layout;
        const QList<QRect> &workAreas;
        QSize window;
        QRect mainWindow;
        QPoint topLeft;
    };
    const Case cases[] = {
        {"main window on the primary monitor", SmallBesidePrimary, QrWindow, {700, 100, 950, 600}, {846, 201}},
        {"main window parked at the right edge", SmallBesidePrimary, QrWindow, {1800, 300, 950, 600}, {1583, 401}},
        {"main window mostly on the small monitor", SmallBesidePrimary, QrWindow, {0, 0, 950, 600}, {0, 82}},
        {"batch window larger than the small monitor", SmallBesidePrimary, BatchWindow, {0, 0, 950, 600}, {0, 0}},
        {"main window's monitor gone", SmallBesidePrimary, QrWindow, {5000, 5000, 950, 600}, {1111, 301}},
        {"main window on the left monitor", ThreeWithPanel, BatchWindow, {-1000, 400, 950, 600}, {-1024, 320}},
        {"main window mostly on the right monitor", ThreeWithPanel, QrWindow, {1500, 100, 950, 600}, {1920, 201}},
        {"main window partly above the panel", ThreeWithPanel, QrWindow, {300, -200, 950, 600}, {446, 27}},
        {"main window's monitor gone, a panel on the primary",
         ThreeWithPanel,
         QrWindow,
         {10000, 0, 950, 600},
         {631, 355}},
        {"main window on the upper monitor", Stacked, BatchWindow, {100, -1000, 950, 600}, {75, -1079}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(CompanionWindowTopLeft(c.window, c.mainWindow, c.workAreas, c.workAreas.front()), c.topLeft)
            << c.layout;
}

// Let go, the window moves onto the monitor under the pointer, or the nearest one.
TEST(DroppedWindowTopLeft, PutsTheWindowOnTheMonitorUnderThePointer)
{
    const QSize window(950, 600);
    struct Case {
        const char *layout;
        const QList<QRect> &workAreas;
        QPoint topLeft;
        QPoint pointer;
        QPoint endsAt;
    };
    const Case cases[] = {
        {"inside the primary monitor", SmallBesidePrimary, {800, 100}, {1200, 110}, {800, 100}},
        {"hanging below the primary monitor", SmallBesidePrimary, {1100, 790}, {1500, 800}, {1100, 400}},
        {"past the primary monitor's right edge", SmallBesidePrimary, {1900, 50}, {2230, 60}, {1290, 50}},
        {"on the small monitor, larger than it", SmallBesidePrimary, {-100, 90}, {300, 100}, {0, 0}},
        {"pointer below the small monitor, on none", SmallBesidePrimary, {-100, 690}, {300, 700}, {0, 0}},
        {"left of the left monitor", ThreeWithPanel, {-1500, 500}, {-1100, 510}, {-1280, 500}},
        {"pointer over the panel", ThreeWithPanel, {200, 0}, {600, 10}, {200, 27}},
        {"on the upper monitor", Stacked, {100, -1200}, {500, -1190}, {100, -1080}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(DroppedWindowTopLeft(QRect(c.topLeft, window), c.pointer, c.workAreas), c.endsAt) << c.layout;
}

} // namespace
