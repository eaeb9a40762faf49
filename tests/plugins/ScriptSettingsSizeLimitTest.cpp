#include "FakePrompts.h"
#include "IniFile.h"
#include "TemporaryConfig.h"
#include "fl_pscript.h"

#include <QDir>
#include <QFile>
#include <QScrollArea>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// A plugin's settings page storing two long notes into a settings file that has little room left: the note
// that fits is stored, the one that would make the file larger than the program reads is refused with the
// limit named, and every setting stays readable, at the next start too.
TEST(ScriptSettingsSizeLimit, ANoteThatWouldPassTheLimitIsRefusedAndNothingIsLost)
{
    TemporaryConfig config;
    FakePrompts prompts;
    QScrollArea box;
    box.setWidget(new QWidget());
    QTemporaryDir plugins;
    PluginScriptTargets targets;
    targets.cfgPanel = &box;
    targets.pluginFolder = plugins.path() + "/";
    const std::unique_ptr<TPluginScriptHost> host = InitScriptEngine(targets);

    ASSERT_TRUE(QDir().mkpath(CfgDir));
    QByteArray content = "[Settings]\nStartup=Image\n\n[Plugin: Notes]\nMemo1=";
    content += QByteArray(TIniFile::MaxIniFileSize - 1000 - content.size() - 1, 'n') + "\n";
    {
        QFile file(CFGFile);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
    }
    // Each note's line takes 519 of the 1000 bytes left.
    const QString script = plugins.filePath("notes.pas");
    {
        QFile file(script);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("procedure plugin_SetSettings;\n"
                   "var s: string;\n"
                   "begin\n"
                   "  s := 'a';\n"
                   "  while Length(s) < 512 do s := s + s;\n"
                   "  SetIniString('Plugin: Notes', 'Memo2', s, CFGFile);\n"
                   "  SetIniString('Plugin: Notes', 'Memo3', s, CFGFile);\n"
                   "end;\n"
                   "begin\n"
                   "end.\n");
    }
    host->ShowPluginConfig(script);
    ASSERT_TRUE(prompts.messages.empty());
    host->CallScriptFunction("plugin_SetSettings");

    ASSERT_EQ(prompts.messages.size(), 1u);
    const QString limit = "\"" + QStringLiteral("\u2068") + CFGFile + QStringLiteral("\u2069") +
                          "\" would be larger than 16 MiB, and a larger file is not used; the change was not stored.";
    EXPECT_TRUE(prompts.messages[0].endsWith(limit)) << prompts.messages[0].toStdString();
    const TIniFile ini(CFGFile);
    EXPECT_TRUE(ini.Readable());
    EXPECT_EQ(ini.ReadString("Settings", "Startup", ""), "Image");
    EXPECT_EQ(ini.ReadString("Plugin: Notes", "Memo2", ""), QString(512, u'a'));
    EXPECT_FALSE(ini.ValueExists("Plugin: Notes", "Memo3"));
}

} // namespace
