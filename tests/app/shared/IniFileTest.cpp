#include "IniFile.h"
#include "FileHelpers.h"
#include "FileSizeLimit.h"
#include "IniHelpers.h"
#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

QByteArray ReadAll(const QString &path)
{
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    return file.readAll();
}

void WriteAll(const QString &path, const QByteArray &content)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(content);
}

struct ValueCase {
    const char *text;
    int integer;  // read with default 7
    bool boolean; // read with default true
};

void PrintTo(const ValueCase &c, std::ostream *out)
{
    *out << '"' << c.text << '"';
}

class IniValueConversion : public testing::TestWithParam<ValueCase> {};

TEST_P(IniValueConversion, FollowsTheIntegerAndBooleanRules)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("values.ini");
    WriteAll(path, QByteArray("[S]\nK=") + GetParam().text + "\n");
    EXPECT_EQ(GetIniInt("S", "K", 7, path), GetParam().integer);
    EXPECT_EQ(GetIniBool("S", "K", true, path), GetParam().boolean);
    EXPECT_EQ(GetIniString("S", "K", "default", path), QString::fromUtf8(GetParam().text).trimmed());
}

INSTANTIATE_TEST_SUITE_P(Values, IniValueConversion,
                         testing::Values(ValueCase{"12", 12, true}, ValueCase{"12abc", 7, true},
                                         ValueCase{"-5", -5, false}, ValueCase{"+3", 3, false},
                                         ValueCase{" 42 ", 42, false}, ValueCase{"", 7, true}, ValueCase{"1", 1, true},
                                         ValueCase{"10", 10, true}, ValueCase{"0", 0, false},
                                         ValueCase{"true", 7, false}, ValueCase{"2147483647", 2147483647, false},
                                         ValueCase{"-2147483648", -2147483647 - 1, false},
                                         ValueCase{"2147483648", 7, false}, ValueCase{"0x10", 7, false},
                                         ValueCase{"-", 7, false}));

TEST(IniFile, AbsentFileSectionOrKeyGivesTheDefault)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("present.ini");
    WriteAll(path, "[Settings]\nKey=value\n");
    EXPECT_EQ(GetIniString("Settings", "Key", "d", dir.filePath("missing.ini")), "d");
    EXPECT_EQ(GetIniString("Other", "Key", "d", path), "d");
    EXPECT_EQ(GetIniInt("Settings", "Missing", 5, path), 5);
    EXPECT_TRUE(GetIniBool("Settings", "Missing", true, path));
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("missing.ini")));
}

TEST(IniFile, NamesMatchRegardlessOfCase)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("case.ini");
    WriteAll(path, "[Format_JPEG]\nCompression_Level=80\n");
    EXPECT_EQ(GetIniInt("format_jpeg", "COMPRESSION_LEVEL", 100, path), 80);
    SetIniInt("FORMAT_JPEG", "compression_level", 90, path);
    EXPECT_EQ(ReadAll(path), "[Format_JPEG]\nCompression_Level=90\n");
}

TEST(IniFile, WritesKeepEveryOtherLineInItsPlace)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("keep.ini");
    WriteAll(path, "# leading comment\n"
                   "stray line before sections\n"
                   "[Settings]\n"
                   "StartPage=2\n"
                   "; comment in section\n"
                   "Theme = \"dark\"\n"
                   "odd bytes \xff\xfe kept\n"
                   "\n"
                   "[Paths]\n"
                   "Last=/home/a\n");

    TIniFile ini(path);
    ini.WriteInteger("settings", "STARTPAGE", 3);
    ini.WriteString("Settings", "NewKey", "x y");
    ini.WriteBool("Printer", "Color", true);

    EXPECT_EQ(ReadAll(path), QByteArray("# leading comment\n"
                                        "stray line before sections\n"
                                        "[Settings]\n"
                                        "StartPage=3\n"
                                        "; comment in section\n"
                                        "Theme = \"dark\"\n"
                                        "odd bytes \xff\xfe kept\n"
                                        "NewKey=x y\n"
                                        "\n"
                                        "[Paths]\n"
                                        "Last=/home/a\n"
                                        "\n"
                                        "[Printer]\n"
                                        "Color=1\n"));
    EXPECT_EQ(ini.ReadString("Settings", "Theme", ""), "\"dark\"");
    EXPECT_EQ(GetIniInt("Settings", "StartPage", 0, path), 3);
}

TEST(IniFile, ReadsCrLfLinesAndWritesThemBackTheSameWay)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("windows.ini");
    WriteAll(path, "\xEF\xBB\xBF[A]\r\nk=v\r\n");
    EXPECT_EQ(GetIniString("A", "k", "", path), "v");
    SetIniString("A", "k2", "w", path);
    EXPECT_EQ(ReadAll(path), "\xEF\xBB\xBF[A]\r\nk=v\r\nk2=w\r\n");
}

TEST(IniFile, SectionKeysComeInFileOrderOnce)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("flformats.ini");
    WriteAll(path, "[Formats]\n.PNG=0\n; note\n.JPG=0\n.png=1\n.SVG=2\n[BatchConverter]\nConversion=*.jpg\n");
    TIniFile ini(path);
    EXPECT_EQ(ini.ReadSection("formats"), QStringList({".PNG", ".JPG", ".SVG"}));
    EXPECT_TRUE(ini.ReadSection("Missing").isEmpty());
}

TEST(IniFile, OneObjectServesSeveralReadsAndWrites)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("several.ini");
    TIniFile ini(path);
    ini.WriteInteger("Format_WEBP", "Quality", 75);
    ini.WriteBool("Format_WEBP", "Lossless", true);
    EXPECT_EQ(ini.ReadInteger("Format_WEBP", "Quality", 100), 75);
    EXPECT_TRUE(ini.ReadBool("Format_WEBP", "Lossless", false));
    // Each write reached the file at once.
    EXPECT_EQ(ReadAll(path), "[Format_WEBP]\nQuality=75\nLossless=1\n");
}

TEST(IniFile, WriteCreatesMissingFolders)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("Qor/Ferolux2/Ferolux2.cfg");
    SetIniString("Settings", "Key", "value", path);
    EXPECT_EQ(ReadAll(path), "[Settings]\nKey=value\n");
}

TEST(IniFile, FolderThatCannotBeCreatedIsReported)
{
    QTemporaryDir dir;
    WriteAll(dir.filePath("blocker"), "a file where a folder should be");
    const QString path = dir.filePath("blocker/sub/Ferolux2.cfg");
    try {
        SetIniString("Settings", "Key", "value", path);
        FAIL() << "no error raised";
    } catch (const EInOutError &error) {
        EXPECT_EQ(QString::fromStdString(error.Message()),
                  QString("Could not create directory \"%1\"").arg(dir.filePath("blocker/sub/")));
    }
    EXPECT_EQ(ReadAll(dir.filePath("blocker")), "a file where a folder should be");
}

TEST(IniFile, WriteKeepsPermissionsAndSymbolicLinks)
{
    QTemporaryDir dir;
    const QString real = dir.filePath("real.cfg");
    const QString link = dir.filePath("link.cfg");
    WriteAll(real, "[S]\nK=1\n");
    ASSERT_EQ(::chmod(QFile::encodeName(real).constData(), 0600), 0);
    ASSERT_TRUE(QFile::link(real, link));

    SetIniInt("S", "K", 2, link);
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_EQ(ReadAll(real), "[S]\nK=2\n");
    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(real).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST(IniFile, FailedWriteLeavesTheOldFileIntact)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("Ferolux2.cfg");
    const QByteArray original = "[Settings]\nTheme=dark\n";
    WriteAll(path, original);
    {
        testsupport::FileSizeLimit limit(16);
        EXPECT_ANY_THROW(SetIniString("Settings", "Long", QString(200, u'x'), path));
    }
    EXPECT_EQ(ReadAll(path), original);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"Ferolux2.cfg"});
}

} // namespace

// Settings and descriptions are read only from regular files of a bounded size: a pipe would wait for a
// writer, /dev/zero and a huge file would never end. Such a file reads as empty and is never written over.
TEST(IniFile, PipesDevicesAndHugeFilesReadAsUnreadable)
{
    QTemporaryDir dir;
    const QString pipe = dir.filePath("pipe.ini");
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    const QString zero = dir.filePath("zero.ini");
    ASSERT_TRUE(QFile::link("/dev/zero", zero));
    const QString huge = dir.filePath("huge.ini");
    {
        QFile file(huge);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("[Config]\nDisplayName=Huge\n");
        ASSERT_TRUE(file.resize(TIniFile::MaxIniFileSize + 1));
    }
    for (const QString &path : {pipe, zero, huge}) {
        TIniFile ini(path);
        EXPECT_FALSE(ini.Readable()) << path.toStdString();
        EXPECT_EQ(ini.ReadString("Config", "DisplayName", "default"), "default") << path.toStdString();
        EXPECT_THROW(ini.WriteString("Config", "DisplayName", "x"), Exception) << path.toStdString();
    }
    EXPECT_TRUE(QFileInfo(pipe).isSymLink() || QFileInfo(pipe).exists());
    EXPECT_TRUE(QFileInfo(zero).isSymLink());
}

// A value read back is the value written, whatever it holds: a note with line breaks cannot start a
// section or a key of its own, and plain values stay in the file byte for byte.
TEST(IniFile, ValuesWithLineBreaksReadBackAsWrittenAndStartNothing)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("settings.cfg");
    const struct {
        QString value;
        QByteArray line;
    } cases[] = {
        {"note\n[Printer]\nPrintSize=7", "Note=\\|note\\n[Printer]\\nPrintSize=7"},
        {"windows\r\nbreak", "Note=\\|windows\\r\\nbreak"},
        {"\\|looks escaped\\n", "Note=\\|\\\\|looks escaped\\\\n"},
        {"C:\\path\\", "Note=C:\\path\\"},
        {"[Printer]", "Note=[Printer]"},
        {"a=b", "Note=a=b"},
    };
    for (const auto &c : cases) {
        TIniFile(path).WriteString("Memo", "Note", c.value);
        const TIniFile ini(path);
        EXPECT_EQ(ini.ReadString("Memo", "Note", ""), c.value) << c.value.toStdString();
        EXPECT_EQ(ini.ReadInteger("Printer", "PrintSize", 2), 2) << c.value.toStdString();
        EXPECT_EQ(ini.ReadSection("Memo"), QStringList{"Note"}) << c.value.toStdString();
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_TRUE(file.readAll().split('\n').contains(c.line)) << c.value.toStdString();
    }
}
