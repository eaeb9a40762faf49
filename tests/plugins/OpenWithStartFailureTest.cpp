// An "Open with" button whose program cannot be started says so, naming the program and the cause.
#include "FakePrompts.h"
#include "FileHelpers.h"
#include "PluginTestFolder.h"
#include "SpeedButton.h"
#include "fl_plugin.h"

#include <QScrollArea>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace {

TEST(OpenWithStartFailure, TheBoxNamesTheProgramAndTheCause)
{
    PluginTestFolder plugins;
    plugins.AddDescription("p.ini", "[Config]\nInternalName=viewer\nEngineType=1\n[OpenWith]\n"
                                    "1_Exec=tool\n1_Caption=View\n1_Params={FileName}\n");
    QTreeWidget list;
    QScrollArea scrollBox;
    scrollBox.setWidget(new QWidget);
    (new QVBoxLayout(scrollBox.widget()))->addStretch();
    OpenWithTargets targets;
    targets.selectedFile = [] { return QStringLiteral("/a/b.jpg"); };
    LoadPluginList(&list, plugins.Folder());
    LoadOpenWithPlugins(&list, &scrollBox, targets, plugins.Folder());
    auto *button = scrollBox.findChild<TSpeedButton *>("viewer_1");
    ASSERT_NE(button, nullptr);
    // Not executable any more: even the root user cannot start it.
    ASSERT_TRUE(QFile::setPermissions(plugins.ToolPath(), QFile::ReadOwner | QFile::WriteOwner));

    FakePrompts prompts;
    button->click();
    EXPECT_EQ(prompts.messages,
              std::vector<QString>{"Failed to execute \"" + DisplayedFileNameInText(plugins.ToolPath()) +
                                   "\": Permission denied"});
}

} // namespace
