#include "BatchJobPlans.h"
#include "BatchWindowRules.h"
#include "FileHelpers.h"
#include "TemporaryConfig.h"

#include <QDir>
#include <QFile>
#include <QFontInfo>
#include <gtest/gtest.h>

namespace {

TEST(BatchRenamePlan, SchemesBecomeExifToolArgumentsAroundTheListFile)
{
    EXPECT_EQ(RenameArguments(0, "/cfg/Temp/TempFileList.txt"),
              QStringList({"-progress", "-d", "%Y%m%d_%H%M%S%%-c_%%f.%%e", "-filename<filemodifydate",
                           "-filename<createdate", "-filename<DateTimeOriginal", "-@", "/cfg/Temp/TempFileList.txt"}));
    EXPECT_EQ(RenameArguments(7, "/l"), QStringList({"-progress", "-filename<%f_$imagesize.%e", "-@", "/l"}));
    EXPECT_EQ(RenameArguments(8, "/l"), QStringList({"-progress", "-filename<$imagesize_%f.%e", "-@", "/l"}));
    EXPECT_EQ(RenameArguments(6, "/l")[2], "%Y%m%d_%H%M%S%%-c.%%e");
    EXPECT_EQ(RenameSchemeCaptions().size(), 9);
    for (int scheme : {-1, 9})
        EXPECT_TRUE(RenameArguments(scheme, "/l").isEmpty()) << scheme;
}

TEST(BatchOrganizePlan, TogglesComeFirstAndAnOptionLikeFolderIsMadeRelative)
{
    const QStringList dates{"-directory<filemodifydate", "-directory<createdate", "-directory<datetimeoriginal"};
    EXPECT_EQ(OrganizeArguments({"/out/", "/in", false, false}),
              QStringList({"-d", "/out/%Y/%m/%d"}) + dates + QStringList{"/in"});
    EXPECT_EQ(OrganizeArguments({"/out/", "/in", true, true}),
              QStringList({"-r", "-o", ".", "-d", "/out/%Y/%m/%d"}) + dates + QStringList{"/in"});
    EXPECT_EQ(OrganizeArguments({"out", "-x", false, false}).last(), "./-x");
}

TEST(BatchOrganizePlan, DateFoldersGoInsideTheOutputFolderWithOrWithoutItsSeparator)
{
    const struct {
        QString outputDir;
        QString dateTemplate;
    } cases[] = {
        {"/out/org", "/out/org/%Y/%m/%d"},
        {"/out/org/", "/out/org/%Y/%m/%d"},
        {"out", "out/%Y/%m/%d"},
        // Nothing typed stays relative to the working folder, never the root folder.
        {"", "%Y/%m/%d"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(OrganizeArguments({c.outputDir, "/in", false, false}).mid(0, 2), QStringList({"-d", c.dateTemplate}))
            << c.outputDir.toStdString();
}

TEST(BatchListFile, EntriesWithLineBreaksAreLeftOutAndReported)
{
    const ListFileContent content = BatchListFileContent({"/a/x.jpg", "/a/two\nlines.jpg", "/a/cr\r.jpg", "/a/é.png"});
    EXPECT_EQ(content.bytes, QByteArray("/a/x.jpg\n/a/\xc3\xa9.png\n"));
    EXPECT_EQ(content.skipped, QStringList({"/a/two\nlines.jpg", "/a/cr\r.jpg"}));
    EXPECT_TRUE(BatchListFileContent({}).bytes.isEmpty());
}

TEST(BatchListFile, AnUnwritableListIsAnError)
{
    TemporaryConfig config;
    EXPECT_THROW(WriteBatchListFile(config.FilePath("missing/TempFileList.txt"), "x\n"), EInOutError);
    const QString path = config.FilePath("TempFileList.txt");
    WriteBatchListFile(path, "old and longer\n");
    WriteBatchListFile(path, "new\n");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), "new\n");
}

TEST(BatchBrowserRules, MasksMatchWithoutRegardToCase)
{
    struct Case {
        const char *mask;
        const char *name;
        bool matches;
    } cases[] = {{"*.JPG;*.PNG", "a.jpg", true},     {"*.JPG;*.PNG", "B.Png", true}, {"*.JPG;*.PNG", "c.gif", false},
                 {"*.JPG;*.PNG", "jpg", false},      {"*", ".hidden", true},         {"*.JPG;", "x.JPG", true},
                 {"*.JPG;*.PNG", "a.jpg.txt", false}};
    for (const Case &c : cases)
        EXPECT_EQ(MatchesFileMask(c.mask, c.name), c.matches) << c.mask << " " << c.name;
}

TEST(BatchBrowserRules, UntypedEntriesFirstThenCaptionsAsciiCaseInsensitive)
{
    EXPECT_TRUE(BatchFileListLess("", "zeta", "JPG File", "alpha"));
    EXPECT_FALSE(BatchFileListLess("JPG File", "alpha", "", "zeta"));
    EXPECT_TRUE(BatchFileListLess("JPG File", "apple", "PNG File", "Banana"));
    EXPECT_FALSE(BatchFileListLess("JPG File", "Banana", "PNG File", "apple"));
    EXPECT_FALSE(BatchFileListLess("JPG File", "Same", "JPG File", "sAME"));
    // "_" lies between the upper- and the lower-case letters; lowering both sides puts it before them.
    EXPECT_TRUE(BatchFileListLess("X", "_b", "X", "A"));
}

TEST(BatchBrowserRules, FontSizeFromPointsOrPixels)
{
    struct Case {
        int pointSize;
        int pixelSize;
        int pixelsPerInch;
        int expected;
    } cases[] = {{10, 0, 96, 10}, {0, 16, 96, 12}, {0, 6, 96, 4}, {0, 18, 96, 14}, {0, 10, 72, 10}};
    for (const Case &c : cases) {
        QFont font("DejaVu Sans");
        if (c.pointSize > 0)
            font.setPointSize(c.pointSize);
        else
            font.setPixelSize(c.pixelSize);
        EXPECT_EQ(WatermarkFontSize(font, c.pixelsPerInch), c.expected) << c.pointSize << " " << c.pixelSize;
    }
}

TEST(BatchBrowserRules, DefaultFontNamesResolveToARealFamily)
{
    EXPECT_EQ(WatermarkFontName(QFont("DejaVu Serif")), "DejaVu Serif");
    for (const char *name : {"", "default"}) {
        QFont font;
        font.setFamily(name);
        EXPECT_EQ(WatermarkFontName(font), QFontInfo(font).family()) << name;
        EXPECT_FALSE(WatermarkFontName(font).isEmpty()) << name;
    }
}

} // namespace
