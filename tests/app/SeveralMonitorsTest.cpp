// Windows opening and dragged on a desktop of two monitors: a small one at the origin, where Qt puts a
// window it has not been told where to put, beside the primary one. Qt's offscreen platform takes its
// monitors from a file before the application starts, so these run in a CTest entry of their own
// (app_several_monitors, tests/CMakeLists.txt) and are skipped on one monitor.
#include "FLBatchMainForm.h"
#include "MainForm.h"
#include "MainWindowEntryPoints.h"
#include "MainWindowSpies.h"
#include "TemporaryConfig.h"
#include "TitleBar.h"
#include "qrgenerator.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QScreen>
#include <cstdlib>
#include <gtest/gtest.h>

namespace {

class SeveralMonitors : public testing::Test {
protected:
    void SetUp() override
    {
        if (QGuiApplication::screens().size() < 2)
            GTEST_SKIP() << "needs the two monitors of the app_several_monitors entry";
        primary_ = QGuiApplication::primaryScreen()->availableGeometry();
        small_ = QGuiApplication::screens().at(1)->availableGeometry();
    }

    QRect primary_;
    QRect small_;
};

// The part of the window a monitor can hold lies on it: the whole window where it fits, else its top-left
// corner at the monitor's, so that its title bar is on the monitor.
void ExpectOnMonitor(const QWidget &window, const QRect &workArea)
{
    const QRect frame = window.frameGeometry();
    EXPECT_TRUE(workArea.contains(QRect(frame.topLeft(), frame.size().boundedTo(workArea.size()))))
        << window.objectName().toStdString() << " at " << frame.x() << "," << frame.y() << " " << frame.width() << " x "
        << frame.height();
}

// Centred on the point, but for the window's frame, whose size is known only once the window is shown.
void ExpectCentredOn(const QWidget &window, const QPoint &centre)
{
    const QPoint offCentre = window.frameGeometry().center() - centre;
    const QSize frame = window.frameGeometry().size() - window.size();
    EXPECT_LE(std::abs(offCentre.x()), frame.width()) << window.objectName().toStdString();
    EXPECT_LE(std::abs(offCentre.y()), frame.height()) << window.objectName().toStdString();
}

TEST_F(SeveralMonitors, TheMainWindowOpensCentredOnThePrimaryMonitor)
{
    TemporaryConfig config;
    CallLog log;
    TAppFrm window({}, SpyEntryPoints(log));
    window.show();
    EXPECT_EQ(window.screen(), QGuiApplication::primaryScreen());
    ExpectOnMonitor(window, primary_);
    ExpectCentredOn(window, primary_.center());
}

// Wherever the main window is, even on no monitor at all, the QR and batch windows open on the monitor
// showing most of it, the QR window centred on it where the monitor allows.
TEST_F(SeveralMonitors, TheQrAndBatchWindowsOpenOnTheMainWindowsMonitor)
{
    TemporaryConfig config;
    TQRForm qr;
    TFLBatchFrm batch;
    QRForm = &qr;
    FLBatchFrm = &batch;
    QWidget mainWindow;
    mainWindow.resize(950, 600);
    mainWindow.show();
    MainWindowEntryPoints entryPoints;
    CompleteWithWindowsAndLinks(entryPoints, &mainWindow);
    struct Case {
        const char *place;
        QPoint mainWindowAt;
        QRect monitor;
    };
    const Case cases[] = {
        {"on the primary monitor", primary_.topLeft() + QPoint(100, 100), primary_},
        {"parked at the primary monitor's right edge", primary_.topRight() + QPoint(-300, 300), primary_},
        {"on the small monitor", small_.topLeft(), small_},
        {"on a monitor that is gone", primary_.bottomRight() + QPoint(5000, 5000), primary_},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.place);
        mainWindow.move(c.mainWindowAt);
        entryPoints.showQRWindow();
        entryPoints.showBatchWindow();
        ExpectOnMonitor(qr, c.monitor);
        ExpectOnMonitor(batch, c.monitor);
        if (c.monitor.contains(mainWindow.frameGeometry()))
            ExpectCentredOn(qr, mainWindow.frameGeometry().center());
        qr.hide();
        batch.hide();
    }
    QRForm = nullptr;
    FLBatchFrm = nullptr;
}

void SendMouse(QWidget *widget, QEvent::Type type, QPoint global, Qt::MouseButtons held)
{
    QMouseEvent event(type, QPointF(widget->mapFromGlobal(global)), QPointF(global), Qt::LeftButton, held,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &event);
}

// Dragged by its own bar the window stays under the pointer all the way and, let go, ends on the monitor
// under the pointer: whole where it fits, else from the monitor's corner.
TEST_F(SeveralMonitors, TheTitleBarDragFollowsThePointerAndEndsOnAMonitor)
{
    struct Case {
        const char *drag;
        QPoint to;
        QRect monitor;
    };
    const Case cases[] = {
        {"down until the window hangs below the primary monitor", primary_.bottomLeft() + QPoint(700, -150), primary_},
        {"onto the small monitor, too small for the window", small_.center(), small_},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.drag);
        QWidget window;
        window.setObjectName("dragged window");
        window.resize(950, 600);
        auto *bar = new TTitleBar(&window);
        bar->setGeometry(0, 0, 950, 34);
        window.move(primary_.topLeft() + QPoint(200, 100));
        window.show();
        const QPoint grab = bar->mapToGlobal(QPoint(400, 10));
        const QPoint grabOffset = grab - window.pos();
        SendMouse(bar, QEvent::MouseButtonPress, grab, Qt::LeftButton);
        for (int step = 1; step <= 4; ++step) {
            const QPoint pointer = grab + (c.to - grab) * step / 4;
            SendMouse(bar, QEvent::MouseMove, pointer, Qt::LeftButton);
            EXPECT_EQ(window.pos(), pointer - grabOffset) << "step " << step;
        }
        SendMouse(bar, QEvent::MouseButtonRelease, c.to, Qt::NoButton);
        ExpectOnMonitor(window, c.monitor);
    }
}

} // namespace
