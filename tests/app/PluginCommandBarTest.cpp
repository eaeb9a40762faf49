/*
 * Checks that the command-bar entries read from a plugin description are the ones the command bar
 * plans to run. A temporary plugin folder gets one description with two CommandBar entries, and
 * loading fills the shared CommandExecPaths and CommandUseCmd lists that PlanCommandBarRun then
 * reads.
 */
#include "CommandBarEntries.h"
#include "CommandBarRun.h"
#include "PluginTestFolder.h"
#include "fl_plugin.h"

#include <QComboBox>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace {

TEST(PluginCommandBarTest, TheLoadedEntriesAreWhatTheCommandBarRuns)
{
    PluginTestFolder plugins;
    plugins.AddDescription("p.ini", "[Config]\nEngineType=0000001\n[CommandBar]\n"
                                    "1_Exec=tool\n1_Caption=Console\n1_UseCMD=1\n"
                                    "2_Exec=tool\n2_Caption=Plain\n2_UseCMD=0\n");
    QTreeWidget list;
    QComboBox commandBar;
    LoadPluginList(&list, plugins.Folder());
    LoadCommandBarPlugins(&list, &commandBar, plugins.Folder());

    // Entry 0 has UseCMD=1 and is shown as a program path; entry 1 has UseCMD=0, starts directly
    // and passes "-x" on.
    const CommandBarRun console = PlanCommandBarRun(0, "-x", CommandExecPaths, CommandUseCmd);
    EXPECT_EQ(console.kind, CommandBarRun::Kind::ShowProgramPath);
    EXPECT_EQ(console.program, plugins.ToolPath());
    const CommandBarRun plain = PlanCommandBarRun(1, "-x", CommandExecPaths, CommandUseCmd);
    EXPECT_EQ(plain.kind, CommandBarRun::Kind::Start);
    EXPECT_EQ(plain.program, plugins.ToolPath());
    EXPECT_EQ(plain.arguments, QStringList{"-x"});
    // The shared lists outlive this test, so they are emptied here for the tests that follow.
    CommandExecPaths.clear();
    CommandUseCmd.clear();
}

} // namespace
