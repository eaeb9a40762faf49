#include "ByteNamedFolder.h"
#include "EntryRename.h"
#include "EventLoopWaits.h"
#include "FileHelpers.h"
#include "FolderEntries.h"
#include "FolderStripFiles.h"
#include "ShellListView.h"
#include "ShellTreeView.h"

#include <QAbstractItemView>
#include <QDir>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QStringList CaptionsOf(const QAbstractItemModel &model, const QModelIndex &parent = {})
{
    QStringList captions;
    for (int row = 0; row < model.rowCount(parent); ++row)
        captions.append(model.index(row, 0, parent).data().toString());
    return captions;
}

// "b.png" with a line feed after it was listed as a second "b.png", and a tab read as a blank. Names on disk
// holding line breaks and other control characters show them as marks in the list, the strip, the folder tree
// and the messages that name them, as they show bidirectional controls.
TEST(NamesWithLineBreaksShown, AsMarksInTheListStripTreeAndMessages)
{
    testsupport::TByteNamedTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QByteArray folder = FileNameBytes(dir.path());
    for (const QByteArray &name : {QByteArray("b.png"), QByteArray("b.png\n"), QByteArray("c\r.png"),
                                   QByteArray("d\t.png"), QByteArray("e\xe2\x80\xa8.png")}) {
        const int file = ::open((folder + '/' + name).constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
        ASSERT_GE(file, 0);
        ::close(file);
    }
    ASSERT_EQ(::mkdir((folder + "/sub\nfolder").constData(), 0700), 0);
    const QStringList files{"b.png", QStringLiteral("b.png\ufffd"), QStringLiteral("c\ufffd.png"),
                            QStringLiteral("d\ufffd.png"), QStringLiteral("e\ufffd.png")};

    TShellListView list(nullptr);
    list.SetFolder(dir.path());
    list.Sort();
    EXPECT_EQ(CaptionsOf(*list.ActiveView()->model()), QStringList{QStringLiteral("sub\ufffdfolder")} + files);

    TFolderStripFiles strip(nullptr);
    strip.SetFolder(dir.path());
    EXPECT_EQ(CaptionsOf(strip), files);

    TShellTreeView tree(nullptr);
    tree.SetSelectedFolder(dir.path());
    const QModelIndex shown = tree.currentIndex();
    ASSERT_TRUE(shown.isValid());
    tree.expand(shown);
    EXPECT_TRUE(ProcessEventsUntil([&] { return tree.model()->rowCount(shown) == 1; }));
    EXPECT_EQ(CaptionsOf(*tree.model(), shown), QStringList{QStringLiteral("sub\ufffdfolder")});

    EXPECT_EQ(RenameRefusal(dir.path(), FileNameFromBytes("b.png\n")),
              QStringLiteral("\"\u2068b.png\ufffd\u2069\" already exists."));
}

} // namespace
