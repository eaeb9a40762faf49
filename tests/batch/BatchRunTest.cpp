/*
 * Runs the batch window end to end against stub programs in place of real tools: exiftool for
 * renaming and sorting, and small scripts for plugin batch converters. Each test sets options in
 * the window, clicks Start, waits for the run to end and then reads back what the stub recorded,
 * namely its arguments, its working folder and a copy of the list file it got, together with the
 * output log, the prompts shown and the list files left in the configuration's Temp folder.
 * ExifToolRunTest covers rename and organize runs, refusals before a run and runs going on at
 * once; PluginToolRunTest loads plugin descriptions into a plugin list and covers their two
 * execute modes.
 */
#include "BatchJobPlans.h"
#include "BatchWindowFixture.h"
#include "FileHelpers.h"
#include "IniHelpers.h"
#include "PluginTestFolder.h"
#include "Qor.ToogleButton.h"
#include "StubPrograms.h"
#include "TemporaryConfig.h"
#include "fl_plugin.h"

#include <QComboBox>
#include <QFileInfo>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QStackedWidget>
#include <QTreeWidget>

namespace {

// exiftool replaced by a stub that records its working folder and arguments (one a line) and prints a line;
// it copies the list file it is handed into its own folder under the list's name and says which it was, and
// it waits for the file "go" while the file "hold" exists.
class ExifToolRunTest : public BatchWindowFixture {
protected:
    // The script is one string with the stub folder spliced in; the list copy and `args` are
    // written under `.part` names first and then moved, so a test that sees either never reads a
    // half-written file, and `args` is only written after any wait for `go`.
    ExifToolRunTest()
    {
        const QByteArray folder = QFile::encodeName(stubs_.Folder());
        stubs_.Add("exiftool", "cd_now=$(pwd)\n"
                               "echo \"exiftool ran\"\n"
                               "prev=\n"
                               "for a in \"$@\"; do\n"
                               "  if [ \"$prev\" = -@ ]; then\n"
                               "    copy=\"" +
                                   folder +
                                   "/$(basename \"$a\")\"\n"
                                   "    cp \"$a\" \"$copy.part\" && mv \"$copy.part\" \"$copy\"\n"
                                   "    echo \"list: $(basename \"$a\")\"\n"
                                   "  fi\n"
                                   "  prev=$a\n"
                                   "done\n"
                                   "if [ -e '" +
                                   folder + "/hold' ]; then while [ ! -e '" + folder +
                                   "/go' ]; do sleep 0.02; done; fi\n"
                                   "printf '%s\\n' \"$cd_now\" >'" +
                                   folder +
                                   "/cwd'\n"
                                   "for a in \"$@\"; do printf '%s\\n' \"$a\"; done >'" +
                                   folder +
                                   "/args.part'\n"
                                   "mv '" +
                                   folder + "/args.part' '" + folder + "/args'\n");
    }

    QStringList RecordedArguments() const
    {
        // The stub writes one argument a line with a final line feed; chopping it keeps split from
        // adding an empty last element.
        QString text = QString::fromUtf8(ReadAll(stubs_.PathOf("args")));
        text.chop(1);
        return text.split('\n');
    }
    // `args` is the last thing the script makes, so its presence means a run got as far as
    // recording its arguments.
    bool Ran() const { return QFile::exists(stubs_.PathOf("args")); }
    // What the list file named by the last recorded arguments held when the stub read it.
    QByteArray HandedOverList() const
    {
        // The list file is the last argument, after `-@`, and the stub copied it into its own
        // folder under the same base name.
        return ReadAll(stubs_.PathOf(QFileInfo(RecordedArguments().last()).fileName()));
    }
    QStringList ListFilesLeft() const
    {
        QStringList names = QDir(CfgDir + "Temp").entryList({"TempFileList*"}, QDir::Files | QDir::Hidden);
        // Sorted so comparisons do not depend on the order the folder lists its entries in.
        names.sort();
        return names;
    }
    void StartAndWait()
    {
        Window().Btn_StartBatch->click();
        // An ASSERT here returns only from this helper; the failure is recorded and the test goes
        // on.
        ASSERT_TRUE(WaitForRunEnd());
    }

    TemporaryConfig config_;
    TStubPrograms stubs_;
};

TEST_F(ExifToolRunTest, RenameHandsTheSchemeAndTheListFileToExifTool)
{
    TFLBatchFrm &window = Window();
    window.FormDropFiles({"/photos/a.jpg", "/photos/b c.png"});
    window.CB_BatchMode_Rename_Scheme->setCurrentIndex(0);
    StartAndWait();
    // The list's name is random, so the expected arguments are built from the name actually
    // recorded.
    const QString listFile = RecordedArguments().last();
    EXPECT_TRUE(listFile.startsWith(CfgDir + "Temp/TempFileList-")) << listFile.toStdString();
    EXPECT_EQ(RecordedArguments(), RenameArguments(0, listFile));
    EXPECT_EQ(RecordedArguments().mid(1, 5), QStringList({"-d", "%Y%m%d_%H%M%S%%-c_%%f.%%e", "-filename<filemodifydate",
                                                          "-filename<createdate", "-filename<DateTimeOriginal"}));
    // The stub ran in the home folder, the folder the browser shows.
    EXPECT_EQ(ReadAll(stubs_.PathOf("cwd")), QFile::encodeName(Home()) + "\n");
    EXPECT_EQ(HandedOverList(), "/photos/a.jpg\n/photos/b c.png\n");
    // Starting a run switches the window to the output page.
    EXPECT_EQ(window.PageControl1->currentWidget(), window.TS_Batch_Output);
    EXPECT_TRUE(Log().contains("exiftool ran"));
    // The list file is gone once the run has ended.
    EXPECT_EQ(ListFilesLeft(), QStringList());

    // A second run on the same window with another scheme gets that scheme's arguments.
    window.CB_BatchMode_Rename_Scheme->setCurrentIndex(7);
    StartAndWait();
    EXPECT_EQ(RecordedArguments(), RenameArguments(7, RecordedArguments().last()));
}

// A configuration folder given relatively (XDG_CONFIG_HOME=cfg) names the same list from the file list's folder,
// where exiftool starts.
TEST_F(ExifToolRunTest, ARelativeConfigurationFolderStillHandsExifToolItsList)
{
    TFLBatchFrm &window = Window();
    const QString startedIn = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(config_.FilePath("")));
    // CfgDir is now relative to the changed working folder, yet the recorded list path below is
    // the absolute one under the temporary configuration folder.
    CfgDir = "cfg/Qor/Ferolux2/";
    window.FormDropFiles({"/photos/a.jpg"});
    window.CB_BatchMode_Rename_Scheme->setCurrentIndex(0);
    window.Btn_StartBatch->click();
    const bool ended = WaitForRunEnd();
    // The working folder is restored before asserting, so a failed wait cannot leave later tests
    // running inside the configuration folder.
    QDir::setCurrent(startedIn);
    ASSERT_TRUE(ended);
    const QString listFile = RecordedArguments().last();
    EXPECT_TRUE(listFile.startsWith(config_.FilePath("cfg/Qor/Ferolux2/Temp/TempFileList-"))) << listFile.toStdString();
    EXPECT_EQ(HandedOverList(), "/photos/a.jpg\n");
}

TEST_F(ExifToolRunTest, AnEmptyListStillRunsAndLineBreaksAreLoggedAndLeftOut)
{
    TFLBatchFrm &window = Window();
    // With nothing dropped exiftool still runs, handed an empty list.
    StartAndWait();
    EXPECT_TRUE(Ran());
    EXPECT_EQ(HandedOverList(), "");

    window.FormDropFiles({"/p/one.jpg", "/p/-two\n-all=.jpg", "/p/three.jpg"});
    StartAndWait();
    EXPECT_EQ(HandedOverList(), "/p/one.jpg\n/p/three.jpg\n");
    // The left-out name is logged with its line feed shown as a backslash and `n`, so it stays on
    // one log line.
    EXPECT_TRUE(Log().contains("/p/-two\\n-all=.jpg")) << Log().toStdString();
    EXPECT_TRUE(Log().contains("exiftool ran"));
}

TEST_F(ExifToolRunTest, AnUnwritableListFileIsReportedAndNothingRuns)
{
    TFLBatchFrm &window = Window();
    // The Temp folder cannot be made where a file takes its name.
    ASSERT_TRUE(QDir().mkpath(CfgDir));
    // A plain file named Temp stands where the folder for the list must go, so the list cannot be
    // made.
    WriteFile(CfgDir + "Temp");
    window.Btn_StartBatch->click();
    ProcessEventsFor(200);
    EXPECT_FALSE(Ran());
    // Exactly one message is shown, exiftool never runs and Start is enabled again.
    EXPECT_EQ(prompts_.messages.size(), 1u);
    EXPECT_TRUE(window.Btn_StartBatch->isEnabled());
}

TEST_F(ExifToolRunTest, OtherRenameModesAndNoSchemeRunNothing)
{
    TFLBatchFrm &window = Window();
    // The custom and numeric rename modes, and the scheme mode with no scheme chosen, start no
    // exiftool run; the window stays on the explorer page.
    for (QRadioButton *mode : {window.BRB_BatchMode_Rename_CustomET, window.BRB_BatchMode_Rename_Numeric}) {
        mode->setChecked(true);
        window.Btn_StartBatch->click();
    }
    window.BRB_BatchMode_Rename_Scheme->setChecked(true);
    window.CB_BatchMode_Rename_Scheme->setCurrentIndex(-1);
    window.Btn_StartBatch->click();
    // The wait gives any started stub time to write its arguments before Ran is checked.
    ProcessEventsFor(300);
    EXPECT_FALSE(Ran());
    EXPECT_EQ(window.PageControl1->currentWidget(), window.TS_Batch_Explorer);
}

TEST_F(ExifToolRunTest, OrganizePassesTheFoldersAndToggles)
{
    TFLBatchFrm &window = Window();
    window.BRB_BatchMode_Organize->setChecked(true);
    window.Edt_OutputDir->setText("/sorted/");
    window.Organize_Edt_InputPath->setText("/camera");
    StartAndWait();
    const QStringList dates{"-directory<filemodifydate", "-directory<createdate", "-directory<datetimeoriginal"};
    // The guard is taken from CopyNumberCodeGuard rather than written out, so only its place in
    // the list is checked here.
    const QStringList guard = CopyNumberCodeGuard(CarriedName::WholeName);
    EXPECT_EQ(RecordedArguments(), QStringList({"-d", "/sorted/%Y/%m/%d"}) + dates + guard + QStringList{"/camera"});

    window.Organize_TB_SubDirs->SetChecked(true);
    window.Organize_TB_CopyFiles->SetChecked(true);
    // An input folder led by a dash is passed as `./-x`.
    window.Organize_Edt_InputPath->setText("-x");
    StartAndWait();
    EXPECT_EQ(RecordedArguments(),
              QStringList({"-r", "-o", ".", "-d", "/sorted/%Y/%m/%d"}) + dates + guard + QStringList{"./-x"});
    // The output folder is left as it is.
    EXPECT_FALSE(QFileInfo::exists("/sorted"));
}

// exiftool would move the photos into "sorted" + "\n" + "/2023/07/15" while the log says they were updated.
TEST_F(ExifToolRunTest, OrganizeRefusesFoldersHoldingALineBreak)
{
    TFLBatchFrm &window = Window();
    window.BRB_BatchMode_Organize->setChecked(true);
    // Each kind of line break is tried in the output folder and in the input folder; each try
    // gives one refusal and leaves Start enabled.
    for (const LineBreakCase &lineBreak : EveryLineBreak()) {
        for (const auto &[output, input] : {std::pair<QString, QString>{"/sorted/" + lineBreak.text, "/camera"},
                                            {"/sorted/", "/cam" + lineBreak.text + "era"}}) {
            SCOPED_TRACE(lineBreak.name);
            prompts_.messages.clear();
            window.Edt_OutputDir->setText(output);
            window.Organize_Edt_InputPath->setText(input);
            window.Btn_StartBatch->click();
            ASSERT_EQ(prompts_.messages.size(), 1u);
            EXPECT_TRUE(prompts_.messages[0].contains("holds a line break")) << prompts_.messages[0].toStdString();
            EXPECT_TRUE(window.Btn_StartBatch->isEnabled());
        }
    }
    // After all refusals, a short wait shows that no run started in the background.
    ProcessEventsFor(200);
    EXPECT_FALSE(Ran());
}

TEST_F(ExifToolRunTest, StartStaysDisabledWhileTheToolRunsAndTheWindowKeepsWorking)
{
    // While `hold` exists the stub waits for `go`, keeping the run open.
    WriteFile(stubs_.PathOf("hold"));
    TFLBatchFrm &window = Window();
    window.Btn_StartBatch->click();
    EXPECT_FALSE(window.Btn_StartBatch->isEnabled());
    // The tool's first line arrives while it still waits: the GUI thread is free.
    ASSERT_TRUE(ProcessEventsUntil([this] { return Log().contains("exiftool ran"); }));
    EXPECT_FALSE(window.Btn_StartBatch->isEnabled());
    // A second click while the run goes on starts nothing; the log ends with a single `exiftool
    // ran`.
    window.Btn_StartBatch->click();
    WriteFile(stubs_.PathOf("go"));
    ASSERT_TRUE(WaitForRunEnd());
    EXPECT_EQ(Log().count("exiftool ran"), 1);
}

TEST_F(ExifToolRunTest, AMissingOrFailingExifToolIsLogged)
{
    // Prints a warning and exits with status 1, to show that a tool's output is logged before the
    // error line.
    stubs_.Add("failing-exiftool", "echo 'Warning: no dates'\nexit 1");
    const struct {
        const char *program;
        QString log;
    } cases[] = {
        {"no-such-exiftool",
         "Failed to execute \"" + stubs_.PathOf("no-such-exiftool") + "\": No such file or directory\n"},
        {"failing-exiftool", "Warning: no dates\nError: failing-exiftool ended with exit status 1\n"},
    };
    TFLBatchFrm &window = Window();
    for (const auto &c : cases) {
        // The program path given here is the one run for exiftool.
        window.ConnectMainWindow(nullptr, stubs_.PathOf(c.program));
        StartAndWait();
        // A program that cannot be started leaves only the system's reason; one that fails leaves
        // its output and then its exit status. Either way the list file is removed.
        EXPECT_EQ(Log(), c.log) << c.program;
        EXPECT_EQ(ListFilesLeft(), QStringList()) << c.program;
    }
}

// Two windows rename at once, as two copies of the program do: each hands exiftool a list of its own that
// holds its own files, and each list goes when its run ends, also when its window has gone meanwhile.
TEST_F(ExifToolRunTest, RunsAtOnceHandOverListsOfTheirOwn)
{
    WriteFile(stubs_.PathOf("hold"));
    // A second window stands for a second copy of the program.
    auto other = std::make_unique<TFLBatchFrm>();
    other->show();
    TFLBatchFrm &window = Window();
    window.FormDropFiles({"/hA/a1.jpg", "/hA/a2.jpg"});
    other->FormDropFiles({"/hB/b1.jpg", "/hB/b2.jpg"});
    window.Btn_StartBatch->click();
    other->Btn_StartBatch->click();
    // Reads the list name the stub echoed into a window's log, the text after `list: ` up to the
    // end of its line, or an empty string before that line appears.
    const auto listNamed = [](const QPlainTextEdit *log) {
        const QString text = log->toPlainText();
        const qsizetype at = text.indexOf("list: ");
        return at < 0 ? QString() : text.mid(at + 6).section('\n', 0, 0);
    };
    ASSERT_TRUE(ProcessEventsUntil([&] {
        return !listNamed(window.Memo_Batch_Output).isEmpty() && !listNamed(other->Memo_Batch_Output).isEmpty();
    }));
    const QString list = listNamed(window.Memo_Batch_Output);
    const QString otherList = listNamed(other->Memo_Batch_Output);
    EXPECT_NE(list, otherList);
    EXPECT_EQ(ReadAll(stubs_.PathOf(list)), "/hA/a1.jpg\n/hA/a2.jpg\n");
    EXPECT_EQ(ReadAll(stubs_.PathOf(otherList)), "/hB/b1.jpg\n/hB/b2.jpg\n");
    QStringList both{list, otherList};
    both.sort();
    // While both stubs wait on `hold`, both list files still exist.
    EXPECT_EQ(ListFilesLeft(), both);

    // The other window is destroyed while its run waits; its list must still go when that run
    // ends.
    other.reset();
    WriteFile(stubs_.PathOf("go"));
    ASSERT_TRUE(WaitForRunEnd());
    // Polled, since the wait above follows only the remaining window's run.
    EXPECT_TRUE(ProcessEventsUntil([this] { return ListFilesLeft().isEmpty(); }))
        << ListFilesLeft().join(' ').toStdString();
}

// A name that is no UTF-8 holding a copy-number code is left out of the list and logged like any other.
TEST_F(ExifToolRunTest, ANameThatIsNoUtf8HoldingACopyNumberCodeIsLogged)
{
    // The home path as bytes, then a byte that is no UTF-8 before the code, turned back into a
    // file name.
    const QString coded = FileNameFromBytes(QFile::encodeName(Home()) + "/v\xff%c.jpg");
    TFLBatchFrm &window = Window();
    window.FormDropFiles({coded, Home("plain.jpg")});
    StartAndWait();
    EXPECT_EQ(HandedOverList(), QFile::encodeName(Home("plain.jpg")) + "\n");
    // The notice opens the log, before exiftool's own output, and shows the name as
    // DisplayedFileNameInText renders it.
    EXPECT_TRUE(Log().startsWith("Not renamed, exiftool would take a part of the name for a copy number: " +
                                 DisplayedFileNameInText(coded) + "\n"))
        << Log().toStdString();
}

TEST_F(ExifToolRunTest, TheBrowserIsReadAgainWhenARenameOrSortEnds)
{
    // Renames every file of its working folder, as renaming and sorting do to the files the browser shows.
    stubs_.Add("mover", "for f in *; do [ -f \"$f\" ] && mv \"$f\" \"moved-$f\"; done; true");
    TFLBatchFrm &window = Window();
    // The mover stub runs in place of exiftool for both modes.
    window.ConnectMainWindow(nullptr, stubs_.PathOf("mover"));
    for (QRadioButton *mode : {window.BRB_BatchMode_Rename, window.BRB_BatchMode_Organize}) {
        const QString name = mode->objectName() + ".jpg";
        WriteFile(Home(name));
        // Rooting the browser at the home folder lists the one file, which the mover renames
        // during the run.
        window.ShellListView1->SetRoot(Home());
        ASSERT_EQ(ListedNames(), QStringList{name});
        mode->setChecked(true);
        StartAndWait();
        EXPECT_EQ(ListedNames(), QStringList{"moved-" + name}) << name.toStdString();
        // After these two add-button actions the batch list holds the moved name, so what the
        // browser offers was read again.
        window.Btn_File_AddClick(4);
        window.Btn_File_AddClick(2);
        EXPECT_EQ(window.BatchFiles(), QStringList{Home("moved-" + name)});
        ASSERT_TRUE(QFile::remove(Home("moved-" + name)));
    }
}

// Batch tools of a plugin description, run by stubs.
class PluginToolRunTest : public BatchWindowFixture {
protected:
    PluginToolRunTest()
    {
        // echoer prints its arguments in brackets to the log and appends each on its own line to
        // the plugin record file, so a test sees both what the window logged and what the tool
        // got.
        const QByteArray record = QFile::encodeName(plugins_.RecordPath());
        stubs_.Add("echoer", "printf 'run:'; for a in \"$@\"; do printf ' [%s]' \"$a\"; done; echo\n"
                             "for a in \"$@\"; do printf '%s\\n' \"$a\"; done >>'" +
                                 record + "'\n");
        // `echoer` in a description is found through the Paths section of the configuration.
        SetIniString("Paths", "echoer", stubs_.PathOf("echoer"), CFGFile);
        // Shrinker has ExecuteMode 0 and Zipper ExecuteMode 1; each has one batch converter run by
        // echoer.
        plugins_.AddDescription("shrink.ini", "[Config]\nDisplayName=Shrinker\nEngineType=0000100\nExecuteMode=0\n"
                                              "[BatchConverter]\n1_Exec=echoer\n1_Caption=Each\n1_Params=Each\n");
        plugins_.AddDescription("zip.ini", "[Config]\nDisplayName=Zipper\nEngineType=0000100\nExecuteMode=1\n"
                                           "[BatchConverter]\n1_Exec=echoer\n1_Caption=All\n1_Params=All\n");
        // Parameters are split at `/#/`; `{FILES}` becomes one file per run in mode 0 and the
        // quoted list as one argument in mode 1, and `{OutputDir}` the output folder.
        SetIniString("Plugin: Shrinker", "Each", "{FILES}/#/-o/#/{OutputDir}", CFGFile);
        SetIniString("Plugin: Zipper", "All", "-q/#/{FILES}", CFGFile);
        LoadPluginList(&pluginList_, plugins_.Folder());
        Window().ConnectMainWindow(&pluginList_, "exiftool", plugins_.Folder());
        // The window is shown again after ConnectMainWindow so its tool list is filled from the
        // loaded plugins.
        Window().hide();
        Window().show();
        Window().BRB_BatchMode_Plugins->setChecked(true);
        Window().Edt_OutputDir->setText("/out/");
    }

    PluginTestFolder plugins_;
    TStubPrograms stubs_;
    QTreeWidget pluginList_;
};

TEST_F(PluginToolRunTest, ShowingTwiceListsEachToolOnce)
{
    TFLBatchFrm &window = Window();
    window.hide();
    window.show();
    ASSERT_EQ(window.CB_PluginList->count(), 2);
    EXPECT_EQ(window.CB_PluginList->itemText(0), "Each");
    EXPECT_EQ(window.CB_PluginList->itemText(1), "All");
    // BatchExecPaths holds one entry per tool, so the second show replaced the tools rather than
    // adding them again.
    EXPECT_EQ(BatchExecPaths.size(), 2);
}

TEST_F(PluginToolRunTest, ModeZeroRunsOncePerEntryAndTheLogKeepsEveryRun)
{
    TFLBatchFrm &window = Window();
    window.FormDropFiles({"/a/x.png", "/a/y z.png"});
    window.CB_PluginList->setCurrentIndex(0);
    window.Btn_StartBatch->click();
    ASSERT_TRUE(WaitForRunEnd());
    // Mode 0 starts echoer once per dropped file, with the file and the output folder filled in.
    EXPECT_EQ(ReadAll(plugins_.RecordPath()), "/a/x.png\n-o\n/out/\n/a/y z.png\n-o\n/out/\n");
    // The output of both runs stays in the log, one after the other.
    EXPECT_EQ(Log(), "run: [/a/x.png] [-o] [/out/]\nrun: [/a/y z.png] [-o] [/out/]\n");
    EXPECT_EQ(window.PageControl1->currentWidget(), window.TS_Batch_Output);
}

TEST_F(PluginToolRunTest, AnOutputFolderHoldingALineBreakIsRefused)
{
    TFLBatchFrm &window = Window();
    window.FormDropFiles({"/a/x.png"});
    window.CB_PluginList->setCurrentIndex(0);
    for (const LineBreakCase &lineBreak : EveryLineBreak()) {
        SCOPED_TRACE(lineBreak.name);
        prompts_.messages.clear();
        window.Edt_OutputDir->setText("/out/" + lineBreak.text);
        window.Btn_StartBatch->click();
        ASSERT_EQ(prompts_.messages.size(), 1u);
        EXPECT_TRUE(prompts_.messages[0].contains("holds a line break")) << prompts_.messages[0].toStdString();
        EXPECT_TRUE(window.Btn_StartBatch->isEnabled());
    }
    // After all refusals, a short wait shows that echoer wrote nothing.
    ProcessEventsFor(200);
    EXPECT_EQ(ReadAll(plugins_.RecordPath()), "");
}

TEST_F(PluginToolRunTest, ModeOneRunsOnceWithTheQuotedListAsOneArgument)
{
    TFLBatchFrm &window = Window();
    window.FormDropFiles({"/a/x.png", "/a/y.png"});
    window.CB_PluginList->setCurrentIndex(1);
    window.Btn_StartBatch->click();
    ASSERT_TRUE(WaitForRunEnd());
    // Mode 1 joins the files, each in double quotes and separated by a space, into one argument.
    EXPECT_EQ(ReadAll(plugins_.RecordPath()), "-q\n\"/a/x.png\" \"/a/y.png\"\n");
}

// A name that is no UTF-8 reaches the tool as its own bytes, alone and in the quoted list.
TEST_F(PluginToolRunTest, NamesThatAreNoUtf8ReachTheToolsAsTheirOwnBytes)
{
    TFLBatchFrm &window = Window();
    window.FormDropFiles({FileNameFromBytes("/a/v\xff.png")});
    for (const int tool : {0, 1}) {
        window.CB_PluginList->setCurrentIndex(tool);
        window.Btn_StartBatch->click();
        ASSERT_TRUE(WaitForRunEnd());
    }
    // The byte that is no UTF-8 reaches the record file unchanged, as a lone argument and inside
    // the quoted list.
    EXPECT_EQ(ReadAll(plugins_.RecordPath()), "/a/v\xff.png\n-o\n/out/\n-q\n\"/a/v\xff.png\"\n");
}

TEST_F(PluginToolRunTest, ModeOneLeavesOutNamesHoldingADoubleQuoteAndSaysSo)
{
    TFLBatchFrm &window = Window();
    // The middle name would close one quote and open another inside the list, so the tool would
    // read `/a/q` and `-rf.jpg` as separate names.
    window.FormDropFiles({"/a/x.png", "/a/q\" \"-rf.jpg", "/a/y.png"});
    window.CB_PluginList->setCurrentIndex(1);
    window.Btn_StartBatch->click();
    ASSERT_TRUE(WaitForRunEnd());
    EXPECT_EQ(ReadAll(plugins_.RecordPath()), "-q\n\"/a/x.png\" \"/a/y.png\"\n");
    // The left-out name is logged between the isolate marks U+2068 and U+2069, before the run's
    // own line.
    EXPECT_EQ(Log(), QStringLiteral("Not handed to the tool, the name holds a double quote that would split the list "
                                    "of files: \u2068/a/q\" \"-rf.jpg\u2069\n"
                                    "run: [-q] [\"/a/x.png\" \"/a/y.png\"]\n"))
        << Log().toStdString();

    // One run per file takes the name as one argument, quotes and all.
    QFile::remove(plugins_.RecordPath());
    window.CB_PluginList->setCurrentIndex(0);
    // The batch list is set back to just the quoted name for a run in mode 0.
    window.Btn_File_AddClick(4);
    window.FormDropFiles({"/a/q\" \"-rf.jpg"});
    window.Btn_StartBatch->click();
    ASSERT_TRUE(WaitForRunEnd());
    EXPECT_EQ(ReadAll(plugins_.RecordPath()), "/a/q\" \"-rf.jpg\n-o\n/out/\n");
}

TEST_F(PluginToolRunTest, AToolThatFailsOrCannotStartLeavesALine)
{
    stubs_.Add("failer", "echo 'partly done'\nexit 1");
    // The script is written without being made executable, so starting it fails with Permission
    // denied.
    WriteFile(stubs_.PathOf("unrunnable"), "#!/bin/sh\n");
    SetIniString("Paths", "failer", stubs_.PathOf("failer"), CFGFile);
    SetIniString("Paths", "unrunnable", stubs_.PathOf("unrunnable"), CFGFile);
    plugins_.AddDescription("failing.ini", "[Config]\nDisplayName=Failing\nEngineType=0000100\nExecuteMode=1\n"
                                           "[BatchConverter]\n1_Exec=failer\n1_Caption=Fails\n1_Params=P\n"
                                           "2_Exec=unrunnable\n2_Caption=Unrunnable\n2_Params=P\n");
    SetIniString("Plugin: Failing", "P", "{FILES}", CFGFile);
    // The plugin list is cleared and loaded again so the new description is in it; hiding and
    // showing the window fills its tool list anew.
    pluginList_.clear();
    LoadPluginList(&pluginList_, plugins_.Folder());
    TFLBatchFrm &window = Window();
    window.hide();
    window.show();
    window.BRB_BatchMode_Plugins->setChecked(true);
    window.FormDropFiles({"/a/x.png"});
    const struct {
        const char *tool;
        QString log;
    } cases[] = {
        {"Fails", "partly done\nError: failer ended with exit status 1\n"},
        {"Unrunnable", "Failed to execute \"" + stubs_.PathOf("unrunnable") + "\": Permission denied\n"},
    };
    for (const auto &c : cases) {
        window.CB_PluginList->setCurrentIndex(window.CB_PluginList->findText(c.tool));
        // findText gives -1 for a caption that is not listed, which this ASSERT reports before any
        // click.
        ASSERT_GE(window.CB_PluginList->currentIndex(), 0) << c.tool;
        window.Btn_StartBatch->click();
        ASSERT_TRUE(WaitForRunEnd());
        EXPECT_EQ(Log(), c.log) << c.tool;
    }
}

TEST_F(PluginToolRunTest, WithoutASelectedToolNothingRuns)
{
    TFLBatchFrm &window = Window();
    window.FormDropFiles({"/a/x.png"});
    window.CB_PluginList->setCurrentIndex(-1);
    window.Btn_StartBatch->click();
    ProcessEventsFor(300);
    // With no tool chosen Start does nothing and stays enabled, and echoer never makes its record
    // file.
    EXPECT_FALSE(QFile::exists(plugins_.RecordPath()));
    EXPECT_TRUE(window.Btn_StartBatch->isEnabled());
}

} // namespace
