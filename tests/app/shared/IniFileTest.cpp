#include "IniFile.h"
#include "Exceptions.h"
#include "FakePrompts.h"
#include "FileHelpers.h"
#include "FileSizeLimit.h"
#include "IniHelpers.h"
#include "IniKeyWriterProcess.h"
#include "IniTestFiles.h"
#include "TestSupport.h"
#include "WithoutRootOverride.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

// One parameter row holds the text written after "K=" and what the two typed reads must give for
// it. An integer of 7 in a row therefore means the text was not taken as a number.
struct ValueCase {
    const char *text;
    int integer;  // read with default 7
    bool boolean; // read with default true
};

// Lets gtest name a failing row by its quoted text instead of printing the struct's bytes.
void PrintTo(const ValueCase &c, std::ostream *out)
{
    *out << '"' << c.text << '"';
}

class IniValueConversion : public testing::TestWithParam<ValueCase> {};

// The rows take an integer only when the trimmed text is a signed decimal within int range, so
// "12abc", "0x10", "-" and "2147483648" give the default. The boolean rows expect true only for
// texts beginning with "1" and for the empty text, which gives the default; "true" itself reads
// false.
TEST_P(IniValueConversion, FollowsTheIntegerAndBooleanRules)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("values.ini");
    WriteAll(path, QByteArray("[S]\nK=") + GetParam().text + "\n");
    EXPECT_EQ(GetIniInt("S", "K", 7, path), GetParam().integer);
    EXPECT_EQ(GetIniBool("S", "K", true, path), GetParam().boolean);
    // The string read is the text with blanks at both ends removed, so " 42 " reads "42". The
    // empty text reads as empty, not "default", because the key is present.
    EXPECT_EQ(GetIniString("S", "K", "default", path), QString::fromUtf8(GetParam().text).trimmed());
}

// -2147483647 - 1 spells the lowest int, since the literal 2147483648 does not fit an int to be
// negated.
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
    // Reading a missing file does not create it.
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("missing.ini")));
}

TEST(IniFile, NamesMatchRegardlessOfCase)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("case.ini");
    WriteAll(path, "[Format_JPEG]\nCompression_Level=80\n");
    // Both the read and the write match section and key in any case.
    EXPECT_EQ(GetIniInt("format_jpeg", "COMPRESSION_LEVEL", 100, path), 80);
    SetIniInt("FORMAT_JPEG", "compression_level", 90, path);
    // The write rewrites only the value, keeping the names spelled as the file had them.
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

    // The existing key's line changes in place. The new key in an existing section goes after its
    // last non-blank line, before the blank line that leads to the next section. The new section
    // goes at the end after an added blank line. Comments, lines before any section, lines without
    // "=" and invalid UTF-8 bytes stay byte for byte.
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
    // Blanks around "=" are dropped but the quotes belong to the value.
    EXPECT_EQ(ini.ReadString("Settings", "Theme", ""), "\"dark\"");
    EXPECT_EQ(GetIniInt("Settings", "StartPage", 0, path), 3);
}

TEST(IniFile, ReadsCrLfLinesAndWritesThemBackTheSameWay)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("windows.ini");
    // The file begins with a byte order mark and uses CR LF. The read skips both, and the added
    // line is written with CR LF as well.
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
    // Keys come in first-seen order, and ".png" repeats ".PNG" in other case, so it is listed once
    // under its first spelling. The comment line is no key, and the section name matches in any
    // case.
    EXPECT_EQ(ini.ReadSection("formats"), QStringList({".PNG", ".JPG", ".SVG"}));
    EXPECT_TRUE(ini.ReadSection("Missing").isEmpty());
}

TEST(IniFile, OneObjectServesSeveralReadsAndWrites)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("several.ini");
    // The object is made for a file that does not exist yet; its first write creates it.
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
    // Two folder levels under the temporary folder are missing and must be made before the file.
    const QString path = dir.filePath("Qor/Ferolux2/Ferolux2.cfg");
    SetIniString("Settings", "Key", "value", path);
    EXPECT_EQ(ReadAll(path), "[Settings]\nKey=value\n");
}

TEST(IniFile, FolderThatCannotBeCreatedIsReported)
{
    QTemporaryDir dir;
    // A regular file stands where a folder of the path has to be, so creating "blocker/sub" fails.
    WriteAll(dir.filePath("blocker"), "a file where a folder should be");
    const QString path = dir.filePath("blocker/sub/Ferolux2.cfg");
    try {
        SetIniString("Settings", "Key", "value", path);
        FAIL() << "no error raised";
    } catch (const EInOutError &error) {
        // The message names the folder that could not be made, with its trailing slash, inside the
        // marks the program puts around paths.
        EXPECT_EQ(QString::fromStdString(error.Message()),
                  QStringLiteral("Could not create directory \"\u2068%1\u2069\"").arg(dir.filePath("blocker/sub/")));
    }
    // The blocking file keeps its contents.
    EXPECT_EQ(ReadAll(dir.filePath("blocker")), "a file where a folder should be");
}

TEST(IniFile, WriteKeepsPermissionsAndSymbolicLinks)
{
    QTemporaryDir dir;
    const QString real = dir.filePath("real.cfg");
    const QString link = dir.filePath("link.cfg");
    WriteAll(real, "[S]\nK=1\n");
    // The target gets mode 0600 and is reached through a symbolic link, so the write must go
    // through the link.
    ASSERT_EQ(::chmod(QFile::encodeName(real).constData(), 0600), 0);
    ASSERT_TRUE(QFile::link(real, link));

    SetIniInt("S", "K", 2, link);
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_EQ(ReadAll(real), "[S]\nK=2\n");
    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(real).constData(), &info), 0);
    // After the write, the link is still a link and the target keeps mode 0600 along with the new
    // value.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST(IniFile, FailedWriteLeavesTheOldFileIntact)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("Ferolux2.cfg");
    const QByteArray original = "[Settings]\nTheme=dark\n";
    WriteAll(path, original);
    {
        // The new contents are longer than the 16 bytes allowed within this block, so the write
        // fails partway. The block ends before the checks.
        testsupport::FileSizeLimit limit(16);
        EXPECT_ANY_THROW(SetIniString("Settings", "Long", QString(200, u'x'), path));
    }
    EXPECT_EQ(ReadAll(path), original);
    // Hidden entries included, the settings file is the only file left, so the failed write left
    // no partial file behind.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"Ferolux2.cfg"});
}

// Another object, or another running copy of the program, may store keys after this object read the file: a
// write changes only its own key in the file as it stands, and this object's reads see the others' keys after it.
TEST(IniFile, AWriteKeepsWhatOthersStoredSinceTheRead)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("Ferolux2.cfg");
    WriteAll(path, "[BatchConverter]\nImageFormat_Save=1\nBatch_Resize_Width=100\n");
    TIniFile converter(path);
    TIniFile other(path);
    other.WriteInteger("BatchConverter", "ImageFormat_Save", 2);
    other.WriteString("Watermark", "ImagePath", "/logo.png");
    converter.WriteInteger("BatchConverter", "Batch_Resize_Width", 640);
    converter.WriteInteger("Watermark", "ImagePositionX", 5);
    other.WriteBool("BatchConverter", "Batch_Resize_AspectRatio", true);

    // Each object reads the file as it stands before writing. Batch_Resize_AspectRatio, written
    // last, therefore joins BatchConverter before the blank line, and ImagePositionX follows the
    // ImagePath that the other object added.
    EXPECT_EQ(ReadAll(path), "[BatchConverter]\nImageFormat_Save=2\nBatch_Resize_Width=640\n"
                             "Batch_Resize_AspectRatio=1\n\n[Watermark]\nImagePath=/logo.png\nImagePositionX=5\n");
    // Reads through converter see the keys the other object stored after converter was made.
    EXPECT_EQ(converter.ReadInteger("BatchConverter", "ImageFormat_Save", 0), 2);
    EXPECT_EQ(converter.ReadString("Watermark", "ImagePath", ""), "/logo.png");
}

// Two running copies storing many keys at the same time keep every key of both: one stores them through one
// object read once, the other through a new object per key (as a choice stored at once does).
TEST(IniFile, WritersInTwoProcessesKeepEveryKey)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("Qor/Ferolux2/Ferolux2.cfg");
    constexpr int Keys = 100;
    testsupport::IniKeyWriterProcess oneObject(path, "Window1", "Key", Keys,
                                               testsupport::IniKeyWriterProcess::Objects::One);
    testsupport::IniKeyWriterProcess objectPerKey(path, "Window2", "Key", Keys,
                                                  testsupport::IniKeyWriterProcess::Objects::OnePerKey);
    // Both processes are started before either result is checked, so their writes overlap.
    oneObject.Start();
    objectPerKey.Start();
    EXPECT_TRUE(oneObject.Succeeded());
    EXPECT_TRUE(objectPerKey.Succeeded());

    const TIniFile ini(path);
    for (const QString section : {"Window1", "Window2"}) {
        int kept = 0;
        for (int i = 0; i < Keys; ++i)
            kept += ini.ReadInteger(section, "Key" + QString::number(i), -1) == i;
        EXPECT_EQ(kept, Keys) << section.toStdString();
    }
}

// The lock a write takes on the folder changes nothing of what a folder that cannot be written or read
// gives: the settings file itself may be written, so the write is made both in a folder that takes no new
// name and in one that can be written but not listed.
TEST(IniFile, FoldersThatCannotBeWrittenOrReadGiveWhatTheyGaveBefore)
{
    const struct {
        mode_t mode;
        const char *error;
    } cases[] = {{0555, nullptr}, {0300, nullptr}};
    for (const auto &c : cases) {
        QTemporaryDir dir;
        const QString path = dir.filePath("Ferolux2.cfg");
        const QByteArray original = "[Settings]\nTheme=dark\n";
        WriteAll(path, original);
        ASSERT_EQ(::chmod(QFile::encodeName(dir.path()).constData(), c.mode), 0);
        testsupport::WithoutRootOverride([&] {
            try {
                SetIniString("Settings", "Theme", "light", path);
                EXPECT_EQ(c.error, nullptr) << "no error raised";
            } catch (const EFCreateError &error) {
                EXPECT_EQ(QString::fromStdString(error.what()),
                          QString("Unable to create file \"%1\": %2").arg(path, c.error ? c.error : "none"));
            }
        });
        // The folder is made writable and listable again so the file can be read and the temporary
        // folder removed.
        ASSERT_EQ(::chmod(QFile::encodeName(dir.path()).constData(), 0700), 0);
        // With no error expected, the new value must be stored despite the folder's mode.
        EXPECT_EQ(ReadAll(path), c.error ? original : QByteArray("[Settings]\nTheme=light\n")) << c.mode;
    }
}

} // namespace

// Settings and descriptions are read only from regular files of a bounded size: a pipe would wait for a
// writer, /dev/zero would never end. Such a file reads as empty and is never written over.
TEST(IniFile, PipesAndDevicesReadAsUnreadable)
{
    QTemporaryDir dir;
    const QString pipe = dir.filePath("pipe.ini");
    // The FIFO is not a regular file, and the link leads to a device with no end.
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    const QString zero = dir.filePath("zero.ini");
    ASSERT_TRUE(QFile::link("/dev/zero", zero));
    for (const QString &path : {pipe, zero}) {
        TIniFile ini(path);
        // Readable reports false for both, and reads give the caller's default.
        EXPECT_FALSE(ini.Readable()) << path.toStdString();
        EXPECT_EQ(ini.ReadString("Config", "DisplayName", "default"), "default") << path.toStdString();
        // The write is refused with an exception instead of replacing the pipe or the link.
        EXPECT_THROW(ini.WriteString("Config", "DisplayName", "x"), Exception) << path.toStdString();
    }
    EXPECT_TRUE(QFileInfo(pipe).isSymLink() || QFileInfo(pipe).exists());
    // Afterwards, zero.ini is still a link and has not been replaced by a written file.
    EXPECT_TRUE(QFileInfo(zero).isSymLink());
}

// A file over the limit reads as empty, however often it is read the user is told once that it is not
// used, and a write is refused for that reason, leaving the file as it was.
TEST(IniFile, AFileOverTheLimitIsReportedOnceAndKept)
{
    // FakePrompts records each message meant for the user, with its text and icon, for the checks
    // at the end.
    FakePrompts prompts;
    QTemporaryDir dir;
    const QString path = dir.filePath("Ferolux2.cfg");
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("[Settings]\nStartup=Image\n");
        // resize pads the file with zero bytes to one byte past MaxIniFileSize, keeping its two
        // lines at the start.
        ASSERT_TRUE(file.resize(TIniFile::MaxIniFileSize + 1));
    }
    const QString reason =
        "\"" + QStringLiteral("\u2068") + path + QStringLiteral("\u2069") + "\" is larger than 16 MiB and is not used.";
    // Three objects each read the file as empty; the warning must still come only once.
    for (int read = 0; read < 3; ++read) {
        const TIniFile ini(path);
        EXPECT_FALSE(ini.Readable());
        EXPECT_EQ(ini.ReadString("Settings", "Startup", "Explorer"), "Explorer");
    }
    try {
        SetIniString("Printer", "PrintSize", "2", path);
        ADD_FAILURE() << "the write was not refused";
    } catch (const EFOpenError &error) {
        EXPECT_EQ(QString::fromStdString(error.what()), reason);
    }
    // Pending events are processed before the prompts are counted, so a warning queued during the
    // reads or the write is included.
    QCoreApplication::processEvents();

    // Three reads and one refused write give a single warning with the same text as the write's
    // error.
    ASSERT_EQ(prompts.questions.size(), 1u);
    EXPECT_EQ(prompts.questions[0].text, reason);
    EXPECT_EQ(prompts.questions[0].icon, QMessageBox::Warning);
    // The refused write left the oversized file at its size and with its first lines.
    EXPECT_EQ(QFileInfo(path).size(), TIniFile::MaxIniFileSize + 1);
    EXPECT_TRUE(ReadAll(path).startsWith("[Settings]\nStartup=Image\n"));
}

// A value, key or section name read back is the one written, whatever it holds: line breaks, "=", blanks at
// either end, or the look of a comment, a section or an escape start nothing of their own, and every line
// the file held before stays as it was.
TEST(IniFile, TextsReadBackAsWrittenAndChangeNothingElse)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("settings.cfg");
    const QByteArray original = "[Printer]\nPrintSize=1\n\n[Plug]\na=v1\n";
    // In these rows, a text is escaped when it holds a line break, vertical tab or form feed, has
    // a blank at either end, or begins with \|; a key also when empty, holding "=", or beginning
    // with ";" or "[". An escaped text begins with \| and doubles every backslash, writing line
    // breaks, tabs, \v, \f, end blanks and "=" as \n/\r, \t, \v, \f, \s and \=. A section name
    // holding brackets, like "[Injected]", is stored plain inside the brackets.
    const struct {
        QString section;
        QString key;
        QString value;
        // What the write adds at the end of the file.
        QByteArray added;
    } cases[] = {
        // Values
        {"Plug", "Note", "note\n[Printer]\nPrintSize=7", "Note=\\|note\\n[Printer]\\nPrintSize\\=7\n"},
        {"Plug", "Note", "windows\r\nbreak", "Note=\\|windows\\r\\nbreak\n"},
        {"Plug", "Note", "\\|looks escaped\\n", "Note=\\|\\\\|looks escaped\\\\n\n"},
        {"Plug", "Folder", "/home/u/photos ", "Folder=\\|/home/u/photos\\s\n"},
        {"Plug", "Text", " \tFerolux 2\t ", "Text=\\|\\s\\tFerolux 2\\t\\s\n"},
        {"Plug", "Text", "\v\f", "Text=\\|\\v\\f\n"},
        {"Plug", "Text", " ", "Text=\\|\\s\n"},
        {"Plug", "Note", "C:\\path\\", "Note=C:\\path\\\n"},
        {"Plug", "Note", "[Printer]", "Note=[Printer]\n"},
        {"Plug", "Note", "a=b ;c #d", "Note=a=b ;c #d\n"},
        // Keys
        {"Plug", "Note\n[Printer]\nPrintSize", "8", "\\|Note\\n[Printer]\\nPrintSize=8\n"},
        {"Plug", "k\n[Injected]\nevil", "v", "\\|k\\n[Injected]\\nevil=v\n"},
        {"Plug", "a=b", "v3", "\\|a\\=b=v3\n"},
        {"Plug", " k\t", "v", "\\|\\sk\\t=v\n"},
        {"Plug", "; not a comment", "v", "\\|; not a comment=v\n"},
        {"Plug", "[Printer", "x]", "\\|[Printer=x]\n"},
        {"Plug", "\\|k", "v", "\\|\\\\|k=v\n"},
        {"Plug", "", "v", "\\|=v\n"},
        {"Plug", "C:\\dir", " v ", "C:\\dir=\\|\\sv\\s\n"},
        // Sections
        {"S\n[Printer]", "PrintSize", "9", "\n[\\|S\\n[Printer]]\nPrintSize=9\n"},
        {" Plug ", "a", "v4", "\n[\\|\\sPlug\\s]\na=v4\n"},
        {"[Injected]", "k", "v", "\n[[Injected]]\nk=v\n"},
    };
    for (const auto &c : cases) {
        // The section, key and value name any failing check of this row.
        const std::string name = (c.section + "/" + c.key + "=" + c.value).toStdString();
        // Every row starts from the same original file.
        WriteAll(path, original);
        SetIniString(c.section, c.key, c.value, path);
        EXPECT_EQ(ReadAll(path), original + c.added) << name;
        const TIniFile ini(path);
        EXPECT_EQ(ini.ReadString(c.section, c.key, "absent"), c.value) << name;
        EXPECT_EQ(ini.ReadSection(c.section).count(c.key), 1) << name;
        // The written text ends up only in its own key: Printer still holds only PrintSize=1,
        // Plug's "a" is still v1, and no Injected section appears.
        EXPECT_EQ(ini.ReadSection("Printer"), QStringList{"PrintSize"}) << name;
        EXPECT_EQ(ini.ReadInteger("Printer", "PrintSize", 0), 1) << name;
        EXPECT_EQ(ini.ReadString("Plug", "a", ""), "v1") << name;
        EXPECT_TRUE(ini.ReadSection("Injected").isEmpty()) << name;
        // Written again, the key is found: its line changes and no line is added.
        SetIniString(c.section, c.key, "again", path);
        EXPECT_EQ(GetIniString(c.section, c.key, "", path), "again") << name;
        // The original lines still lead the file, so the second write changed only the row's added
        // line.
        EXPECT_TRUE(ReadAll(path).startsWith(original)) << name;
        EXPECT_EQ(ReadAll(path).count('\n'), (original + c.added).count('\n')) << name;
    }
}

// Files written before texts were escaped, or by hand, read as they always did; a key written there again
// stays a key whatever its new value.
TEST(IniFile, LinesWithoutEscapesReadAsTheyStand)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("old.cfg");
    // No line here begins its text with \| except Note. The others keep backslashes and "="
    // literally, with blanks around the value trimmed.
    WriteAll(path, "[S]\n"
                   "Spaced = value \n"
                   "Path=C:\\dir\\\n"
                   "Pair=a=b\n"
                   "Note=\\|note\\n[Printer]\\nPrintSize=7\n"
                   "Back\\slash=1\n"
                   "[Bracket=1\n"
                   "Last=1\n");
    const TIniFile ini(path);
    EXPECT_EQ(ini.ReadString("S", "Spaced", ""), "value");
    EXPECT_EQ(ini.ReadString("S", "Path", ""), "C:\\dir\\");
    EXPECT_EQ(ini.ReadString("S", "Pair", ""), "a=b");
    // A hand-written line that begins its value with \| is read as escaped.
    EXPECT_EQ(ini.ReadString("S", "Note", ""), "note\n[Printer]\nPrintSize=7");
    EXPECT_EQ(ini.ReadString("S", "Back\\slash", ""), "1");
    // A line that begins with "[" but has no closing bracket reads as a key, not as a section.
    EXPECT_EQ(ini.ReadString("S", "[Bracket", ""), "1");

    // The key is rewritten with a value ending in "]". It stays a key, and Last after it stays in
    // section S.
    SetIniString("S", "[Bracket", "2]", path);
    EXPECT_EQ(GetIniString("S", "[Bracket", "", path), "2]");
    EXPECT_EQ(GetIniString("S", "Last", "", path), "1");
}

// The paths page and the format table read many keys of one file: however many, the file's lines are
// walked once.
TEST(IniFile, ReadingAnyNumberOfKeysWalksTheLinesOnce)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("paths.cfg");
    constexpr int Entries = 5000;
    QByteArray content = "[Paths]\n";
    // Five thousand keys under Paths, then a second section, so reading each key with its own walk
    // would show in the count.
    for (int i = 0; i < Entries; ++i)
        content += "tool" + QByteArray::number(i) + "=/usr/bin/tool" + QByteArray::number(i) + "\n";
    WriteAll(path, content + "[Other]\nx=1\n");

    // LineWalks is counted for the whole process, so the test takes the difference around its own
    // reads.
    const qint64 walksBefore = TIniFile::LineWalks();
    const TIniFile ini(path);
    const QStringList keys = ini.ReadSection("Paths");
    ASSERT_EQ(keys.size(), Entries);
    for (int i = 0; i < Entries; ++i)
        ASSERT_EQ(ini.ReadString("Paths", keys[i], ""), "/usr/bin/tool" + QString::number(i));
    EXPECT_EQ(ini.ReadInteger("Other", "x", 0), 1);
    // Making the object, listing the section and all 5001 value reads together walk the lines
    // once.
    EXPECT_EQ(TIniFile::LineWalks() - walksBefore, 1);
}
