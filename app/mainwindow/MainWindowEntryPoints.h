#pragma once

#include <QString>
#include <functional>

class QWidget;

// Where ShowFile puts the picture.
enum ShowFileTarget : int { ShowInPreview = 0, ShowInImageView = 1 };

enum class ExplorerViewStyle { Icons, SmallIcons, List, Report };

enum class SettingsPage { Start, Paths, PlugList };

// What the main window sets off in the pages and windows around it. The window fills every entry a caller
// left empty with its own implementation, so tests can put spies in place of any of them.
struct MainWindowEntryPoints {
    // Opens a file through the loader for its kind.
    std::function<void(const QString &path, int target)> showFile;

    // The explorer page.
    std::function<void(ExplorerViewStyle style)> setExplorerViewStyle;
    std::function<void()> explorerOpen;
    std::function<void()> explorerDelete;
    std::function<void()> explorerRename;
    // Both answer whether a listing started, after which the metadata page comes to the front.
    std::function<bool()> listMetadata;
    std::function<bool()> listMediaInfo;
    std::function<void()> sortFileList;
    std::function<void()> refreshFolderTree;

    // The settings pages; the start-page choice shows entry 0 (explorer) or 1 (image view).
    std::function<void(SettingsPage page)> showSettingsPage;
    std::function<void(int entry)> showStartPageChoice;

    // Plugins: the start-up sequence and the calls into the loaded settings script.
    std::function<void()> initScriptEngine;
    std::function<void()> loadPluginList;
    std::function<void()> loadOpenWithPlugins;
    std::function<void()> loadCommandBarPlugins;
    std::function<void(const QString &functionName)> callScriptFunction;
    // Runs a plugin's settings script and brings its page to the front.
    std::function<void(const QString &scriptPath)> showPluginConfig;

    // Neighbouring windows and commands.
    std::function<void()> showQRWindow;
    std::function<void()> showBatchWindow;
    std::function<void()> runUpdateCheck;
    // The image view's printing page: filled when the side bar opens on it, its preview refreshed after
    // every side-bar button.
    std::function<void()> preparePrintingPage;
    std::function<void()> refreshPrintPreview;
    std::function<void(const QString &url)> openLink;
};

// Gives an entry point its implementation unless a caller has set it already.
template <typename Function, typename Implementation>
void FillIfEmpty(Function &entryPoint, Implementation implementation)
{
    if (!entryPoint)
        entryPoint = implementation;
}

// Fills the entry points that need no more of the main window than where it is, where still empty: the QR
// and batch windows are shown in front, opening on the monitor of `mainWindow` (when given); links open with
// the desktop's default application.
void CompleteWithWindowsAndLinks(MainWindowEntryPoints &entryPoints, const QWidget *mainWindow);
