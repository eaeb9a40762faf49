#include "ByteNamedFolder.h"
#include "EventLoopWaits.h"
#include "FileHelpers.h"
#include "FolderEntries.h"
#include "FolderStripFiles.h"
#include "NoFreeDescriptor.h"

#include <cerrno>
#include <fcntl.h>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The folders are made, moved and removed by their names' own bytes: QDir cannot name a folder whose name
// is no UTF-8.
bool MakeFolders(const QByteArray &path)
{
    for (qsizetype slash = path.indexOf('/', 1);; slash = path.indexOf('/', slash + 1)) {
        const QByteArray folder = slash < 0 ? path : path.left(slash);
        if (::mkdir(folder.constData(), 0700) != 0 && errno != EEXIST)
            return false;
        if (slash < 0)
            return true;
    }
}

bool Rename(const QByteArray &from, const QByteArray &to)
{
    return ::rename(from.constData(), to.constData()) == 0;
}

// The strip's entries of `a/pics` in a scratch folder, while entries come and go, or the folder or the one
// above it goes away and a folder is made again under the same path; the scratch folder lies in a folder
// whose name is plain text, or one whose name is no UTF-8.
class FolderPathFollowingTest : public testing::TestWithParam<const char *> {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(root_.isValid());
        ASSERT_TRUE(MakeFolders(Base() + "/a/pics"));
        Write(Pics(), "old.png");
        strip_.SetFolder(FileNameFromBytes(Pics()));
        ASSERT_EQ(Captions(), QStringList{"old.png"});
    }

    QByteArray Base() const { return FileNameBytes(root_.path()) + GetParam(); }
    QByteArray Pics() const { return Base() + "/a/pics"; }
    static void Write(const QByteArray &folder, const QByteArray &name)
    {
        const int file = ::open((folder + '/' + name).constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
        ASSERT_GE(file, 0) << name.constData();
        ::close(file);
    }
    QStringList Captions() const
    {
        QStringList captions;
        for (int row = 0; row < strip_.rowCount(); ++row)
            captions.append(strip_.index(row, NameColumn).data().toString());
        return captions;
    }
    // The watches report changes through the event loop.
    bool CaptionsBecome(const QStringList &expected)
    {
        const bool became = ProcessEventsUntil([&] { return Captions() == expected; });
        EXPECT_TRUE(became) << "the strip lists " << Captions().join(", ").toStdString();
        return became;
    }

    testsupport::TByteNamedTemporaryDir root_;
    TFolderStripFiles strip_{nullptr};
};

INSTANTIATE_TEST_SUITE_P(UnderFolders, FolderPathFollowingTest, testing::Values("", "/n\xE9"),
                         [](const testing::TestParamInfo<const char *> &info) {
                             return std::string(info.param[0] == '\0' ? "PlainName" : "NameThatIsNoUtf8");
                         });

TEST_P(FolderPathFollowingTest, FilesAddedAndRemovedShowInTheList)
{
    Write(Pics(), "new.png");
    ASSERT_EQ(::unlink(Pics() + "/old.png"), 0);
    CaptionsBecome({"new.png"});
}

// Where the system gives no watch (no descriptor is left here while the list is made), the list still
// follows its folder, by looking.
TEST_P(FolderPathFollowingTest, FilesAddedAndRemovedShowInTheListWithoutTheSystemsWatch)
{
    int refused = 0;
    int refusal = 0;
    std::unique_ptr<TFolderEntries> made;
    {
        const testsupport::NoFreeDescriptor limit;
        refused = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
        refusal = errno;
        made = std::make_unique<TFolderEntries>(nullptr);
    }
    ASSERT_EQ(refused, -1);
    ASSERT_EQ(refusal, EMFILE);
    TFolderEntries &entries = *made;

    entries.SetFolder(FileNameFromBytes(Pics()));
    const auto names = [&] {
        QStringList listed;
        for (int row = 0; row < entries.rowCount({}); ++row)
            listed.append(entries.FileName(entries.index(row, NameColumn)));
        return listed;
    };
    ASSERT_EQ(names(), QStringList{"old.png"});
    Write(Pics(), "new.png");
    ASSERT_EQ(::unlink(Pics() + "/old.png"), 0);
    EXPECT_TRUE(ProcessEventsUntil([&] { return names() == QStringList{"new.png"}; }))
        << names().join(", ").toStdString();
}

TEST_P(FolderPathFollowingTest, TheListEmptiesWhenItsFolderGoesAndReadsTheFolderMadeAgainUnderItsPath)
{
    struct Case {
        const char *way;
        std::function<bool(const QByteArray &base)> takeAway;
        // Where the old folder lies afterwards, if anywhere.
        const char *oldFolder;
    };
    const Case cases[] = {
        {"moved away", [](const QByteArray &base) { return Rename(base + "/a/pics", base + "/a/pics.old"); },
         "/a/pics.old"},
        {"deleted", [](const QByteArray &base) { return testsupport::RemoveFolderTree(base + "/a/pics"); }, nullptr},
        {"folder above moved away", [](const QByteArray &base) { return Rename(base + "/a", base + "/a.old"); },
         "/a.old/pics"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.way);
        strip_.SetFolder(FileNameFromBytes(Pics()));
        ASSERT_TRUE(CaptionsBecome({"old.png"}));

        ASSERT_TRUE(c.takeAway(Base()));
        ASSERT_TRUE(CaptionsBecome({}));
        ASSERT_TRUE(MakeFolders(Pics()));
        Write(Pics(), "new.png");
        ASSERT_TRUE(CaptionsBecome({"new.png"}));

        // The folder made again is the one watched now, not the old one.
        if (c.oldFolder)
            Write(Base() + c.oldFolder, "stray.png");
        Write(Pics(), "newer.png");
        ASSERT_TRUE(CaptionsBecome({"new.png", "newer.png"}));

        // The next case starts from the folder holding the old name alone.
        for (const char *folder : {"/a", "/a.old"})
            ASSERT_TRUE(testsupport::RemoveFolderTree(Base() + folder));
        ASSERT_TRUE(MakeFolders(Pics()));
        Write(Pics(), "old.png");
    }
}

// Moved away and made again before any change is reported: a refresh reads the new folder whole, as
// none of the old entries belongs to it.
TEST_P(FolderPathFollowingTest, ARefreshReadsTheFolderMadeAgainInPlaceOfTheOldOne)
{
    ASSERT_TRUE(Rename(Pics(), Pics() + ".old"));
    ASSERT_TRUE(MakeFolders(Pics()));
    Write(Pics(), "old.png");
    Write(Pics(), "new.png");
    strip_.Entries().Refresh();
    EXPECT_EQ(Captions(), QStringList({"new.png", "old.png"}));
    EXPECT_EQ(strip_.Entries().WorkDone().entriesRead, 3);
}

} // namespace
