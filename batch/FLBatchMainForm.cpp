/*
 * The batch window builds its pages and controls, restores their choices from the configuration
 * file when the program shows it, stores each choice the user makes, and starts the selected job
 * when Start is clicked. A conversion runs inside this window one file at a time, handling events
 * between files. Renaming, sorting into date folders and plugin tools go to external programs as a
 * sequence, and the end of that sequence enables Start again. The entry list keeps each entry's
 * real path under a data role beside a name the screen can show, and every job reads the paths
 * back from that role. restoringSettings_ keeps restored values from being written back, and
 * closing_ stops a conversion after its current file.
 */
#include "FLBatchMainForm.h"

#include "AppConfig.h"
#include "BatchControls.h"
#include "BatchConversion.h"
#include "BatchJobPlans.h"
#include "BatchWindowRules.h"
#include "FLProcess.h"
#include "FileHelpers.h"
#include "Format_JPEG.h"
#include "IniFile.h"
#include "PluginArguments.h"
#include "Qor.ToogleButton.h"
#include "SpeedButton.h"
#include "TempDir.h"
#include "TransientDialog.h"
#include "UserPrompts.h"
#include "fl_plugin.h"
#include "format_pnm.h"
#include "format_webp.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScopedValueRollback>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTextDocument>
#include <functional>
#include <memory>

TFLBatchFrm *FLBatchFrm = nullptr;

namespace {

// The sections this window reads and writes: job modes, rename, resize and output format under
// BatchSection, the date-folder job under OrganizeSection, and the text and picture watermark
// under WatermarkSection.
const QString BatchSection = QStringLiteral("BatchConverter");
const QString OrganizeSection = QStringLiteral("BatchConverter_Organize");
const QString WatermarkSection = QStringLiteral("Watermark");
// An entry's path as the file system holds it; the entry shows it as the screen can.
constexpr int BatchEntryPathRole = Qt::UserRole;

// Checks the button of the group whose Tag is `tag`; another value leaves every button unchecked.
void CheckByTag(const QList<TBGRAThemeRadioButton *> &group, int tag)
{
    // Checking one button of an auto-exclusive group unchecks the others, so the search can stop
    // at the first match.
    for (TBGRAThemeRadioButton *button : group)
        if (button->Tag() == tag) {
            button->setChecked(true);
            return;
        }
    // Qt does not let an auto-exclusive button be unchecked while it is the checked one.
    // Exclusivity is turned off around each uncheck, so a stored value that matches no tag leaves
    // the group with no choice at all.
    for (TBGRAThemeRadioButton *button : group) {
        button->setAutoExclusive(false);
        button->setChecked(false);
        button->setAutoExclusive(true);
    }
}

// The Tag of the checked button of the group; -1 when none is.
int CheckedTag(const QList<TBGRAThemeRadioButton *> &group)
{
    for (const TBGRAThemeRadioButton *button : group)
        if (button->isChecked())
            return button->Tag();
    // Callers test for -1 so that an empty group does not overwrite the stored value.
    return -1;
}

// The log line of a photo left alone because exiftool would take a part of its name for a copy number.
QString NotKeptForCopyNumberCode(const QString &action, const QString &path)
{
    // Translated under the window's context because this free function has no tr of its own.
    return QCoreApplication::translate("TFLBatchFrm", "%1, exiftool would take a part of the name for a copy "
                                                      "number: %2")
        .arg(action, DisplayedFileNameInText(path));
}

QString HomeFolderWithSeparator()
{
    // The home folder ends with a separator here, as the conversion's output folder must.
    return IncludeTrailingSeparator(QDir::homePath());
}

// A line break in a folder of a one-line field names a folder no one meant ("out/" + "\n" + "/"), which the runs
// would write into: the run does not start, and the message shows where the break is.
bool RefusedForLineBreak(const QString &message, const QString &folder)
{
    // A folder without a break passes silently. When there is one, the message's %1 is filled with
    // the folder, its breaks written as \n and \r.
    if (!HoldsLineBreak(folder))
        return false;
    Prompts().ShowMessage(message.arg(DisplayedFileNameInText(LineBreaksShown(folder))));
    return true;
}

QString OutputFolderWithLineBreak()
{
    return QCoreApplication::translate("TFLBatchFrm",
                                       "The output folder \"%1\" holds a line break. Choose a folder without one.");
}

} // namespace

TFLBatchFrm::TFLBatchFrm(QWidget *parent) : QWidget(parent)
{
    setObjectName("FLBatchFrm");
    setWindowTitle("Qor :: Ferolux2 :: BatchConverter");
    setMinimumSize(900, 700);
    setAcceptDrops(true);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(8, 8, 8, 8);
    column->setSpacing(6);
    column->addWidget(BuildModeBar());
    PageControl1 = new QStackedWidget(this);
    PageControl1->setObjectName("PageControl1");
    TS_Batch_Explorer = BuildExplorerPage();
    TS_Batch_RenameOpt = BuildRenamePage();
    TS_Batch_Output = BuildOutputPage();
    TS_Batch_ImageConverter = BuildConverterPage();
    TS_Batch_Organize = BuildOrganizePage();
    // The stacked widget's indexes follow this order, but the code in this file always switches
    // pages by widget, never by index.
    for (QWidget *page :
         {TS_Batch_Explorer, TS_Batch_RenameOpt, TS_Batch_Output, TS_Batch_ImageConverter, TS_Batch_Organize})
        PageControl1->addWidget(page);
    column->addWidget(PageControl1, 1);
    resize(1000, 760);

    ConnectModeButtons();
    // The watermark controls are reloaded from the configuration file each time the converter page
    // comes to the front, so values stored meanwhile, such as a font chosen in the dialog, show
    // there.
    connect(PageControl1, &QStackedWidget::currentChanged, this, [this] {
        if (PageControl1->currentWidget() == TS_Batch_ImageConverter)
            TS_Batch_ImageConverterShow();
    });
    connect(ComboBox2, &QComboBox::currentIndexChanged, this, &TFLBatchFrm::ComboBox2Change);
    connect(Btn_Advanced1, &QPushButton::clicked, this, &TFLBatchFrm::Btn_Advanced1Click);
    connect(ShellTreeView1, &TBatchFolderTree::PathChanged, this, &TFLBatchFrm::ShellTreeView1Change);
    connect(ShellListView1, &TBatchFileList::KeyPressed, this, &TFLBatchFrm::ShellListView1KeyDown);
    // The main window's close ends the program; a conversion under way stops after its current file.
    connect(qGuiApp, &QGuiApplication::lastWindowClosed, this, [this] { closing_ = true; });
    FormCreate();
}

void TFLBatchFrm::ConnectModeButtons()
{
    // Every job mode and rename sub-mode button reports through one handler, which tells them
    // apart by their Tag property.
    for (TBGRAThemeRadioButton *button : {BRB_BatchMode_Rename, BRB_BatchMode_RenameDir, BRB_BatchMode_Organize,
                                          BRB_BatchMode_Plugins, BRB_BatchMode_Conversion, BRB_BatchMode_Rename_Scheme,
                                          BRB_BatchMode_Rename_CustomET, BRB_BatchMode_Rename_Numeric})
        connect(button, &QRadioButton::toggled, this, [this, button] { BRB_BatchMode_ConversionChange(button); });
    connect(CB_PluginList, &QComboBox::currentIndexChanged, this,
            [this] { BRB_BatchMode_ConversionChange(CB_PluginList); });
}

void TFLBatchFrm::StoreChoice(const std::function<void(TIniFile &)> &write)
{
    // The controls a show restores report their changes like a user's, but the file holds these values
    // already: storing them again could only fail, and that would be reported for no change the user made.
    if (restoringSettings_)
        return;
    const auto store = [&write] { TIniFile::WriteKeys(CFGFile, write); };
    // While no failure has been reported, the store goes through ShowingWriteErrors, and its false
    // result marks the failure as reported. After that, later failures are swallowed until a store
    // succeeds and clears the flag, so the next failure is reported again.
    if (!unstoredChoiceReported_) {
        unstoredChoiceReported_ = !ShowingWriteErrors(CFGFile, store);
        return;
    }
    // A caught exception leaves the flag set. A user who changes several controls while the file
    // cannot be written sees one message, not one for each change.
    try {
        store();
        unstoredChoiceReported_ = false;
    } catch (const std::exception &) {
    }
}

void TFLBatchFrm::ConnectMainWindow(QTreeWidget *pluginList, const QString &exifToolPath, const QString &pluginFolder)
{
    pluginList_ = pluginList;
    exifToolPath_ = exifToolPath;
    // An empty plugin folder falls back to PluginFolder(). Until this is called, pluginList_ stays
    // null and FormShow loads no plugins.
    pluginFolder_ = pluginFolder.isEmpty() ? PluginFolder() : pluginFolder;
}

void TFLBatchFrm::FormCreate()
{
    ComboBoxEx1->setEnabled(false);
    ShellListView1->SetRoot(QDir::homePath());
}

void TFLBatchFrm::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Only a show that the program asks for reloads the settings. A spontaneous show, sent by the
    // window system when the window is restored or uncovered, leaves the user's current choices in
    // place.
    if (!event->spontaneous())
        FormShow();
}

void TFLBatchFrm::FormShow()
{
    // Settings come first, then the watermark controls, then the plugin list. The list is cleared
    // before each load so that showing the window again does not add the tools a second time.
    RestoreBatchSettings();
    TS_Batch_ImageConverterShow();
    CB_PluginList->clear();
    if (pluginList_)
        LoadBatchConverterPlugins(pluginList_, CB_PluginList, pluginFolder_);
    ShellTreeView1->SetPath(QDir::homePath());
    ShellListView1->Sort();
}

void TFLBatchFrm::RestoreBatchSettings()
{
    {
        // Each setter below emits its change signal as a user's edit would. The rollback raises
        // restoringSettings_ for this block only, so StoreChoice skips those writes, and it lowers
        // the flag again even if a read throws.
        const QScopedValueRollback<bool> restoring(restoringSettings_, true);
        const TIniFile config(CFGFile);
        CheckByTag({BRB_BatchMode_Rename, BRB_BatchMode_RenameDir, BRB_BatchMode_Organize, BRB_BatchMode_Plugins,
                    BRB_BatchMode_Conversion},
                   config.ReadInteger(BatchSection, "BatchMode", 1));
        CheckByTag({BRB_BatchMode_Rename_Scheme, BRB_BatchMode_Rename_CustomET, BRB_BatchMode_Rename_Numeric},
                   config.ReadInteger(BatchSection, "Batch_Rename_Mode", 50));
        CB_BatchMode_Rename_Scheme->setCurrentIndex(config.ReadInteger(BatchSection, "Batch_Rename_Scheme", 0));
        Edt_Batch_Rename_CustomET->setText(config.ReadString(BatchSection, "Batch_Rename_CustomET_Command", " "));
        SE_BatchMode_Rename_Numeric_Increment->setValue(
            config.ReadInteger(BatchSection, "Batch_Rename_Numeric_Increment", 1));
        SE_BatchMode_Rename_Numeric_Start->setValue(config.ReadInteger(BatchSection, "Batch_Rename_Numeric_Start", 0));
        CheckByTag({CB_Resize_WH, CB_Resize_L, CB_Resize_S, CB_Resize_Percent},
                   config.ReadInteger(BatchSection, "Batch_Resize_Mode", 1));
        WH_Width->setValue(config.ReadInteger(BatchSection, "Batch_Resize_Width", 100));
        WH_Height->setValue(config.ReadInteger(BatchSection, "Batch_Resize_Height", 100));
        LongSide->setValue(config.ReadInteger(BatchSection, "Batch_Resize_Long", 100));
        ShortSide->setValue(config.ReadInteger(BatchSection, "Batch_Resize_Short", 100));
        Percent_Width->setValue(config.ReadInteger(BatchSection, "Batch_Resize_PWidth", 100));
        Percent_Height->setValue(config.ReadInteger(BatchSection, "Batch_Resize_PHeight", 100));
        TBtn_AspectRatio->SetChecked(config.ReadBool(BatchSection, "Batch_Resize_AspectRatio", false));
        // Setting the index fires ComboBox2Change, whose store is skipped while restoring.
        ComboBox2->setCurrentIndex(config.ReadInteger(BatchSection, "ImageFormat_Save", 1));
        Organize_Edt_InputPath->setText(config.ReadString(OrganizeSection, "InputPath", ""));
        Organize_TB_SubDirs->SetChecked(config.ReadBool(OrganizeSection, "IncludeSubDirs", false));
        Organize_TB_CopyFiles->SetChecked(config.ReadBool(OrganizeSection, "CopyFiles", false));
    }
    // These steps are outside the block: the page and the output folder are not stored choices. On
    // every show the output folder is reset to the home folder rather than restored.
    PageControl1->setCurrentWidget(TS_Batch_Explorer);
    Edt_OutputDir->setText(HomeFolderWithSeparator());
    ShellListView1->Sort();
}

void TFLBatchFrm::TS_Batch_ImageConverterShow()
{
    const TIniFile config(CFGFile);
    // A raised button shows a style as on, a flat one as off.
    const auto indicate = [](QPushButton *indicator, bool on) { indicator->setFlat(!on); };
    for (QPushButton *indicator : {SpeedButton6, SpeedButton7, SpeedButton8})
        indicate(indicator, false);
    Watermark_Lbl_FName->setText(config.ReadString(WatermarkSection, "TextFontName", "Default"));
    Watermark_Lbl_FSize->setValue(config.ReadInteger(WatermarkSection, "TextFontSize", 12));
    Panel5->SetStoredValue(config.ReadInteger(WatermarkSection, "TextFontColor", 255));
    indicate(SpeedButton6, config.ReadBool(WatermarkSection, "TextFontStyleBold", false));
    indicate(SpeedButton7, config.ReadBool(WatermarkSection, "TextFontStyleItalic", false));
    indicate(SpeedButton8, config.ReadBool(WatermarkSection, "TextFontStyleUnderline", false));
    TextW_X->setValue(config.ReadInteger(WatermarkSection, "TextPositionX", 5));
    TextW_Y->setValue(config.ReadInteger(WatermarkSection, "TextPositionY", 5));
    TB_WatermarkText->SetChecked(config.ReadBool(WatermarkSection, "TextWEnabled", false));
    TB_WatermarkImage->SetChecked(config.ReadBool(WatermarkSection, "ImageWEnabled", false));
    // The text is set only when the key exists. A field with no stored text keeps whatever it
    // holds.
    if (config.ValueExists(WatermarkSection, "TextString"))
        Watermark_Text_TextToPrint->setText(config.ReadString(WatermarkSection, "TextString", ""));
    Watermark_ImagePath->setText(config.ReadString(WatermarkSection, "ImagePath", ""));
    ImageW_X->setValue(config.ReadInteger(WatermarkSection, "ImagePositionX", 5));
    ImageW_Y->setValue(config.ReadInteger(WatermarkSection, "ImagePositionY", 5));
    CheckByTag({RB_PosTopLeft, RB_PosBottomLeft, RB_PosCener, RB_PosTopRight, RB_PosBottomRight},
               config.ReadInteger(WatermarkSection, "ImageBasePosition", 0));
    // The listed controls take the window's text colour for their text, so it follows the window's
    // palette.
    const QColor windowText = palette().color(QPalette::WindowText);
    for (QWidget *control :
         std::initializer_list<QWidget *>{ShellListView1, Edt_OutputDir, ComboBox2, List_BatchFiles, CB_PluginList}) {
        QPalette colours = control->palette();
        colours.setColor(QPalette::Text, windowText);
        control->setPalette(colours);
    }
}

void TFLBatchFrm::BRB_BatchMode_ConversionChange(QObject *sender)
{
    // The Tag property is read for every sender. Each kind of control maps its own tags to its own
    // keys, and any tag outside those ranges stores nothing.
    const int tag = sender->property("Tag").toInt();
    if (auto *button = qobject_cast<TBGRAThemeRadioButton *>(sender)) {
        // The unchecked button of a group reports first and the checked one last; only the last is stored.
        if (!button->isChecked())
            return;
        // Tags 1 to 5 are the job modes, which also change the browser's mask; tags 50 to 52 are
        // the rename sub-modes.
        if (tag >= 1 && tag <= 5) {
            StoreChoice([tag](TIniFile &config) { config.WriteInteger(BatchSection, "BatchMode", tag); });
            UpdateMask();
        } else if (tag >= 50 && tag <= 52) {
            StoreChoice([tag](TIniFile &config) { config.WriteInteger(BatchSection, "Batch_Rename_Mode", tag); });
        }
    } else if (auto *edit = qobject_cast<QSpinBox *>(sender)) {
        const int value = edit->value();
        // Spin box tag 0 stores the numeric start and tag 1 the increment.
        if (tag == 0)
            StoreChoice(
                [value](TIniFile &config) { config.WriteInteger(BatchSection, "Batch_Rename_Numeric_Start", value); });
        else if (tag == 1)
            StoreChoice([value](TIniFile &config) {
                config.WriteInteger(BatchSection, "Batch_Rename_Numeric_Increment", value);
            });
    } else if (auto *text = qobject_cast<QLineEdit *>(sender); text && tag == 10) {
        const QString command = text->text();
        StoreChoice([&command](TIniFile &config) {
            config.WriteString(BatchSection, "Batch_Rename_CustomET_Command", command);
        });
    }
}

void TFLBatchFrm::CB_BatchMode_Rename_SchemeChange()
{
    const int scheme = CB_BatchMode_Rename_Scheme->currentIndex();
    StoreChoice([scheme](TIniFile &config) { config.WriteInteger(BatchSection, "Batch_Rename_Scheme", scheme); });
}

void TFLBatchFrm::ComboBox2Change()
{
    const int format = ComboBox2->currentIndex();
    StoreChoice([format](TIniFile &config) { config.WriteInteger(BatchSection, "ImageFormat_Save", format); });
}

void TFLBatchFrm::UpdateMask()
{
    // This runs on each job-mode change. Only conversion mode filters the browser by the format
    // table's mask; every other mode shows all files.
    ShellListView1->SetMask(BatchBrowserMask(BRB_BatchMode_Conversion->isChecked()));
}

void TFLBatchFrm::UpdateCount()
{
    Label3->setText(QString::number(List_BatchFiles->count()));
}

void TFLBatchFrm::AddBatchEntries(const QStringList &paths)
{
    // One insertion for all: an item made with the list as its parent costs a search through the whole list,
    // which made a drop of 200,000 files take seconds.
    const int first = List_BatchFiles->count();
    QStringList shownNames;
    shownNames.reserve(paths.size());
    for (const QString &path : paths)
        shownNames << DisplayedFileName(path);
    // insertItems puts the names at rows first to first + n − 1 in the order of paths, so row
    // first + i receives paths[i] as its real path below.
    List_BatchFiles->insertItems(first, shownNames);
    for (qsizetype entry = 0; entry < paths.size(); ++entry)
        List_BatchFiles->item(first + static_cast<int>(entry))->setData(BatchEntryPathRole, paths[entry]);
}

QStringList TFLBatchFrm::BatchFiles() const
{
    QStringList entries;
    // The path comes from the data role, not from the shown text, so a name the screen cannot show
    // still reaches the jobs unchanged.
    for (int row = 0; row < List_BatchFiles->count(); ++row)
        entries << List_BatchFiles->item(row)->data(BatchEntryPathRole).toString();
    return entries;
}

void TFLBatchFrm::Btn_File_AddClick(int tag)
{
    switch (tag) {
    case 1:
        // In folder-rename mode the entry is the browser's current folder itself, not the files
        // selected in it.
        if (BRB_BatchMode_RenameDir->isChecked())
            AddBatchEntries({ShellListView1->Root()});
        else
            AddBatchEntries(ShellListView1->SelectedPaths());
        break;
    case 2:
        AddBatchEntries(ShellListView1->AllPaths());
        break;
    case 3:
        // Rows are removed from the bottom up, so taking one does not shift the rows still to be
        // checked. takeItem hands the item over, hence the delete.
        for (int row = List_BatchFiles->count() - 1; row >= 0; --row)
            if (List_BatchFiles->item(row)->isSelected())
                delete List_BatchFiles->takeItem(row);
        break;
    case 4:
        List_BatchFiles->clear();
        break;
    // Tags 100 to 103 only switch pages. The count is refreshed after every tag, page switches
    // included.
    case 100:
        PageControl1->setCurrentWidget(TS_Batch_Explorer);
        break;
    case 101:
        PageControl1->setCurrentWidget(TS_Batch_RenameOpt);
        break;
    case 102:
        PageControl1->setCurrentWidget(TS_Batch_ImageConverter);
        break;
    case 103:
        PageControl1->setCurrentWidget(TS_Batch_Organize);
        break;
    default:
        break;
    }
    UpdateCount();
}

void TFLBatchFrm::FormDropFiles(const QStringList &fileNames)
{
    AddBatchEntries(fileNames);
    UpdateCount();
}

void TFLBatchFrm::dragEnterEvent(QDragEnterEvent *event)
{
    // A drag is accepted only when it carries at least one local file, so any other data is
    // refused at the cursor.
    if (!DroppedLocalFiles(event->mimeData()).isEmpty())
        event->acceptProposedAction();
}

void TFLBatchFrm::dropEvent(QDropEvent *event)
{
    FormDropFiles(DroppedLocalFiles(event->mimeData()));
    event->acceptProposedAction();
}

void TFLBatchFrm::Btn_OkClick()
{
    ShowingErrors([this] { StoreConverterSettings(); });
}

void TFLBatchFrm::StoreConverterSettings()
{
    TIniFile::WriteKeys(CFGFile, [this](TIniFile &config) {
        // A resize mode and a base position are written only when a button of their group is
        // checked, so an empty group keeps the stored value.
        const int resizeMode = CheckedTag({CB_Resize_WH, CB_Resize_L, CB_Resize_S, CB_Resize_Percent});
        if (resizeMode >= 0)
            config.WriteInteger(BatchSection, "Batch_Resize_Mode", resizeMode);
        config.WriteInteger(BatchSection, "Batch_Resize_Width", WH_Width->value());
        config.WriteInteger(BatchSection, "Batch_Resize_Height", WH_Height->value());
        config.WriteInteger(BatchSection, "Batch_Resize_Long", LongSide->value());
        config.WriteInteger(BatchSection, "Batch_Resize_Short", ShortSide->value());
        config.WriteInteger(BatchSection, "Batch_Resize_PWidth", Percent_Width->value());
        config.WriteInteger(BatchSection, "Batch_Resize_PHeight", Percent_Height->value());
        config.WriteBool(BatchSection, "Batch_Resize_AspectRatio", TBtn_AspectRatio->Checked());
        // The font name and styles are not written here; the font dialog stores them as soon as a
        // font is chosen.
        config.WriteInteger(WatermarkSection, "TextFontSize", Watermark_Lbl_FSize->value());
        config.WriteString(WatermarkSection, "TextString", Watermark_Text_TextToPrint->text());
        config.WriteBool(WatermarkSection, "TextWEnabled", TB_WatermarkText->Checked());
        config.WriteInteger(WatermarkSection, "TextFontColor", Panel5->StoredValue());
        config.WriteInteger(WatermarkSection, "TextPositionX", TextW_X->value());
        config.WriteInteger(WatermarkSection, "TextPositionY", TextW_Y->value());
        config.WriteBool(WatermarkSection, "ImageWEnabled", TB_WatermarkImage->Checked());
        config.WriteString(WatermarkSection, "ImagePath", Watermark_ImagePath->text());
        config.WriteInteger(WatermarkSection, "ImagePositionX", ImageW_X->value());
        config.WriteInteger(WatermarkSection, "ImagePositionY", ImageW_Y->value());
        const int basePosition =
            CheckedTag({RB_PosTopLeft, RB_PosBottomLeft, RB_PosCener, RB_PosTopRight, RB_PosBottomRight});
        if (basePosition >= 0)
            config.WriteInteger(WatermarkSection, "ImageBasePosition", basePosition);
    });
}

void TFLBatchFrm::Organize_Btn_OKClick()
{
    ShowingErrors([this] {
        TIniFile::WriteKeys(CFGFile, [this](TIniFile &config) {
            config.WriteString(OrganizeSection, "InputPath", Organize_Edt_InputPath->text());
            config.WriteBool(OrganizeSection, "IncludeSubDirs", Organize_TB_SubDirs->Checked());
            config.WriteBool(OrganizeSection, "CopyFiles", Organize_TB_CopyFiles->Checked());
        });
    });
}

void TFLBatchFrm::SpeedButton5Click()
{
    // The dialog opens on the stored family and on the size field's value taken as points.
    QFont current(Watermark_Lbl_FName->text());
    current.setPointSize(Watermark_Lbl_FSize->value());
    const std::optional<QFont> font = Prompts().FontDialog(current);
    if (!font)
        return;
    const QString name = WatermarkFontName(*font);
    // The screen's vertical resolution converts a font given in pixels to points: 24 px at 96 dpi
    // is stored as 18.
    const int size = WatermarkFontSize(*font, logicalDpiY());
    Watermark_Lbl_FName->setText(name);
    Watermark_Lbl_FSize->setValue(size);
    // The fields are set before the write, so the choice still shows even when storing it fails.
    ShowingErrors([&] {
        TIniFile::WriteKeys(CFGFile, [&](TIniFile &config) {
            config.WriteString(WatermarkSection, "TextFontName", name);
            config.WriteInteger(WatermarkSection, "TextFontSize", size);
            config.WriteBool(WatermarkSection, "TextFontStyleBold", font->bold());
            config.WriteBool(WatermarkSection, "TextFontStyleItalic", font->italic());
            config.WriteBool(WatermarkSection, "TextFontStyleUnderline", font->underline());
        });
    });
    // The style indicators follow the chosen font whether or not the store succeeded.
    SpeedButton6->setFlat(!font->bold());
    SpeedButton7->setFlat(!font->italic());
    SpeedButton8->setFlat(!font->underline());
}

void TFLBatchFrm::Panel5Click()
{
    // A cancelled dialog gives no value, and the colour stays.
    if (const std::optional<QColor> colour = Prompts().ColorDialog(Panel5->Color()))
        Panel5->SetColor(*colour);
}

void TFLBatchFrm::SpeedButton9Click()
{
    FileDialogRequest request;
    request.filter = "Bitmap Files (*.bmp);;JPEG Files (*.jpeg *.jpg *.jpe *.jfif);;Tagged Image File Format "
                     "Files (*.tif *.tiff);;Portable Network Graphics (*.png)";
    request.filterIndex = 4;
    const QString fileName = Prompts().OpenFileName(request);
    if (!fileName.isEmpty())
        Watermark_ImagePath->setText(fileName);
}

void TFLBatchFrm::SpeedButton3Click(int tag)
{
    const QString folder = Prompts().FolderName({});
    if (folder.isEmpty())
        return;
    // The output folder gets a trailing "/" because the conversion appends file names to it. The
    // input folder is kept as chosen.
    if (tag == 0)
        Edt_OutputDir->setText(folder + "/");
    else if (tag == 1)
        Organize_Edt_InputPath->setText(folder);
}

void TFLBatchFrm::Btn_Advanced1Click()
{
    // By index, not by caption, so that a translated list still finds its dialog.
    QDialog *dialog = nullptr;
    switch (ComboBox2->currentIndex()) {
    case 1:
        // Index 1 opens the JPEG options and index 7 the WebP ones, while 4, 9 and 10 share the
        // PNM dialog. Every other format has no advanced options, and the click does nothing.
        dialog = Frm_JPEG;
        break;
    case 7:
        dialog = Frm_WEBP;
        break;
    case 4:
    case 9:
    case 10:
        dialog = Frm_PNM;
        break;
    default:
        break;
    }
    if (dialog) {
        MakeTransientFor(*dialog, *this);
        // show() opens the dialog without blocking, so the batch window stays usable while it is
        // open.
        dialog->show();
    }
}

void TFLBatchFrm::ShellTreeView1Change()
{
    const QString folder = ShellTreeView1->Path();
    Edt_Path->setText(DisplayedFileName(folder));
    // An empty path leaves the file list's root where it was.
    if (!folder.isEmpty())
        ShellListView1->SetRoot(folder);
}

void TFLBatchFrm::ShellListView1KeyDown(int key)
{
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        const QStringList selected = ShellListView1->SelectedPaths();
        // Enter opens a single selected folder. Any other key, or a selection of files, only
        // refreshes the path field from the list's root.
        if (selected.size() == 1 && QFileInfo(selected.first()).isDir())
            ShellListView1->SetRoot(selected.first());
    }
    Edt_Path->setText(DisplayedFileName(ShellListView1->Root()));
}

void TFLBatchFrm::Btn_StartBatchClick()
{
    // One job starts per click, the first checked mode winning. Rename and folder rename start
    // exiftool only in the scheme sub-mode; the custom command and numeric sub-modes start nothing
    // here.
    if (BRB_BatchMode_Conversion->isChecked())
        StartConversion();
    else if ((BRB_BatchMode_Rename->isChecked() || BRB_BatchMode_RenameDir->isChecked()) &&
             BRB_BatchMode_Rename_Scheme->isChecked())
        StartRename();
    else if (BRB_BatchMode_Organize->isChecked())
        StartOrganize();
    else if (BRB_BatchMode_Plugins->isChecked())
        StartPluginTools();
}

void TFLBatchFrm::AppendLog(const QString &line)
{
    Memo_Batch_Output->appendPlainText(line);
}

void TFLBatchFrm::StartConversion()
{
    const QString folder = Edt_OutputDir->text();
    if (RefusedForLineBreak(OutputFolderWithLineBreak(), folder))
        return;
    // Creating "" succeeds without a word, so the empty text is caught first.
    if (folder.isEmpty()) {
        Prompts().ShowMessage(tr("Cannot create empty directory"));
        return;
    }
    Memo_Batch_Output->clear();
    PageControl1->setCurrentWidget(TS_Batch_Output);
    try {
        // ForceDirectories creates the folder along with any missing parents. A failure is both
        // logged and shown, and nothing is converted.
        ForceDirectories(folder);
    } catch (const EInOutError &error) {
        const QString message = QString::fromStdString(error.what());
        AppendLog(message);
        Prompts().ShowMessage(message);
        return;
    }
    // The field is rewritten with a trailing separator, which outputFolder requires, and the
    // settings below read that text.
    Edt_OutputDir->setText(IncludeTrailingSeparator(folder));

    TBatchConversionSettings settings;
    // The watermark text, font, colour and positions come from the configuration file, so edits to
    // those fields not yet stored with OK are not used. The format, entries, folder, resize, both
    // watermark switches and the picture path are taken from the controls as they are now.
    ReadConversionSettings(TIniFile(CFGFile), settings);
    settings.formatIndex = ComboBox2->currentIndex();
    settings.entries = BatchFiles();
    settings.outputFolder = Edt_OutputDir->text();
    settings.resize = ResizeRequest();
    settings.textWatermarkOn = TB_WatermarkText->Checked();
    settings.pictureWatermarkOn = TB_WatermarkImage->Checked();
    settings.picturePath = Watermark_ImagePath->text();

    // Clicks and keys held back until the run ends would act on the window as it is then: a click on Start
    // would start the whole run again. Disabled controls drop them instead, so every event can be handled
    // between files, the log showing line by line and the main window's close arriving.
    setEnabled(false);
    // The run lives in this call: the click's handler returns only when every file is done,
    // Prepare refuses, or the window closes.
    TBatchConversion run(std::move(settings), [this](const QString &line) { AppendLog(line); });
    if (run.Prepare()) {
        // closing_ is checked before each file, so a close stops the run after the file in hand.
        // When Prepare returns false the loop is skipped and the window is only enabled again.
        for (size_t file = 0; file < run.Count() && !closing_; ++file) {
            run.ConvertFile(file);
            // Handling events here shows each log line as it is written and lets the close signal
            // set closing_.
            QCoreApplication::processEvents();
        }
    }
    setEnabled(true);
}

TResizeRequest TFLBatchFrm::ResizeRequest() const
{
    TResizeRequest request;
    const int mode = CheckedTag({CB_Resize_WH, CB_Resize_L, CB_Resize_S, CB_Resize_Percent});
    // Tags 1 to 4 become the TResizeMode values WidthHeight to Percent, so tag 2 gives LongSide.
    // No checked button, or any other tag, means no resize.
    request.mode = mode >= 1 && mode <= 4 ? static_cast<TResizeMode>(mode) : TResizeMode::None;
    request.width = WH_Width->value();
    request.height = WH_Height->value();
    request.longSide = LongSide->value();
    request.shortSide = ShortSide->value();
    request.percentWidth = Percent_Width->value();
    request.percentHeight = Percent_Height->value();
    request.keepAspectRatio = TBtn_AspectRatio->Checked();
    return request;
}

void TFLBatchFrm::StartRename()
{
    const int scheme = CB_BatchMode_Rename_Scheme->currentIndex();
    // A scheme index outside the list starts nothing and says nothing.
    if (RenameSchemeArguments(scheme).isEmpty())
        return;
    // Entries whose names would break a list line, or would lose a copy-number code, are kept out
    // of the bytes and logged below instead.
    const ListFileContent content = BatchListFileContent(BatchFiles(), RenameSchemeCarries(scheme));
    std::shared_ptr<TBatchListFile> listFile;
    // The list file goes in the temporary folder. A failure to create or write it is shown, and no
    // program starts.
    if (!ShowingErrors([&] { listFile = std::make_shared<TBatchListFile>(ForceTempDir(), content.bytes); }))
        return;
    Memo_Batch_Output->clear();
    for (const QString &skipped : content.lineBreaks)
        AppendLog(
            tr("Not renamed, the name holds a line break: %1").arg(DisplayedFileNameInText(LineBreaksShown(skipped))));
    for (const QString &skipped : content.copyNumberCodes)
        AppendLog(NotKeptForCopyNumberCode(tr("Not renamed"), skipped));
    // exiftool runs in the browser's folder. The shared list file travels with the sequence and is
    // removed when the sequence ends.
    StartRuns({{exifToolPath_, RenameArguments(scheme, listFile->Path()), ShellListView1->Root()}},
              TRunEnd::RereadFolder, listFile);
}

void TFLBatchFrm::StartOrganize()
{
    OrganizeRequest request;
    request.outputDir = Edt_OutputDir->text();
    request.inputFolder = Organize_Edt_InputPath->text();
    request.includeSubfolders = Organize_TB_SubDirs->Checked();
    request.copyFiles = Organize_TB_CopyFiles->Checked();
    // The output folder is checked first, so when both folders hold a break only its message
    // shows.
    if (RefusedForLineBreak(OutputFolderWithLineBreak(), request.outputDir) ||
        RefusedForLineBreak(tr("The input folder \"%1\" holds a line break. Choose a folder without one."),
                            request.inputFolder))
        return;
    // The folder becomes part of exiftool's date format, and after the date fields exiftool reads "%d", "%f", "%e"
    // and "%c" as codes of its own, which have no escape: the photos would land in another folder.
    if (request.outputDir.contains('%')) {
        Prompts().ShowMessage(tr("The output folder \"%1\" holds a \"%\", which exiftool would read as a date or "
                                 "file name field. Choose a folder without it.")
                                  .arg(DisplayedFileNameInText(request.outputDir)));
        return;
    }
    Memo_Batch_Output->clear();
    // exiftool runs in the file list's folder, where a relative input folder starts.
    if (!request.inputFolder.isEmpty()) {
        // filePath keeps an absolute input folder as it is and joins a relative one to the
        // browser's folder, the folder exiftool starts in.
        const QString inputFolder = QDir(ShellListView1->Root()).filePath(request.inputFolder);
        for (const QString &skipped :
             FilesCarryingCopyNumberCode(inputFolder, request.includeSubfolders, CarriedName::WholeName))
            AppendLog(NotKeptForCopyNumberCode(tr("Not moved"), skipped));
    }
    StartRuns({{exifToolPath_, OrganizeArguments(request), ShellListView1->Root()}}, TRunEnd::RereadFolder);
}

void TFLBatchFrm::StartPluginTools()
{
    const int tool = CB_PluginList->currentIndex();
    // The three plugin tables are indexed by the list's position. A position missing from any
    // table, or no selection (-1), starts nothing.
    if (tool < 0 || tool >= BatchExecPaths.size() || tool >= BatchParamTemplates.size() ||
        tool >= BatchExecuteModes.size())
        return;
    if (RefusedForLineBreak(OutputFolderWithLineBreak(), Edt_OutputDir->text()))
        return;
    const BatchToolInput input{BatchFiles(), Edt_OutputDir->text(), QCoreApplication::applicationFilePath()};
    // The plan holds one argument list per program run and names the entries it leaves out for a
    // double quote.
    const BatchToolPlan plan = PlanBatchToolRuns(BatchParamTemplates[tool], BatchExecuteModes[tool], input);
    std::vector<TProgramRun> runs;
    for (const QStringList &arguments : plan.runs)
        runs.push_back({BatchExecPaths[tool], arguments, QString()});
    // With no runs nothing starts and the log is left as it was.
    if (runs.empty())
        return;
    Memo_Batch_Output->clear();
    for (const QString &skipped : plan.quoteHolders)
        AppendLog(tr("Not handed to the tool, the name holds a double quote that would split the list of files: %1")
                      .arg(DisplayedFileNameInText(skipped)));
    // Plugin tools keep the browser's folder as it is, while rename and organize reread it when
    // they end.
    StartRuns(std::move(runs), TRunEnd::KeepFolder);
}

void TFLBatchFrm::StartRuns(std::vector<TProgramRun> runs, TRunEnd end, std::shared_ptr<TBatchListFile> listFile)
{
    PageControl1->setCurrentWidget(TS_Batch_Output);
    // The programs' output goes on at the very end of the log: lines logged before them end there first.
    if (!Memo_Batch_Output->document()->isEmpty())
        Memo_Batch_Output->appendPlainText(QString());
    // Start stays disabled until the sequence's end callback runs.
    Btn_StartBatch->setEnabled(false);
    // The sequence holds the list file until its end: removed here once the programs have ended, or with the
    // sequence when it is stopped before.
    StartProgramSequence(std::move(runs), Memo_Batch_Output, [window = QPointer<TFLBatchFrm>(this), end, listFile] {
        if (listFile)
            listFile->Remove();
        // The window pointer is guarded, so a window that is gone before the programs end is not
        // touched; the list file is still removed above.
        if (!window)
            return;
        // Only jobs that move or rename files reread the folder, so the browser shows their new
        // names.
        if (end == TRunEnd::RereadFolder)
            window->ShellListView1->Reread();
        window->Btn_StartBatch->setEnabled(true);
    });
}
