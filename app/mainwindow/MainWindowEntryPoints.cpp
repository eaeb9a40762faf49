#include "MainWindowEntryPoints.h"

#include "DesktopLauncher.h"
#include "FLBatchMainForm.h"
#include "WindowPlacement.h"
#include "qrgenerator.h"

namespace {

// A window opens on the main window's monitor; one already open stays where the user put it and comes to the
// front with the focus, so a second click shows it.
void ShowInFront(QWidget *window, const QWidget *mainWindow)
{
    if (!window)
        return;
    if (mainWindow && window->isHidden())
        PlaceBeside(*window, *mainWindow);
    window->show();
    window->raise();
    window->activateWindow();
}

} // namespace

void CompleteWithWindowsAndLinks(MainWindowEntryPoints &entryPoints, const QWidget *mainWindow)
{
    FillIfEmpty(entryPoints.showQRWindow, [mainWindow] { ShowInFront(QRForm, mainWindow); });
    FillIfEmpty(entryPoints.showBatchWindow, [mainWindow] { ShowInFront(FLBatchFrm, mainWindow); });
    FillIfEmpty(entryPoints.openLink, [](const QString &url) { OpenURL(url); });
}
