#pragma once

#include "CommandBarEntries.h"
#include "DispatchClick.h"
#include "ExplorerPreview.h"
#include "MainWindowEntryPoints.h"
#include "MediaInfoView.h"

#include <QWidget>
#include <functional>

class QComboBox;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class TCoalescedCall;
class TImageList;
class TShellListView;
class TShellTreeView;

// What the explorer page needs of the main window around it.
struct ExplorerPageContext {
    // The main window's shared click handler, for every button that carries a Tag.
    DispatchClick dispatch;
    // Opens a file through the loader for its kind; raises the loader's error.
    std::function<void(const QString &path, int target)> showFile;
    // The command name of the outside metadata tool, read at each use.
    std::function<QString()> exifToolPath;
    // Receives the output of the command bar's runs.
    QPlainTextEdit *Memo1 = nullptr;
    // The folder tree's context menu.
    QMenu *TV_popup = nullptr;
    // The icons of the buttons, the folder tree, the file list and the quick panel.
    TImageList *icons = nullptr;
    // The command bar's programs and run-in-a-window flags, indexed like its drop-down list's items; by
    // default the process-wide tables the plugin loader fills.
    const QStringList *commandExecPaths = &CommandExecPaths;
    const QList<int32_t> *commandUseCmd = &CommandUseCmd;
    // Lists what the media-information library reports about a file; raises what the library or the listing
    // raise.
    std::function<void(const QString &path)> showMediaInfo = ShowMediaInfo;
};

// The explorer page: a folder tree that drives a file list, a preview with a quick metadata panel for the
// file clicked, a command bar under the list and an action panel that opens over the list. Errors of the
// loader and of the metadata reader are shown to the user here and never leave a handler.
class TExplorerPage : public QWidget {
    Q_OBJECT
public:
    TExplorerPage(ExplorerPageContext context, QWidget *parent);
    ~TExplorerPage() override;

    ExplorerPreviewWidgets Preview;
    TShellTreeView *ShellTreeView1 = nullptr;
    TShellListView *ShellListView1 = nullptr;
    QWidget *Panel11 = nullptr;
    QWidget *Panel18 = nullptr;
    QComboBox *CMD_ComboBox = nullptr;
    QLineEdit *Edit_cmd_params = nullptr;

    // The commands the main window's click handler sends here.
    void SetViewStyle(ExplorerViewStyle style);
    void Open();
    void Delete();
    void Rename();
    // Both answer whether a listing started, i.e. exactly one entry is selected.
    bool ListMetadata();
    bool ListMediaInfo();
    void SortFileList();
    // The context menu's "Refresh".
    void MenuItem1Click();

    // The path of the first selected entry of the file list, empty when none is; the "Open with" buttons
    // run their programs on it.
    QString SelectedFilePath() const;
    // The folder selected in the tree, empty when none is.
    QString TreeFolder() const;
    // The large icons of the file list are drawn `largeIconSize` wide.
    void SetListIcons(int largeIconSize);

    // The handlers, named after their control and event.
    void ShellTreeView1Change(const QString &folder);
    void ShellListView1SelectItem();
    void ShellListView1DblClick();
    void ShellListView1KeyDown(int key);
    void ShellListView1MouseDown(Qt::MouseButton button, const QPoint &point);
    void ShellListView1Edited(const QString &path, const QString &name);
    void SpeedButton34Click();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void BuildTopStrip(QWidget *Panel7);
    void BuildFileArea();
    void BuildCommandBar(QWidget *Panel12);
    void BuildActionPanel();
    void ConnectHandlers();
    QIcon Icon(int entry) const;
    void FillQuickPanelFromFile(const QString &path);
    // Opens the action panel at `point` of the file list.
    void ShowActionPanel(const QPoint &point);

    ExplorerPageContext context_;
    // The tree's folder is listed, and the list's entry previewed, once the presses already queued have
    // moved the selection.
    TCoalescedCall *treeSelection_ = nullptr;
    TCoalescedCall *listSelection_ = nullptr;
};
