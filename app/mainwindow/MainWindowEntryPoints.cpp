#include "MainWindowEntryPoints.h"

#include "DesktopLauncher.h"
#include "FLBatchMainForm.h"
#include "qrgenerator.h"

namespace {

// A window already open behind others comes to the front with the focus, so a second click shows it.
void ShowInFront(QWidget *window)
{
    if (!window)
        return;
    window->show();
    window->raise();
    window->activateWindow();
}

} // namespace

void CompleteWithWindowsAndLinks(MainWindowEntryPoints &entryPoints)
{
    FillIfEmpty(entryPoints.showQRWindow, [] { ShowInFront(QRForm); });
    FillIfEmpty(entryPoints.showBatchWindow, [] { ShowInFront(FLBatchFrm); });
    FillIfEmpty(entryPoints.openLink, [](const QString &url) { OpenURL(url); });
}
