#include "AppStartup.h"
#include "FLBatchMainForm.h"
#include "Format_JPEG.h"
#include "MainForm.h"
#include "SplashScreen.h"
#include "TemporaryConfig.h"
#include "format_avif.h"
#include "format_pnm.h"
#include "format_webp.h"
#include "qrgenerator.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <QThread>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

namespace {

using Log = std::vector<std::string>;

// A splash window that reports when it is shown and hidden.
class WatchedSplash : public TSplashForm {
public:
    WatchedSplash(Log &log, int displayTimeMs) : TSplashForm(displayTimeMs), log_(log) {}

protected:
    void showEvent(QShowEvent *event) override
    {
        log_.push_back("splash shown");
        TSplashForm::showEvent(event);
    }
    void hideEvent(QHideEvent *event) override
    {
        log_.push_back(SplashDone ? "splash hidden after its time" : "splash hidden early");
        TSplashForm::hideEvent(event);
    }

private:
    Log &log_;
};

// Notes when the window it watches is shown.
class ShowWatch : public QObject {
public:
    ShowWatch(bool &shown, QObject *parent) : QObject(parent), shown_(shown) {}

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Show)
            shown_ = true;
        return false;
    }

private:
    bool &shown_;
};

// Factories that log each window's creation; the main window takes `mainWindowDelayMs` to build.
StartupWindowFactories WatchedFactories(Log &log, int splashTimeMs, int mainWindowDelayMs)
{
    StartupWindowFactories factories;
    factories.splash = [&log, splashTimeMs] { return new WatchedSplash(log, splashTimeMs); };
    factories.mainWindow = [&log, mainWindowDelayMs] {
        QThread::msleep(mainWindowDelayMs);
        log.push_back("main window");
        return new TAppFrm;
    };
    const auto logged = [&log](const char *entry, auto make) {
        return [&log, entry, make] {
            log.push_back(entry);
            return make();
        };
    };
    factories.batchWindow = logged("batch window", [] { return new TFLBatchFrm; });
    factories.qrWindow = logged("qr window", [] { return new TQRForm; });
    factories.webpDialog = logged("webp dialog", [] { return new TFrm_WEBP; });
    factories.jpegDialog = logged("jpeg dialog", [] { return new TFrm_JPEG; });
    factories.avifDialog = logged("avif dialog", [] { return new TFrm_Avif; });
    factories.pnmDialog = logged("pnm dialog", [] { return new TFrm_PNM; });
    return factories;
}

const Log ExpectedOrder{"splash shown", "main window", "batch window", "qr window", "splash hidden after its time",
                        "webp dialog",  "jpeg dialog", "avif dialog",  "pnm dialog"};

TEST(Startup, CreatesTheWindowsInOrderBehindTheSplash)
{
    Log log;
    QElapsedTimer clock;
    clock.start();
    AppStartup startup(WatchedFactories(log, 200, 0));
    startup.CreateWindows();

    EXPECT_EQ(log, ExpectedOrder);
    EXPECT_GE(clock.elapsed(), 200);
    for (QWidget *window :
         std::initializer_list<QWidget *>{AppFrm, FLBatchFrm, QRForm, Frm_WEBP, Frm_JPEG, Frm_Avif, Frm_PNM}) {
        ASSERT_NE(window, nullptr);
        EXPECT_FALSE(window->isVisible()) << window->objectName().toStdString();
    }
    EXPECT_EQ(AppFrm->objectName(), "AppFrm");
    EXPECT_EQ(AppFrm->windowTitle(), "Qor :: Ferolux2");
    EXPECT_EQ(AppFrm->size(), QSize(950, 600));
}

TEST(Startup, SplashIsReleasedOnceBackInTheEventLoop)
{
    Log log;
    AppStartup startup(WatchedFactories(log, 10, 0));
    startup.CreateWindows();
    QPointer<QWidget> splash;
    for (QWidget *widget : QApplication::topLevelWidgets())
        if (qobject_cast<TSplashForm *>(widget))
            splash = widget;
    ASSERT_FALSE(splash.isNull());
    EXPECT_FALSE(splash->isVisible());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(splash.isNull());
}

// The splash's time has passed while the main window was built, so the wait ends at once. Waiting the
// splash's time again would take a whole second; the bound leaves that second to a loaded machine.
TEST(Startup, MainWindowSlowerThanTheSplashEndsTheWaitAtOnce)
{
    constexpr int SplashTimeMs = 1000;
    Log log;
    StartupWindowFactories factories = WatchedFactories(log, SplashTimeMs, SplashTimeMs + 100);
    QElapsedTimer sinceWindowsCreated;
    qint64 waited = -1;
    factories.qrWindow = [&sinceWindowsCreated, make = factories.qrWindow] {
        TQRForm *window = make();
        sinceWindowsCreated.start();
        return window;
    };
    factories.webpDialog = [&waited, &sinceWindowsCreated, make = factories.webpDialog] {
        waited = sinceWindowsCreated.elapsed();
        return make();
    };
    AppStartup startup(factories);
    startup.CreateWindows();

    EXPECT_EQ(log, ExpectedOrder);
    EXPECT_GE(waited, 0);
    EXPECT_LT(waited, SplashTimeMs);
}

TEST(Startup, ClosingTheMainWindowEndsTheProgramWhileOtherWindowsAreOpen)
{
    // The batch window stores its choices as it shows them; without a settings file it would ask about that.
    TemporaryConfig config;
    Log log;
    AppStartup startup(WatchedFactories(log, 10, 0));
    startup.CreateWindows();
    FLBatchFrm->show();
    QRForm->show();
    QTimer::singleShot(0, AppFrm, [] { AppFrm->close(); });
    // The way out should the close not end the loop; it goes with the test, for a later one's wait
    // would otherwise be ended by it.
    QTimer giveUp;
    giveUp.setSingleShot(true);
    QObject::connect(&giveUp, &QTimer::timeout, [] { QCoreApplication::exit(3); });
    giveUp.start(10000);
    EXPECT_EQ(startup.Exec(), 0);
}

// Qt drops a quit asked for while no event loop runs: the session manager's logout sends the application a Quit
// event, which may come while the main window is built or during the splash's wait, and another part may post
// one. Each ends the program once the start is through, without the main window ever shown.
TEST(Startup, AQuitAskedForDuringTheStartEndsTheProgramWithoutShowingTheMainWindow)
{
    const auto sendQuit = [] {
        QEvent quit(QEvent::Quit);
        QCoreApplication::sendEvent(QCoreApplication::instance(), &quit);
    };
    const auto postQuit = [] { QCoreApplication::postEvent(QCoreApplication::instance(), new QEvent(QEvent::Quit)); };
    const auto duringTheSplashWait = [](std::function<void()> quit) {
        return [quit] { QTimer::singleShot(0, QCoreApplication::instance(), quit); };
    };
    struct Case {
        const char *name;
        std::function<void()> whileTheMainWindowIsBuilt;
    };
    const Case cases[] = {
        {"sent while the main window is built", sendQuit},
        {"sent during the splash's wait", duringTheSplashWait(sendQuit)},
        {"posted during the splash's wait", duringTheSplashWait(postQuit)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Log log;
        StartupWindowFactories factories = WatchedFactories(log, 100, 0);
        bool mainWindowShown = false;
        factories.mainWindow = [&mainWindowShown, quit = c.whileTheMainWindowIsBuilt, make = factories.mainWindow] {
            quit();
            TAppFrm *window = make();
            window->installEventFilter(new ShowWatch(mainWindowShown, window));
            return window;
        };
        AppStartup startup(factories);
        startup.CreateWindows();
        // The way out should the quit have been lost.
        QTimer giveUp;
        giveUp.setSingleShot(true);
        QObject::connect(&giveUp, &QTimer::timeout, [] { QCoreApplication::exit(3); });
        giveUp.start(10000);
        EXPECT_EQ(startup.Exec(), 0);
        EXPECT_FALSE(mainWindowShown);
    }
}

} // namespace
