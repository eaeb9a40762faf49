/*
 * Builds the explorer page and wires the tree's and list's signals to its handlers. The page holds
 * a top strip of commands and view styles, the preview column, the folder tree beside the file
 * list, a banner for folders that cannot be read, the command bar, and an action panel hidden over
 * the file area. Selecting one file shows it in the preview and fills the quick panel, either from
 * the file's own EXIF or from an exiftool listing. Buttons carry tags handled by
 * context_.dispatch; the page's own methods open, delete, rename and list the selected entry and
 * run the command bar.
 */
#include "ExplorerPage.h"

#include "ActionPanelPlacement.h"
#include "AppIcons.h"
#include "CoalescedCall.h"
#include "CommandBarEntries.h"
#include "CommandBarRun.h"
#include "DebugEcho.h"
#include "DispatchedButton.h"
#include "EntryRename.h"
#include "ExplorerQuickPanel.h"
#include "FLProcess.h"
#include "FileHelpers.h"
#include "FormText.h"
#include "MediaInfoView.h"
#include "ShellListView.h"
#include "ShellTreeView.h"
#include "SpeedButton.h"
#include "UserPrompts.h"
#include "WidgetLook.h"
#include "fpeMetadata.h"
#include "parser_exiftool.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QFileInfo>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QSplitter>

namespace {

constexpr int TopStripHeight = 56;
constexpr int IconButtonHeight = 44;
constexpr int TreeWidth = 240;
constexpr int CommandBarHeight = 52;
constexpr int CommandBarIconSize = 24;
constexpr QSize ActionPanelSize(242, 165);
constexpr int ActionButtonHeight = 21;
constexpr int ActionSeparatorHeight = 9;

} // namespace

TExplorerPage::TExplorerPage(ExplorerPageContext context, QWidget *parent)
    : QWidget(parent), context_(std::move(context))
{
    setObjectName("ExplorerPage");
    SetBackgroundColor(this, QColor(69, 69, 69));
    auto *column = TightColumn(this);
    auto *Panel7 = NamedWidget(this, "Panel7");
    BuildTopStrip(Panel7);
    column->addWidget(Panel7);
    auto *body = new QWidget(this);
    auto *row = TightRow(body);
    Preview = BuildExplorerPreview(body, *context_.icons);
    row->addWidget(Preview.Panel8);
    Panel11 = NamedWidget(body, "Panel11");
    BuildFileArea();
    // Stretch 1 gives the file area all the width the preview column does not take.
    row->addWidget(Panel11, 1);
    // The body takes all height left under the 56 px top strip.
    column->addWidget(body, 1);
    BuildActionPanel();
    // BuildActionPanel puts Panel18 on Panel11, so Panel11 must exist first. ConnectHandlers comes
    // last because it connects the tree, the list and Panel18.
    ConnectHandlers();
}

// An editor still open commits when the list goes; its caption is no longer handled then.
TExplorerPage::~TExplorerPage()
{
    ShellListView1->disconnect(this);
    ShellTreeView1->disconnect(this);
}

QIcon TExplorerPage::Icon(int entry) const
{
    TImageList &icons = *context_.icons;
    // Images are taken at the list's own width, so each icon comes at the list's native size.
    return QPixmap::fromImage(icons.Resolution(icons.Width()).Image(entry));
}

// "Open", "Open with..." and "Exif" on the left, the four view styles in two columns on the right.
void TExplorerPage::BuildTopStrip(QWidget *Panel7)
{
    Panel7->setFixedHeight(TopStripHeight);
    SetBackgroundColor(Panel7, QColor(53, 53, 53));
    auto *row = TightRow(Panel7);
    auto *commands = new QWidget(Panel7);
    SetBackgroundColor(commands, QColor(88, 88, 88));
    auto *commandRow = TightRow(commands);
    struct IconButton {
        const char *name;
        const char *caption;
        int tag;
        int icon;
    };
    // Tags 100, 501 and 104 match the action panel's Open, Open with... and Show EXIF Information
    // buttons, so both places dispatch the same commands.
    for (const IconButton &spec : {IconButton{"Explorer_LV_View_Icons_Btn1", "Open", 100, IconImageView},
                                   IconButton{"Explorer_LV_View_Icons_Btn3", "Open with...", 501, IconFile},
                                   IconButton{"Explorer_LV_View_Icons_Btn2", "Exif", 104, IconCamera}}) {
        auto *button = MakeDispatchedButton(commands, spec.name, FormText(spec.caption), spec.tag, context_.dispatch);
        button->setIcon(Icon(spec.icon));
        button->setIconSize(QSize(context_.icons->Width(), context_.icons->Height()));
        button->setFixedHeight(IconButtonHeight);
        commandRow->addWidget(button);
    }
    row->addWidget(commands, 0, Qt::AlignVCenter);
    // The stretch pushes the style grid to the right edge of the strip.
    row->addStretch(1);

    auto *styles = new QWidget(Panel7);
    auto *grid = new QGridLayout(styles);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(0);
    struct StyleButton {
        const char *name;
        const char *caption;
        int tag;
        int row;
        int column;
    };
    // Row and column put Icons and Small Icons in the left column and List and Details in the
    // right. Tags 1 to 4 go to context_.dispatch like the other buttons.
    for (const StyleButton &spec : {StyleButton{"Explorer_LV_View_Icons_Btn", "Icons", 1, 0, 0},
                                    StyleButton{"Explorer_LV_View_SmIcons_Btn", "Small Icons", 2, 1, 0},
                                    StyleButton{"Explorer_LV_View_List_Btn", "List", 3, 0, 1},
                                    StyleButton{"Explorer_LV_View_Report_Btn", "Details", 4, 1, 1}}) {
        grid->addWidget(MakeDispatchedButton(styles, spec.name, FormText(spec.caption), spec.tag, context_.dispatch),
                        spec.row, spec.column);
    }
    row->addWidget(styles);
}

// The folder tree beside the file list, the command bar under both.
void TExplorerPage::BuildFileArea()
{
    auto *column = TightColumn(Panel11);
    auto *splitter = new QSplitter(Qt::Horizontal, Panel11);
    // Neither the tree nor the list can be dragged down to nothing.
    splitter->setChildrenCollapsible(false);
    ShellTreeView1 = Named(new TShellTreeView(splitter), "ShellTreeView1");
    ShellTreeView1->setContextMenuPolicy(Qt::CustomContextMenu);
    ShellListView1 = Named(new TShellListView(splitter), "ShellListView1");
    splitter->addWidget(ShellTreeView1);
    splitter->addWidget(ShellListView1);
    // On resize, the list gets the extra width while the tree keeps its own.
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({TreeWidth, 1});
    column->addWidget(splitter, 1);
    // Why the list's folder could not be read, while the list keeps what it showed.
    auto *Lbl_ListProblem = Named(new QLabel(Panel11), "Lbl_ListProblem");
    // Plain text makes a folder name holding "<" or "&" show as it is.
    Lbl_ListProblem->setTextFormat(Qt::PlainText);
    Lbl_ListProblem->setWordWrap(true);
    Lbl_ListProblem->setContentsMargins(8, 4, 8, 4);
    SetBackgroundColor(Lbl_ListProblem, QColor(255, 236, 179));
    SetTextColor(Lbl_ListProblem, Qt::black);
    Lbl_ListProblem->hide();
    // With the label as context, the connection goes when the label does. An empty problem hides
    // the banner, and the list keeps the entries it showed.
    connect(ShellListView1, &TShellListView::ReadProblemChanged, Lbl_ListProblem,
            [Lbl_ListProblem](const QString &problem) {
                Lbl_ListProblem->setText(problem);
                Lbl_ListProblem->setVisible(!problem.isEmpty());
            });
    column->addWidget(Lbl_ListProblem);
    auto *Panel12 = NamedWidget(Panel11, "Panel12");
    BuildCommandBar(Panel12);
    column->addWidget(Panel12);
}

void TExplorerPage::BuildCommandBar(QWidget *Panel12)
{
    Panel12->setFixedHeight(CommandBarHeight);
    auto *row = TightRow(Panel12);
    // The 8 px margins leave 36 px of the bar's 52 px for the controls.
    row->setContentsMargins(8, 8, 8, 8);
    row->setSpacing(6);
    // The main window draws its picture, a square as high as the image, when it is created.
    auto *Image_CMDInput = Named(new QLabel(Panel12), "Image_CMDInput");
    Image_CMDInput->setFixedSize(CommandBarIconSize, CommandBarIconSize);
    row->addWidget(Image_CMDInput);
    CMD_ComboBox = Named(new QComboBox(Panel12), "CMD_ComboBox");
    CMD_ComboBox->setMinimumWidth(160);
    row->addWidget(CMD_ComboBox);
    Edit_cmd_params = Named(new QLineEdit(Panel12), "Edit_cmd_params");
    // The parameters field takes whatever width the icon, combo box and button leave.
    row->addWidget(Edit_cmd_params, 1);
    auto *SpeedButton34 = Named(new TSpeedButton({}, 0, Panel12), "SpeedButton34");
    SpeedButton34->setIcon(Icon(IconPlayer));
    connect(SpeedButton34, &TSpeedButton::clicked, this, &TExplorerPage::SpeedButton34Click);
    row->addWidget(SpeedButton34);
}

// Hidden until the right mouse button or Alt opens it over the file list.
void TExplorerPage::BuildActionPanel()
{
    Panel18 = NamedWidget(Panel11, "Panel18");
    // Six 21 px buttons and two 9 px separators use 144 of the panel's 165 px height. The size is
    // also what ActionPanelTopLeft uses to keep the panel inside the list.
    Panel18->setFixedSize(ActionPanelSize);
    SetBackgroundColor(Panel18, QColor(88, 88, 88));
    Panel18->hide();
    // The filter hides the panel as soon as the pointer leaves it.
    Panel18->installEventFilter(this);
    auto *column = TightColumn(Panel18);
    const auto separator = [this, column] {
        auto *line = new QFrame(Panel18);
        line->setFrameShape(QFrame::HLine);
        line->setFixedHeight(ActionSeparatorHeight);
        column->addWidget(line);
    };
    struct ActionButton {
        const char *name;
        const char *caption;
        int tag;
    };
    const auto button = [this, column](const ActionButton &spec) {
        auto *action = MakeDispatchedButton(Panel18, spec.name, FormText(spec.caption), spec.tag, context_.dispatch);
        action->setFixedHeight(ActionButtonHeight);
        column->addWidget(action);
    };
    for (const ActionButton &spec : {ActionButton{"btn_explorer_popup_open", "Open", 100},
                                     ActionButton{"btn_explorer_popup_showexif", "Show EXIF Information", 104},
                                     ActionButton{"btn_explorer_popup_showexif1", "Show Media Information", 105},
                                     ActionButton{"btn_explorer_openwith", "Open with...", 501}})
        button(spec);
    separator();
    button({"btn_explorer_popup_rename", "Rename", 103});
    button({"btn_explorer_popup_delete", "Delete", 102});
    separator();
    button({"btn_explorer_popup_properties", "Properties", 101});
}

void TExplorerPage::ConnectHandlers()
{
    // The signal only requests the call. The handler then reads the tree's current folder rather
    // than a value the signal carried.
    treeSelection_ = new TCoalescedCall([this] { ShellTreeView1Change(ShellTreeView1->SelectedFolder()); }, this);
    connect(ShellTreeView1, &TShellTreeView::SelectedFolderChanged, treeSelection_, &TCoalescedCall::Request);
    connect(ShellTreeView1, &TShellTreeView::customContextMenuRequested, this, [this](const QPoint &point) {
        // TV_popup may be null, and then right-clicking the tree shows nothing. The click point is
        // mapped from the viewport to the screen.
        if (context_.TV_popup)
            context_.TV_popup->popup(ShellTreeView1->viewport()->mapToGlobal(point));
    });
    listSelection_ = new TCoalescedCall([this] { ShellListView1SelectItem(); }, this);
    // Selection changes on the list likewise go through a TCoalescedCall to
    // ShellListView1SelectItem.
    connect(ShellListView1, &TShellListView::EntriesSelected, listSelection_, &TCoalescedCall::Request);
    connect(ShellListView1, &TShellListView::EntryDoubleClicked, this, &TExplorerPage::ShellListView1DblClick);
    connect(ShellListView1, &TShellListView::KeyPressed, this, &TExplorerPage::ShellListView1KeyDown);
    connect(ShellListView1, &TShellListView::MousePressed, this, &TExplorerPage::ShellListView1MouseDown);
    // A mouse move that reaches the list, not the panel, closes the panel.
    connect(ShellListView1, &TShellListView::MouseMoved, Panel18, &QWidget::hide);
    connect(ShellListView1, &TShellListView::CaptionEdited, this, &TExplorerPage::ShellListView1Edited);
    // The list's text turns back from the editing colour however the editing ended.
    connect(ShellListView1, &TShellListView::CaptionEditingEnded, this,
            [this] { SetTextColor(ShellListView1, QColor(255, 255, 255)); });
}

bool TExplorerPage::eventFilter(QObject *watched, QEvent *event)
{
    // The event still goes on to the base filter, so hiding the panel does not swallow it.
    if (watched == Panel18 && event->type() == QEvent::Leave)
        Panel18->hide();
    return QWidget::eventFilter(watched, event);
}

void TExplorerPage::SetListIcons(int largeIconSize)
{
    ShellTreeView1->SetFolderIcons(Icon(IconFolder), Icon(IconOpenFolder));
    ShellListView1->SetIcons(Icon(IconFolder), Icon(IconFile), largeIconSize);
}

void TExplorerPage::SetViewStyle(ExplorerViewStyle style)
{
    ShellListView1->SetViewStyle(style);
}

QString TExplorerPage::SelectedFilePath() const
{
    const QStringList paths = ShellListView1->SelectedPaths();
    // Empty when nothing is selected; with several selected, only the first counts.
    return paths.isEmpty() ? QString() : paths.first();
}

QString TExplorerPage::TreeFolder() const
{
    return ShellTreeView1->SelectedFolder();
}

void TExplorerPage::ShellTreeView1Change(const QString &folder)
{
    // A tree that lost its selection leaves the list where it is.
    if (folder.isEmpty())
        return;
    ShellListView1->SetFolder(folder);
    // Sorting after SetFolder puts the newly listed folder in order.
    SortFileList();
}

void TExplorerPage::MenuItem1Click()
{
    ShellTreeView1->Refresh();
}

void TExplorerPage::SortFileList()
{
    ShellListView1->Sort();
}

void TExplorerPage::ShellListView1SelectItem()
{
    const QStringList paths = ShellListView1->SelectedPaths();
    // Nothing happens for no selection, for several, or for a folder.
    if (paths.size() != 1 || ShellListView1->IsFolder(paths.first()))
        return;
    const QString &path = paths.first();
    // Another file is asked for: a listing of the one before must not fill the panel over it.
    EndRunningListing();
    // When ShowingLoadErrors reports false, the quick panel is not filled for this file.
    if (!ShowingLoadErrors(path, [&] { context_.showFile(path, ShowInPreview); }))
        return;
    // JPEG and TIFF are read in process; any other file starts a quick exiftool listing of the
    // chosen tags.
    if (ReadsOwnMetadata(path))
        FillQuickPanelFromFile(path);
    else
        StartExifListThread(context_.exifToolPath(), QuickListingArguments(path), false);
}

void TExplorerPage::FillQuickPanelFromFile(const QString &path)
{
    // Clearing first means a file without EXIF, or one whose read fails, never shows the previous
    // file's values.
    ShowQuickPanelTexts(Preview.QuickPanel, {});
    ShowingErrors([&] {
        TImgInfo info;
        // Only EXIF is read, since the quick panel shows nothing else.
        info.SetMetadataKinds({mdkExif});
        info.LoadMetadataFile(FileNameBytes(path).toStdString());
        if (info.ContainsExif())
            ShowQuickPanelTexts(Preview.QuickPanel, QuickPanelTextsOf(*info.ExifData()));
        // What the reader skipped (a bad thumbnail, IPTC or tag) is logged with the file it came from.
        if (ExifTargets().DebugMode)
            for (const std::string &warning : info.Warnings())
                DebugEcho::Line(DisplayedFileNameInText(path) + ": " + QString::fromStdString(warning));
    });
}

void TExplorerPage::ShellListView1DblClick()
{
    const QStringList paths = ShellListView1->SelectedPaths();
    // Only folders are entered on a double-click; double-clicking a file does nothing here, and
    // the tree stays where it is.
    if (paths.size() == 1 && ShellListView1->IsFolder(paths.first()))
        ShellListView1->SetFolder(paths.first());
}

void TExplorerPage::ShellListView1KeyDown(int key)
{
    // Alt opens the panel only when exactly one entry is selected, at the fixed point (20, 20) of
    // the list.
    if (key == Qt::Key_Alt && ShellListView1->SelectedPaths().size() == 1)
        ShowActionPanel(KeyboardActionPanelPoint);
}

void TExplorerPage::ShellListView1MouseDown(Qt::MouseButton button, const QPoint &point)
{
    // Only the right button opens the panel; the selection is not checked here.
    if (button == Qt::RightButton)
        ShowActionPanel(point);
}

void TExplorerPage::ShowActionPanel(const QPoint &point)
{
    // The list's geometry is taken in Panel11, Panel18's parent, which is the frame
    // ActionPanelTopLeft returns its point in.
    const QRect list(ShellListView1->mapTo(Panel11, QPoint(0, 0)), ShellListView1->size());
    Panel18->move(ActionPanelTopLeft(point, list, Panel18->size()));
    Panel18->show();
    // Raising draws the panel above the splitter that shares Panel11 with it.
    Panel18->raise();
}

void TExplorerPage::Open()
{
    const QStringList paths = ShellListView1->SelectedPaths();
    // Opens only a single selection, in the image view; several selected entries open nothing.
    if (paths.size() == 1)
        ShowingLoadErrors(paths.first(), [&] { context_.showFile(paths.first(), ShowInImageView); });
}

void TExplorerPage::Delete()
{
    const QStringList paths = ShellListView1->SelectedPaths();
    if (paths.isEmpty())
        return;
    // Only the first selected path is offered for deletion. The list is then reread from the
    // tree's folder whether or not the user confirmed.
    DeleteFileConfirmed(paths.first());
    ShellListView1->Reread(TreeFolder());
}

void TExplorerPage::Rename()
{
    if (ShellListView1->SelectedPaths().isEmpty())
        return;
    // The list is writable only for the call that opens the editor, so a click elsewhere cannot
    // start an edit.
    ShellListView1->SetReadOnly(false);
    SetTextColor(ShellListView1, Qt::black);
    ShellListView1->EditFirstSelected();
    ShellListView1->SetReadOnly(true);
}

void TExplorerPage::ShellListView1Edited(const QString &path, const QString &name)
{
    // A name left unchanged is not renamed and shows no message.
    if (name == QFileInfo(path).fileName())
        return;
    // RenameEntry refuses invalid names and names already taken, and reports why; its text is
    // shown to the user.
    if (const QString failure = RenameEntry(path, name); !failure.isEmpty())
        Prompts().ShowMessage(failure);
}

bool TExplorerPage::ListMetadata()
{
    const QStringList paths = ShellListView1->SelectedPaths();
    if (paths.size() != 1)
        return false;
    // Only the path is passed, so this listing prints all tags rather than the quick listing's
    // chosen ones.
    StartExifListThread(context_.exifToolPath(), {paths.first()}, false);
    return true;
}

bool TExplorerPage::ListMediaInfo()
{
    const QStringList paths = ShellListView1->SelectedPaths();
    if (paths.size() != 1)
        return false;
    const QString &path = paths.first();
    // A quick listing still running would otherwise fill the panel while the media information is
    // shown.
    EndRunningListing();
    try {
        context_.showMediaInfo(path);
    } catch (const std::exception &error) {
        Prompts().ShowMessage(FormText("The media information of \"%1\" could not be read:\n%2")
                                  .arg(DisplayedFileNameInText(path), FailureText(error)));
    }
    // True once a single file was chosen, even when reading its media information failed.
    return true;
}

void TExplorerPage::SpeedButton34Click()
{
    const CommandBarRun run = PlanCommandBarRun(CMD_ComboBox->currentIndex(), Edit_cmd_params->text(),
                                                *context_.commandExecPaths, *context_.commandUseCmd);
    // PlanCommandBarRun decides from the combo box entry, the parameters and the configured
    // programs whether to do nothing, show a program's path or start it.
    switch (run.kind) {
    case CommandBarRun::Kind::Nothing:
        return;
    case CommandBarRun::Kind::ShowProgramPath:
        return Prompts().ShowMessage(run.program);
    case CommandBarRun::Kind::Start:
        // The program runs in the list's folder, and its output goes to Memo1.
        return StartProcessThread(run.program, ShellListView1->Folder(), run.arguments, context_.Memo1);
    }
}
