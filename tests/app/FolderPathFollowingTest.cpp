#include "EventLoopWaits.h"
#include "FolderEntries.h"
#include "FolderStripFiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>

namespace {

// The strip's entries of `a/pics` in a scratch folder, while the folder or the one above it goes away and
// a folder is made again under the same path.
class FolderPathFollowingTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(root_.isValid());
        ASSERT_TRUE(QDir(root_.path()).mkpath("a/pics"));
        Write(Pics(), "old.png");
        strip_.SetFolder(Pics());
        ASSERT_EQ(Captions(), QStringList{"old.png"});
    }

    QString Pics() const { return root_.filePath("a/pics"); }
    static void Write(const QString &folder, const QString &name)
    {
        QFile file(QDir(folder).filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    QStringList Captions() const
    {
        QStringList captions;
        for (int row = 0; row < strip_.rowCount(); ++row)
            captions.append(strip_.index(row, NameColumn).data().toString());
        return captions;
    }
    // The watchers report changes through the event loop.
    bool CaptionsBecome(const QStringList &expected)
    {
        const bool became = ProcessEventsUntil([&] { return Captions() == expected; });
        EXPECT_TRUE(became) << "the strip lists " << Captions().join(", ").toStdString();
        return became;
    }

    QTemporaryDir root_;
    TFolderStripFiles strip_{nullptr};
};

TEST_F(FolderPathFollowingTest, TheListEmptiesWhenItsFolderGoesAndReadsTheFolderMadeAgainUnderItsPath)
{
    struct Case {
        const char *way;
        std::function<bool(QDir root)> takeAway;
        // Where the old folder lies afterwards, if anywhere.
        const char *oldFolder;
    };
    const Case cases[] = {
        {"moved away", [](QDir root) { return root.rename("a/pics", "a/pics.old"); }, "a/pics.old"},
        {"deleted", [](QDir root) { return QDir(root.filePath("a/pics")).removeRecursively(); }, nullptr},
        {"folder above moved away", [](QDir root) { return root.rename("a", "a.old"); }, "a.old/pics"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.way);
        strip_.SetFolder(Pics());
        ASSERT_TRUE(CaptionsBecome({"old.png"}));

        ASSERT_TRUE(c.takeAway(QDir(root_.path())));
        ASSERT_TRUE(CaptionsBecome({}));
        ASSERT_TRUE(QDir(root_.path()).mkpath("a/pics"));
        Write(Pics(), "new.png");
        ASSERT_TRUE(CaptionsBecome({"new.png"}));

        // The folder made again is the one watched now, not the old one.
        if (c.oldFolder)
            Write(root_.filePath(c.oldFolder), "stray.png");
        Write(Pics(), "newer.png");
        ASSERT_TRUE(CaptionsBecome({"new.png", "newer.png"}));

        // The next case starts from the folder holding the old name alone.
        for (const char *folder : {"a", "a.old"})
            ASSERT_TRUE(QDir(root_.filePath(folder)).removeRecursively());
        ASSERT_TRUE(QDir(root_.path()).mkpath("a/pics"));
        Write(Pics(), "old.png");
    }
}

// Moved away and made again before any change is reported: a refresh reads the new folder whole, as
// none of the old entries belongs to it.
TEST_F(FolderPathFollowingTest, ARefreshReadsTheFolderMadeAgainInPlaceOfTheOldOne)
{
    ASSERT_TRUE(QDir(root_.path()).rename("a/pics", "a/pics.old"));
    ASSERT_TRUE(QDir(root_.path()).mkpath("a/pics"));
    Write(Pics(), "old.png");
    Write(Pics(), "new.png");
    strip_.Entries().Refresh();
    EXPECT_EQ(Captions(), QStringList({"new.png", "old.png"}));
    EXPECT_EQ(strip_.Entries().WorkDone().entriesRead, 3);
}

} // namespace
