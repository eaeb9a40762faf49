/*
 * Tests for the plugin script host, which runs Pascal-like plugin scripts that build a settings
 * page inside a scroll area and read and write INI settings. The fixture points the global CfgDir
 * and CFGFile at a temporary folder, then builds the host from a target set: the scroll area as
 * the panel, a title label, a page-shown counter, an exiftool path and a fixed 120 pixels per
 * inch. Scripts reach the host either through ShowPluginConfig, which replaces the page, or
 * through the engine directly. Every message a script shows is caught by FakePrompts, so the
 * checks read prompts_.messages. A derived fixture copies example plugins from the test data
 * folder, and a final table checks that each engine limit stops a runaway script with a script
 * error.
 */
#include "AppConfig.h"
#include "ByteNamedFolder.h"
#include "Exceptions.h"
#include "FakePrompts.h"
#include "FileHelpers.h"
#include "IniHelpers.h"
#include "PluginArguments.h"
#include "Qor.Panel.h"
#include "SpeedButton.h"
#include "StubPrograms.h"
#include "fl_plugin.h"
#include "fl_pscript.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

#include <chrono>
#include <functional>
#include <gtest/gtest.h>

namespace {

// The table shows that pixels per inch map to scale bands rather than to an exact ratio. 110 stays
// at 1, 120 gives 1.25, 144 gives 1.5, 168 gives 1.75, 200 gives 2, 240 gives 2.5, then 3, 4 and
// 5. Below 96 there is no scaling, and 600 is held at 5. Exact halves round to even: 2 at 120 is
// 2.5 and becomes 2, 2 at 168 is 3.5 and becomes 4, 3 at 240 is 7.5 and becomes 8.
TEST(SetScaledSize, BandsRoundHalvesToEven)
{
    struct Case {
        int ppi;
        int32_t value;
        int32_t expected;
    };
    const Case cases[] = {
        {96, 10, 10},  {110, 10, 10}, {120, 10, 12}, {120, 2, 2},  {120, -10, -12},
        {144, 10, 15}, {168, 2, 4},   {200, 10, 20}, {240, 1, 2},  {240, 3, 8},
        {300, 10, 30}, {400, 10, 40}, {480, 10, 50}, {72, 10, 10}, {600, 10, 50},
    };
    // The stream text names the failing pair, because the loop reports every case under one test.
    for (const Case &c : cases) {
        EXPECT_EQ(SetScaledSize(c.value, c.ppi), c.expected) << c.ppi << " " << c.value;
    }
    // 2000000000 times 1.25 is 2.5e9 and times 5 is 1e10, and both pass the 32-bit maximum of
    // 2147483647. The function has to throw instead of wrapping.
    for (int ppi : {120, 480}) {
        EXPECT_THROW(SetScaledSize(2000000000, ppi), ERangeError) << ppi;
    }
}

// Each test gets its own config and plugin folders, its own panel, and a fresh host.
class PluginScriptHostTest : public testing::Test {
protected:
    void SetUp() override
    {
        // CfgDir and CFGFile are globals that scripts may assign, so SetUp saves them and TearDown
        // puts them back.
        savedCfgDir_ = CfgDir;
        savedCfgFile_ = CFGFile;
        // The trailing slash matters because scripts append names directly to CfgDir.
        CfgDir = config_.path() + "/";
        CFGFile = CfgDir + "test.cfg";
        // The host builds pages into box_.widget(), so the box needs a content widget and a size
        // before the first page.
        box_.setWidget(new QWidget());
        box_.resize(400, 300);
        PluginScriptTargets targets;
        targets.cfgPanel = &box_;
        targets.headerTitle = &title_;
        // Counts each time the host asks to bring the settings page forward. Tests use it to tell
        // a page that was shown from an error raised before the switch.
        targets.showSettingsPage = [this] { ++pageShown_; };
        targets.exifToolPath = &exifTool_;
        // A fixed 120 gives known scaled sizes, for example 10 becomes 12.
        targets.pixelsPerInch = [] { return 120; };
        targets.pluginFolder = plugins_.path() + "/";
        // The host takes the targets only here, so every field must be set before this call.
        host_ = InitScriptEngine(targets);
    }
    void TearDown() override
    {
        // Releases the host first, while the panel and title it points to still exist, and only
        // then restores the config globals.
        host_.reset();
        CfgDir = savedCfgDir_;
        CFGFile = savedCfgFile_;
    }

    // Creates or overwrites a file in the plugin folder and returns its full path, which is what
    // ShowPluginConfig and the INI checks need.
    QString Write(const QString &name, const QByteArray &text)
    {
        QFile file(plugins_.filePath(name));
        file.open(QIODevice::WriteOnly);
        file.write(text);
        return file.fileName();
    }
    // Every page is written to the same page.pas, so each call replaces the script of the call
    // before it.
    void Show(const QByteArray &script) { host_->ShowPluginConfig(Write("page.pas", script)); }
    QWidget *Content() { return box_.widget(); }
    // Searches all descendants of the current page by object name and yields null when nothing
    // matches.
    template <typename T> T *Find(const QString &name) { return Content()->findChild<T *>(name); }

    QTemporaryDir config_;
    QTemporaryDir plugins_;
    QString savedCfgDir_;
    QString savedCfgFile_;
    QScrollArea box_;
    QLabel title_;
    QString exifTool_ = "exiftool";
    int pageShown_ = 0;
    // Collects the messages shown and hands out queued answers to file requests.
    FakePrompts prompts_;
    std::unique_ptr<TPluginScriptHost> host_;
};

// A sample page with a group box holding a label, a browse button tagged 3, and Edit3. A Template
// edit sits directly on the panel at Top 400. Both edits count changes through Changed, and the
// script reads its settings once at the end of its main block.
const QByteArray PathsPage = R"(
var
  Edit3: TEdit;
  Template: TEdit;
  Changes: Integer;

procedure Changed(Sender: TObject);
begin
  Inc(Changes);
end;

procedure plugin_SetSettings;
begin
  SetIniString('Paths', 'Tool', Edit3.Text, CFGFile);
  SetIniString('Plugin: Example', 'Template', Template.Text, CFGFile);
end;

procedure plugin_GetSettings;
begin
  Edit3.Text := GetIniString('Paths', 'Tool', '', CFGFile);
  Template.Text := GetIniString('Plugin: Example', 'Template', '', CFGFile);
end;

procedure plugin_ShowAbout;
begin
  ShowMessage('Example plugin ' + IntToStr(Changes));
end;

var
  Group: TWinControl;
  Caption: TLabel;
begin
  FLP_SetTitle('Example');
  Group := FLP_CreateGroupBox('Tools', 'GroupTools', 10, 20, 300, 120, CfgPanel);
  Caption := FLP_CreateLabel('Path to program:', 30, 10, Group);
  Edit3 := TEdit.Create(Group);
  Edit3.Name := 'Edit3';
  Edit3.SetBounds(10, 60, 200, 24);
  Edit3.OnChange := @Changed;
  FLP_CreateButton('...', 3, True, 60, 220, 30, 24, Group);
  Template := TEdit.Create(CfgPanel);
  Template.Name := 'Template';
  Template.Top := 400;
  Template.OnChange := @Changed;
  plugin_GetSettings;
end.
)";

TEST_F(PluginScriptHostTest, PageBuildsSavesAndReads)
{
    // The page was built without a single message. The assert's streamed text is only evaluated
    // when the list is not empty.
    Show(PathsPage);
    ASSERT_TRUE(prompts_.messages.empty()) << prompts_.messages.front().toStdString();
    EXPECT_EQ(pageShown_, 1);
    EXPECT_EQ(title_.text(), "Example");
    auto *group = Find<TQorPanel>("GroupTools");
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->parentWidget(), Content());
    // FLP_CreateGroupBox takes top before left: the arguments 10, 20, 300, 120 become the
    // rectangle x 20, y 10, 300 by 120.
    EXPECT_EQ(group->geometry(), QRect(20, 10, 300, 120));
    EXPECT_EQ(group->Caption(), "Tools");
    EXPECT_EQ(group->FontColor(), QColor(Qt::white));
    EXPECT_TRUE(group->ShowBorder());
    EXPECT_FALSE(group->isHidden());
    auto *label = group->findChild<QLabel *>();
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text(), "Path to program:");
    // FLP_CreateLabel also takes top before left, so 30, 10 puts the label at x 10, y 30.
    EXPECT_EQ(label->geometry().topLeft(), QPoint(10, 30));
    EXPECT_EQ(label->height(), 24);
    EXPECT_EQ(label->palette().color(QPalette::WindowText), QColor(Qt::white));
    auto *edit = Find<QLineEdit>("Edit3");
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit->parentWidget(), group);
    // SetBounds keeps the left, top order, so 10, 60 stays x 10, y 60.
    EXPECT_EQ(edit->geometry(), QRect(10, 60, 200, 24));
    auto *button = group->findChild<TSpeedButton *>();
    ASSERT_NE(button, nullptr);
    // The button's second argument becomes its Tag, and the third argument True makes it flat.
    EXPECT_EQ(button->Tag(), 3);
    EXPECT_TRUE(button->isFlat());
    // The content grows so that the box scrolls to the edit placed far down.
    EXPECT_GT(Content()->height(), 400);

    // Each setText fires the script's OnChange handler, so these lines also raise Changes.
    edit->setText("/usr/bin/tool");
    Find<QLineEdit>("Template")->setText("tool %1");
    // Runs a named procedure of the compiled script after the page is built. Edit3 and Template
    // still refer to the live widgets.
    host_->CallScriptFunction("plugin_SetSettings");
    EXPECT_EQ(GetIniString("Paths", "Tool", "", CFGFile), "/usr/bin/tool");
    EXPECT_EQ(GetIniString("Plugin: Example", "Template", "", CFGFile), "tool %1");

    edit->setText("edited");
    host_->CallScriptFunction("plugin_GetSettings");
    EXPECT_EQ(edit->text(), "/usr/bin/tool");
    host_->CallScriptFunction("plugin_ShowAbout");
    ASSERT_EQ(prompts_.messages.size(), 1u);
    // Four changes by the user and four by the script's own reads (two at start, two now), none refused as busy.
    EXPECT_TRUE(prompts_.messages[0].startsWith("Example plugin ")) << prompts_.messages[0].toStdString();
    // Skips the 15 characters of "Example plugin " and reads the count. The check is a lower bound
    // because reads may count more than once.
    EXPECT_GE(prompts_.messages[0].mid(15).toInt(), 4);
}

// A settings folder whose name is no UTF-8: the script's settings land in it, not in a folder named with the
// replacement character.
TEST_F(PluginScriptHostTest, ScriptsReachASettingsFileWhoseNameIsNoUtf8)
{
    testsupport::TByteNamedTemporaryDir scratch;
    // The byte E9 alone is not valid UTF-8, so this folder name only survives if paths keep their
    // raw bytes.
    const QByteArray folder = QFile::encodeName(scratch.path()) + "/cfg\xE9/";
    CfgDir = FileNameFromBytes(folder);
    ForceDirectories(CfgDir);
    CFGFile = FileNameFromBytes(folder + "test.cfg");
    // Seeds "old" so the script's append can be checked.
    SetIniString("Paths", "Tool", "old", CFGFile);
    // The script appends only when CFGFile exists and its folder equals CfgDir. Ending with "old
    // new" therefore shows that both globals reached the script matching each other and the file
    // on disk.
    Show(R"(
begin
  if FileExists(CFGFile) and (ExtractFilePath(CFGFile) = CfgDir) then
    SetIniString('Paths', 'Tool', GetIniString('Paths', 'Tool', '', CFGFile) + ' new', CFGFile);
end.
)");
    EXPECT_TRUE(prompts_.messages.empty());
    EXPECT_EQ(GetIniString("Paths", "Tool", "", CFGFile), "old new");
    // No stray folder was created under a name with the replacement character.
    EXPECT_FALSE(QFileInfo::exists(scratch.path() + "/cfg\uFFFD"));
}

TEST_F(PluginScriptHostTest, SecondPageReplacesTheFirst)
{
    Show(PathsPage);
    Show("begin FLP_CreateLabel('Second', 1, 1, CfgPanel); end.");
    QList<QWidget *> controls = Content()->findChildren<QWidget *>(Qt::FindDirectChildrenOnly);
    // Only direct children are counted. One label means the first page's group and Template edit
    // are gone.
    ASSERT_EQ(controls.size(), 1);
    EXPECT_EQ(qobject_cast<QLabel *>(controls[0])->text(), "Second");
}

TEST_F(PluginScriptHostTest, CompileErrorShowsMessageAndEmptyPage)
{
    Show(PathsPage);
    Show("begin\n  FLP_SetTitle('x')\n  Oops;\nend.");
    ASSERT_EQ(prompts_.messages.size(), 1u);
    EXPECT_EQ(prompts_.messages[0], "Line 3, column 3: \";\" expected");
    // A compile error still switches to the settings page, but leaves the page empty.
    EXPECT_EQ(pageShown_, 2);
    EXPECT_TRUE(Content()->findChildren<QWidget *>().isEmpty());
    // The failed compile also drops the previous page's routines, so calling one reports an
    // unknown function.
    host_->CallScriptFunction("plugin_SetSettings");
    EXPECT_EQ(prompts_.messages.back(), "Unknown function \"plugin_SetSettings\"");
}

TEST_F(PluginScriptHostTest, MissingScriptShowsFileErrorWithoutSwitch)
{
    // The script file is never written. The file error comes before any switch, so the page
    // counter stays at 0.
    host_->ShowPluginConfig(plugins_.filePath("missing.pas"));
    ASSERT_EQ(prompts_.messages.size(), 1u);
    EXPECT_TRUE(prompts_.messages[0].startsWith("Unable to open file")) << prompts_.messages[0].toStdString();
    EXPECT_EQ(pageShown_, 0);
}

TEST_F(PluginScriptHostTest, EndlessLoopStopsAndKeepsControls)
{
    // A small budget makes the endless loop end quickly. Controls built before the stop stay on
    // the page.
    host_->ScriptEngine().SetStepBudget(10000);
    Show("begin FLP_CreateLabel('Kept', 1, 1, CfgPanel); while True do ; end.");
    ASSERT_EQ(prompts_.messages.size(), 1u);
    EXPECT_TRUE(prompts_.messages[0].endsWith("Script stopped after 10000 steps"));
    EXPECT_EQ(Content()->findChildren<QLabel *>().size(), 1);
    EXPECT_EQ(pageShown_, 1);
}

TEST_F(PluginScriptHostTest, ScriptsCannotFreeOrMoveTheBoxOrReachOtherControls)
{
    // This label is placed on the content by the test and not by a script. The first script proves
    // it does not see the label, since ControlCount is 0.
    QLabel foreign(Content());
    foreign.setObjectName("Foreign");
    const char *const scripts[] = {
        "begin if CfgPanel.Parent = nil then ShowMessage('no parent'); if CfgPanel.ControlCount = 0 then "
        "ShowMessage('no foreign control'); end.",
        "begin CfgPanel.Free; end.",
        "var g: TWinControl; begin g := FLP_CreateGroupBox('c', 'g', 0, 0, 10, 10, CfgPanel); CfgPanel.Parent := g; "
        "end.",
    };
    for (const char *script : scripts) {
        prompts_.messages.clear();
        // The engine is driven directly rather than through Show, so the content and the foreign
        // label are not replaced between scripts.
        host_->ScriptEngine().SetScript(script);
        ASSERT_TRUE(host_->ScriptEngine().Compile()) << host_->ScriptEngine().CompilerMessage();
        bool ran = host_->ScriptEngine().Execute();
        // Scripts that call ShowMessage must run and show both messages. The others, which free
        // CfgPanel or make it a child of its own group, must stop with a runtime error.
        if (std::string(script).find("ShowMessage") != std::string::npos) {
            EXPECT_TRUE(ran) << host_->ScriptEngine().LastError();
            EXPECT_EQ(prompts_.messages.size(), 2u);
        } else {
            EXPECT_FALSE(ran) << script;
            EXPECT_TRUE(QString::fromStdString(host_->ScriptEngine().LastError()).startsWith("Runtime error"));
        }
    }
    // Afterwards the box is still top-level and the foreign label still sits on the content.
    EXPECT_EQ(box_.parentWidget(), nullptr);
    EXPECT_EQ(foreign.parentWidget(), Content());
}

TEST_F(PluginScriptHostTest, EditDeletedBehindTheScriptReportsFreed)
{
    Show(PathsPage);
    // Deletes the widget behind the script's back. The script's next use of Edit3 has to report a
    // freed object instead of touching the deleted widget.
    delete Find<QLineEdit>("Edit3");
    host_->CallScriptFunction("plugin_SetSettings");
    ASSERT_EQ(prompts_.messages.size(), 1u);
    EXPECT_TRUE(prompts_.messages[0].endsWith("Object was freed")) << prompts_.messages[0].toStdString();
}

TEST_F(PluginScriptHostTest, BrowseButtonFillsThePairedEdit)
{
    // The button tagged 3 pairs with the edit named edit3; the match is not case-sensitive here.
    // Nothing on the page is named for tag 7.
    Show("var e: TEdit; g: TWinControl; begin g := FLP_CreateGroupBox('c', 'g', 0, 0, 300, 200, CfgPanel); "
         "e := TEdit.Create(g); e.Name := 'edit3'; FLP_CreateButton('a', 3, False, 0, 0, 10, 10, g); "
         "FLP_CreateButton('b', 7, False, 20, 0, 10, 10, g); end.");
    ASSERT_TRUE(prompts_.messages.empty()) << prompts_.messages.front().toStdString();
    QList<QPushButton *> buttons = Content()->findChildren<QPushButton *>();
    ASSERT_EQ(buttons.size(), 2);
    // Answers are handed out in order, one per file request.
    prompts_.fileAnswers.push_back({"/chosen/file"});
    prompts_.fileAnswers.push_back({"/other/file"});
    buttons[0]->click();
    EXPECT_EQ(Find<QLineEdit>("edit3")->text(), "/chosen/file");
    buttons[1]->click();
    // Both clicks asked for a file, but only the tag 3 answer landed in an edit, since the second
    // leaves edit3 unchanged.
    EXPECT_EQ(prompts_.fileRequests.size(), 2u);
    EXPECT_EQ(Find<QLineEdit>("edit3")->text(), "/chosen/file");
}

TEST_F(PluginScriptHostTest, LabelClickOpensOnlyAddresses)
{
    TStubPrograms stubs;
    // The stub xdg-open appends its argument count and first argument to a file, so the file shows
    // both what was opened and how many times.
    stubs.Add("xdg-open", "printf '%s\\n' \"$#:$1\" >> \"" + stubs.PathOf("opened").toUtf8() + "\"\n");
    Show("begin FLP_CreateLabel('https://example.org/a b', 0, 0, CfgPanel); FLP_CreateLabel('Path:', 40, 0, "
         "CfgPanel); end.");
    QList<QLabel *> labels = Content()->findChildren<QLabel *>();
    ASSERT_EQ(labels.size(), 2);
    for (QLabel *label : labels) {
        QTest::mouseClick(label, Qt::LeftButton);
    }
    QFile opened(stubs.PathOf("opened"));
    // Polls for up to 5 seconds, 100 times 50 ms, because the opener runs as a separate process.
    for (int i = 0; i < 100 && !opened.exists(); ++i) {
        QTest::qWait(50);
    }
    // The extra wait leaves time for an opener started by the second label to write as well. The
    // single expected line proves only the address opened, passed as one argument despite its
    // space.
    QTest::qWait(200);
    ASSERT_TRUE(opened.open(QIODevice::ReadOnly));
    EXPECT_EQ(opened.readAll(), "1:https://example.org/a b\n");
}

TEST_F(PluginScriptHostTest, RoutinesAndVariables)
{
    QFile::copy(Write("lang.ini", "[Translation_Default]\nhello=Hallo\n"), plugins_.filePath("lang.ini"));
    Show("begin ShowMessage(StrReplace('aXa', 'x', 'b')); if AnsiContainsStr('abc', 'b') and not "
         "AnsiContainsStr('abc', 'B') then ShowMessage('case'); ShowMessage(TranslatePluginUI('Hello', 'hello', "
         "'lang.ini')); ShowMessage(TranslatePluginUI('Hello', 'missing', 'lang.ini')); "
         "ShowMessage(TranslatePluginUI('Hello', 'hello', 'none.ini')); ShowMessage(IntToStr(SetScaledSize(10))); "
         "ShowMessage(ExifToolPath); CfgDir := CfgDir + 'changed/'; end.");
    // The expectations show several routine behaviours. StrReplace matches 'x' to 'X' without
    // regard to case, while AnsiContainsStr is case-sensitive. TranslatePluginUI falls back to its
    // first argument when the key or the file is missing. SetScaledSize(10) is 12 at this
    // fixture's 120 pixels per inch.
    const std::vector<QString> expected = {"aba", "case", "Hallo", "Hello", "Hello", "12", "exiftool"};
    EXPECT_EQ(prompts_.messages, expected);
    // Assigning CfgDir in a script changes the C++ global, which TearDown restores.
    EXPECT_TRUE(CfgDir.endsWith("/changed/"));
}

TEST_F(PluginScriptHostTest, HandlersMayFreeTheirSenderOrItsGroup)
{
    Show("var g: TWinControl; b, c: TButton; procedure FreeSelf(Sender: TObject); begin Sender.Free end; "
         "procedure FreeGroup(Sender: TObject); begin g.Free end; "
         "begin g := FLP_CreateGroupBox('c', 'g', 0, 0, 300, 200, CfgPanel); b := TButton.Create(CfgPanel); "
         "b.OnClick := @FreeSelf; c := TButton.Create(g); c.OnClick := @FreeGroup; end.");
    ASSERT_TRUE(prompts_.messages.empty()) << prompts_.messages.front().toStdString();
    QList<QPushButton *> buttons = Content()->findChildren<QPushButton *>();
    ASSERT_EQ(buttons.size(), 2);
    for (QPushButton *button : buttons) {
        button->click();
    }
    // Controls freed inside their own click handlers go only once posted deferred deletions run.
    // The check below holds only after this.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(Content()->findChildren<QPushButton *>().isEmpty());
    EXPECT_TRUE(prompts_.messages.empty());
}

// A script's long text reaches the message box and the tooltip cut, so that laying it out costs little.
TEST_F(PluginScriptHostTest, LongTextsReachTheBoxAndTheHintCut)
{
    // Doubling 'word ' from 5 characters stops at 5 times 2 to the 19th, which is 2621440
    // characters.
    Show("var s: string; l: TLabel; begin s := 'word '; while Length(s) < 2500000 do s := s + s; "
         "l := FLP_CreateLabel('x', 0, 0, CfgPanel); l.Hint := s; ShowMessage(s); end.");
    // The cut keeps 400 copies of 'word ', 2000 characters, and adds an ellipsis.
    const QString shown = QString("word ").repeated(400) + "…";
    ASSERT_EQ(prompts_.messages.size(), 1u);
    EXPECT_EQ(prompts_.messages[0], shown);
    auto *label = Content()->findChild<QLabel *>();
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->toolTip(), shown);
}

TEST_F(PluginScriptHostTest, ParentlessControlsOpenNoWindow)
{
    auto visibleWindows = [] {
        int count = 0;
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            count += widget->isVisible() ? 1 : 0;
        }
        return count;
    };
    int before = visibleWindows();
    // An edit and a group box made with no parent must not appear as windows of their own. The
    // edit is counted again once it is moved into CfgPanel.
    Show("var e: TEdit; g: TWinControl; begin e := TEdit.Create(nil); e.Visible := True; "
         "g := FLP_CreateGroupBox('c', 'g', 0, 0, 10, 10, nil); e.Parent := CfgPanel; end.");
    ASSERT_TRUE(prompts_.messages.empty()) << prompts_.messages.front().toStdString();
    EXPECT_EQ(visibleWindows(), before);
    EXPECT_EQ(Content()->findChildren<QLineEdit *>().size(), 1);
}

} // namespace

namespace {

class ExamplePluginTest : public PluginScriptHostTest {
protected:
    void SetUp() override
    {
        PluginScriptHostTest::SetUp();
        // Both example plugins are copied with their INI files, and the options plugin with its
        // language file, since the pages and plugin lists read them from the plugin folder.
        for (const char *name : {"example_tools.ini", "example_tools.pas", "example_options.ini", "example_options.pas",
                                 "example_options.lng"}) {
            QFile::copy(QString(FEROLUX_TEST_DATA) + "/plugins/" + name, plugins_.filePath(name));
        }
    }
};

TEST_F(ExamplePluginTest, ToolsPageSavesAndReadsPathsAndTemplate)
{
    host_->ShowPluginConfig(plugins_.filePath("example_tools.pas"));
    ASSERT_TRUE(prompts_.messages.empty()) << prompts_.messages.front().toStdString();
    EXPECT_EQ(title_.text(), "Example Tools");
    auto *programs = Find<TQorPanel>("GroupPrograms");
    auto *batch = Find<TQorPanel>("GroupBatch");
    ASSERT_TRUE(programs && batch);
    // Unlike the options page below, these positions are the script's own numbers.
    EXPECT_EQ(programs->geometry(), QRect(10, 10, 420, 150));
    EXPECT_EQ(batch->geometry(), QRect(10, 170, 420, 90));
    EXPECT_EQ(programs->findChildren<QLabel *>().size(), 2);
    EXPECT_EQ(programs->findChildren<TSpeedButton *>().size(), 2);
    auto *converter = Find<QLineEdit>("Edit1");
    auto *templateEdit = Find<QLineEdit>("Template");
    ASSERT_TRUE(converter && templateEdit);
    EXPECT_EQ(converter->parentWidget(), programs);
    // The template a user starts from names the file and the output folder by the tokens the batch window
    // replaces.
    EXPECT_EQ(PlanBatchToolRuns(templateEdit->text(), 0, {{"/a/x.png"}, "/out/", "/bin/ferolux2"}).runs,
              std::vector<QStringList>{QStringList({"/a/x.png", "-o", "/out/"})});

    // The batch window lists only plugins whose program exists.
    const QString program = Write("convert", "#!/bin/sh\n");
    // Write creates the file, so the path names a program that exists, and the batch list below
    // keeps this plugin.
    converter->setText(program);
    templateEdit->setText("-q \"%i\"");
    host_->CallScriptFunction("plugin_SetSettings");
    EXPECT_EQ(GetIniString("Paths", "ExampleConverter", "", CFGFile), program);
    EXPECT_EQ(GetIniString("Plugin: Example Tools", "Template", "", CFGFile), "-q \"%i\"");

    QTreeWidget list;
    QComboBox batchTools;
    LoadPluginList(&list, plugins_.path() + "/");
    // The plugin list is loaded first because the batch converters are chosen from it.
    LoadBatchConverterPlugins(&list, &batchTools, plugins_.path() + "/");
    ASSERT_EQ(batchTools.count(), 1);
    EXPECT_EQ(batchTools.itemText(0), "Convert with the example tool");
    EXPECT_EQ(BatchExecPaths, QStringList{program});
    EXPECT_EQ(BatchParamTemplates, QStringList{"-q \"%i\""});
    // The batch lists are globals, so they are cleared to keep later tests from seeing this
    // plugin.
    BatchExecPaths.clear();
    BatchParamTemplates.clear();
    BatchExecuteModes.clear();

    converter->setText("changed");
    host_->CallScriptFunction("plugin_GetSettings");
    EXPECT_EQ(converter->text(), program);
    host_->CallScriptFunction("plugin_ShowAbout");
    EXPECT_EQ(prompts_.messages, std::vector<QString>{"Example tools plugin"});
}

TEST_F(ExamplePluginTest, OptionsPageUsesTheOtherRoutines)
{
    host_->ShowPluginConfig(plugins_.filePath("example_options.pas"));
    ASSERT_TRUE(prompts_.messages.empty()) << prompts_.messages.front().toStdString();
    EXPECT_EQ(title_.text(), "Example Options");
    auto *preview = Find<TQorPanel>("GroupPreview");
    ASSERT_NE(preview, nullptr);
    // Sizes written for 96 pixels per inch, scaled for the 120 of this test.
    EXPECT_EQ(preview->geometry(), QRect(12, 12, 500, 150));
    QStringList captions;
    for (QLabel *label : preview->findChildren<QLabel *>()) {
        captions.append(label->text());
    }
    EXPECT_TRUE(captions.contains("Quality of the preview")) << captions.join('|').toStdString();
    auto *enabled = preview->findChild<QCheckBox *>();
    ASSERT_NE(enabled, nullptr);
    EXPECT_EQ(enabled->text(), "Use the preview tool");
    // 80 is what the page shows from an empty config file.
    EXPECT_EQ(preview->findChild<QLineEdit *>()->text(), "80");

    preview->findChild<QLineEdit *>()->setText("65");
    enabled->setChecked(true);
    host_->CallScriptFunction("plugin_SetSettings");
    // Quality is stored as an integer and Enabled as a boolean, so the typed getters read them
    // back.
    EXPECT_EQ(GetIniInt("Plugin: Example Options", "Quality", 0, CFGFile), 65);
    EXPECT_TRUE(GetIniBool("Plugin: Example Options", "Enabled", false, CFGFile));
    host_->CallScriptFunction("plugin_ShowAbout");
    ASSERT_EQ(prompts_.messages.size(), 1u);
    EXPECT_TRUE(prompts_.messages[0].startsWith("Example options for exiftool in "))
        << prompts_.messages[0].toStdString();
    // The about text ends in the literal "<config>/", not in the temporary folder path.
    EXPECT_TRUE(prompts_.messages[0].endsWith("<config>/")) << prompts_.messages[0].toStdString();
}

// Constants C0 to C`last`, one a line: C0 is 64 bytes, each next one the one before twice over, so Ck holds
// 64 x 2^k bytes.
QByteArray DoublingConstants(int last)
{
    QByteArray text = "const C0 = '" + QByteArray(64, 'a') + "';\n";
    for (int k = 1; k <= last; ++k) {
        // The %2 appears twice in the pattern, so both halves name the previous constant. C17 is 8
        // MiB and C18 is 16 MiB.
        text += QStringLiteral("C%1 = C%2 + C%2;\n").arg(k).arg(k - 1).toUtf8();
    }
    return text;
}

// Scripts that would crash the program, freeze it or take all its memory end with a script error at the limit
// set for them, and the program goes on: the next page still builds.
TEST_F(PluginScriptHostTest, HostileScriptsEndWithAScriptError)
{
    using namespace std::chrono_literals;
    // Doubles 'a' up to 16777216 characters, 16 MiB, in 24 steps.
    const QByteArray longText = "s := 'a'; while Length(s) < 16777216 do s := s + s;";
    QByteArray lengths;
    // Forty constants each concatenate two 8 MiB C17 values during compilation, so the compiler's
    // own work runs into the step budget.
    for (int i = 1; i <= 40; ++i) {
        lengths += "L" + QByteArray::number(i) + " = Length(C17 + C17);\n";
    }
    struct Case {
        const char *name;
        QByteArray script;
        // The end of the last message shown; empty when the script runs to its end.
        QString error;
        // Messages the script shows before.
        size_t shown;
        // Optional. It runs after the defaults are set and tightens the one limit its case is
        // about.
        std::function<void(TScriptEngine &)> limits;
        // The error is the compiler's, not the run's.
        bool compiling = false;
    };
    // Cases with an empty error must finish under default limits. The rest name the ending of the
    // message the limit produces. The memory cases work by counting copies: five 8 MiB copies pass
    // 32 MiB, as do 150 nested 4 MiB copies. C0 to C18 total 64 times (2 to the 19th minus 1)
    // bytes, about 32 MiB, which passes 24 MiB while compiling. Yet a 16 MiB constant read 1000
    // times stays within the default limit.
    const Case cases[] = {
        {"parent is the control itself",
         "var a: TGroupBox; begin a := TGroupBox.Create(CfgPanel); a.Parent := a; end.",
         "A control cannot be placed inside itself",
         0,
         {}},
        {"parent is a child of the control",
         "var a, b: TGroupBox; begin a := TGroupBox.Create(CfgPanel); b := TGroupBox.Create(a); a.Parent := b; end.",
         "A control cannot be placed inside itself",
         0,
         {}},
        {"80,000 lines added to a list",
         "var l: TStringList; i: Integer; begin l := TStringList.Create; "
         "for i := 1 to 80000 do l.Add('line ' + IntToStr(i)); ShowMessage(l.Strings[79999]); end.",
         "",
         1,
         {}},
        {"Pos of a long near-match",
         "var s, n: string; begin s := 'a'; while Length(s) < 2097152 do s := s + s; n := Copy(s, 1, 1048576) + 'b'; "
         "ShowMessage(IntToStr(Pos(n, s))); end.",
         "",
         1,
         {}},
        {"two long texts compared again and again",
         "var s, t: string; begin " + longText + " t := Copy(s, 1, Length(s)); while s = t do ; end.",
         "Script stopped after 10000000 steps",
         0,
         {}},
        {"a message box in a loop",
         "begin while True do ShowMessage('again'); end.",
         "Script stopped after showing 20 messages",
         20,
         {}},
        {"a loop stopped by the clock", "begin while True do ; end.", "Script stopped after running for 0.05 seconds",
         0,
         [](TScriptEngine &engine) {
             // The step budget is lifted out of reach so that only the 50 ms clock can end the
             // loop.
             engine.SetStepBudget(int64_t{1} << 50);
             engine.SetTimeLimit(50ms);
         }},
        {"a long text added to a list again and again",
         "var l: TStringList; s: string; i: Integer; begin " + longText +
             " l := TStringList.Create; for i := 1 to 1000 do l.Add(s); end.",
         "Script stopped: it holds more than 64 MiB", 0,
         [](TScriptEngine &engine) { engine.SetMemoryLimit(64 << 20); }},
        {"a long text copied into variables",
         "var s, a, b, c, d, e: string; begin s := 'a'; while Length(s) < 8388608 do s := s + s; "
         "a := s; b := s; c := s; d := s; e := s; end.",
         "Script stopped: it holds more than 32 MiB", 0,
         [](TScriptEngine &engine) { engine.SetMemoryLimit(32 << 20); }},
        {"copies held by nested calls",
         "var s: string; n: Integer;\n"
         "function Deeper(t: string; depth: Integer): Integer;\n"
         "begin if depth = 0 then Result := 0 else Result := Deeper(Copy(t, 1, Length(t)), depth - 1); end;\n"
         "begin s := 'a'; while Length(s) < 4194304 do s := s + s; n := Deeper(s, 150); end.",
         "Script stopped: it holds more than 32 MiB", 0,
         [](TScriptEngine &engine) { engine.SetMemoryLimit(32 << 20); }},
        {"a control named like the font's helper, then moved out",
         "var G: TGroupBox; E: TEdit; F: TFont; begin G := TGroupBox.Create(CfgPanel); E := TEdit.Create(G); "
         "E.Name := 'scriptFont'; F := G.Font; E.Parent := nil; F.Size := 12; end.",
         "",
         0,
         {}},
        {"the font of a freed control",
         "var G: TGroupBox; F: TFont; begin G := TGroupBox.Create(CfgPanel); F := G.Font; G.Free; F.Size := 12; end.",
         "Object was freed",
         0,
         {}},
        {"a 16 MiB constant referenced 1,000 times",
         DoublingConstants(18) + "var n: Integer; begin" + QByteArray(" n := n + Length(C18);").repeated(1000) +
             " end.",
         "",
         0,
         {}},
        {"constants held past the memory limit", DoublingConstants(18) + "begin end.",
         "Script stopped: it holds more than 24 MiB", 0, [](TScriptEngine &engine) { engine.SetMemoryLimit(24 << 20); },
         true},
        {"constant expressions past the step budget",
         DoublingConstants(17) + lengths + "begin end.",
         "Script stopped after 10000000 steps",
         0,
         {},
         true},
        {"an INI file rewritten as it grows",
         "var s: string; i: Integer; begin s := 'a'; while Length(s) < 1024 do s := s + s; "
         "for i := 1 to 100000 do SetIniString('Grow', 'Key' + IntToStr(i), s, CFGFile); end.",
         "Script stopped after 200000 steps", 0, [](TScriptEngine &engine) { engine.SetStepBudget(200000); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TScriptEngine &engine = host_->ScriptEngine();
        // Limits are reset for each case so that a limit tightened by an earlier case does not
        // carry over.
        engine.SetStepBudget(TScriptEngine::DefaultStepBudget);
        // Only the clock's own case is about time; the others must end by their own limit on a slow machine too.
        engine.SetTimeLimit(std::chrono::hours(1));
        engine.SetMemoryLimit(TScriptEngine::DefaultMemoryLimit);
        if (c.limits)
            c.limits(engine);
        prompts_.messages.clear();
        Show(c.script);
        // Runs pending events before the checks, so the messages and state are counted after the
        // page has settled.
        QApplication::processEvents();
        if (c.error.isEmpty()) {
            EXPECT_EQ(prompts_.messages.size(), c.shown);
            EXPECT_TRUE(engine.LastError().empty()) << engine.LastError();
            continue;
        }
        // A stopped script adds exactly one error message after the ones it showed.
        ASSERT_EQ(prompts_.messages.size(), c.shown + 1);
        // Compiler errors begin with "Line ", while errors during a run begin with "Runtime error
        // in line ".
        EXPECT_TRUE(prompts_.messages.back().startsWith(c.compiling ? "Line " : "Runtime error in line "))
            << prompts_.messages.back().toStdString();
        EXPECT_TRUE(prompts_.messages.back().endsWith(c.error)) << prompts_.messages.back().toStdString();
    }
    prompts_.messages.clear();
    // After every limit was hit, the ordinary page still builds without messages.
    Show(PathsPage);
    EXPECT_TRUE(prompts_.messages.empty());
    EXPECT_NE(Find<QLineEdit>("Edit3"), nullptr);
}

} // namespace
