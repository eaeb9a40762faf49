/*
 * Checks that the QR and batch entry points, once CompleteWithWindowsAndLinks has filled them in,
 * bring their window back to the front when it is already open behind another. Each case shows its
 * window, lets a plain widget take the focus, then shows the window again and waits up to 2000 for
 * the focus to come back.
 */
#include "EventLoopWaits.h"
#include "FLBatchMainForm.h"
#include "MainWindowEntryPoints.h"
#include "TemporaryConfig.h"
#include "qrgenerator.h"

#include <QApplication>
#include <functional>
#include <gtest/gtest.h>

namespace {

// The QR and batch windows, already open behind another window: showing one again brings it to the front
// with the focus.
TEST(WindowsAndLinks, ShowingAnOpenWindowAgainGivesItTheFocus)
{
    TemporaryConfig config;
    TQRForm qr;
    TFLBatchFrm batch;
    QRForm = &qr;
    FLBatchFrm = &batch;
    MainWindowEntryPoints entryPoints;
    CompleteWithWindowsAndLinks(entryPoints, nullptr);
    struct Case {
        const char *name;
        QWidget *window;
        std::function<void()> show;
    };
    QWidget front;
    for (const Case &c :
         {Case{"QR", &qr, entryPoints.showQRWindow}, Case{"batch", &batch, entryPoints.showBatchWindow}}) {
        c.show();
        ASSERT_TRUE(ProcessEventsUntil([&] { return QApplication::activeWindow() == c.window; })) << c.name;
        front.show();
        front.activateWindow();
        ASSERT_TRUE(ProcessEventsUntil([&] { return QApplication::activeWindow() == &front; })) << c.name;

        c.show();
        EXPECT_TRUE(ProcessEventsUntil([&] { return QApplication::activeWindow() == c.window; }, 2000)) << c.name;
        c.window->hide();
    }
    // Cleared before qr and batch are destroyed, so the globals never point at a form that is
    // gone.
    QRForm = nullptr;
    FLBatchFrm = nullptr;
}

} // namespace
