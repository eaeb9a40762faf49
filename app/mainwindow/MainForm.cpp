/*
 * The main window. The constructor first fills every entry-point slot a caller left empty with the
 * window's own handler, then builds the bars, the pages and the panels, then FormCreate gives them
 * their starting state and runs the plugin loaders. The handlers capture this and reach pages that
 * exist only after BuildForm, so none may run earlier. Clicks from tagged controls reach
 * dispatcher_ through one callback. FormShow runs once on the first show, and FormClose stops the
 * worker threads before the controls go.
 */
#include "MainForm.h"

#include "AppConfig.h"
#include "AppIcons.h"
#include "AppUpdate.h"
#include "BGRABitmap.h"
#include "ExifTargets.h"
#include "ExplorerPage.h"
#include "FileHelpers.h"
#include "FormText.h"
#include "ImageLoader.h"
#include "ImageViewPage.h"
#include "IniHelpers.h"
#include "LinkLabel.h"
#include "MPVBasePlayer.h"
#include "OwnerDrawnMenu.h"
#include "PictureView.h"
#include "PlayerPage.h"
#include "PrinterAccess.h"
#include "PrintingPage.h"
#include "ProductLinks.h"
#include "ProgramVersion.h"
#include "SettingsPage.h"
#include "ShellListView.h"
#include "ShellTreeView.h"
#include "SpeedButton.h"
#include "SvgImageList.h"
#include "SvgPictures.h"
#include "TempDir.h"
#include "TitleBar.h"
#include "UserPrompts.h"
#include "WidgetLook.h"
#include "WindowPlacement.h"
#include "WorkerThreads.h"
#include "fl_plugin.h"
#include "fl_pscript.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QScreen>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

TAppFrm *AppFrm = nullptr;

namespace {

// The explorer's file list draws its large icons this wide.
constexpr int LargeIconSize = 32;

// Under a style sheet a scroll area's viewport and the content widget in it no longer paint their
// palettes, so the plugin settings box and the Open-with box take their colours here.
constexpr const char *FormStyleSheet = R"(
TSpeedButton { color: white; background: transparent; border: none; padding: 0px 14px; text-align: left; }
TSpeedButton:hover { background: rgb(40, 106, 141); }
TTitleBar TSpeedButton { padding: 0px; text-align: center; }
#CfgPanel TSpeedButton { padding: 0px; text-align: center; }
#SpeedButton19, #SpeedButton20, #SpeedButton21, #SpeedButton22, #SpeedButton23, #SpeedButton24 { padding: 0px; text-align: center; }
QScrollArea#CfgPanel, #CfgPanelContent { background: rgb(67, 67, 67); }
QScrollArea#ScrollBox3, #ScrollBox3Entries { background: rgb(79, 79, 79); }
#AppPanel QLabel, #Panel_OpenWith QLabel { color: white; }
TLinkLabel { color: rgb(0, 170, 212); }
TLinkLabel:hover { text-decoration: underline; }
)";

} // namespace

TAppFrm::TAppFrm(QString fileToShow, MainWindowEntryPoints entryPoints, QWidget *parent)
    : QWidget(parent), AppImgList16(MakeAppImgList16()), ImageList1(MakeImageList1()), ImgList_16(MakeImgList16()),
      entryPoints_(std::move(entryPoints)), dispatcher_(*this, entryPoints_), fileToShow_(std::move(fileToShow))
{
    // With no caller-given showFile, the window fills that slot with an error-reporting opener.
    // The same flag makes BuildExplorer give the preview the plain ShowFile.
    const bool showsFilesItself = !entryPoints_.showFile;
    if (showsFilesItself)
        entryPoints_.showFile = [this](const QString &path, int target) {
            // A strip entry that fails leaves no picture of the entry chosen before on display.
            if (!ShowingLoadErrors(path, [&] { ShowFile(path, target); }) && imageView_->OpeningFromStrip())
                imageView_->ClearPicture();
        };
    // FillIfEmpty is used throughout so a caller's own handler is kept; the lambdas are only
    // stored here and are called from FormCreate on.
    CompleteExplorerEntryPoints();
    CompleteSettingsEntryPoints();
    CompletePluginScriptEntryPoints();
    // Update check failures go through ShowingErrors.
    FillIfEmpty(entryPoints_.runUpdateCheck,
                [this] { ShowingErrors([this] { CheckForUpdate(this, ProductLinks::UpdateServer); }); });
    FillIfEmpty(entryPoints_.preparePrintingPage, [this] { printing_->PreparePage(); });
    FillIfEmpty(entryPoints_.refreshPrintPreview, [this] { printing_->UpdatePrintPreview(); });
    CompleteWithWindowsAndLinks(entryPoints_, this);
    // BuildForm must come before FormCreate, which calls the entry points that use the built
    // pages.
    BuildForm(showsFilesItself);
    FormCreate();
}

TAppFrm::~TAppFrm()
{
    FormDestroy();
}

// The player goes before any widget of the window, so its event thread never outlives what its
// callbacks could reach; the script host frees the controls scripts made while their box still exists.
void TAppFrm::FormDestroy()
{
    Player.reset();
    scriptHost_.reset();
}

// The explorer's commands act on the page, which exists from BuildForm on.
void TAppFrm::CompleteExplorerEntryPoints()
{
    FillIfEmpty(entryPoints_.setExplorerViewStyle, [this](ExplorerViewStyle style) { explorer_->SetViewStyle(style); });
    FillIfEmpty(entryPoints_.explorerOpen, [this] { explorer_->Open(); });
    FillIfEmpty(entryPoints_.explorerDelete, [this] { explorer_->Delete(); });
    FillIfEmpty(entryPoints_.explorerRename, [this] { explorer_->Rename(); });
    FillIfEmpty(entryPoints_.listMetadata, [this] { return explorer_->ListMetadata(); });
    FillIfEmpty(entryPoints_.listMediaInfo, [this] { return explorer_->ListMediaInfo(); });
    FillIfEmpty(entryPoints_.sortFileList, [this] { explorer_->SortFileList(); });
    // The tree popup's Refresh item calls this slot, so a caller's refresh replaces the menu's
    // action.
    FillIfEmpty(entryPoints_.refreshFolderTree, [this] { explorer_->MenuItem1Click(); });
}

// The settings page and the plugin loaders work on widgets that exist from BuildForm on.
void TAppFrm::CompleteSettingsEntryPoints()
{
    FillIfEmpty(entryPoints_.showSettingsPage, [this](SettingsPage page) { settings_->ShowPage(page); });
    FillIfEmpty(entryPoints_.showStartPageChoice, [this](int entry) { settings_->ShowStartPageChoice(entry); });
    FillIfEmpty(entryPoints_.loadPluginList, [this] { LoadPluginList(settings_->LV_Plugin_List); });
    FillIfEmpty(entryPoints_.loadOpenWithPlugins, [this] {
        OpenWithTargets targets;
        // A callback rather than a path, so a plugin gets the explorer's selection at the time it
        // runs, not at load.
        targets.selectedFile = [this] { return ExplorerSelectedFile(); };
        targets.Panel_OpenWith = openWith_.Panel_OpenWith;
        LoadOpenWithPlugins(settings_->LV_Plugin_List, openWith_.ScrollBox3, targets);
    });
    FillIfEmpty(entryPoints_.loadCommandBarPlugins,
                [this] { LoadCommandBarPlugins(settings_->LV_Plugin_List, explorer_->CMD_ComboBox); });
}

// The settings scripts build in the plugin page's box; until the host exists (a caller may have put its
// own start-up step in place) the settings buttons and Configure do nothing.
void TAppFrm::CompletePluginScriptEntryPoints()
{
    FillIfEmpty(entryPoints_.initScriptEngine, [this] {
        PluginScriptTargets targets;
        targets.cfgPanel = settings_->CfgPanel;
        targets.headerTitle = settings_->Lbl_PluginHeaderTitle;
        // Switches to the Settings page first, then to its plugin tab inside it.
        targets.showSettingsPage = [this] {
            ActivatePage(MainPage::Settings);
            settings_->PageControl3->setCurrentWidget(settings_->TS_Cfg_Plugin);
        };
        // The address is passed, so scripts see later changes to ExifToolPath.
        targets.exifToolPath = &ExifToolPath;
        targets.pixelsPerInch = [this] { return logicalDpiX(); };
        targets.pluginFolder = PluginFolder();
        scriptHost_ = InitScriptEngine(std::move(targets));
    });
    FillIfEmpty(entryPoints_.callScriptFunction, [this](const QString &name) {
        if (scriptHost_)
            scriptHost_->CallScriptFunction(name);
    });
    FillIfEmpty(entryPoints_.showPluginConfig, [this](const QString &scriptPath) {
        if (scriptHost_)
            scriptHost_->ShowPluginConfig(scriptPath);
    });
}

// The build order matters. BuildMainPages gives the pages the builders use; the popup menu must
// exist for the explorer's context; the explorer must exist before the image view, which reads its
// preview controls; the printing page sits on the image view's Page2.
void TAppFrm::BuildForm(bool showsFilesItself)
{
    setObjectName("AppFrm");
    BGRASVGImageList1 = new TBGRASVGImageList(this);
    BGRASVGImageList1->setObjectName("BGRASVGImageList1");
    setWindowTitle("Qor :: Ferolux2");
    resize(950, 600);
    setMinimumSize(850, 600);
    // Before the window exists, its own screen would be the one under Qt's default geometry.
    if (QScreen *primary = QGuiApplication::primaryScreen()) {
        setScreen(primary);
        move(OpeningWindowTopLeft(size(), primary->availableGeometry()));
    }
    // A black ground with cyan-blue text for the window.
    QPalette colours = palette();
    colours.setColor(QPalette::Window, Qt::black);
    colours.setColor(QPalette::WindowText, QColor(0, 170, 212));
    setPalette(colours);
    setStyleSheet(FormStyleSheet);
    setAcceptDrops(true);

    // Every dispatched click of the window goes to Btn_TitlePanel_ImgViewClick, which passes the
    // sender's Tag on to dispatcher_.
    const DispatchClick dispatch = [this](QObject *sender) { Btn_TitlePanel_ImgViewClick(sender); };
    titleBar_ =
        BuildTitleBar(this, AppImgList16, AppImgList16GetWidthForPPI(AppImgList16.Width(), logicalDpiX()), dispatch);
    connect(titleBar_.Btn_TitleBar_AppPanel_File, &TSpeedButton::clicked, this,
            &TAppFrm::Btn_TitleBar_AppPanel_FileClick);
    statusBar_ = BuildStatusBar(this);

    Panel20 = new QWidget(this);
    Panel20->setObjectName("Panel20");
    pages_ = BuildMainPages(Panel20);
    BuildPopupMenu();
    BuildExplorer(dispatch, showsFilesItself);
    BuildImageView(dispatch);
    BuildPrintingPage();
    BuildPlayerPage();
    BuildSettings(dispatch);
    auto *pageArea = TightColumn(Panel20);
    pageArea->addWidget(pages_.PageControl1);
    openWith_ = BuildOpenWithPanel(Panel20, dispatch);

    auto *frame = TightColumn(this);
    frame->addWidget(titleBar_.TitleBar);
    frame->addWidget(Panel20, 1);
    frame->addWidget(statusBar_.Panel1);
    // Runs the layout now rather than at show time, so the sizes read before the window shows
    // (button sizes in RenderButtonPictures, the title bar's bottom in FormCreate) are already
    // set.
    frame->activate();

    // Built last and kept out of the frame layout, so it floats over the pages wherever it is
    // moved.
    appPanel_ = BuildAppPanel(this, dispatch);
}

// The explorer's preview reports the loader's errors itself, so it opens files through the raising loader
// unless a caller put its own opener in place.
void TAppFrm::BuildExplorer(const DispatchClick &dispatch, bool showsFilesItself)
{
    ExplorerPageContext context;
    context.dispatch = dispatch;
    if (showsFilesItself)
        context.showFile = [this](const QString &path, int target) { ShowFile(path, target); };
    else
        context.showFile = entryPoints_.showFile;
    // A callback, so the explorer reads the current ExifToolPath each time.
    context.exifToolPath = [this] { return ExifToolPath; };
    context.Memo1 = pages_.Memo1;
    context.TV_popup = TV_popup;
    context.icons = &AppImgList16;
    explorer_ = new TExplorerPage(std::move(context), pages_.TS_Explorer);
    TightColumn(pages_.TS_Explorer)->addWidget(explorer_);
}

void TAppFrm::BuildPlayerPage()
{
    PlayerPageContext context;
    // The page gets the address of the window's Player member, not a player, so it sees whatever
    // the member holds later.
    context.player = &Player;
    context.images = &AppImgList16;
    TightColumn(pages_.TS_player)->addWidget(new TPlayerPage(std::move(context), pages_.TS_player));
}

void TAppFrm::BuildPrintingPage()
{
    PrintingPageContext context;
    // Read at each use, so printing takes the image view's current picture.
    context.picture = [this]() -> const TBGRABitmap & { return imageView_->Image8->Picture(); };
    context.printer = [this]() -> TPrinterAccess & { return Printer(); };
    printing_ = new TPrintingPage(std::move(context), imageView_->Page2);
    TightColumn(imageView_->Page2)->addWidget(printing_);
}

// The first call creates the printer access; later calls return the same object until the window
// goes.
TPrinterAccess &TAppFrm::Printer()
{
    if (!printer_)
        printer_ = std::make_unique<TPrinterAccess>();
    return *printer_;
}

void TAppFrm::BuildImageView(const DispatchClick &dispatch)
{
    ImageViewPageContext context;
    context.CurrentImage = &CurrentImage;
    context.dispatch = dispatch;
    context.activatePage = [this](MainPage page) { ActivatePage(page); };
    context.entryPoints = &entryPoints_;
    context.saveAs = [this] { SpeedButton18Click(); };
    imageView_ = new TImageViewPage(std::move(context), pages_.TS_ImgView);
    TightColumn(pages_.TS_ImgView)->addWidget(imageView_);

    ImageLoaderControls controls;
    controls.CurrentImage = &CurrentImage;
    // The loader writes both into the explorer's preview and into the image view, chosen by the
    // target passed to ShowFile.
    controls.Image3 = explorer_->Preview.Image3;
    controls.FastInfo_Lbl_RawRGB = explorer_->Preview.FastInfo_Lbl_RawRGB;
    controls.Image8 = imageView_->Image8;
    controls.BGRASpriteAnimation1 = imageView_->BGRASpriteAnimation1;
    // Roots the image page's strip at the file's folder before switching to the page.
    controls.showImagePageAt = [this](const QString &folder) {
        imageView_->RootFolderStrip(folder);
        ActivatePage(MainPage::ImgView);
    };
    loader_ = std::make_unique<TImageLoader>(std::move(controls));
}

void TAppFrm::BuildSettings(const DispatchClick &dispatch)
{
    SettingsPageContext context;
    context.dispatch = dispatch;
    context.pluginFolder = PluginFolder();
    // Goes through entryPoints_ at call time, so it uses whatever handler the slot holds then.
    context.showPluginConfig = [this](const QString &scriptPath) { entryPoints_.showPluginConfig(scriptPath); };
    SetBackgroundColor(pages_.TS_Settings, QColor(67, 67, 67));
    settings_ = new TSettingsPage(std::move(context), pages_.TS_Settings);
    TightColumn(pages_.TS_Settings)->addWidget(settings_);
}

void TAppFrm::BuildPopupMenu()
{
    TV_popup = new QMenu(this);
    TV_popup->setObjectName("TV_popup");
    QAction *MenuItem1 = TV_popup->addAction(FormText("Refresh"));
    MenuItem1->setObjectName("MenuItem1");
    connect(MenuItem1, &QAction::triggered, this, [this] { entryPoints_.refreshFolderTree(); });

    MenuItemPaint paint;
    paint.font = QApplication::font("QMenu");
    // 15, the width of ImageList1, sets where menu captions start.
    paint.captionIndent = ImageList1.Width();
    const int pixelsPerInch = logicalDpiX();
    // The 16-wide check mark is drawn at the scaled width, for example 24 at 144 ppi.
    paint.checkMark = ImgList_16.Resolution(AppImgList16GetWidthForPPI(ImgList_16.Width(), pixelsPerInch)).Image(0);
    // 3 pixels at 96 ppi; at 144 ppi, 3 * 144 / 96 truncates to 4.
    paint.checkMarkX = 3 * pixelsPerInch / 96;
    // Owned by the window, created after the menu and so released after it: a menu never outlives its style.
    auto *style = new OwnerDrawnMenuStyle(paint);
    style->setParent(this);
    TV_popup->setStyle(style);
}

void TAppFrm::FormCreate()
{
    appPanel_.lbl_apppanel_about_appver_value->setText(ProgramFileVersion());
    // A bare program name, with no folder.
    ExifToolPath = "exiftool";
    appPanel_.AppPanel->hide();
    // bottom() is the title bar's last pixel row, hence the +1. For example, a 34-high bar at y 0
    // has bottom 33, so the panel goes to y 34.
    appPanel_.AppPanel->move(0, titleBar_.TitleBar->geometry().bottom() + 1);
    explorer_->ShellTreeView1->SetSelectedFolder(QDir::homePath());
    RenderButtonPictures();
    // Starts as an empty bitmap, so readers of CurrentImage do not get a null pointer before the
    // first load.
    CurrentImage = std::make_shared<TBGRABitmap>();
    settings_->ShowPage(SettingsPage::Start);
    CreateTempDirIfConfigExists();
    // The script host comes first; the three loaders after it read the plugin list that
    // loadPluginList fills.
    entryPoints_.initScriptEngine();
    entryPoints_.loadPluginList();
    entryPoints_.loadOpenWithPlugins();
    entryPoints_.loadCommandBarPlugins();
    settings_->Edit_Settings_Start_CfgFile->setText(CFGFile);
    const QColor windowText = QApplication::palette().color(QPalette::WindowText);
    SetTextColor(explorer_->ShellListView1, windowText);
    SetTextColor(pages_.LV_ExifInfo, windowText);
    explorer_->SetListIcons(LargeIconSize);
    AssignOutputTargets();
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint |
                   Qt::WindowCloseButtonHint);
    titleBar_.Btn_TitlePanel_Player->hide();
}

// Each picture is the list's entry drawn to fit the control, on the ground the control stands on.
void TAppFrm::RenderButtonPictures()
{
    // The buttons are found by object name, so the pages must create them under these names. The
    // entry numbers index the SVG list.
    struct ButtonPicture {
        const char *button;
        int entry;
    };
    static constexpr ButtonPicture toolPictures[] = {{"SpeedButton19", 3}, {"SpeedButton20", 2}, {"SpeedButton21", 6},
                                                     {"SpeedButton22", 7}, {"SpeedButton23", 4}, {"SpeedButton24", 5}};
    constexpr TBGRAPixel toolGround{53, 53, 53, 255};
    for (const ButtonPicture &picture : toolPictures) {
        auto *button = findChild<TSpeedButton *>(picture.button);
        // The picture is 10 pixels smaller than the button in each direction, leaving a 5-pixel
        // margin on each side.
        const QSize size(button->width() - 10, button->height() - 10);
        const TBGRABitmap drawn =
            SvgIconToBitmap(BGRASVGImageList1->Source(picture.entry), size.width(), size.height(), toolGround);
        button->setIcon(QPixmap::fromImage(drawn.AsQImage()));
        button->setIconSize(size);
    }
    // A square picture with the side of the label's height, on the command bar's grey ground.
    constexpr int commandBarEntry = 16;
    constexpr TBGRAPixel commandBarGround{79, 79, 79, 255};
    auto *Image_CMDInput = findChild<QLabel *>("Image_CMDInput");
    const int side = Image_CMDInput->height();
    Image_CMDInput->setPixmap(QPixmap::fromImage(
        SvgIconToBitmap(BGRASVGImageList1->Source(commandBarEntry), side, side, commandBarGround).AsQImage()));
}

void TAppFrm::FormShow()
{
    // Only the exact words count; any other value leaves the explorer page in front.
    const QString startPage = GetIniString("Settings", "Startup", "Explorer", CFGFile);
    if (startPage == "Explorer") {
        entryPoints_.showStartPageChoice(0);
        ActivatePage(MainPage::Explorer);
    } else if (startPage == "Image") {
        entryPoints_.showStartPageChoice(1);
        ActivatePage(MainPage::ImgView);
    }
    // Sorts the explorer's file list whichever start page was chosen.
    entryPoints_.sortFileList();
    // Opened once the window is on the screen, so that an error about the file shows over it.
    if (!fileToShow_.isEmpty())
        QTimer::singleShot(0, this, [this] { entryPoints_.showFile(fileToShow_, ShowInImageView); });
}

QTreeWidget *TAppFrm::PluginListView() const
{
    return settings_->LV_Plugin_List;
}

void TAppFrm::FormClose()
{
    // Runs still in flight must stop writing into the controls that are about to go.
    ShutdownWorkerThreads();
    // Released only after the worker threads are stopped, so no run still writes into it.
    CurrentImage.reset();
}

void TAppFrm::AssignOutputTargets()
{
    TExifTargets targets = ExifTargets();
    targets.Memo1 = pages_.Memo1;
    targets.LV_ExifInfo = pages_.LV_ExifInfo;
    targets.TS_Exif = pages_.TS_Exif;
    targets.QuickPanel = explorer_->Preview.QuickPanel;
    // A QPointer, so a call after the explorer is gone returns an empty folder instead of reaching
    // a freed page.
    targets.ShellTreeFolder = [explorer = QPointer<TExplorerPage>(explorer_)] {
        return explorer ? explorer->TreeFolder() : QString();
    };
    // A copy taken now; a later change to DebugMode does not reach the targets.
    targets.DebugMode = DebugMode;
    AssignExifTargets(targets);
}

void TAppFrm::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // FormShow runs only on the first show; later shows, such as after a minimise, skip it.
    if (!formShown_) {
        formShown_ = true;
        FormShow();
    }
}

void TAppFrm::closeEvent(QCloseEvent *event)
{
    // The close is always accepted, after FormClose has stopped the workers.
    FormClose();
    event->accept();
}

void TAppFrm::dragEnterEvent(QDragEnterEvent *event)
{
    // The drag is accepted only when it carries at least one local file.
    if (!DroppedLocalFiles(event->mimeData()).isEmpty())
        event->acceptProposedAction();
}

void TAppFrm::dropEvent(QDropEvent *event)
{
    const QStringList files = DroppedLocalFiles(event->mimeData());
    if (files.isEmpty())
        return;
    event->acceptProposedAction();
    FormDropFiles(files);
}

void TAppFrm::FormDropFiles(const QStringList &fileNames)
{
    // Only the first dropped file is shown. It goes through the entry point, so load errors are
    // reported.
    if (!fileNames.isEmpty())
        entryPoints_.showFile(fileNames.first(), ShowInImageView);
}

void TAppFrm::ShowFile(const QString &path, int target)
{
    loader_->ShowFile(path, target);
}

QString TAppFrm::ExplorerSelectedFile() const
{
    return explorer_->SelectedFilePath();
}

void TAppFrm::SpeedButton18Click()
{
    SaveAsWithPrompts(imageView_->Image8->Picture(), SaveDialog1, SaveAsOptionDialogs::OfProgram(*this),
                      DialogFolder());
}

QString TAppFrm::DialogFolder() const
{
    // The dialog's start folder is worked out from the shown file and the explorer tree's folder.
    return DialogStartFolder(loader_->ShownFile(), explorer_->TreeFolder());
}

void TAppFrm::Btn_TitlePanel_ImgViewClick(QObject *sender)
{
    // A speed button or link label passes its Tag; any other sender passes tag 0.
    if (const auto *button = qobject_cast<TSpeedButton *>(sender))
        dispatcher_.Click(ClickSender::SpeedButton, button->Tag());
    else if (const auto *label = qobject_cast<TLinkLabel *>(sender))
        dispatcher_.Click(ClickSender::Label, label->Tag());
    else
        dispatcher_.Click(ClickSender::Other, 0);
}

void TAppFrm::Btn_TitleBar_AppPanel_FileClick()
{
    QWidget *panel = appPanel_.AppPanel;
    // The panel is placed under the title bar again on each click.
    panel->move(0, titleBar_.TitleBar->geometry().bottom() + 1);
    // Each click toggles the panel's visibility, and each click resets the stack to the About
    // page, even one that hides the panel.
    panel->setVisible(panel->isHidden());
    appPanel_.PageControl2->setCurrentWidget(appPanel_.TS_About);
    panel->raise();
}

void TAppFrm::ClearStatusText()
{
    statusBar_.Label12->clear();
}

void TAppFrm::ActivatePage(MainPage page)
{
    pages_.PageControl1->setCurrentWidget(pages_.Page(page));
}

void TAppFrm::HideFilePanel()
{
    appPanel_.AppPanel->hide();
}

void TAppFrm::ShowFilePanelHelp()
{
    appPanel_.PageControl2->setCurrentWidget(appPanel_.TS_Help);
}

void TAppFrm::SetOpenWithPanelVisible(bool visible)
{
    openWith_.Panel_OpenWith->setVisible(visible);
    // Raised so it covers the page area it sits in.
    if (visible)
        openWith_.Panel_OpenWith->raise();
}

void TAppFrm::CloseMainWindow()
{
    // Goes through closeEvent, which runs FormClose.
    close();
}
