/*
 * Checks the explorer page's logic that needs no window. It covers the order of listed entries,
 * where the action panel opens, what the command bar runs, which files the program reads its own
 * metadata from and which exiftool arguments it uses otherwise, how capture dates are written per
 * locale, and how RenameEntry renames or refuses with a message. The rename tests work in a
 * temporary folder that the fixture sets up anew, plus one on a case-folding card when such a card
 * can be made.
 */
#include "ActionPanelPlacement.h"
#include "CommandBarRun.h"
#include "EntryRename.h"
#include "ExplorerQuickPanel.h"
#include "ExplorerSortOrder.h"
#include "FoldingCard.h"

#include "QtPrinters.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <gtest/gtest.h>

namespace {

// CompareExplorerEntries may return any magnitude, so only its sign is compared: 7 becomes 1 and
// -3 becomes -1.
int Sign(int value)
{
    return (value > 0) - (value < 0);
}

TEST(ExplorerSortOrder, FoldersFirstThenCaptionsWithOnlyAsciiLettersFolded)
{
    struct Case {
        ExplorerEntry a, b;
        int order;
    };
    const Case cases[] = {
        {{"b", true}, {"A.jpg", false}, -1},
        {{"A.jpg", false}, {"b", true}, 1},
        {{"A.jpg", false}, {"c.png", false}, -1},
        {{"abc", false}, {"ABC", false}, 0},
        {{"ab", false}, {"abc", false}, -1},
        {{"abc", true}, {"ab", true}, 1},
        // '_' lies between the upper- and lower-case letters: only the folded letter comes before it.
        {{"a", false}, {"_", false}, -1},
        {{"[", false}, {"z", false}, 1},
        // UTF-8 bytes above 127 count by value, after every ASCII byte and unfolded.
        {{"z", false}, {"\u00e9", false}, -1},
        {{"\u00e9", false}, {"\u00c9", false}, 1},
        {{"\u00c9", false}, {"\u00e9", false}, -1},
        {{"", false}, {"a", false}, -1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE((c.a.caption + " / " + c.b.caption).toStdString());
        EXPECT_EQ(Sign(CompareExplorerEntries(c.a, c.b)), c.order);
    }

    // The same comparison drives std::sort, putting the folder "b" first and then "A.jpg" before
    // "c.png" despite their case.
    std::vector<ExplorerEntry> entries{{"c.png", false}, {"A.jpg", false}, {"b", true}};
    std::sort(entries.begin(), entries.end(),
              [](const ExplorerEntry &a, const ExplorerEntry &b) { return CompareExplorerEntries(a, b) < 0; });
    EXPECT_EQ(entries[0].caption, "b");
    EXPECT_EQ(entries[1].caption, "A.jpg");
    EXPECT_EQ(entries[2].caption, "c.png");
}

TEST(ActionPanelPlacement, OpensBelowRightOfThePointUnlessAnEdgeIsNear)
{
    // A list 400 x 300 at (245, 0) of its parent, the panel 242 x 165: there is room to the right up to
    // x 158 and below up to y 135.
    const QRect list(245, 0, 400, 300);
    const QSize panel(242, 165);
    struct Case {
        QPoint point;
        QPoint topLeft;
    };
    // At (158,134), 158+242 = 400 still fits the list's width, so the panel opens to the right at
    // 245+158 = 403; at x 159 it would pass 400, so it opens to the left and ends at the point.
    // Downwards, y 134 keeps it below the point, but y 135 already moves it above, to 135-165 =
    // -30, which is not clamped.
    const Case cases[] = {
        {{20, 20}, {265, 20}},
        {{158, 134}, {403, 134}},
        {{159, 20}, {245 + 159 - 242, 20}},
        {{390, 20}, {245 + 390 - 242, 20}},
        {{20, 135}, {265, 135 - 165}},
        {{20, 290}, {265, 290 - 165}},
        {{390, 290}, {245 + 390 - 242, 290 - 165}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.point.x() << "," << c.point.y());
        EXPECT_EQ(ActionPanelTopLeft(c.point, list, panel), c.topLeft);
    }
}

TEST(CommandBarRun, OneWholeArgumentAndNothingWithoutAProgram)
{
    const QStringList programs{"/opt/tool", "/opt/console-tool"};
    // The second list gives each program's mode by index: 0 starts the program, 1 only shows its
    // path.
    const QList<int32_t> useCmd{0, 1};

    // The text goes as one argument with its spaces kept, and an empty text still gives one empty
    // argument.
    const CommandBarRun run = PlanCommandBarRun(0, "  two words ", programs, useCmd);
    EXPECT_EQ(run.kind, CommandBarRun::Kind::Start);
    EXPECT_EQ(run.program, "/opt/tool");
    EXPECT_EQ(run.arguments, QStringList{"  two words "});
    EXPECT_EQ(PlanCommandBarRun(0, "", programs, useCmd).arguments, QStringList{""});

    const CommandBarRun shown = PlanCommandBarRun(1, "x", programs, useCmd);
    EXPECT_EQ(shown.kind, CommandBarRun::Kind::ShowProgramPath);
    EXPECT_EQ(shown.program, "/opt/console-tool");

    // Indexes outside the program list run nothing.
    for (int index : {-1, 2})
        EXPECT_EQ(PlanCommandBarRun(index, "x", programs, useCmd).kind, CommandBarRun::Kind::Nothing) << index;
    // Entries the plugin loader gave no mode are not run either.
    EXPECT_EQ(PlanCommandBarRun(1, "x", programs, {0}).kind, CommandBarRun::Kind::Nothing);
}

TEST(ExplorerQuickPanel, OwnReaderByExtensionAndTheToolsArguments)
{
    // Only the last extension counts, in any case, and only jpg, jpeg, tif and tiff qualify:
    // "a.jpe", a bare "jpg" and "a.jpg.png" are refused.
    for (const char *path : {"/p/a.jpg", "/p/a.JPEG", "/p/a.tif", "/p/b.TiFf"})
        EXPECT_TRUE(ReadsOwnMetadata(path)) << path;
    for (const char *path : {"/p/a.png", "/p/a.jpe", "/p/jpg", "/p/a.jpg.png", "/p/a"})
        EXPECT_FALSE(ReadsOwnMetadata(path)) << path;

    // The fixed tag options come first, then the path as a single argument even though it holds a
    // space.
    EXPECT_EQ(QuickListingArguments("/p/a b.png"),
              (QStringList{"-model", "-iso", "-ImageWidth", "-ImageHeight", "-ExposureTime", "-DateTimeOriginal",
                           "-Artist", "-Copyright", "-ExposureCompensation", "-ExposureProgram", "-MeteringMode",
                           "-FocalLength", "-Aperture", "-Flash", "-CreateDate", "/p/a b.png"}));
}

// The capture date as the user's locale writes dates and times; the date alone at midnight.
TEST(ExplorerQuickPanel, CaptureDateFollowsTheLocale)
{
    const TDateTime afternoon = EncodeDate(2024, 6, 1) + EncodeTime(14, 30, 0, 0);
    const TDateTime midnight = EncodeDate(2024, 6, 1);
    struct Case {
        QLocale locale;
        TDateTime value;
        QString expected;
    };
    // A value at midnight prints the date alone. The 1850 value is built with ComposeDateTime
    // rather than by adding the time, and it still prints 10:00:00.
    const Case cases[] = {
        {QLocale::c(), afternoon, "1 Jun 2024 14:30:00"},
        {QLocale::c(), midnight, "1 Jun 2024"},
        {QLocale("de_DE"), afternoon, "01.06.24 14:30:00"},
        {QLocale("de_DE"), midnight, "01.06.24"},
        // Time formats whose zone stands in brackets or after a comma leave neither behind.
        {QLocale("ca_ES"), afternoon, "1/6/24 14:30:00"},
        {QLocale("fa_IR"), afternoon, QString::fromUtf8("۲۰۲۴/۶/۱ ۱۴:۳۰:۰۰")},
        {QLocale("yue_HK"), afternoon, QString::fromUtf8("2024/6/1 下午2:30:00")},
        {QLocale("sq_AL"), afternoon, "1.6.24 2:30:00 E PASDITES"},
        {QLocale::c(), ComposeDateTime(EncodeDate(1850, 6, 15), EncodeTime(10, 0, 0, 0)), "15 Jun 1850 10:00:00"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(CaptureDateText(c.value, c.locale), c.expected) << c.locale.name().toStdString();
}

class EntryRenameTest : public testing::Test {
protected:
    // Each test starts from photo.jpg, other.jpg and an empty folder, so the names to be refused
    // already exist.
    void SetUp() override
    {
        ASSERT_TRUE(dir_.isValid());
        Write("photo.jpg", "picture");
        Write("other.jpg", "other picture");
        ASSERT_TRUE(QDir(dir_.path()).mkdir("folder"));
    }
    void Write(const QString &name, const QByteArray &content)
    {
        QFile file(dir_.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
    }
    QByteArray Read(const QString &name)
    {
        QFile file(dir_.filePath(name));
        // A missing file reads as empty, so a comparison fails instead of the test stopping.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // The folder is removed with its contents when the fixture ends.
    QTemporaryDir dir_;
};

TEST_F(EntryRenameTest, RenamesInsideItsFolder)
{
    EXPECT_EQ(RenameEntry(dir_.filePath("photo.jpg"), "holiday 1.jpg"), "");
    EXPECT_EQ(Read("holiday 1.jpg"), "picture");
    EXPECT_FALSE(QFile::exists(dir_.filePath("photo.jpg")));
    EXPECT_EQ(RenameEntry(dir_.filePath("folder"), "album"), "");
    EXPECT_TRUE(QDir(dir_.filePath("album")).exists());
}

TEST_F(EntryRenameTest, RefusesNamesThatLeaveTheFolderOrReplaceAnEntry)
{
    struct Case {
        QString name;
        QString message;
    };
    // Each name stands apart from the words around it (see DisplayedFileNameInText).
    const auto quoted = [](const QString &name) { return "\"" + QString(QChar(0x2068)) + name + QChar(0x2069) + "\""; };
    // The quoted lambda wraps the name in U+2068 and U+2069, the Unicode first-strong-isolate and
    // pop-directional-isolate marks.
    const Case cases[] = {
        {"", quoted("") + " is not a valid file name."},
        {".", quoted(".") + " is not a valid file name."},
        {"..", quoted("..") + " is not a valid file name."},
        {"folder/photo.jpg", quoted("folder/photo.jpg") + " is not a valid file name."},
        {"../photo.jpg", quoted("../photo.jpg") + " is not a valid file name."},
        // The NUL shows as a mark, as every control character of a name does.
        {QString("a") + QChar() + "b", quoted(QStringLiteral("a\ufffdb")) + " is not a valid file name."},
        {"other.jpg", quoted("other.jpg") + " already exists."},
        {"folder", quoted("folder") + " already exists."},
    };
    // After each refusal photo.jpg must still hold its content. At the end, other.jpg is unchanged
    // and the folder is still empty, so no refused name moved or overwrote anything.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        EXPECT_EQ(RenameEntry(dir_.filePath("photo.jpg"), c.name), c.message);
        EXPECT_EQ(Read("photo.jpg"), "picture");
    }
    EXPECT_EQ(Read("other.jpg"), "other picture");
    EXPECT_EQ(QDir(dir_.filePath("folder")).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList());
}

// On a camera card, whose file system folds case, the new spelling of an entry's own name reaches the entry
// itself: the rename is made, as `mv` makes it; another entry's name under any spelling stays refused.
TEST(EntryRenameOnACard, AChangeOfCaseAloneRenamesTheEntry)
{
    // WhyUnavailable gives a reason only when no card can be made here, and the test is then
    // skipped rather than failed.
    if (const auto why = testsupport::TFoldingCard::WhyUnavailable())
        GTEST_SKIP() << *why;
    testsupport::TFoldingCard card;
    // Failure() is empty when the card is ready; otherwise the assertion prints its text.
    ASSERT_FALSE(card.Failure()) << *card.Failure();
    const QDir folder(card.FilePath("DCIM/100CANON"));
    ASSERT_TRUE(QDir().mkpath(folder.path()));
    const auto write = [&](const QString &name, const QByteArray &content) {
        QFile file(folder.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
    };
    write("IMG_0003.JPG", "photo 3");
    write("IMG_0004.JPG", "photo 4");
    const auto content = [&](const QString &name) {
        QFile file(folder.filePath(name));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };

    EXPECT_EQ(RenameEntry(folder.filePath("IMG_0003.JPG"), "img_0003.jpg"), "");
    // QDir::Name sorts by case, so "IMG_0004.JPG" lists before "img_0003.jpg"; only the renamed
    // entry's spelling changed.
    EXPECT_EQ(folder.entryList(QDir::Files, QDir::Name), QStringList({"IMG_0004.JPG", "img_0003.jpg"}));
    EXPECT_EQ(content("img_0003.jpg"), "photo 3");

    // "img_0004.jpg" differs only in case from another entry, which on this card is the same name.
    // So the rename is refused and both files keep their content.
    EXPECT_EQ(RenameEntry(folder.filePath("img_0003.jpg"), "img_0004.jpg"),
              QStringLiteral("\"\u2068img_0004.jpg\u2069\" already exists."));
    EXPECT_EQ(folder.entryList(QDir::Files, QDir::Name), QStringList({"IMG_0004.JPG", "img_0003.jpg"}));
    EXPECT_EQ(content("IMG_0004.JPG"), "photo 4");
    EXPECT_EQ(content("img_0003.jpg"), "photo 3");
}

TEST_F(EntryRenameTest, ReportsARenameThatFails)
{
    // The reason is the system's own error text for a missing source.
    EXPECT_EQ(RenameEntry(dir_.filePath("gone.jpg"), "new.jpg"),
              QStringLiteral("\"\u2068gone.jpg\u2069\" could not be renamed: No such file or directory"));
    EXPECT_FALSE(QFile::exists(dir_.filePath("new.jpg")));
}

} // namespace
