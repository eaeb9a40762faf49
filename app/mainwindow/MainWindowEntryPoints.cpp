#include "MainWindowEntryPoints.h"

#include "DesktopLauncher.h"
#include "FLBatchMainForm.h"
#include "qrgenerator.h"

// Until their pages and windows exist, the entry points do nothing.
void CompleteWithPlaceholders(MainWindowEntryPoints &entryPoints)
{
    const auto nothing = [] {};
    FillIfEmpty(entryPoints.showSettingsPage, [](SettingsPage) {});
    FillIfEmpty(entryPoints.showStartPageChoice, [](int) {});
    FillIfEmpty(entryPoints.initScriptEngine, nothing);
    FillIfEmpty(entryPoints.loadPluginList, nothing);
    FillIfEmpty(entryPoints.loadOpenWithPlugins, nothing);
    FillIfEmpty(entryPoints.loadCommandBarPlugins, nothing);
    FillIfEmpty(entryPoints.callScriptFunction, [](const QString &) {});
    FillIfEmpty(entryPoints.showPluginConfig, [](const QString &) {});
    FillIfEmpty(entryPoints.runUpdateCheck, nothing);
    FillIfEmpty(entryPoints.preparePrintingPage, nothing);
    FillIfEmpty(entryPoints.refreshPrintPreview, nothing);
    FillIfEmpty(entryPoints.showQRWindow, [] {
        if (QRForm)
            QRForm->show();
    });
    FillIfEmpty(entryPoints.showBatchWindow, [] {
        if (FLBatchFrm)
            FLBatchFrm->show();
    });
    FillIfEmpty(entryPoints.openLink, [](const QString &url) { OpenURL(url); });
}
