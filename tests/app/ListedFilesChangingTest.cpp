/*
 * Tests that the explorer's TShellListView and the strip's TFolderStripFiles, both rooted in one
 * temporary folder, follow changes made to its files through plain POSIX calls. SetUp writes a
 * 10-byte a.png and an empty photo.jpg, roots both, sorts the list and selects photo.jpg. Each
 * test then changes the folder and spins the event loop with ProcessEventsUntil until the views
 * show the change. Rows are found by their caption in NameColumn, and other columns are read
 * beside them.
 */
#include "EventLoopWaits.h"
#include "FolderEntries.h"
#include "FolderStripFiles.h"
#include "ShellListView.h"

#include <QAbstractItemView>
#include <QDir>
#include <QLocale>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <fcntl.h>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// Writes count bytes of 'x' through raw open and write, truncating first so a smaller write
// replaces a larger file; 4433790 bytes go as 67 full 65536-byte chunks and one of 42878, and 0
// leaves an empty file.
bool WriteBytes(const QString &path, qint64 count)
{
    const int file = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (file < 0)
        return false;
    const std::vector<char> chunk(65536, 'x');
    bool written = true;
    for (qint64 left = count; left > 0 && written;) {
        const auto size = static_cast<size_t>(std::min<qint64>(left, static_cast<qint64>(chunk.size())));
        // A short write counts as failure and ends the loop.
        written = ::write(file, chunk.data(), size) == static_cast<ssize_t>(size);
        left -= static_cast<qint64>(size);
    }
    // The file is closed even after a failed write; the result is false if open, any write or
    // close failed.
    return ::close(file) == 0 && written;
}

// The explorer's list and the image view's strip over one folder, while another program writes the files they
// list: a camera import that makes a file and fills it, a copy, a file moved over a listed one, a name removed and
// made again as a folder.
class ListedFilesChangingTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir_.isValid());
        ASSERT_TRUE(WriteBytes(Path("a.png"), 10));
        ASSERT_TRUE(WriteBytes(Path("photo.jpg"), 0));
        list_.SetFolder(dir_.path());
        // Sorted so the captions come in the order checked below.
        list_.Sort();
        strip_.SetFolder(dir_.path());
        ASSERT_EQ(Captions(), (QStringList{"a.png", "photo.jpg"}));
        View()->selectionModel()->select(Row("photo.jpg"), QItemSelectionModel::ClearAndSelect);
        ASSERT_EQ(list_.SelectedPaths(), QStringList{Path("photo.jpg")});
    }

    QString Path(const QString &name) const { return dir_.filePath(name); }
    // Captions, rows and selection are all read through whichever view the list has active.
    QAbstractItemView *View() const { return list_.ActiveView(); }
    QStringList Captions() const
    {
        QStringList captions;
        const QAbstractItemModel *model = View()->model();
        for (int row = 0; row < model->rowCount(); ++row)
            captions.append(model->index(row, NameColumn).data().toString());
        return captions;
    }
    // An invalid index means not listed, which Column shows as "(not listed)" so it is never
    // mistaken for a folder's empty size cell.
    QModelIndex Row(const QString &caption) const
    {
        const QAbstractItemModel *model = View()->model();
        for (int row = 0; row < model->rowCount(); ++row)
            if (model->index(row, NameColumn).data() == caption)
                return model->index(row, NameColumn);
        return {};
    }
    QString Column(const QString &caption, int column) const
    {
        const QModelIndex name = Row(caption);
        return name.isValid() ? name.siblingAtColumn(column).data().toString() : QStringLiteral("(not listed)");
    }
    QStringList StripCaptions() const
    {
        QStringList captions;
        for (int row = 0; row < strip_.rowCount(); ++row)
            captions.append(strip_.index(row, NameColumn).data().toString());
        return captions;
    }

    QTemporaryDir dir_;
    // Declared after dir_, so both models are destroyed before the temporary folder is removed.
    TShellListView list_{nullptr};
    TFolderStripFiles strip_{nullptr};
};

TEST_F(ListedFilesChangingTest, AFileWrittenOrMovedOntoShowsItsNewSizeWithRowsAndSelectionKept)
{
    struct Case {
        const char *way;
        std::function<bool()> change;
        qint64 size;
    };
    const Case cases[] = {
        {"written and closed", [this] { return WriteBytes(Path("photo.jpg"), 4433790); }, 4433790},
        {"moved onto",
         [this] {
             return WriteBytes(Path("incoming.tmp"), 200000) &&
                    ::rename(QFile::encodeName(Path("incoming.tmp")).constData(),
                             QFile::encodeName(Path("photo.jpg")).constData()) == 0;
         },
         200000},
        {"written again smaller", [this] { return WriteBytes(Path("photo.jpg"), 3); }, 3},
    };
    // Counted across all cases: the size must change with rows kept in place, never through a
    // model reset.
    QSignalSpy resets(View()->model(), &QAbstractItemModel::modelReset);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.way);
        ASSERT_TRUE(c.change());
        // The expected text is the system locale's size format for this case's byte count, e.g. 3
        // in the last one.
        const QString expected = QLocale::system().formattedDataSize(c.size);
        EXPECT_TRUE(ProcessEventsUntil([&] {
            return Column("photo.jpg", SizeColumn) == expected && Captions() == QStringList({"a.png", "photo.jpg"});
        })) << Column("photo.jpg", SizeColumn).toStdString();
        EXPECT_EQ(Column("a.png", SizeColumn), QLocale::system().formattedDataSize(10));
        // The selection stays on photo.jpg through every rewrite.
        EXPECT_EQ(list_.SelectedPaths(), QStringList{Path("photo.jpg")});
    }
    EXPECT_EQ(resets.count(), 0);
}

// The list kept it a file of 0 bytes, and the strip offered the folder as a picture.
TEST_F(ListedFilesChangingTest, ANameMadeAgainAsAFolderIsListedAsAFolderAndLeavesTheStrip)
{
    ASSERT_EQ(StripCaptions(), (QStringList{"a.png", "photo.jpg"}));
    ASSERT_TRUE(QFile::remove(Path("photo.jpg")));
    ASSERT_TRUE(QDir(dir_.path()).mkdir("photo.jpg"));

    EXPECT_TRUE(ProcessEventsUntil([&] { return StripCaptions() == QStringList{"a.png"}; }))
        << StripCaptions().join(", ").toStdString();
    // The list puts the folder ahead of a.png, and the selection follows it by path.
    EXPECT_TRUE(ProcessEventsUntil([&] {
        return Captions() == QStringList({"photo.jpg", "a.png"});
    })) << Captions().join(", ").toStdString();
    EXPECT_EQ(Column("photo.jpg", SizeColumn), "");
    EXPECT_EQ(Column("photo.jpg", TypeColumn), "") << "folders have no type";
    EXPECT_EQ(list_.SelectedPaths(), QStringList{Path("photo.jpg")});

    // Made a file again, the name must return to the strip.
    ASSERT_TRUE(QDir(dir_.path()).rmdir("photo.jpg"));
    ASSERT_TRUE(WriteBytes(Path("photo.jpg"), 5));
    EXPECT_TRUE(ProcessEventsUntil([&] {
        return StripCaptions() == QStringList({"a.png", "photo.jpg"});
    })) << StripCaptions().join(", ").toStdString();
}

} // namespace
