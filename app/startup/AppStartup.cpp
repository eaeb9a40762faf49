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
    AppFrm->show();
    return QApplication::exec();
}
