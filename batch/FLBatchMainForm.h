#pragma once

#include <QWidget>
#include <functional>
#include <memory>
#include <vector>

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;
class QStackedWidget;
class QTreeWidget;
class TBatchFileList;
class TBatchListFile;
class TBatchFolderTree;
class TBGRAThemeRadioButton;
class TColorPanel;
class TIniFile;
class TQorToogleButton;
class TSpeedButton;
struct TProgramRun;
struct TResizeRequest;

// The batch window: a list of files and one job run on them (conversion, renaming or sorting through
// exiftool, or a plugin's batch tool), with the settings of each job kept in the configuration file. It
// is created hidden at start-up and shown, never modal, from the main window.
class TFLBatchFrm : public QWidget {
    Q_OBJECT
public:
    explicit TFLBatchFrm(QWidget *parent = nullptr);

    // The main window's plugin list (the batch tools come from it and the plugin folder at every show) and
    // its exiftool command, handed over once both windows exist.
    void ConnectMainWindow(QTreeWidget *pluginList, const QString &exifToolPath,
                           const QString &pluginFolder = QString());

    // The handlers, public so that tests can run them as a user's action would.
    void FormCreate();
    void FormShow();
    void RestoreBatchSettings();
    void TS_Batch_ImageConverterShow();
    void BRB_BatchMode_ConversionChange(QObject *sender);
    void CB_BatchMode_Rename_SchemeChange();
    void ComboBox2Change();
    void Btn_File_AddClick(int tag);
    void FormDropFiles(const QStringList &fileNames);
    void Btn_OkClick();
    void Organize_Btn_OKClick();
    void SpeedButton5Click();
    void Panel5Click();
    void SpeedButton9Click();
    void SpeedButton3Click(int tag);
    void Btn_Advanced1Click();
    void ShellTreeView1Change();
    void ShellListView1KeyDown(int key);
    void Btn_StartBatchClick();

    // The batch list, one full path per entry.
    QStringList BatchFiles() const;

    TBGRAThemeRadioButton *BRB_BatchMode_Rename = nullptr;
    TBGRAThemeRadioButton *BRB_BatchMode_RenameDir = nullptr;
    TBGRAThemeRadioButton *BRB_BatchMode_Organize = nullptr;
    TBGRAThemeRadioButton *BRB_BatchMode_Plugins = nullptr;
    TBGRAThemeRadioButton *BRB_BatchMode_Conversion = nullptr;
    QComboBox *CB_PluginList = nullptr;
    QComboBox *ComboBox2 = nullptr;
    QPushButton *Btn_Advanced1 = nullptr;
    QLineEdit *Edt_OutputDir = nullptr;
    TSpeedButton *SpeedButton3 = nullptr;
    QPushButton *Btn_StartBatch = nullptr;
    QPushButton *Btn_CancelBatch = nullptr;

    QStackedWidget *PageControl1 = nullptr;
    QWidget *TS_Batch_Explorer = nullptr;
    QWidget *TS_Batch_RenameOpt = nullptr;
    QWidget *TS_Batch_Output = nullptr;
    QWidget *TS_Batch_ImageConverter = nullptr;
    QWidget *TS_Batch_Organize = nullptr;

    TBatchFolderTree *ShellTreeView1 = nullptr;
    TBatchFileList *ShellListView1 = nullptr;
    QLineEdit *Edt_Path = nullptr;
    QComboBox *ComboBoxEx1 = nullptr;
    QListWidget *List_BatchFiles = nullptr;
    QLabel *Label3 = nullptr;

    QComboBox *CB_BatchMode_Rename_Scheme = nullptr;
    TBGRAThemeRadioButton *BRB_BatchMode_Rename_Scheme = nullptr;
    TBGRAThemeRadioButton *BRB_BatchMode_Rename_CustomET = nullptr;
    TBGRAThemeRadioButton *BRB_BatchMode_Rename_Numeric = nullptr;
    QLineEdit *Edt_Batch_Rename_CustomET = nullptr;
    QSpinBox *SE_BatchMode_Rename_Numeric_Start = nullptr;
    QSpinBox *SE_BatchMode_Rename_Numeric_Increment = nullptr;

    TBGRAThemeRadioButton *CB_Resize_WH = nullptr;
    TBGRAThemeRadioButton *CB_Resize_L = nullptr;
    TBGRAThemeRadioButton *CB_Resize_S = nullptr;
    TBGRAThemeRadioButton *CB_Resize_Percent = nullptr;
    QSpinBox *WH_Width = nullptr;
    QSpinBox *WH_Height = nullptr;
    QSpinBox *LongSide = nullptr;
    QSpinBox *ShortSide = nullptr;
    QSpinBox *Percent_Width = nullptr;
    QSpinBox *Percent_Height = nullptr;
    TQorToogleButton *TBtn_AspectRatio = nullptr;
    TQorToogleButton *TB_WatermarkText = nullptr;
    TQorToogleButton *TB_WatermarkImage = nullptr;
    QLineEdit *Watermark_Text_TextToPrint = nullptr;
    QLabel *Watermark_Lbl_FName = nullptr;
    QSpinBox *Watermark_Lbl_FSize = nullptr;
    QPushButton *SpeedButton5 = nullptr;
    QPushButton *SpeedButton6 = nullptr;
    QPushButton *SpeedButton7 = nullptr;
    QPushButton *SpeedButton8 = nullptr;
    TColorPanel *Panel5 = nullptr;
    QSpinBox *TextW_X = nullptr;
    QSpinBox *TextW_Y = nullptr;
    QLineEdit *Watermark_ImagePath = nullptr;
    QPushButton *SpeedButton9 = nullptr;
    QSpinBox *ImageW_X = nullptr;
    QSpinBox *ImageW_Y = nullptr;
    TBGRAThemeRadioButton *RB_PosTopLeft = nullptr;
    TBGRAThemeRadioButton *RB_PosBottomLeft = nullptr;
    TBGRAThemeRadioButton *RB_PosCener = nullptr;
    TBGRAThemeRadioButton *RB_PosTopRight = nullptr;
    TBGRAThemeRadioButton *RB_PosBottomRight = nullptr;
    QPushButton *Btn_Ok = nullptr;

    QLineEdit *Organize_Edt_InputPath = nullptr;
    TSpeedButton *Organize_SB_OpenDir = nullptr;
    TQorToogleButton *Organize_TB_SubDirs = nullptr;
    TQorToogleButton *Organize_TB_CopyFiles = nullptr;
    QPushButton *Organize_Btn_OK = nullptr;

    QPlainTextEdit *Memo_Batch_Output = nullptr;

protected:
    void showEvent(QShowEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    QWidget *BuildModeBar();
    QWidget *BuildExplorerPage();
    QWidget *BuildRenamePage();
    QWidget *BuildOutputPage();
    QWidget *BuildConverterPage();
    QWidget *BuildOrganizePage();
    TSpeedButton *ListButton(const char *name, const QString &caption, int tag, QWidget *parent);
    QSpinBox *StoredSpinEdit(const char *name, int tag, QWidget *parent);
    void ConnectModeButtons();

    // Mode and list choices are stored the moment the user changes them; a show that restores them stores
    // nothing. A configuration that cannot be written does not stop the window: the run takes every choice
    // from the window, and the failure is reported once, until a choice can be stored again.
    void StoreChoice(const std::function<void(TIniFile &)> &write);
    void StoreConverterSettings();
    // Appends entries to the batch list.
    void AddBatchEntries(const QStringList &paths);
    void UpdateCount();
    void UpdateMask();
    void StartConversion();
    TResizeRequest ResizeRequest() const;
    void StartRename();
    void StartOrganize();
    void StartPluginTools();
    // Whether the file list is read again once the programs have ended: renaming and sorting move the
    // files it shows.
    enum class TRunEnd { KeepFolder, RereadFolder };
    // Shows the log and runs the programs one after the other; Start stays disabled until the last has
    // ended. The list file the programs read, if any, is removed once they have ended.
    void StartRuns(std::vector<TProgramRun> runs, TRunEnd end, std::shared_ptr<TBatchListFile> listFile = {});
    void AppendLog(const QString &line);

    QTreeWidget *pluginList_ = nullptr;
    QString exifToolPath_ = QStringLiteral("exiftool");
    QString pluginFolder_;
    // Stops a conversion between files once the program is closing.
    bool closing_ = false;
    bool unstoredChoiceReported_ = false;
    bool restoringSettings_ = false;
};

extern TFLBatchFrm *FLBatchFrm;
