#include "AppStartup.h"

#include "FLBatchMainForm.h"
#include "Format_JPEG.h"
#include "MainForm.h"
#include "SplashScreen.h"
#include "format_avif.h"
#include "format_pnm.h"
#include "format_webp.h"
#include "qrgenerator.h"

#include <QApplication>
#include <QTimer>

// Qt drops a quit asked for while no event loop runs, as during the splash's wait: the session manager's logout
// (a Quit event sent to the application) would leave the program running, its window shown, while the logout
// waits for it. The request is noted here for the start to end the program once it is through.
class QuitAskedDuringStart : public QObject {
public:
    QuitAskedDuringStart() { QCoreApplication::instance()->installEventFilter(this); }

    bool Asked() const { return asked_; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Quit && watched == QCoreApplication::instance())
            asked_ = true;
        return false;
    }

private:
    bool asked_ = false;
};

StartupWindowFactories::StartupWindowFactories()
    : splash([] { return new TSplashForm; }), mainWindow([] { return new TAppFrm; }),
      batchWindow([] { return new TFLBatchFrm; }), qrWindow([] { return new TQRForm; }),
      webpDialog([] { return new TFrm_WEBP; }), jpegDialog([] { return new TFrm_JPEG; }),
      avifDialog([] { return new TFrm_Avif; }), pnmDialog([] { return new TFrm_PNM; })
{
}

AppStartup::AppStartup(StartupWindowFactories factories) : factories_(std::move(factories))
{
}

AppStartup::~AppStartup()
{
    delete splash_;
    // Later windows may refer to earlier ones, so they go first.
    while (!windows_.empty())
        windows_.pop_back();
    AppFrm = nullptr;
    FLBatchFrm = nullptr;
    QRForm = nullptr;
    Frm_WEBP = nullptr;
    Frm_JPEG = nullptr;
    Frm_Avif = nullptr;
    Frm_PNM = nullptr;
}

template <typename Window> Window *AppStartup::Own(Window *window)
{
    windows_.emplace_back(window);
    return window;
}

void AppStartup::CreateWindows()
{
    quitWatch_ = std::make_unique<QuitAskedDuringStart>();
    splash_ = factories_.splash();
    splash_->show();
    splash_->repaint();
    // Lets the display server map the splash before the slow creation of the main window.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);

    AppFrm = Own(factories_.mainWindow());
    FLBatchFrm = Own(factories_.batchWindow());
    FLBatchFrm->ConnectMainWindow(AppFrm->PluginListView(), AppFrm->ExifToolPath);
    QRForm = Own(factories_.qrWindow());

    while (!splash_->SplashDone)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    splash_->hide();
    splash_->deleteLater();

    Frm_WEBP = Own(factories_.webpDialog());
    Frm_JPEG = Own(factories_.jpegDialog());
    Frm_Avif = Own(factories_.avifDialog());
    Frm_PNM = Own(factories_.pnmDialog());

    // Only the main window ends the program when it closes, whichever others are still open.
    for (const auto &window : windows_)
        window->setAttribute(Qt::WA_QuitOnClose, window.get() == AppFrm);
}

int AppStartup::Exec()
{
    // A quit posted in the splash wait's last pass would be dropped when the event loop starts; it is delivered
    // while still watched. From here on the event loop takes a quit itself.
    QCoreApplication::sendPostedEvents(QCoreApplication::instance(), QEvent::Quit);
    const bool quitAsked = quitWatch_ && quitWatch_->Asked();
    quitWatch_.reset();
    if (quitAsked) {
        // Ends through the event loop, as a quit there does: the loop's closing signal is sent and the loop's
        // state is left as a finished loop leaves it.
        QTimer::singleShot(0, QCoreApplication::instance(), [] { QCoreApplication::exit(0); });
        return QApplication::exec();
    }
    AppFrm->show();
    return QApplication::exec();
}
