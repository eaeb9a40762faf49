/*
 * Builds the real main window and drives its explorer page through widget names, checking the
 * folder tree, the file list, previews and the Exif listing. The fixture points HOME, the working
 * folder and the CfgDir and CFGFile globals at a scratch folder and writes a format table there.
 * TearDown closes the window before restoring each of them. Several tests install a stub exiftool
 * script. Select waits for the list to fill and for the window to handle the selection, and
 * ProcessEventsUntil with RunningWorkerCount waits for background listings to finish.
 */
#include "AppConfig.h"
#include "BGRABitmap.h"
#include "EventLoopWaits.h"
#include "ExifTargets.h"
#include "FLProcess.h"
#include "FakePrompts.h"
#include "MainForm.h"
#include "MainWindowSpies.h"
#include "PictureView.h"
#include "ProgramFormats.h"
#include "QueuedSelections.h"
#include "ShellListView.h"
#include "ShellTreeView.h"
#include "SpeedButton.h"
#include "StubPrograms.h"
#include "UniversalDrawer.h"
#include "WorkerThreads.h"

#include "QtPrinters.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <optional>

namespace {

// The main window with its own explorer and loader, in a scratch home folder that is also the working
// folder with a format table.
class MainFormExplorerTest : public testing::Test {
protected:
    void SetUp() override
    {
        RegisterFormatsAsTheProgramDoes();
        ASSERT_TRUE(home_.isValid());
        savedHome_ = qgetenv("HOME");
        // HOME and the working folder both point at the scratch folder, so the tree and the list
        // start there and the real home is left alone.
        qputenv("HOME", QFile::encodeName(home_.path()));
        savedFolder_ = QDir::currentPath();
        QDir::setCurrent(home_.path());
        savedCfgDir_ = CfgDir;
        savedCfgFile_ = CFGFile;
        CfgDir = home_.filePath("config/");
        CFGFile = CfgDir + "Ferolux2.cfg";
        // The table lists .PNG. Because it sits in the home folder, the table file also counts as
        // one of the list's entries.
        QFile table(home_.filePath("flformats.ini"));
        ASSERT_TRUE(table.open(QIODevice::WriteOnly));
        table.write("[Formats]\n.PNG=0\n");
    }
    void TearDown() override
    {
        // Closed and freed first, while the globals it was made with are still in place.
        if (window_)
            window_->close();
        window_.reset();
        // Clears the Exif targets that pointed at this window's widgets, so no later test reaches
        // them after they are freed.
        AssignExifTargets({});
        CfgDir = savedCfgDir_;
        CFGFile = savedCfgFile_;
        QDir::setCurrent(savedFolder_);
        qputenv("HOME", savedHome_);
    }

    TAppFrm &MakeWindow()
    {
        // Starts from the spy entry points and clears these ones, so the tests check the window's
        // own results for them rather than log_ entries.
        MainWindowEntryPoints entryPoints = SpyEntryPoints(log_);
        entryPoints.showFile = nullptr;
        entryPoints.setExplorerViewStyle = nullptr;
        entryPoints.explorerOpen = nullptr;
        entryPoints.explorerDelete = nullptr;
        entryPoints.explorerRename = nullptr;
        entryPoints.listMetadata = nullptr;
        entryPoints.listMediaInfo = nullptr;
        entryPoints.sortFileList = nullptr;
        entryPoints.refreshFolderTree = nullptr;
        window_ = std::make_unique<TAppFrm>(QString(), std::move(entryPoints));
        window_->show();
        return *window_;
    }
    template <typename T = QWidget> T *Find(const char *name)
    {
        T *widget = window_->findChild<T *>(name);
        EXPECT_NE(widget, nullptr) << name;
        return widget;
    }
    TShellListView *List() { return Find<TShellListView>("ShellListView1"); }
    QAbstractItemView *View() { return List()->ActiveView(); }
    // Waits for the list to show `count` entries, then selects the one named `caption` and lets the page act on it.
    void Select(const QString &caption, int count)
    {
        // count is every entry in the home folder, for example 3 for green.png, broken.png and
        // flformats.ini. The failure message shows the folder, the row count and the first entry.
        ASSERT_TRUE(ProcessEventsUntil([&] { return View()->model()->rowCount(View()->rootIndex()) == count; }))
            << "the list of " << List()->Folder().toStdString() << " shows "
            << View()->model()->rowCount(View()->rootIndex()) << " entries, the first "
            << View()->model()->index(0, 0, View()->rootIndex()).data().toString().toStdString();
        for (int row = 0; row < count; ++row) {
            const QModelIndex index = View()->model()->index(row, 0, View()->rootIndex());
            if (index.data().toString() == caption) {
                // Selects the whole row and waits until the window has handled the selection, so
                // callers can check its effects right away.
                View()->selectionModel()->select(index,
                                                 QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
                ASSERT_TRUE(SelectionsHandled(*window_));
                return;
            }
        }
        FAIL() << "no entry " << caption.toStdString();
    }
    QString WritePng(const QString &name, int width, int height)
    {
        // A solid bitmap is enough, because the tests only check the width of what gets shown.
        TBGRABitmap bitmap(width, height, BGRA(10, 200, 10));
        TUniversalDrawer::SaveToFile(bitmap, home_.filePath(name).toStdString());
        return home_.filePath(name);
    }
    QString ActivePage() { return Find<QStackedWidget>("PageControl1")->currentWidget()->objectName(); }

    QTemporaryDir home_;
    QByteArray savedHome_;
    QString savedFolder_;
    QString savedCfgDir_;
    QString savedCfgFile_;
    FakePrompts prompts_;
    CallLog log_;
    std::unique_ptr<TAppFrm> window_;
};

TEST_F(MainFormExplorerTest, CreationShowsTheHomeFolderAndHandsTheQuickPanelToTheListings)
{
    MakeWindow();
    ASSERT_TRUE(SelectionsHandled(*window_));
    EXPECT_EQ(Find<TShellTreeView>("ShellTreeView1")->SelectedFolder(), home_.path());
    EXPECT_EQ(List()->Folder(), home_.path());
    // The list's text uses the application palette's window text colour.
    EXPECT_EQ(List()->palette().color(QPalette::Text), QApplication::palette().color(QPalette::WindowText));
    EXPECT_EQ(ActivePage(), "TS_Explorer");

    const TExifTargets &targets = ExifTargets();
    EXPECT_EQ(targets.QuickPanel.Exif_Lbl_Camera, Find<QLabel>("Exif_Lbl_Camera"));
    EXPECT_EQ(targets.QuickPanel.Exif_Edt_Copy, Find<QLineEdit>("Exif_Edt_Copy"));
    ASSERT_TRUE(targets.ShellTreeFolder);
    EXPECT_EQ(targets.ShellTreeFolder(), home_.path());
    // These widgets must all sit inside the explorer page.
    for (const char *name : {"Panel7", "Panel8", "Image3", "Panel9", "FastInfo_Lbl_RawRGB", "Panel11", "Panel12",
                             "Image_CMDInput", "CMD_ComboBox", "Edit_cmd_params", "SpeedButton34", "Panel18"})
        EXPECT_TRUE(Find<QWidget>("TS_Explorer")->isAncestorOf(Find<QWidget>(name))) << name;
}

TEST_F(MainFormExplorerTest, SelectingAPngPreviewsItAndOpenShowsItInTheImageView)
{
    TStubPrograms stubs;
    // The quick panel's listing runs exiftool, and this stub just exits without output.
    stubs.Add("exiftool", "exit 0");
    WritePng("green.png", 6, 3);
    MakeWindow();
    Select("green.png", 2);
    EXPECT_EQ(Find<TPictureView>("Image3")->Picture().Width(), 6);
    EXPECT_EQ(window_->ExplorerSelectedFile(), home_.filePath("green.png"));
    EXPECT_EQ(ActivePage(), "TS_Explorer");

    // Btn1 opens the selection in the image view page, which must show the same 6 pixel wide
    // picture.
    Find<TSpeedButton>("Explorer_LV_View_Icons_Btn1")->click();
    EXPECT_EQ(ActivePage(), "TS_ImgView");
    EXPECT_EQ(Find<TPictureView>("Image8")->Picture().Width(), 6);
    EXPECT_TRUE(prompts_.messages.empty());
}

// The box names the file, and the preview no longer shows the picture previewed before.
TEST_F(MainFormExplorerTest, APreviewThatFailsIsShownAsAnErrorAndClearsThePreview)
{
    TStubPrograms stubs;
    stubs.Add("exiftool", "exit 0");
    QFile broken(home_.filePath("broken.png"));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write("not a picture at all");
    broken.close();
    WritePng("green.png", 6, 3);
    MakeWindow();
    // green.png is previewed first, so the test can see the failed preview clear it.
    Select("green.png", 3);
    ASSERT_EQ(Find<TPictureView>("Image3")->Picture().Width(), 6);
    Select("broken.png", 3);
    prompts_.ExpectLoadErrorBox(home_.filePath("broken.png"));
    EXPECT_EQ(Find<TPictureView>("Image3")->Picture().Width(), 0);
}

TEST_F(MainFormExplorerTest, ExifButtonListsTheSelectedFileThenShowsTheMetadataPage)
{
    TStubPrograms stubs;
    // The stub prints one File Name row holding its first argument, and the list splits that row
    // into a name column and a value column.
    stubs.Add("exiftool", "printf 'File Name                       : %s\\n' \"$1\"");
    MakeWindow();
    Find<TSpeedButton>("Explorer_LV_View_Icons_Btn2")->click();
    EXPECT_EQ(ActivePage(), "TS_Explorer") << "nothing selected, nothing listed";

    Select("flformats.ini", 1);
    // The quick panel's listing runs first.
    ASSERT_TRUE(ProcessEventsUntil([] { return RunningWorkerCount() == 0; }));
    Find<TSpeedButton>("Explorer_LV_View_Icons_Btn2")->click();
    EXPECT_EQ(ActivePage(), "TS_Exif");
    auto *list = Find<QTreeWidget>("LV_ExifInfo");
    // The listing runs as a worker; its one row holds the selected path in the value column.
    ASSERT_TRUE(ProcessEventsUntil([] { return RunningWorkerCount() == 0; }));
    ASSERT_EQ(list->topLevelItemCount(), 1);
    EXPECT_EQ(list->topLevelItem(0)->text(1), home_.filePath("flformats.ini"));
}

// With an exiftool that printed without end, Exif froze the window and took memory until none was left. The
// list holds the listing's bounded share, ending with a row that says so, the window answered while its rows
// came, and the tool is gone.
TEST_F(MainFormExplorerTest, ExifButtonOnAToolPrintingWithoutEndKeepsTheWindowAnswering)
{
    TStubPrograms stubs;
    // The stub records its PID in this file and then execs yes, which keeps that PID, so the test
    // can later check that the endless printer is gone.
    const QString pidFile = stubs.PathOf("exiftool.pid");
    // The quick panel's listing asks for its tags by name; only the full listing prints without end.
    stubs.Add("exiftool", R"([ "$1" = -model ] && exit 0; echo $$ > ")" + QFile::encodeName(pidFile) +
                              R"("; exec yes 'Row: value')");
    MakeWindow();
    Select("flformats.ini", 1);
    ASSERT_TRUE(ProcessEventsUntil([] { return RunningWorkerCount() == 0; }));
    auto *list = Find<QTreeWidget>("LV_ExifInfo");
    std::optional<int> rowsWhenAnEventRan;
    // Each insertion posts a queued call. The first call to run records the row count, which shows
    // the event loop turned while rows were still coming.
    QObject::connect(list->model(), &QAbstractItemModel::rowsInserted, list, [&] {
        QMetaObject::invokeMethod(
            list, [&] { rowsWhenAnEventRan = rowsWhenAnEventRan.value_or(list->topLevelItemCount()); },
            Qt::QueuedConnection);
    });

    Find<TSpeedButton>("Explorer_LV_View_Icons_Btn2")->click();
    ASSERT_TRUE(ProcessEventsUntil([] { return RunningWorkerCount() == 0; }));
    // RunOutputLineLimit rows come from the tool, plus one closing row holding RunOutputCutLine.
    // 'Row: value' splits so that column 1 holds value.
    ASSERT_EQ(list->topLevelItemCount(), RunOutputLineLimit + 1);
    EXPECT_EQ(list->topLevelItem(0)->text(1), "value");
    EXPECT_EQ(list->topLevelItem(RunOutputLineLimit)->text(0), RunOutputCutLine);
    ASSERT_TRUE(rowsWhenAnEventRan.has_value());
    // Fewer rows than the limit at the first queued call means the window answered before the
    // listing was done.
    EXPECT_LT(*rowsWhenAnEventRan, RunOutputLineLimit);
    const pid_t tool = ProcessNumberWrittenTo(pidFile);
    ASSERT_GT(tool, 0);
    // The cut-off tool must end rather than keep printing.
    EXPECT_TRUE(ProcessEventsUntil([&] { return !ProcessExists(tool); }));
}

TEST_F(MainFormExplorerTest, ViewStyleButtonsAndTheTreesRefreshReachThePage)
{
    MakeWindow();
    Find<TSpeedButton>("Explorer_LV_View_Icons_Btn")->click();
    auto *icons = qobject_cast<QListView *>(View());
    ASSERT_NE(icons, nullptr);
    EXPECT_EQ(icons->viewMode(), QListView::IconMode);
    EXPECT_EQ(icons->iconSize(), QSize(32, 32));
    Find<TSpeedButton>("Explorer_LV_View_Report_Btn")->click();
    EXPECT_EQ(List()->ViewStyle(), ExplorerViewStyle::Report);

    // MenuItem1 refreshes the folder tree; afterwards the tree reports no selected folder.
    Find<QAction>("MenuItem1")->trigger();
    EXPECT_EQ(Find<TShellTreeView>("ShellTreeView1")->SelectedFolder(), "");
}

} // namespace
