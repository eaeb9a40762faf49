/*
 * Hands each main-window entry point to FillIfEmpty along with a default. Most defaults do
 * nothing. The two listing entry points return false, the value the explorer page's own listing
 * handlers return when no single file is selected. The QR and batch defaults show their window
 * only when its global pointer is set. The link default passes the URL to OpenURL.
 */
#include "MainWindowEntryPoints.h"

#include "DesktopLauncher.h"
#include "FLBatchMainForm.h"
#include "qrgenerator.h"

// Until their pages and windows exist, the entry points do nothing: no file is loaded, nothing is listed.
void CompleteWithPlaceholders(MainWindowEntryPoints &entryPoints)
{
    const auto nothing = [] {};
    const auto nothingListed = [] { return false; };
    FillIfEmpty(entryPoints.showFile, [](const QString &, int) {});
    FillIfEmpty(entryPoints.setExplorerViewStyle, [](ExplorerViewStyle) {});
    FillIfEmpty(entryPoints.explorerOpen, nothing);
    FillIfEmpty(entryPoints.explorerDelete, nothing);
    FillIfEmpty(entryPoints.explorerRename, nothing);
    FillIfEmpty(entryPoints.listMetadata, nothingListed);
    FillIfEmpty(entryPoints.listMediaInfo, nothingListed);
    FillIfEmpty(entryPoints.sortFileList, nothing);
    FillIfEmpty(entryPoints.refreshFolderTree, nothing);
    FillIfEmpty(entryPoints.showSettingsPage, [](SettingsPage) {});
    FillIfEmpty(entryPoints.showStartPageChoice, [](int) {});
    FillIfEmpty(entryPoints.initScriptEngine, nothing);
    FillIfEmpty(entryPoints.loadPluginList, nothing);
    FillIfEmpty(entryPoints.loadOpenWithPlugins, nothing);
    FillIfEmpty(entryPoints.loadCommandBarPlugins, nothing);
    FillIfEmpty(entryPoints.callScriptFunction, [](const QString &) {});
    FillIfEmpty(entryPoints.runUpdateCheck, nothing);
    FillIfEmpty(entryPoints.preparePrintingPage, nothing);
    FillIfEmpty(entryPoints.refreshPrintPreview, nothing);
    // QRForm may still be null here, so it is checked when the call runs rather than when the
    // default is made.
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
