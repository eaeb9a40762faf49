/*
 * Checks the planning helpers of batch runs without starting any tool: the exiftool argument lists
 * that rename schemes and folder sorting produce, the list file of names handed to exiftool with
 * `-@`, and the rules the file browser uses for masks, sort order and watermark fonts. Argument
 * lists are compared whole, so the order of options, the copy-number guard and the trailing list
 * or folder all count. The list-file tests also create real files, including names whose bytes are
 * no UTF-8, to see how folder entries are scanned for names exiftool would misread. The
 * TBatchListFile tests work in a temporary configuration folder and check that each list belongs
 * to its own run and goes with it.
 */
#include "BatchJobPlans.h"
#include "BatchWindowRules.h"
#include "ByteNamedFolder.h"
#include "FileHelpers.h"
#include "FileMask.h"
#include "TemporaryConfig.h"

#include <QDir>
#include <QFile>
#include <QFontInfo>
#include <QTemporaryDir>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

// The `-if` condition each whole-name plan ends with: exiftool skips any file whose name holds a
// `%c` copy-number code, in either case, with optional signs, dots, digits and `n` between `%` and
// `c`, as in `%-c`, `%3c`, `%+2C` and `%.2nc`.
const QStringList NameGuard{"-if", "$filename !~ /%[-+.\\d]*n?c/i"};
// The narrower condition for schemes whose new name keeps only the old extension: `\.[^.]*` before
// the code and `[^.]*\z` after it keep the match inside the text after the last dot.
const QStringList ExtensionGuard{"-if", "$filename !~ /\\.[^.]*%[-+.\\d]*n?c[^.]*\\z/i"};

TEST(BatchRenamePlan, SchemesBecomeExifToolArgumentsAroundTheListFile)
{
    // In a `-d` date format exiftool turns `%%` into a single `%`, so after the date is formatted
    // the file-name template still holds `%-c`, `%f` and `%e` for exiftool to fill in.
    EXPECT_EQ(RenameArguments(0, "/cfg/Temp/TempFileList.txt"),
              QStringList({"-progress", "-d", "%Y%m%d_%H%M%S%%-c_%%f.%%e", "-filename<filemodifydate",
                           "-filename<createdate", "-filename<DateTimeOriginal"}) +
                  NameGuard + QStringList({"-@", "/cfg/Temp/TempFileList.txt"}));
    // Schemes 7 and 8 format no date, so they carry no `-d`; they put the image size after or
    // before the original name.
    EXPECT_EQ(RenameArguments(7, "/l"),
              QStringList({"-progress", "-filename<%f_$imagesize.%e"}) + NameGuard + QStringList({"-@", "/l"}));
    EXPECT_EQ(RenameArguments(8, "/l"),
              QStringList({"-progress", "-filename<${imagesize}_%f.%e"}) + NameGuard + QStringList({"-@", "/l"}));
    // Only the part after `-progress` and `-d` is compared; scheme 6 leaves `%%f` out of the new
    // name, so only the extension is carried and ExtensionGuard takes the place of NameGuard.
    EXPECT_EQ(RenameArguments(6, "/l").mid(2), QStringList({"%Y%m%d_%H%M%S%%-c.%%e", "-filename<filemodifydate",
                                                            "-filename<createdate", "-filename<DateTimeOriginal"}) +
                                                   ExtensionGuard + QStringList({"-@", "/l"}));
    // Nine captions stand for schemes 0 to 8; one below and one past that range give an empty list
    // rather than part of a plan.
    EXPECT_EQ(RenameSchemeCaptions().size(), 9);
    for (int scheme : {-1, 9})
        EXPECT_TRUE(RenameArguments(scheme, "/l").isEmpty()) << scheme;
}

TEST(BatchOrganizePlan, TogglesComeFirstAndAnOptionLikeFolderIsMadeRelative)
{
    const QStringList dates{"-directory<filemodifydate", "-directory<createdate", "-directory<datetimeoriginal"};
    // A trailing separator on the output folder is not doubled before the date template, and the
    // input folder comes last, after the guard.
    EXPECT_EQ(OrganizeArguments({"/out/", "/in", false, false}),
              QStringList({"-d", "/out/%Y/%m/%d"}) + dates + NameGuard + QStringList{"/in"});
    // With both toggles on, `-r` and `-o .` come before `-d` and the date tags.
    EXPECT_EQ(OrganizeArguments({"/out/", "/in", true, true}),
              QStringList({"-r", "-o", ".", "-d", "/out/%Y/%m/%d"}) + dates + NameGuard + QStringList{"/in"});
    // An input folder starting with a dash would be taken by exiftool for an option; prefixed with
    // `./` it still names the same relative folder.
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
    // Only `-d` and its template are compared; `/out/org` and `/out/org/` both give
    // `/out/org/%Y/%m/%d`, so exactly one separator joins the folder and the template.
    for (const auto &c : cases)
        EXPECT_EQ(OrganizeArguments({c.outputDir, "/in", false, false}).mid(0, 2), QStringList({"-d", c.dateTemplate}))
            << c.outputDir.toStdString();
}

TEST(BatchListFile, EntriesWithLineBreaksAreLeftOutAndReported)
{
    // exiftool's argument file ends a line at a line feed alone: a file named with a line separator is
    // renamed as any other.
    const ListFileContent content = BatchListFileContent(
        {"/a/x.jpg", "/a/two\nlines.jpg", "/a/cr\r.jpg", "/a/é.png", "/a/ls\u2028.png"}, CarriedName::WholeName);
    // Only entries without CR or LF reach the bytes, each ended by a line feed; the name with é is
    // written as its UTF-8 bytes and the one with U+2028 keeps that character as UTF-8 too.
    EXPECT_EQ(content.bytes, QByteArray("/a/x.jpg\n/a/\xc3\xa9.png\n/a/ls\xe2\x80\xa8.png\n"));
    // A carriage return counts as a line break as much as a line feed does, and the left-out names
    // are reported in their input order.
    EXPECT_EQ(content.lineBreaks, QStringList({"/a/two\nlines.jpg", "/a/cr\r.jpg"}));
    EXPECT_TRUE(content.copyNumberCodes.isEmpty());
    // An empty input gives empty bytes, not a lone line feed.
    EXPECT_TRUE(BatchListFileContent({}, CarriedName::WholeName).bytes.isEmpty());
}

TEST(BatchListFile, NamesHoldingACopyNumberCodeAreLeftOutWhereTheNewNameCarriesThem)
{
    // `p.j%cpg` and `q.%C` count for the extension because the code lies after the last dot, while
    // `a%:c`, `50% cut` and `%d%f%e%%` never count, since only signs, dots, digits and `n` may
    // stand between `%` and `c`.
    const struct {
        const char *name;
        bool inName;
        bool inExtension;
    } cases[] = {
        {"x%c.jpg", true, false},   {"y%-c.jpg", true, false},      {"z%3c.jpg", true, false},
        {"w%+2C.jpg", true, false}, {"v%.2nc.jpg", true, false},    {"p.j%cpg", true, true},
        {"q.%C", true, true},       {"%d%f%e%%.jpg", false, false}, {"50% cut.jpg", false, false},
        {"a%:c.jpg", false, false}, {"plain.jpg", false, false},
    };
    for (const auto &c : cases) {
        const QString name = QString::fromUtf8(c.name);
        EXPECT_EQ(CarriesCopyNumberCode(name, CarriedName::WholeName), c.inName) << c.name;
        EXPECT_EQ(CarriesCopyNumberCode(name, CarriedName::Extension), c.inExtension) << c.name;
        // The same names with a byte that is no UTF-8 in front.
        const QString noUtf8 = FileNameFromBytes("\xff" + QByteArray(c.name));
        // The byte that is no UTF-8 in front must change neither answer.
        EXPECT_EQ(CarriesCopyNumberCode(noUtf8, CarriedName::WholeName), c.inName) << c.name;
        EXPECT_EQ(CarriesCopyNumberCode(noUtf8, CarriedName::Extension), c.inExtension) << c.name;
    }

    // A folder entry stays in the list, its exiftool guard leaves such files alone, and the log names them.
    testsupport::TByteNamedTemporaryDir folder;
    for (const char *name : {"a%c.jpg", "b.jpg", "c%-c.png"})
        ASSERT_TRUE(QFile(folder.filePath(name)).open(QIODevice::WriteOnly));
    // A code in the subfolder's own name does not count for the files in it: of the two files
    // inside, only `d%c.jpg` and the one made below carry a code themselves.
    ASSERT_TRUE(QDir(folder.path()).mkdir("deeper%c"));
    ASSERT_TRUE(QFile(folder.filePath("deeper%c/d%c.jpg")).open(QIODevice::WriteOnly));
    // A name that is no UTF-8, in the folder itself and in a subfolder.
    const QString noUtf8InFolder = FileNameFromBytes(FileNameBytes(folder.path()) + "/e\xff%c.jpg");
    const QString noUtf8Deeper = FileNameFromBytes(FileNameBytes(folder.path()) + "/deeper%c/f\xff%c.jpg");
    for (const QString &path : {noUtf8InFolder, noUtf8Deeper}) {
        // The file is made with open on the raw path bytes so the name on disk is exactly those
        // bytes; the descriptor is only closed and the file stays empty.
        const int fd = ::open(FileNameBytes(path).constData(), O_WRONLY | O_CREAT, 0644);
        ASSERT_GE(fd, 0);
        ::close(fd);
    }
    const ListFileContent content =
        BatchListFileContent({"/p/x%c.jpg", folder.path(), "/p/y.jpg", "/p/z%3c.jpg"}, CarriedName::WholeName);
    // The folder stays as one line of its own bytes and the plain file follows; both coded files
    // given directly are left out.
    EXPECT_EQ(content.bytes, FileNameBytes(folder.path()) + "\n/p/y.jpg\n");
    // Left-out direct entries and the coded files found right in the folder, not in `deeper%c`,
    // appear in input order, the folder's files taking the folder's place.
    EXPECT_EQ(content.copyNumberCodes, QStringList({"/p/x%c.jpg", folder.filePath("a%c.jpg"),
                                                    folder.filePath("c%-c.png"), noUtf8InFolder, "/p/z%3c.jpg"}));
    // Renaming by date alone keeps only the extension.
    EXPECT_EQ(BatchListFileContent({"/p/x%c.jpg"}, RenameSchemeCarries(6)).bytes, "/p/x%c.jpg\n");
    // Even as a direct entry, a name that is no UTF-8 and carries a code is left out and reported
    // in its own form.
    const QString noUtf8 = FileNameFromBytes("/p/\xe9t\xe9%c.jpg");
    const ListFileContent withNoUtf8 = BatchListFileContent({noUtf8, "/p/y.jpg"}, CarriedName::WholeName);
    EXPECT_EQ(withNoUtf8.bytes, "/p/y.jpg\n");
    EXPECT_EQ(withNoUtf8.copyNumberCodes, QStringList{noUtf8});
    // With the recursive flag the search also enters `deeper%c`; the expected order is that of the
    // full paths, so the subfolder's files come between `c%-c.png` and the folder's own name that
    // is no UTF-8.
    EXPECT_EQ(FilesCarryingCopyNumberCode(folder.path(), true, CarriedName::WholeName),
              QStringList({folder.filePath("a%c.jpg"), folder.filePath("c%-c.png"), folder.filePath("deeper%c/d%c.jpg"),
                           noUtf8Deeper, noUtf8InFolder}));
}

TEST(BatchListFile, AnUnwritableListIsAnError)
{
    TemporaryConfig config;
    try {
        // The list is made from the template `TempFileList-XXXXXX.txt` in the given folder; a
        // folder that does not exist makes the constructor throw EInOutError naming that template
        // and the system's reason.
        TBatchListFile list(config.FilePath("missing"), "x\n");
        ADD_FAILURE() << "written into a folder that does not exist";
    } catch (const EInOutError &error) {
        EXPECT_EQ(std::string(error.what()), "Unable to create file \"" +
                                                 config.FilePath("missing/TempFileList-XXXXXX.txt").toStdString() +
                                                 "\": No such file or directory");
    }
}

// Each run has a list of its own, in one folder at the same time, and takes it away when it ends.
TEST(BatchListFile, ListsOfRunsAtOnceAreDistinctAndGoWithTheirRuns)
{
    TemporaryConfig config;
    const QString folder = config.FilePath("Temp/");
    ASSERT_TRUE(QDir().mkpath(folder));
    const auto contentOf = [](const QString &path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(none)");
    };
    // Matches every list file these runs leave, to count what remains in the folder.
    const QStringList leftOver{"TempFileList-*.txt"};
    {
        TBatchListFile first(folder, "/a/one.jpg\n");
        TBatchListFile second(folder, "/b/two.jpg\n");
        // Two lists made at once in one folder get different names from the template.
        EXPECT_NE(first.Path(), second.Path());
        for (const TBatchListFile *list : {&first, &second}) {
            EXPECT_TRUE(list->Path().startsWith(folder + "TempFileList-")) << list->Path().toStdString();
            EXPECT_TRUE(list->Path().endsWith(".txt")) << list->Path().toStdString();
        }
        EXPECT_EQ(contentOf(first.Path()), "/a/one.jpg\n");
        EXPECT_EQ(contentOf(second.Path()), "/b/two.jpg\n");
        // Removing one list leaves the other's file and content untouched.
        first.Remove();
        EXPECT_FALSE(QFile::exists(first.Path()));
        EXPECT_EQ(contentOf(second.Path()), "/b/two.jpg\n");
        EXPECT_EQ(QDir(folder).entryList(leftOver, QDir::Files).size(), 1);
    }
    // Leaving the scope destroys the second list, which takes its file with it without a call to
    // Remove.
    EXPECT_TRUE(QDir(folder).entryList(leftOver, QDir::Files).isEmpty());
}

TEST(BatchBrowserRules, MasksMatchWithoutRegardToCase)
{
    struct Case {
        const char *mask;
        const char *name;
        bool matches;
    } cases[] = {{"*.JPG;*.PNG", "a.jpg", true},
                 {"*.JPG;*.PNG", "B.Png", true},
                 {"*.JPG;*.PNG", "c.gif", false},
                 {"*.JPG;*.PNG", "jpg", false},
                 {"*", ".hidden", true},
                 {"*.JPG;", "x.JPG", true},
                 {"*.JPG;*.PNG", "a.jpg.txt", false},
                 {"*.gz", "a.tar.gz", true},
                 {"*.tar.gz", "a.TAR.gz", true},
                 {"*.tar.gz", "a.gz", false},
                 {" *.jpg ", "a.jpg", true},
                 {"*.jp?", "a.JPE", true},
                 {"a*.png;*.jpg", "ab.PNG", true},
                 {"a*.png", "ba.png", false},
                 {"*.jpg", ".jpg", true},
                 {"", "a.jpg", false},
                 {"*.", "a.", true},
                 {"*.", "a.b", false}};
    // The cases show that `;` separates patterns, blanks around a pattern are ignored, an empty
    // mask matches nothing, `*` also takes names starting with a dot, `?` stands for one character
    // and `*.` matches only names that end in a dot.
    for (const Case &c : cases)
        EXPECT_EQ(TFileMask::FromText(c.mask).Matches(c.name), c.matches) << c.mask << " " << c.name;
}

TEST(BatchBrowserRules, ExtensionPatternsAreLookedUpNotRunThrough)
{
    QStringList patterns;
    for (int i = 0; i < 200000; ++i)
        patterns << QString("*.x%1").arg(i);
    patterns << "*.JPG"
             << "photo*";
    // Compilations counts expressions built by all masks, so the difference shows that building
    // this mask of 200,002 patterns compiled exactly one.
    const int compiled = TFileMask::Compilations();
    const TFileMask mask(patterns);
    EXPECT_EQ(TFileMask::Compilations(), compiled + 1);
    // Only the pattern that is no plain extension is a regular expression a name runs through.
    EXPECT_EQ(mask.ExpressionCount(), 1u);
    EXPECT_TRUE(mask.Matches("a.x199999"));
    EXPECT_TRUE(mask.Matches("a.jpg"));
    EXPECT_TRUE(mask.Matches("Photo.gif"));
    // `x200000` differs from every listed extension, showing that whole extensions are compared
    // and not a prefix such as `x20000`.
    EXPECT_FALSE(mask.Matches("a.x200000"));
}

TEST(BatchBrowserRules, UntypedEntriesFirstThenCaptionsAsciiCaseInsensitive)
{
    // An entry with an empty type sorts first; otherwise the names alone decide, compared without
    // regard to ASCII case, so `apple` comes before `Banana` whatever their types and `Same` is
    // not less than `sAME`.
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
        // A point size comes back as it is; a pixel size becomes points at 72 points an inch: 16
        // px at 96 ppi is 16 × 72 / 96 = 12, 6 px and 18 px give 4.5 and 13.5, expected as 4 and
        // 14, and at 72 ppi pixels equal points.
        EXPECT_EQ(WatermarkFontSize(font, c.pixelsPerInch), c.expected) << c.pointSize << " " << c.pixelSize;
    }
}

TEST(BatchBrowserRules, DefaultFontNamesResolveToARealFamily)
{
    // A family that exists comes back unchanged.
    EXPECT_EQ(WatermarkFontName(QFont("DejaVu Serif")), "DejaVu Serif");
    // An empty name and `default` are no families; the result is the family Qt resolves for the
    // font, and it is not empty for either.
    for (const char *name : {"", "default"}) {
        QFont font;
        font.setFamily(name);
        EXPECT_EQ(WatermarkFontName(font), QFontInfo(font).family()) << name;
        EXPECT_FALSE(WatermarkFontName(font).isEmpty()) << name;
    }
}

} // namespace
