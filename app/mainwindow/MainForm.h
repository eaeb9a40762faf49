#pragma once

#include "AppPanelBuilder.h"
#include "FrameBarsBuilder.h"
#include "ImageList.h"
#include "MainPagesBuilder.h"
#include "MainWindowActions.h"
#include "MainWindowEntryPoints.h"
#include "OpenWithPanelBuilder.h"
#include "SaveAsCommand.h"
#include "TagDispatcher.h"

#include <QWidget>
#include <memory>

class QMenu;
class TBGRABitmap;
class TExplorerPage;
class TImageLoader;
class TImageViewPage;
class TMPVBasePlayer;
class QTreeWidget;
class TPluginScriptHost;
class TPrinterAccess;
class TPrintingPage;
class TSettingsPage;
class TBGRASVGImageList;

// The main window: a top bar with the File button and page buttons, one page at a time below it (explorer,
// image view, metadata list, settings), a status line, and the floating File and "Open with" panels.
// Nearly every button goes to one click handler that acts on the button's Tag.
class TAppFrm : public QWidget, private MainWindowActions {
    Q_OBJECT
public:
    // `fileToShow` is opened in the image view once the window is first shown. Entry points left empty
    // are filled by the window itself.
    explicit TAppFrm(QString fileToShow = {}, MainWindowEntryPoints entryPoints = {}, QWidget *parent = nullptr);
    ~TAppFrm() override;

    // The picture on display; the loaders write into it. Released when the window closes.
    std::shared_ptr<TBGRABitmap> CurrentImage;
    // The in-process player the player page drives. The window never makes one, so the page's
    // transport controls do nothing unless a player is put here; the window frees it first when it goes.
    std::unique_ptr<TMPVBasePlayer> Player;
    // The command name of the outside metadata tool.
    QString ExifToolPath;

    TImageList AppImgList16;
    TImageList ImageList1;
    TImageList ImgList_16;
    // The sources of the pictures the creation draws for the image view's tools and the command bar.
    TBGRASVGImageList *BGRASVGImageList1 = nullptr;
    // The folder tree's context menu.
    QMenu *TV_popup = nullptr;

    // The shared click handler of the Tag-carrying buttons and link labels.
    void Btn_TitlePanel_ImgViewClick(QObject *sender);
    void Btn_TitleBar_AppPanel_FileClick();
    // Only the first of several dropped files is opened.
    void FormDropFiles(const QStringList &fileNames);
    // Opens a file in the explorer preview (target 0) or the image view (target 1); raises the loader's error.
    void ShowFile(const QString &path, int target);
    // The file the "Open with" buttons run their programs on: the first entry selected in the explorer's
    // file list, empty when none is.
    QString ExplorerSelectedFile() const;
    // Saves the picture on display in the format the user chooses.
    void SpeedButton18Click();
    // The settings page's plugin list, which the batch window reads its tools from.
    QTreeWidget *PluginListView() const;
    // Where the file dialogs start: the shown picture's folder, else the explorer's, else the home folder.
    QString DialogFolder() const override;

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    void BuildForm(bool showsFilesItself);
    void BuildExplorer(const DispatchClick &dispatch, bool showsFilesItself);
    void BuildImageView(const DispatchClick &dispatch);
    void BuildPlayerPage();
    void BuildPrintingPage();
    TPrinterAccess &Printer();
    void BuildSettings(const DispatchClick &dispatch);
    void CompleteExplorerEntryPoints();
    void CompleteSettingsEntryPoints();
    void CompletePluginScriptEntryPoints();
    void BuildPopupMenu();
    void FormCreate();
    void RenderButtonPictures();
    void FormShow();
    void FormClose();
    void FormDestroy();
    void AssignOutputTargets();

    void ClearStatusText() override;
    void ActivatePage(MainPage page) override;
    void HideFilePanel() override;
    void ShowFilePanelHelp() override;
    void SetOpenWithPanelVisible(bool visible) override;
    void CloseMainWindow() override;

    MainWindowEntryPoints entryPoints_;
    TagDispatcher dispatcher_;
    QString fileToShow_;
    bool formShown_ = false;

    TitleBarWidgets titleBar_;
    StatusBarWidgets statusBar_;
    QWidget *Panel20 = nullptr;
    MainPages pages_;
    TExplorerPage *explorer_ = nullptr;
    TImageViewPage *imageView_ = nullptr;
    TSettingsPage *settings_ = nullptr;
    TPrintingPage *printing_ = nullptr;
    std::unique_ptr<TImageLoader> loader_;
    // The plugin settings scripts' engine, made by the start-up's first plugin step.
    std::unique_ptr<TPluginScriptHost> scriptHost_;
    // The program's one printer, made when printing is first used.
    std::unique_ptr<TPrinterAccess> printer_;
    OpenWithPanelWidgets openWith_;
    SaveDialogState SaveDialog1;
    AppPanelWidgets appPanel_;
};

extern TAppFrm *AppFrm;
