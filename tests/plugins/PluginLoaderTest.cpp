/*
 * Tests loading plugin descriptions from a folder into the plugin list, and from that list into
 * the "Open with" buttons, the command bar box and the batch converter box with their parallel
 * global tables. LoadPluginList must run first, since the other loaders read the list it fills.
 * The fixture supplies a scroll box whose column ends in a stretch, targets that report the
 * currently selected file, and a panel that a button click hides; the global tables are cleared
 * after each test so none sees another's entries.
 */
#include "CommandBarEntries.h"
#include "EventLoopWaits.h"
#include "PluginTestFolder.h"
#include "SpeedButton.h"
#include "WorkerThreads.h"
#include "fl_plugin.h"

#include <QComboBox>
#include <QScrollArea>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace {

// One entry of each kind, all runnable, for a plugin of the given engine type.
QByteArray DescriptionOfEveryKind(const QByteArray &name, const QByteArray &engineType)
{
    // Every entry runs the folder's tool, so only EngineType decides which of the three sections
    // load.
    return "[Config]\nDisplayName=" + name + "\nInternalName=" + name + "\nEngineType=" + engineType +
           "\n[OpenWith]\n1_Exec=tool\n1_Caption=Open in " + name +
           "\n1_Params={FileName}\n"
           "[CommandBar]\n1_Exec=tool\n1_Caption=Run " +
           name +
           "\n"
           "[BatchConverter]\n1_Exec=tool\n1_Caption=Convert with " +
           name + "\n1_Params=template\n";
}

class PluginLoaderTest : public testing::Test {
protected:
    // The column starts with nothing but a stretch; buttons are expected to go in before it.
    PluginLoaderTest()
    {
        scrollBox_.setWidget(new QWidget);
        auto *column = new QVBoxLayout(scrollBox_.widget());
        column->addStretch();
        // The lambda reads selectedFile_ when called, so a test can change the file after the
        // targets were handed over.
        targets_.selectedFile = [this] { return selectedFile_; };
        targets_.Panel_OpenWith = &panel_;
    }
    ~PluginLoaderTest() override
    {
        // Worker threads are stopped before the global tables that the loaders filled are cleared.
        ShutdownWorkerThreads();
        CommandExecPaths.clear();
        CommandUseCmd.clear();
        BatchExecPaths.clear();
        BatchParamTemplates.clear();
        BatchExecuteModes.clear();
    }

    void LoadAll()
    {
        LoadPluginList(&list_, plugins_.Folder());
        LoadOpenWithPlugins(&list_, &scrollBox_, targets_, plugins_.Folder());
        LoadCommandBarPlugins(&list_, &commandBar_, plugins_.Folder());
        LoadBatchConverterPlugins(&list_, &batchTools_, plugins_.Folder());
    }
    std::vector<TSpeedButton *> Buttons() const
    {
        std::vector<TSpeedButton *> buttons;
        QLayout *column = scrollBox_.widget()->layout();
        for (int i = 0; i < column->count(); ++i)
            if (auto *button = qobject_cast<TSpeedButton *>(column->itemAt(i)->widget()))
                buttons.push_back(button);
        return buttons;
    }
    std::vector<std::string> ButtonNames() const
    {
        std::vector<std::string> names;
        for (const TSpeedButton *button : Buttons())
            names.push_back(button->objectName().toStdString());
        return names;
    }
    static QStringList Items(const QComboBox &box)
    {
        QStringList items;
        for (int i = 0; i < box.count(); ++i)
            items.append(box.itemText(i));
        return items;
    }

    PluginTestFolder plugins_;
    QTreeWidget list_;
    QScrollArea scrollBox_;
    QWidget panel_;
    QComboBox commandBar_;
    QComboBox batchTools_;
    OpenWithTargets targets_;
    QString selectedFile_ = "/a/b.jpg";
};

TEST_F(PluginLoaderTest, TheListHasOneRowPerDescriptionInNameOrder)
{
    plugins_.AddDescription("zeta.ini", "[Config]\nDisplayName=Zeta tool\n");
    plugins_.AddDescription("alpha.ini", "[Config]\nDisplayName=Alpha tool\n");
    plugins_.AddDescription("empty.ini", "");
    plugins_.AddDescription("notes.txt", "[Config]\nDisplayName=Not a plugin\n");
    ASSERT_TRUE(QDir().mkpath(plugins_.Folder() + "folder.ini"));
    LoadPluginList(&list_, plugins_.Folder());

    // Only the three .ini files count: notes.txt and the folder are skipped, while the empty
    // description still gets a row.
    ASSERT_EQ(list_.topLevelItemCount(), 3);
    // Rows are sorted by file name; the columns are the row number from 1, the display name and
    // the file name.
    const char *rows[][3] = {{"1", "Alpha tool", "alpha.ini"}, {"2", "", "empty.ini"}, {"3", "Zeta tool", "zeta.ini"}};
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column)
            EXPECT_EQ(list_.topLevelItem(row)->text(column).toStdString(), rows[row][column]) << row << column;
}

TEST_F(PluginLoaderTest, TheEngineTypeDecidesWhichKindsAreLoaded)
{
    const struct {
        const char *engineType;
        bool openWith, batch, commandBar;
    } cases[] = {
        {"1000101", true, true, true}, {"1", true, false, false},  {"0000100", false, true, false},
        {"", false, false, false},     {"10", true, false, false},
    };
    // Each case builds its own widgets and folder so that entries from earlier cases do not add
    // up.
    for (const auto &c : cases) {
        QTreeWidget list;
        QComboBox commandBar, batchTools;
        PluginTestFolder plugins;
        plugins.AddDescription("p.ini", DescriptionOfEveryKind("p", c.engineType));
        QScrollArea scrollBox;
        scrollBox.setWidget(new QWidget);
        (new QVBoxLayout(scrollBox.widget()))->addStretch();
        LoadPluginList(&list, plugins.Folder());
        LoadOpenWithPlugins(&list, &scrollBox, targets_, plugins.Folder());
        LoadCommandBarPlugins(&list, &commandBar, plugins.Folder());
        LoadBatchConverterPlugins(&list, &batchTools, plugins.Folder());
        // One entry of each kind was described, so each count is 0 or 1.
        EXPECT_EQ(scrollBox.widget()->findChildren<TSpeedButton *>().size(), c.openWith ? 1 : 0) << c.engineType;
        EXPECT_EQ(commandBar.count(), c.commandBar ? 1 : 0) << c.engineType;
        EXPECT_EQ(batchTools.count(), c.batch ? 1 : 0) << c.engineType;
    }
}

TEST_F(PluginLoaderTest, OnlyUsableEntriesOneToFiveBecomeButtons)
{
    // Entry 3 has no caption line, entry 4's program value is not one the folder knows, entry 5's
    // program is missing and entry 6 lies past five, so only entry 2 of this plugin becomes a
    // button.
    plugins_.AddDescription("p.ini", "[Config]\nInternalName=viewer\nEngineType=1\n"
                                     "[OpenWith]\n"
                                     "2_Exec=tool\n2_Caption=Second\n"
                                     "3_Exec=tool\n"
                                     "4_Exec=unknown\n4_Caption=Unknown path key\n"
                                     "5_Exec=missing\n5_Caption=Missing program\n"
                                     "6_Exec=tool\n6_Caption=Sixth\n");
    plugins_.AddDescription("q.ini", "[Config]\nInternalName=other\nEngineType=1\n"
                                     "[OpenWith]\n1_Exec=tool\n1_Caption=\n");
    LoadAll();

    // An empty caption value still makes a button, unlike entry 3's missing line; buttons follow
    // the list's order.
    EXPECT_EQ(ButtonNames(), (std::vector<std::string>{"viewer_2", "other_1"}));
    const std::vector<TSpeedButton *> buttons = Buttons();
    ASSERT_EQ(buttons.size(), 2u);
    EXPECT_EQ(buttons[0]->text(), "Second");
    // Tags count the buttons from 1 in load order, not the entry numbers.
    EXPECT_EQ(buttons[0]->Tag(), 1);
    EXPECT_EQ(buttons[1]->Tag(), 2);
    EXPECT_EQ(buttons[0]->height(), 30);
    EXPECT_TRUE(buttons[0]->isFlat());
    // The stretch stays last, so the buttons sit at the top.
    QLayout *column = scrollBox_.widget()->layout();
    EXPECT_NE(column->itemAt(column->count() - 1)->spacerItem(), nullptr);
}

TEST_F(PluginLoaderTest, AClickRunsTheEntryOnTheSelectedFileAndHidesThePanel)
{
    const struct {
        const char *name;
        QByteArray internalName;
        QByteArray params;
        QString selected;
        QStringList arguments;
    } cases[] = {
        {"the template's pieces", "viewer", "--view|{FileName}||--fit", "/a/b.jpg", {"--view", "/a/b.jpg", "--fit"}},
        {"a name holding | and a blank", "viewer", "{FileName}", "/a/x|y z.jpg", {"/a/x|y z.jpg"}},
        {"only the first token", "viewer", "{FileName}|{filename}", "/a/b.jpg", {"/a/b.jpg", "{filename}"}},
        {"an internal name holding _", "my_tool", "--own|{FileName}", "/a/b.jpg", {"--own", "/a/b.jpg"}},
    };
    for (const auto &c : cases) {
        QTreeWidget list;
        QScrollArea scrollBox;
        scrollBox.setWidget(new QWidget);
        (new QVBoxLayout(scrollBox.widget()))->addStretch();
        PluginTestFolder plugins;
        // Entry 1 of the same plugin would run with other arguments.
        plugins.AddDescription("p.ini", "[Config]\nInternalName=" + c.internalName +
                                            "\nEngineType=1\n[OpenWith]\n"
                                            "1_Exec=tool\n1_Caption=First\n1_Params=--wrong\n"
                                            "2_Exec=tool\n2_Caption=Second\n2_Params=" +
                                            c.params + "\n");
        // The targets' lambda picks this up at click time.
        selectedFile_ = c.selected;
        LoadPluginList(&list, plugins.Folder());
        LoadOpenWithPlugins(&list, &scrollBox, targets_, plugins.Folder());
        // A button is named after the plugin's internal name and the entry number, joined by an
        // underscore.
        auto *button = scrollBox.findChild<TSpeedButton *>(c.internalName + "_2");
        ASSERT_NE(button, nullptr) << c.name;
        panel_.show();
        button->click();
        EXPECT_TRUE(panel_.isHidden()) << c.name;
        // The record file may appear only after the tool has run, so events are processed until it
        // exists.
        ASSERT_TRUE(ProcessEventsUntil([&] { return QFile::exists(plugins.RecordPath()); })) << c.name;
        QFile record(plugins.RecordPath());
        ASSERT_TRUE(record.open(QIODevice::ReadOnly));
        QStringList lines = QString::fromUtf8(record.readAll()).split('\n');
        // The record ends with a newline, so the split leaves an empty last item.
        lines.removeLast();
        EXPECT_EQ(lines, c.arguments) << c.name;
    }
}

TEST_F(PluginLoaderTest, CommandBarEntriesFillTheCommandTables)
{
    plugins_.AddDescription("p.ini", "[Config]\nEngineType=0000001\n[CommandBar]\n"
                                     "1_Exec=tool\n1_Caption=Console\n1_UseCMD=1\n"
                                     "3_Exec=tool\n3_Caption=Plain\n"
                                     "4_Exec=tool\n4_Caption=Other value\n4_UseCMD=2\n");
    LoadPluginList(&list_, plugins_.Folder());
    LoadCommandBarPlugins(&list_, &commandBar_, plugins_.Folder());

    // The missing entry 2 does not stop entries 3 and 4 from loading.
    EXPECT_EQ(Items(commandBar_), (QStringList{"Console", "Plain", "Other value"}));
    EXPECT_EQ(CommandExecPaths, (QStringList{plugins_.ToolPath(), plugins_.ToolPath(), plugins_.ToolPath()}));
    // Only a UseCMD of 1 sets the flag; absent and 2 both give 0.
    EXPECT_EQ(CommandUseCmd, (QList<int32_t>{1, 0, 0}));
}

TEST_F(PluginLoaderTest, BatchToolsKeepTheirTablesInStepWithTheList)
{
    plugins_.AddDescription("p.ini", "[Config]\nDisplayName=Shrinker\nEngineType=0000100\nExecuteMode=1\n"
                                     "[BatchConverter]\n"
                                     "1_Exec=tool\n1_Caption=Small\n1_Params=SmallTemplate\n"
                                     "2_Exec=tool\n2_Caption=No template\n2_Params=Absent\n");
    // Params names a key looked up in the configuration file under a section made from the display
    // name; "Absent" has no value there, so entry 2's template is empty.
    SetIniString("Plugin: Shrinker", "SmallTemplate", "-s/#/{FILES}", CFGFile);
    // Elements left over from elsewhere are cut before the first append.
    BatchExecPaths = {"stale", "stale", "stale", "stale"};
    LoadPluginList(&list_, plugins_.Folder());
    // Loading twice into a cleared box must give the same two-element tables, not doubled ones.
    for (int show = 0; show < 2; ++show) {
        batchTools_.clear();
        LoadBatchConverterPlugins(&list_, &batchTools_, plugins_.Folder());
        EXPECT_EQ(Items(batchTools_), (QStringList{"Small", "No template"}));
        EXPECT_EQ(BatchExecPaths, (QStringList{plugins_.ToolPath(), plugins_.ToolPath()}));
        EXPECT_EQ(BatchParamTemplates, (QStringList{"-s/#/{FILES}", ""}));
        // ExecuteMode comes from the Config section and applies to every entry.
        EXPECT_EQ(BatchExecuteModes, (QList<int32_t>{1, 1}));
    }
}

TEST_F(PluginLoaderTest, CommandBarTablesFollowAClearedListToo)
{
    plugins_.AddDescription("p.ini",
                            "[Config]\nEngineType=0000001\n[CommandBar]\n1_Exec=tool\n1_Caption=Run\n1_UseCMD=1\n");
    LoadPluginList(&list_, plugins_.Folder());
    // As with batch tools, each load rebuilds the command tables to match the cleared box, one
    // element per item.
    for (int load = 0; load < 2; ++load) {
        commandBar_.clear();
        LoadCommandBarPlugins(&list_, &commandBar_, plugins_.Folder());
        EXPECT_EQ(commandBar_.count(), 1);
        EXPECT_EQ(CommandExecPaths.size(), 1);
        EXPECT_EQ(CommandUseCmd, QList<int32_t>{1});
    }
}

} // namespace
