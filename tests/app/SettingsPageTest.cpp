/*
 * Checks the settings page through its widgets and the settings file it writes. The first fixture
 * puts the page alone in a shown window and gives it a plugin folder under a temporary
 * configuration. It records the tag of every button that reaches the page's dispatch callback and
 * every path handed to its plugin-config callback. Tests click buttons, emit the start-page
 * combo's activated signal or call ShowPage. They then read back the settings file, the questions
 * and messages kept in prompts_, and whether the window is enabled. A second fixture builds the
 * whole main window, to check that a stored start page chooses the page that opens next time.
 */
#include "SettingsPage.h"
#include "AppConfig.h"
#include "CaptionMeasure.h"
#include "EventLoopWaits.h"
#include "FakePrompts.h"
#include "FileHelpers.h"
#include "IniFile.h"
#include "IniHelpers.h"
#include "MainForm.h"
#include "SpeedButton.h"
#include "StubPrograms.h"
#include "TemporaryConfig.h"
#include "fl_plugin.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace {

// A file that cannot be opened yields an empty array, so a comparison with expected content fails
// instead of stopping the test.
QByteArray FileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void WriteFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    // ASSERT_TRUE in a void helper returns only from this helper, so the calling test carries on
    // after a failed open.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// The settings page alone in a window of its own, with its plugin folder in a temporary place.
class SettingsPageTest : public testing::Test {
protected:
    // pluginFolder_ can be built from config_ because config_ is declared before it and so is
    // constructed first.
    SettingsPageTest() : pluginFolder_(config_.FilePath("plugins/"))
    {
        // The folder must exist before AddPlugin writes plugin files into it.
        QDir().mkpath(pluginFolder_);
        SettingsPageContext context;
        // The sender is taken to be a TSpeedButton, and its Tag shows which action a click
        // reached.
        context.dispatch = [this](QObject *sender) { tags_.push_back(qobject_cast<TSpeedButton *>(sender)->Tag()); };
        context.pluginFolder = pluginFolder_;
        context.showPluginConfig = [this](const QString &path) { scripts_.push_back(path); };
        // window_ becomes the page's parent, so the page is deleted with the window.
        page_ = new TSettingsPage(std::move(context), &window_);
        (new QVBoxLayout(&window_))->addWidget(page_);
        // Showing the window activates the layout, so the sizes the tests read are laid-out ones.
        window_.show();
    }

    // A missing child is recorded as a failure under its object name, and null is returned to the
    // caller.
    template <typename T = QWidget> T *Find(const char *name)
    {
        T *widget = window_.findChild<T *>(name);
        EXPECT_NE(widget, nullptr) << name;
        return widget;
    }
    // Each top-level row of LV_Paths as "column 0=column 1", in list order: a row with zip and
    // /usr/bin/zip gives "zip=/usr/bin/zip".
    QStringList PathRows()
    {
        QStringList rows;
        for (int i = 0; i < page_->LV_Paths->topLevelItemCount(); ++i)
            rows.append(page_->LV_Paths->topLevelItem(i)->text(0) + "=" + page_->LV_Paths->topLevelItem(i)->text(1));
        return rows;
    }
    void AddPlugin(const QString &fileName, const QByteArray &config)
    {
        // Every plugin file gets a [Config] section: AddPlugin("a.ini", "GUI=1\n") writes
        // "[Config]\nGUI=1\n".
        WriteFile(pluginFolder_ + fileName, "[Config]\n" + config);
    }
    // Lists the plugins and selects the rows given.
    void SelectPlugins(std::initializer_list<int> rows)
    {
        // Clearing first keeps rows from earlier calls from piling up. The row indices given refer
        // to the order in which LoadPluginList adds the files.
        page_->LV_Plugin_List->clear();
        LoadPluginList(page_->LV_Plugin_List, pluginFolder_);
        for (int row : rows)
            page_->LV_Plugin_List->topLevelItem(row)->setSelected(true);
    }

    TemporaryConfig config_;
    FakePrompts prompts_;
    QString pluginFolder_;
    QWidget window_;
    TSettingsPage *page_ = nullptr;
    // One entry per dispatched click, in click order, so back() is the latest.
    std::vector<int> tags_;
    // One entry per settings script the page asked to show.
    std::vector<QString> scripts_;
};

TEST_F(SettingsPageTest, IsLaidOutWithItsSectionsAndButtons)
{
    EXPECT_EQ(Find("ScrollBox2")->width(), 239);
    const struct {
        const char *name;
        int tag;
    } buttons[] = {{"SpeedButton44", 400}, {"SpeedButton14", 401}, {"SpeedButton43", 402},
                   {"SpeedButton1", 350},  {"SpeedButton2", 351},  {"SpeedButton4", 352}};
    // Checking back() after every click ties each listed tag to its own button.
    for (const auto &b : buttons) {
        auto *button = Find<TSpeedButton>(b.name);
        ASSERT_NE(button, nullptr);
        button->click();
        EXPECT_EQ(tags_.back(), b.tag) << b.name;
    }
    EXPECT_EQ(Find("SpeedButton44")->height(), 40);
    EXPECT_EQ(page_->PageControl3->currentWidget(), page_->TS_Opt_Start);
    // The start-page combo offers two entries. The stored words for them, checked below, differ
    // from the item text.
    EXPECT_EQ(page_->ComboBox2->count(), 2);
    EXPECT_EQ(page_->ComboBox2->itemText(1), "Image View");
    EXPECT_FALSE(page_->Edit_Settings_Start_CfgFile->isEnabled());
    EXPECT_TRUE(page_->LV_Paths->isHeaderHidden());
    EXPECT_EQ(page_->LV_Paths->header()->sectionSize(0), 133);
    EXPECT_EQ(page_->LV_Paths->header()->sectionSize(1), 333);
    QTreeWidgetItem *header = page_->LV_Plugin_List->headerItem();
    EXPECT_EQ(header->text(0), "ID");
    EXPECT_EQ(header->text(1), "Plugin name");
    EXPECT_EQ(header->text(2), "Plugin File");
    EXPECT_EQ(page_->LV_Plugin_List->header()->sectionSize(1), 150);
    EXPECT_EQ(page_->LV_Plugin_List->header()->sectionSize(2), 200);
    // Whole rows are selected and no cell can be edited.
    EXPECT_EQ(page_->LV_Plugin_List->selectionBehavior(), QAbstractItemView::SelectRows);
    EXPECT_EQ(page_->LV_Plugin_List->editTriggers(), QAbstractItemView::NoEditTriggers);
}

// The captions on the start page and the paths in their list are drawn on the page's dark ground, in a
// colour that stands out from it (the WCAG AA ratio for text).
TEST_F(SettingsPageTest, CaptionsStandOutFromTheirGround)
{
    constexpr double ReadableRatio = 4.5;
    window_.resize(800, 500);
    page_->ShowPage(SettingsPage::Start);
    QImage shown = page_->grab().toImage();
    for (QLabel *label : page_->TS_Opt_Start->findChildren<QLabel *>()) {
        // The grab is of page_, so each label's rectangle is mapped into page coordinates before
        // measuring.
        const CaptionMeasure measure = MeasureCaption(shown, QRect(label->mapTo(page_, QPoint(0, 0)), label->size()));
        EXPECT_TRUE(measure.found) << label->text().toStdString();
        EXPECT_GE(measure.ratio, ReadableRatio) << label->text().toStdString();
    }

    // One stored entry guarantees that row 0 of the paths list exists to be measured.
    SetIniString("Paths", "exiftool", "/usr/bin/exiftool", CFGFile);
    page_->ShowPage(SettingsPage::Paths);
    shown = page_->grab().toImage();
    for (int column = 0; column < 2; ++column) {
        const QModelIndex index = page_->LV_Paths->model()->index(0, column);
        // visualRect is in viewport coordinates, so it is shifted by the viewport's origin within
        // the page to land on the grabbed image.
        const QRect cell =
            page_->LV_Paths->visualRect(index).translated(page_->LV_Paths->viewport()->mapTo(page_, QPoint(0, 0)));
        const CaptionMeasure measure = MeasureCaption(shown, cell);
        EXPECT_TRUE(measure.found) << column;
        EXPECT_GE(measure.ratio, ReadableRatio) << column;
    }
}

TEST_F(SettingsPageTest, SectionsShowTheirPages)
{
    const struct {
        SettingsPage section;
        QWidget *page;
    } cases[] = {{SettingsPage::Paths, page_->TS_Opt_Paths},
                 {SettingsPage::PlugList, page_->TS_Opt_PlugList},
                 {SettingsPage::Start, page_->TS_Opt_Start}};
    for (const auto &c : cases) {
        page_->ShowPage(c.section);
        EXPECT_EQ(page_->PageControl3->currentWidget(), c.page);
    }
}

TEST_F(SettingsPageTest, OnlyTheUsersChoiceOfStartPageIsStored)
{
    // Setting the shown choice from code must not write anything; the settings file is not even
    // created.
    page_->ShowStartPageChoice(1);
    EXPECT_EQ(page_->ComboBox2->currentIndex(), 1);
    EXPECT_FALSE(QFile::exists(CFGFile));

    // Only activated, which Qt emits for a user's choice, stores it. Entry 1 is stored as "Image"
    // and entry 0 as "Explorer", not as their item text.
    emit page_->ComboBox2->activated(1);
    EXPECT_EQ(GetIniString("Settings", "Startup", "", CFGFile), "Image");
    emit page_->ComboBox2->activated(0);
    EXPECT_EQ(GetIniString("Settings", "Startup", "", CFGFile), "Explorer");
}

TEST_F(SettingsPageTest, AStartPageThatCannotBeStoredIsReportedAndTheStoredOneShown)
{
    SetIniString("Settings", "Startup", "Explorer", CFGFile);
    const QString stored = CFGFile;
    // The settings path a folder.
    CFGFile = config_.FilePath("folder.cfg");
    // A directory at the settings path makes the write fail.
    QDir().mkpath(CFGFile);
    page_->ComboBox2->setCurrentIndex(1);
    emit page_->ComboBox2->activated(1);

    ASSERT_EQ(prompts_.questions.size(), 1u);
    EXPECT_EQ(prompts_.questions[0].icon, QMessageBox::Critical);
    // The path sits inside quotes between the Unicode first-strong-isolate and
    // pop-directional-isolate marks.
    EXPECT_TRUE(prompts_.questions[0].text.startsWith("\"" + QStringLiteral("\u2068") + CFGFile +
                                                      QStringLiteral("\u2069") + "\" could not be written:\n"))
        << prompts_.questions[0].text.toStdString();
    EXPECT_EQ(page_->ComboBox2->currentIndex(), -1);
    // The failed write leaves the directory in place instead of replacing it.
    EXPECT_TRUE(QFileInfo(CFGFile).isDir());
    CFGFile = stored;
    // The real file still holds the earlier choice, so the failed write reached no other file.
    EXPECT_EQ(GetIniString("Settings", "Startup", "", CFGFile), "Explorer");
}

TEST_F(SettingsPageTest, ThePathsPageListsThePathsSectionInFileOrder)
{
    const struct {
        const char *name;
        QByteArray config;
        QStringList rows;
    } cases[] = {
        {"three entries",
         "[Paths]\nzip=/usr/bin/zip\nconvert=/usr/bin/convert\nmpv = /opt/mpv\n[Other]\nx=1\n",
         {"zip=/usr/bin/zip", "convert=/usr/bin/convert", "mpv=/opt/mpv"}},
        {"an empty section", "[Paths]\n[Other]\nx=1\n", {}},
        {"no section", "[Other]\nx=1\n", {}},
    };
    for (const auto &c : cases) {
        // The folder must exist for WriteFile's open to succeed.
        ForceDirectories(CfgDir);
        WriteFile(CFGFile, c.config);
        // The same page object is reused for every case, so each ShowPage must replace the rows
        // rather than add to them.
        page_->ShowPage(SettingsPage::Paths);
        EXPECT_EQ(PathRows(), c.rows) << c.name;
    }
}

// However many paths the file holds, showing the page parses it once.
TEST_F(SettingsPageTest, ThePathsPageParsesTheFileOnce)
{
    // With 10000 entries, reading the file again for each entry would show as thousands of walks
    // instead of one.
    constexpr int Entries = 10000;
    QByteArray config = "[Paths]\n";
    QStringList rows;
    for (int i = 0; i < Entries; ++i) {
        config += "tool" + QByteArray::number(i) + "=/opt/tool" + QByteArray::number(i) + "\n";
        rows.append(QString("tool%1=/opt/tool%1").arg(i));
    }
    ForceDirectories(CfgDir);
    WriteFile(CFGFile, config);

    // LineWalks is a running count, so only the difference across ShowPage is compared.
    const qint64 walksBefore = TIniFile::LineWalks();
    page_->ShowPage(SettingsPage::Paths);
    EXPECT_EQ(TIniFile::LineWalks() - walksBefore, 1);
    EXPECT_EQ(PathRows(), rows);
}

// A settings file over the size limit is kept as it is: a start page chosen is refused for that reason, and
// the user is told once that the file is not used.
TEST_F(SettingsPageTest, AStartPageChoiceOverASettingsFileTooLargeIsRefusedForThatReason)
{
    ForceDirectories(CfgDir);
    {
        QFile file(CFGFile);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("[Settings]\nStartup=Image\n");
        // The file grows to 17,000,000 bytes, above 16 MiB (16,777,216), while its first line
        // stays as written.
        ASSERT_TRUE(file.resize(17'000'000));
    }
    const QString reason = "\"" + QStringLiteral("\u2068") + CFGFile + QStringLiteral("\u2069") +
                           "\" is larger than 16 MiB and is not used.";
    for (int choice : {1, 0}) {
        page_->ComboBox2->setCurrentIndex(choice);
        emit page_->ComboBox2->activated(choice);
        QCoreApplication::processEvents();
        EXPECT_EQ(page_->ComboBox2->currentIndex(), -1);
    }

    std::vector<QString> texts;
    for (const auto &question : prompts_.questions)
        texts.push_back(question.text);
    const QString refused =
        "\"" + QStringLiteral("\u2068") + CFGFile + QStringLiteral("\u2069") + "\" could not be written:\n" + reason;
    // The first choice brings the refusal followed by the notice that the file is not used. The
    // second choice brings only the refusal, so the notice comes once.
    EXPECT_EQ(texts, (std::vector<QString>{refused, reason, refused}));
    EXPECT_EQ(QFileInfo(CFGFile).size(), 17'000'000);
    // Neither refused write changed the file's size or its opening entries.
    EXPECT_TRUE(FileBytes(CFGFile).startsWith("[Settings]\nStartup=Image\n"));
}

TEST_F(SettingsPageTest, ConfigureNeedsExactlyOneRowAndASettingsKind)
{
    AddPlugin("a.ini", "GUI=1\nGUI_File=a_settings.pas\n");
    AddPlugin("b.ini", "GUI=3\nGUI_File=b_settings.pas\n");
    AddPlugin("c.ini", "GUI_File=c_settings.pas\n");
    const struct {
        const char *name;
        std::initializer_list<int> rows;
        std::vector<QString> scripts;
    } cases[] = {
        {"no row", {}, {}},
        {"two rows", {0, 1}, {}},
        {"GUI 3", {1}, {}},
        {"no GUI key", {2}, {}},
        {"a settings script", {0}, {pluginFolder_ + "a_settings.pas"}},
    };
    for (const auto &c : cases) {
        scripts_.clear();
        SelectPlugins(c.rows);
        Find<TSpeedButton>("SpeedButton3")->click();
        EXPECT_EQ(scripts_, c.scripts) << c.name;
        EXPECT_TRUE(prompts_.messages.empty()) << c.name;
        EXPECT_TRUE(window_.isEnabled()) << c.name;
    }
}

TEST_F(SettingsPageTest, ASettingsProgramRunsWithTheWindowDisabledUntilItEnds)
{
    // Spaces in both the folder and the script name check that each path reaches the program as
    // one argument.
    CfgDir = config_.FilePath("config folder/");
    CFGFile = CfgDir + "Ferolux2.cfg";
    TStubPrograms stubs;
    const QByteArray go = QFile::encodeName(stubs.PathOf("go"));
    const QByteArray record = QFile::encodeName(stubs.PathOf("args"));
    // The stub python3 writes each argument on a line of its own, then waits until the "go" file
    // exists. This lets the test decide when the program ends.
    stubs.Add("python3", "for a in \"$@\"; do printf '%s\\n' \"$a\"; done >\"" + record + "\"\n" + "while [ ! -e \"" +
                             go + "\" ]; do sleep 0.05; done");
    AddPlugin("p.ini", "GUI=2\nGUI_File=settings window.py\n");
    SelectPlugins({0});

    Find<TSpeedButton>("SpeedButton3")->click();
    EXPECT_FALSE(window_.isEnabled());
    // The args file appearing shows that the stub has started.
    ASSERT_TRUE(ProcessEventsUntil([&] { return QFile::exists(stubs.PathOf("args")); }));
    ProcessEventsFor(200);
    // 200 ms later the stub is still waiting, and the window must stay disabled all that time.
    EXPECT_FALSE(window_.isEnabled());
    WriteFile(stubs.PathOf("go"), "");
    EXPECT_TRUE(ProcessEventsUntil([&] { return window_.isEnabled(); }));
    // The program receives the script path and then the settings file path, each whole.
    EXPECT_EQ(QString::fromUtf8(FileBytes(stubs.PathOf("args"))),
              pluginFolder_ + "settings window.py\n" + CFGFile + "\n");
    EXPECT_TRUE(prompts_.messages.empty());
}

TEST_F(SettingsPageTest, ASettingsProgramThatCannotRunIsReported)
{
    AddPlugin("p.ini", "GUI=2\nGUI_File=settings.py\n");
    SelectPlugins({0});
    const struct {
        const char *name;
        bool installed;
        const char *message;
    } cases[] = {
        {"ends with 127", true, "Failed to execute \"python3\", error code: 127"},
        {"not found", false, "Failed to execute \"python3\", error code: 2"},
    };
    for (const auto &c : cases) {
        TStubPrograms stubs;
        stubs.Add("python3", "exit 127");
        const QByteArray path = qgetenv("PATH");
        if (!c.installed)
            qputenv("PATH", QFile::encodeName(config_.FilePath("empty")));
        prompts_.messages.clear();
        Find<TSpeedButton>("SpeedButton3")->click();
        // PATH is restored right after the click, so the not-found case passes only if the program
        // is looked up during the click.
        qputenv("PATH", path);
        // The report comes later through the event loop, so the test waits for it.
        EXPECT_TRUE(ProcessEventsUntil([&] { return !prompts_.messages.empty(); })) << c.name;
        EXPECT_TRUE(window_.isEnabled()) << c.name;
        EXPECT_EQ(prompts_.messages, std::vector<QString>{c.message}) << c.name;
    }
}

// The main window on a temporary configuration, built as the program builds it.
class MainFormSettingsTest : public testing::Test {
protected:
    TemporaryConfig config_;
    FakePrompts prompts_;
};

TEST_F(MainFormSettingsTest, TheChosenStartPageOpensTheNextWindow)
{
    {
        // The first window is destroyed at the end of this block, before the second is built.
        TAppFrm window;
        window.show();
        auto *choice = window.findChild<QComboBox *>("ComboBox2");
        ASSERT_NE(choice, nullptr);
        EXPECT_EQ(choice->currentIndex(), 0);
        EXPECT_EQ(window.findChild<QStackedWidget *>("PageControl3")->currentWidget(),
                  window.findChild<QWidget *>("TS_Opt_Start"));
        EXPECT_EQ(window.findChild<QLineEdit *>("Edit_Settings_Start_CfgFile")->text(), CFGFile);
        emit choice->activated(1);
    }
    const QByteArray stored = FileBytes(CFGFile);
    EXPECT_EQ(GetIniString("Settings", "Startup", "", CFGFile), "Image");

    TAppFrm window;
    window.show();
    EXPECT_EQ(window.findChild<QStackedWidget *>("PageControl1")->currentWidget(),
              window.findChild<QWidget *>("TS_ImgView"));
    EXPECT_EQ(window.findChild<QComboBox *>("ComboBox2")->currentIndex(), 1);
    // Opening the second window reads the stored choice without rewriting the file.
    EXPECT_EQ(FileBytes(CFGFile), stored);
}

// The real window on a stored start page: only the exact words choose an entry, anything else none.
TEST_F(MainFormSettingsTest, TheStartPageChoiceShowsTheStoredValue)
{
    struct Case {
        const char *stored;
        int entry;
        const char *page;
    };
    for (const Case &c :
         {Case{"Image", 1, "TS_ImgView"}, Case{"Explorer", 0, "TS_Explorer"}, Case{"image", -1, "TS_Explorer"},
          Case{"Image View", -1, "TS_Explorer"}, Case{nullptr, 0, "TS_Explorer"}}) {
        // Each case starts without a settings file, so the nullptr case really has nothing stored.
        QFile::remove(CFGFile);
        if (c.stored)
            SetIniString("Settings", "Startup", c.stored, CFGFile);
        TAppFrm window;
        window.show();
        EXPECT_EQ(window.findChild<QComboBox *>("ComboBox2")->currentIndex(), c.entry) << c.stored;
        EXPECT_EQ(window.findChild<QStackedWidget *>("PageControl1")->currentWidget(),
                  window.findChild<QWidget *>(c.page))
            << c.stored;
    }
}

// Before any plugin page was shown no script is loaded, so the plugin page's buttons reach the script host
// and report the routine they asked for.
TEST_F(MainFormSettingsTest, PluginPageButtonsCallTheLoadedScript)
{
    // The window is never shown; the buttons reach the script host directly.
    TAppFrm window;
    const struct {
        const char *button;
        const char *routine;
    } cases[] = {{"SpeedButton1", "plugin_SetSettings"},
                 {"SpeedButton2", "plugin_GetSettings"},
                 {"SpeedButton4", "plugin_ShowAbout"}};
    for (const auto &c : cases) {
        prompts_.messages.clear();
        window.findChild<TSpeedButton *>(c.button)->click();
        EXPECT_EQ(prompts_.messages, std::vector<QString>{QString("Unknown function \"%1\"").arg(c.routine)});
    }
}

} // namespace
