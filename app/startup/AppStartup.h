#pragma once

#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>
#include <vector>

class TSplashForm;
class TAppFrm;
class TFLBatchFrm;
class TQRForm;
class TFrm_WEBP;
class TFrm_JPEG;
class TFrm_Avif;
class TFrm_PNM;
class QuitAskedDuringStart;

// How each window of the program comes into existence; tests replace some to watch the order.
struct StartupWindowFactories {
    StartupWindowFactories();

    std::function<TSplashForm *()> splash;
    std::function<TAppFrm *()> mainWindow;
    std::function<TFLBatchFrm *()> batchWindow;
    std::function<TQRForm *()> qrWindow;
    std::function<TFrm_WEBP *()> webpDialog;
    std::function<TFrm_JPEG *()> jpegDialog;
    std::function<TFrm_Avif *()> avifDialog;
    std::function<TFrm_PNM *()> pnmDialog;
};

// Brings the windows up in their fixed order behind the splash window and runs the event loop
// until the main window closes. Owns every window it made and releases them at the end.
class AppStartup {
public:
    explicit AppStartup(StartupWindowFactories factories = {});
    ~AppStartup();
    AppStartup(const AppStartup &) = delete;
    AppStartup &operator=(const AppStartup &) = delete;

    // Everything up to the event loop: the splash, the windows, the wait for the splash time.
    void CreateWindows();
    // Shows the main window and runs the event loop; returns the loop's exit code. A quit asked for while the
    // windows were created ends the program here instead, with the main window never shown.
    int Exec();

private:
    template <typename Window> Window *Own(Window *window);

    StartupWindowFactories factories_;
    std::vector<std::unique_ptr<QWidget>> windows_;
    QPointer<TSplashForm> splash_;
    std::unique_ptr<QuitAskedDuringStart> quitWatch_;
};
