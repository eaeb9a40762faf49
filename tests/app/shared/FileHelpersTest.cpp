/*
 * Tests the file-name helpers: case-insensitive replacement, path splitting, existence checks,
 * reading dropped URLs, and listing ini files. It also covers confirmed deletion, how names appear
 * in messages, and how paths are spelled on a case-folding card. Questions and messages go through
 * FakePrompts, which records them and takes the answers the test sets beforehand, so nothing waits
 * for a user. Files are made in QTemporaryDir folders that are removed at the end. The card test
 * is skipped wherever TFoldingCard gives a reason it cannot run.
 */
#include "FileHelpers.h"
#include "Exceptions.h"
#include "FakePrompts.h"
#include "FoldingCard.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QMimeData>
#include <QTemporaryDir>
#include <QUrl>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

// Opening for writing makes an empty file, truncating any that is there, and the file closes when
// QFile goes out of scope. An ASSERT inside this void helper ends only the helper, not the calling
// test.
void Touch(const QString &path)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
}

struct ReplaceCase {
    const char *text, *oldPattern, *newPattern, *expected;
};

void PrintTo(const ReplaceCase &c, std::ostream *os)
{
    *os << c.text << ": " << c.oldPattern << " to " << c.newPattern;
}

class StrReplaceCases : public testing::TestWithParam<ReplaceCase> {};

TEST_P(StrReplaceCases, ReplacesIgnoringCase)
{
    const ReplaceCase &c = GetParam();
    EXPECT_EQ(StrReplace(c.text, c.oldPattern, c.newPattern), QString(c.expected));
}

// Example: "aaa" with "aa" to "b" gives "ba", since matches do not overlap and the scan resumes
// after each one. "ab" with "a" to "aa" gives "aab", so inserted text is not searched again. An
// empty pattern changes nothing.
INSTANTIATE_TEST_SUITE_P(Cases, StrReplaceCases,
                         testing::Values(ReplaceCase{"aXbxc", "x", "-", "a-b-c"}, ReplaceCase{"ABab", "ab", "x", "xx"},
                                         ReplaceCase{"aaa", "aa", "b", "ba"}, ReplaceCase{"ab", "a", "aa", "aab"},
                                         ReplaceCase{"xyz", "q", "r", "xyz"}, ReplaceCase{"abc", "", "z", "abc"},
                                         ReplaceCase{"", "a", "b", ""},
                                         ReplaceCase{"%FILE% %file%", "%file%", "p", "p p"}));

struct PathCase {
    const char *full, *expected;
};

void PrintTo(const PathCase &c, std::ostream *os)
{
    *os << c.full;
}

class ExtractFilePathCases : public testing::TestWithParam<PathCase> {};

TEST_P(ExtractFilePathCases, KeepsUpToTheLastSeparator)
{
    EXPECT_EQ(ExtractFilePath(GetParam().full), QString(GetParam().expected));
}

// Either separator counts, whichever comes last: "a/b\\c" keeps "a/b\\", and a name with no
// separator gives an empty string.
INSTANTIATE_TEST_SUITE_P(Cases, ExtractFilePathCases,
                         testing::Values(PathCase{"dir\\name.ini", "dir\\"}, PathCase{"name.ini", ""},
                                         PathCase{"/a/b/c.txt", "/a/b/"}, PathCase{"/a/b/", "/a/b/"},
                                         PathCase{"a/b\\c", "a/b\\"}, PathCase{"a\\b/c", "a\\b/"}, PathCase{"", ""}));

TEST(FileHelpers, FileExistsOnlyForEntriesThatAreNotFolders)
{
    QTemporaryDir dir;
    Touch(dir.filePath("file"));
    ASSERT_TRUE(QDir(dir.path()).mkdir("folder"));
    ASSERT_TRUE(QFile::link(dir.filePath("file"), dir.filePath("link-to-file")));
    ASSERT_TRUE(QFile::link(dir.filePath("folder"), dir.filePath("link-to-folder")));
    // The link names a file that was never made, so it dangles.
    ASSERT_TRUE(QFile::link(dir.filePath("gone"), dir.filePath("dangling")));

    EXPECT_TRUE(FileExists(dir.filePath("file")));
    EXPECT_TRUE(FileExists(dir.filePath("link-to-file")));
    EXPECT_FALSE(FileExists(dir.filePath("folder")));
    EXPECT_FALSE(FileExists(dir.filePath("link-to-folder")));
    EXPECT_FALSE(FileExists(dir.filePath("dangling")));
    EXPECT_FALSE(FileExists(dir.filePath("missing")));
    EXPECT_FALSE(FileExists(""));
}

// Both windows take dropped files by their names' own bytes, as the command line does.
TEST(FileHelpers, DroppedLocalFilesKeepTheirNamesBytes)
{
    QMimeData data;
    data.setUrls(
        {QUrl("file:///p/bad%E9.png"), QUrl("file:///p/caf%C3%A9%20x.png"), QUrl("https://example.org/a.png")});
    // The https URL is left out as not local. bad%E9 decodes to a byte that is not UTF-8 and is
    // checked through FileNameBytes, while caf%C3%A9 is valid UTF-8 and compares as an ordinary
    // string.
    const QStringList files = DroppedLocalFiles(&data);
    ASSERT_EQ(files.size(), 2);
    EXPECT_EQ(FileNameBytes(files[0]), QByteArray("/p/bad\xE9.png"));
    EXPECT_EQ(files[1], QString::fromUtf8("/p/caf\xC3\xA9 x.png"));
    EXPECT_TRUE(DroppedLocalFiles(nullptr).isEmpty());
}

TEST(FileHelpers, AppDirectoryIsTheFolderOfTheRunningProgram)
{
    EXPECT_EQ(GetAppDirectory(), QCoreApplication::applicationDirPath() + "/");
}

TEST(FileHelpers, ListIniFilesSkipsFoldersAndKeepsTheListsEntries)
{
    QTemporaryDir dir;
    const QString plugins = dir.filePath("plugins/");
    // c.ini is made as a folder, so a name ending in .ini is not enough to be listed.
    ASSERT_TRUE(QDir().mkpath(plugins + "c.ini"));
    Touch(plugins + "b.ini");
    Touch(plugins + "a.ini");
    Touch(plugins + "d.txt");
    Touch(plugins + "e.INI");
    ASSERT_TRUE(QFile::link(plugins + "c.ini", plugins + "f.ini"));
    // A pipe would hold the start-up until something wrote to it; /dev/zero never ends.
    ASSERT_EQ(::mkfifo(QFile::encodeName(plugins + "g.ini").constData(), 0600), 0);
    ASSERT_TRUE(QFile::link("/dev/zero", plugins + "h.ini"));
    // A link to a regular file is listed like one, unlike f.ini, which reaches a folder. e.INI
    // shows that the extension match keeps case.
    ASSERT_TRUE(QFile::link(plugins + "a.ini", plugins + "i.ini"));

    QStringList list{"kept"};
    ListIniFiles(plugins, list);
    // Entries are appended after what the list already holds and come out in name order here,
    // whatever order they were made in.
    EXPECT_EQ(list, QStringList({"kept", "a.ini", "b.ini", "i.ini"}));
}

TEST(FileHelpers, ListIniFilesUsesTheFolderTextAsItStands)
{
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkdir("plugins"));
    Touch(dir.filePath("plugins/inside.ini"));
    Touch(dir.filePath("pluginsX.ini"));

    QStringList list;
    // Without a trailing separator the text acts as a prefix of names, so the folder's own file is
    // missed and pluginsX.ini in its parent is found.
    ListIniFiles(dir.filePath("plugins"), list);
    EXPECT_EQ(list, QStringList{"pluginsX.ini"});

    list.clear();
    ListIniFiles(dir.filePath("missing/"), list);
    EXPECT_TRUE(list.isEmpty());
}

TEST(FileHelpers, DeleteFileConfirmedAsksFirst)
{
    QTemporaryDir dir;
    const QString file = dir.filePath("picture.jpg");
    Touch(file);
    FakePrompts prompts;

    // The first prompt is answered No, so the file must stay; the second is answered Yes, which
    // deletes it without any message.
    prompts.answers = {QMessageBox::No};
    DeleteFileConfirmed(file);
    EXPECT_TRUE(QFile::exists(file));
    ASSERT_EQ(prompts.questions.size(), 1u);
    EXPECT_EQ(prompts.questions[0].caption, "Remove File");
    EXPECT_EQ(prompts.questions[0].text, "Remove File?");
    EXPECT_EQ(prompts.questions[0].icon, QMessageBox::Question);
    EXPECT_EQ(prompts.questions[0].buttons, QMessageBox::Yes | QMessageBox::No);

    prompts.answers = {QMessageBox::Yes};
    DeleteFileConfirmed(file);
    EXPECT_FALSE(QFile::exists(file));
    EXPECT_TRUE(prompts.messages.empty());
}

TEST(FileHelpers, DeleteFileConfirmedLeavesFoldersAndReportsWhatItCannotRemove)
{
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkdir("folder"));
    FakePrompts prompts;
    prompts.answers = {QMessageBox::Yes, QMessageBox::Yes};
    DeleteFileConfirmed(dir.filePath("folder"));
    DeleteFileConfirmed(dir.filePath("missing"));
    EXPECT_TRUE(QDir(dir.filePath("folder")).exists());
    ASSERT_EQ(prompts.messages.size(), 2u);
    // Names are wrapped in the isolate marks U+2068 and U+2069 inside the quotes. For the folder
    // only the start is checked, as the reason text after it comes from the system.
    EXPECT_TRUE(prompts.messages[0].startsWith(QStringLiteral("\"\u2068") + dir.filePath("folder") +
                                               QStringLiteral("\u2069\" could not be removed: ")));
    EXPECT_EQ(prompts.messages[1], QStringLiteral("\"\u2068") + dir.filePath("missing") +
                                       QStringLiteral("\u2069\" could not be removed: No such file or directory"));
}

// A right-to-left override in a name turned the rest of the box around ("...bad:denepo eb ton dluoc"): the control
// shows as a mark, and the name is set apart from the words around it, which a right-to-left name would carry
// along as well.
TEST(FileHelpers, NamesInMessagesShowTheirControlsAndLeaveTheWordsAroundThemInPlace)
{
    struct Case {
        const char *what;
        QString path;
        QString shown;
    };
    const Case cases[] = {
        {"an override", QStringLiteral("/pics/bad\u202e.png"), QStringLiteral("/pics/bad\ufffd.png")},
        {"an isolate left open", QStringLiteral("/pics/\u2067bad.png"), QStringLiteral("/pics/\ufffdbad.png")},
        {"a right-to-left name", QStringLiteral("/pics/\u05e9\u05dc\u05d5\u05dd.png"),
         QStringLiteral("/pics/\u05e9\u05dc\u05d5\u05dd.png")},
        {"bytes that are no UTF-8", FileNameFromBytes("/pics/\xff.png"), QStringLiteral("/pics/\ufffd.png")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        FakePrompts prompts;
        // The thrown Exception's text becomes the second line of the question, after the displayed
        // name.
        ShowingLoadErrors(c.path, [] { throw Exception("Wrong image format"); });
        ASSERT_EQ(prompts.questions.size(), 1u);
        EXPECT_EQ(prompts.questions[0].text, QStringLiteral("\"\u2068") + c.shown +
                                                 QStringLiteral("\u2069\" could not be opened:\nWrong image format"));
        // DisplayedFileName gives the same replacement without the quotes or isolates.
        EXPECT_EQ(DisplayedFileName(c.path), c.shown) << "alone, as lists show it";
    }
}

// A camera card folds the case of names, and through FUSE each spelling of a name has an inode number of its own:
// only the folder's own listing tells which entry a name reaches.
TEST(FileHelpers, PathsAreSpelledAsTheirFoldersListTheEntriesTheyReach)
{
    // WhyUnavailable returns a reason when the card cannot be made here, and the test is skipped
    // with that reason.
    if (const auto why = testsupport::TFoldingCard::WhyUnavailable())
        GTEST_SKIP() << *why;
    testsupport::TFoldingCard card;
    ASSERT_FALSE(card.Failure()) << *card.Failure();
    ASSERT_TRUE(QDir().mkpath(card.FilePath("DCIM/100CANON")));
    Touch(card.FilePath("DCIM/100CANON/IMG_0001.JPG"));
    Touch(card.FilePath("DCIM/100CANON/IMG_0002.JPG"));
    const struct {
        QString given, listed;
    } cases[] = {
        {"DCIM/100CANON/IMG_0001.JPG", "DCIM/100CANON/IMG_0001.JPG"},
        {"dcim/100canon/img_0001.jpg", "DCIM/100CANON/IMG_0001.JPG"},
        {"Dcim/./x/../100Canon/Img_0002.Jpg", "DCIM/100CANON/IMG_0002.JPG"},
        {"dcim/100canon/missing/img_0001.jpg", "DCIM/100CANON/missing/img_0001.jpg"},
        {"dcim/", "DCIM"},
    };
    // Example: "Dcim/./x/../100Canon/Img_0002.Jpg" drops "." and "x/..", then each part takes the
    // spelling its folder lists. A part that is not found, such as "missing", keeps its given
    // spelling, and so does everything after it. A trailing separator is dropped.
    for (const auto &c : cases) {
        TListedSpellings spellings;
        EXPECT_EQ(spellings.PathAsListed(card.FilePath(c.given)), card.FilePath(c.listed)) << c.given.toStdString();
    }
    TListedSpellings spellings;
    const QByteArray folder = QFile::encodeName(card.FilePath("DCIM/100CANON"));
    EXPECT_EQ(spellings.NameAsListed(folder, "img_0002.jpg"), QByteArray("IMG_0002.JPG"));
    // A name the folder does not list gives nullopt rather than the given spelling.
    EXPECT_EQ(spellings.NameAsListed(folder, "img_0003.jpg"), std::nullopt);

    // Where case tells names apart, each spelling is an entry of its own, and one that names nothing stays.
    QTemporaryDir plain;
    Touch(plain.filePath("IMG_0001.JPG"));
    Touch(plain.filePath("img_0001.jpg"));
    // Img_0001.jpg names no entry yet is kept as given, while each of the two existing spellings
    // reaches its own file.
    for (const char *name : {"IMG_0001.JPG", "img_0001.jpg", "Img_0001.jpg"})
        EXPECT_EQ(spellings.PathAsListed(plain.filePath(name)), plain.filePath(name)) << name;
}

} // namespace
