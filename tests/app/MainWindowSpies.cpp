/*
 * Turns each call the main window makes, on its own actions or on its entry points, into one
 * readable line appended to a shared CallLog, so a test can compare the log with the sequence it
 * expects. The three name helpers map enum values to the words used in those lines. SpyEntryPoints
 * fills each entry point it sets with a closure that holds a reference to the caller's log, so the
 * log must outlive the returned struct. The two listing entry points also answer with the given
 * listingStarts flag.
 */
#include "MainWindowSpies.h"

namespace {

std::string PageName(MainPage page)
{
    switch (page) {
    case MainPage::Explorer:
        return "explorer";
    case MainPage::ImgView:
        return "image view";
    case MainPage::Exif:
        return "exif";
    case MainPage::Settings:
        return "settings";
    case MainPage::Player:
        return "player";
    }
    // Reached only for a value that no case names, such as an integer cast to the enum, so the log
    // still gets a word instead of nothing.
    return "?";
}

std::string ViewStyleName(ExplorerViewStyle style)
{
    switch (style) {
    case ExplorerViewStyle::Icons:
        return "icons";
    case ExplorerViewStyle::SmallIcons:
        return "small icons";
    case ExplorerViewStyle::List:
        return "list";
    case ExplorerViewStyle::Report:
        return "report";
    }
    return "?";
}

std::string SettingsPageName(SettingsPage page)
{
    switch (page) {
    case SettingsPage::Start:
        return "start";
    case SettingsPage::Paths:
        return "paths";
    case SettingsPage::PlugList:
        return "plugin list";
    }
    return "?";
}

} // namespace

void SpyWindowActions::ActivatePage(MainPage page)
{
    // For example, MainPage::Exif logs "page exif".
    log_.push_back("page " + PageName(page));
}

MainWindowEntryPoints SpyEntryPoints(CallLog &log, bool listingStarts)
{
    // A factory of logging closures: for a fixed text it returns a no-argument closure that holds
    // the log by reference and the text by value, so each later call to, say, explorerOpen appends
    // "explorer open" after the factory call has returned.
    const auto logged = [&log](std::string entry) { return [&log, entry] { log.push_back(entry); }; };
    MainWindowEntryPoints entryPoints;
    // For example, showFile("/a.png", 2) logs "show file /a.png in 2".
    entryPoints.showFile = [&log](const QString &path, int target) {
        log.push_back("show file " + path.toStdString() + " in " + std::to_string(target));
    };
    entryPoints.setExplorerViewStyle = [&log](ExplorerViewStyle style) {
        log.push_back("view style " + ViewStyleName(style));
    };
    entryPoints.explorerOpen = logged("explorer open");
    entryPoints.explorerDelete = logged("explorer delete");
    entryPoints.explorerRename = logged("explorer rename");
    // The flag is held by value and returned after logging, so a test can make a listing start or
    // refuse while the call is recorded either way.
    entryPoints.listMetadata = [&log, listingStarts] {
        log.push_back("list metadata");
        return listingStarts;
    };
    entryPoints.listMediaInfo = [&log, listingStarts] {
        log.push_back("list media info");
        return listingStarts;
    };
    entryPoints.sortFileList = logged("sort file list");
    entryPoints.refreshFolderTree = logged("refresh folder tree");
    entryPoints.showSettingsPage = [&log](SettingsPage page) {
        log.push_back("settings page " + SettingsPageName(page));
    };
    entryPoints.showStartPageChoice = [&log](int entry) {
        log.push_back("start page choice " + std::to_string(entry));
    };
    entryPoints.initScriptEngine = logged("init script engine");
    entryPoints.loadPluginList = logged("load plugin list");
    entryPoints.loadOpenWithPlugins = logged("load open-with plugins");
    entryPoints.loadCommandBarPlugins = logged("load command-bar plugins");
    entryPoints.callScriptFunction = [&log](const QString &name) { log.push_back("script " + name.toStdString()); };
    entryPoints.showQRWindow = logged("show qr window");
    entryPoints.showBatchWindow = logged("show batch window");
    entryPoints.runUpdateCheck = logged("update check");
    entryPoints.preparePrintingPage = logged("prepare printing page");
    entryPoints.refreshPrintPreview = logged("refresh print preview");
    entryPoints.openLink = [&log](const QString &url) { log.push_back("open " + url.toStdString()); };
    // The struct is returned by value, but every closure in it still refers to the caller's log.
    return entryPoints;
}
