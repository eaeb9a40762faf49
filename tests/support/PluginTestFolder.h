#pragma once

#include "IniHelpers.h"
#include "StubPrograms.h"
#include "TemporaryConfig.h"

#include <QDir>
#include <QFile>
#include <QTreeWidget>
#include <gtest/gtest.h>

// A temporary configuration with a plugin folder beside it and stub programs that the configuration's Paths
// section names: "tool" records its arguments, one a line, into the file "args"; "missing" names a program
// that does not exist.
class PluginTestFolder {
public:
    PluginTestFolder() : folder_(config_.FilePath("plugins/"))
    {
        EXPECT_TRUE(QDir().mkpath(folder_));
        const QByteArray record = QFile::encodeName(stubs_.PathOf("args"));
        stubs_.Add("tool", "for a in \"$@\"; do printf '%s\\n' \"$a\"; done >\"" + record + ".part\"\nmv \"" + record +
                               ".part\" \"" + record + "\"");
        SetIniString("Paths", "tool", stubs_.PathOf("tool"), CFGFile);
        SetIniString("Paths", "missing", config_.FilePath("no-such-program"), CFGFile);
    }

    const QString &Folder() const { return folder_; }
    QString ToolPath() const { return stubs_.PathOf("tool"); }
    QString RecordPath() const { return stubs_.PathOf("args"); }

    void AddDescription(const QString &fileName, const QByteArray &text)
    {
        QFile file(folder_ + fileName);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    }

private:
    TemporaryConfig config_;
    TStubPrograms stubs_;
    QString folder_;
};
