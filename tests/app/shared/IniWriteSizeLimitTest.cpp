#include "Exceptions.h"
#include "IniFile.h"
#include "IniHelpers.h"
#include "IniTestFiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// A settings file this many bytes short of the largest the program reads, grown by a plugin's long note.
QByteArray SettingsShortOfTheLimit(qint64 shortBy)
{
    QByteArray content = "[Settings]\nStartup=Image\n\n[Plugin: Notes]\nMemo1=";
    const QByteArray end = "\n";
    content += QByteArray(TIniFile::MaxIniFileSize - shortBy - content.size() - end.size(), 'n');
    return content + end;
}

QString TooLargeToWrite(const QString &path)
{
    return "\"" + QStringLiteral("\u2068") + path + QStringLiteral("\u2069") +
           "\" would be larger than 16 MiB, and a larger file is not used; the change was not stored.";
}

// A file the program would refuse to read is never written: the write that would make it larger than the
// program reads is refused with the limit named, and every setting stays readable as it was.
TEST(IniWriteSizeLimit, AWritePastTheLimitIsRefusedAndTheFileKept)
{
    // "Memo2=" and the line break take 7 bytes of the room left.
    const struct {
        qint64 room;
        int valueLength;
        bool stored;
    } cases[] = {{1000, 993, true}, {1000, 994, false}, {0, 1, false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.room << " bytes left, a value of " << c.valueLength);
        QTemporaryDir dir;
        const QString path = dir.filePath("Ferolux2.cfg");
        const QByteArray original = SettingsShortOfTheLimit(c.room);
        WriteAll(path, original);
        const QString value(c.valueLength, u'x');
        try {
            SetIniString("Plugin: Notes", "Memo2", value, path);
            EXPECT_TRUE(c.stored) << "the write was not refused";
        } catch (const EStreamError &error) {
            EXPECT_FALSE(c.stored) << error.what();
            EXPECT_EQ(QString::fromStdString(error.what()), TooLargeToWrite(path));
        }
        const TIniFile ini(path);
        EXPECT_TRUE(ini.Readable());
        EXPECT_EQ(ini.ReadString("Settings", "Startup", ""), "Image");
        EXPECT_EQ(ini.ReadString("Plugin: Notes", "Memo2", ""), c.stored ? value : QString());
        if (!c.stored) {
            EXPECT_TRUE(ReadAll(path) == original);
        }
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"Ferolux2.cfg"});
    }
}

// Keys stored together are refused together: none of them is stored when all of them would pass the limit.
TEST(IniWriteSizeLimit, KeysStoredTogetherAreRefusedTogether)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("Ferolux2.cfg");
    const QByteArray original = SettingsShortOfTheLimit(1000);
    WriteAll(path, original);
    try {
        TIniFile::WriteKeys(path, [](TIniFile &ini) {
            ini.WriteString("Settings", "Startup", "Explorer");
            ini.WriteString("Plugin: Notes", "Memo2", QString(600, u'x'));
            ini.WriteString("Plugin: Notes", "Memo3", QString(600, u'y'));
        });
        ADD_FAILURE() << "the write was not refused";
    } catch (const EStreamError &error) {
        EXPECT_EQ(QString::fromStdString(error.what()), TooLargeToWrite(path));
    }
    EXPECT_TRUE(ReadAll(path) == original);
}

} // namespace
