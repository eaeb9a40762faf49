#include "EventLoopWaits.h"
#include "ShellTreeView.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// A folder holding links to itself, as a bin folder linking to itself does, with links further down that
// lead back up and one that leads sideways.
class FolderTreeLinksTest : public testing::Test {
protected:
    static constexpr int selfLinks = 8;

    void SetUp() override
    {
        ASSERT_TRUE(root_.isValid());
        ASSERT_TRUE(QDir(root_.path()).mkpath("a/b"));
        for (int i = 0; i < selfLinks; ++i)
            Link(".", QString("self%1").arg(i));
        Link("..", "a/up");
        Link("../..", "a/b/loop");
        Link("b", "a/side");
    }

    void Link(const QString &target, const QString &name)
    {
        ASSERT_TRUE(QFile::link(target, root_.filePath(name))) << name.toStdString();
    }

    QModelIndex Index(const QString &name) const
    {
        QModelIndex index = tree_.currentIndex();
        for (const QString &step : name.split('/')) {
            const QAbstractItemModel *model = tree_.model();
            QModelIndex found;
            for (int row = 0; row < model->rowCount(index); ++row)
                if (model->index(row, 0, index).data().toString() == step)
                    found = model->index(row, 0, index);
            EXPECT_TRUE(found.isValid()) << name.toStdString();
            index = found;
        }
        return index;
    }

    // Entries listed below `index`, at any depth.
    int CountBelow(const QModelIndex &index) const
    {
        int count = 0;
        for (int row = 0; row < tree_.model()->rowCount(index); ++row)
            count += 1 + CountBelow(tree_.model()->index(row, 0, index));
        return count;
    }

    // The file-system model reads folders on its own thread; waits until a while passes without a change.
    void WaitForListingsToSettle()
    {
        for (int count = -1, rounds = 0; count != CountBelow(tree_.currentIndex()) && rounds < 100; ++rounds) {
            count = CountBelow(tree_.currentIndex());
            ProcessEventsFor(200);
        }
    }

    QTemporaryDir root_;
    TShellTreeView tree_{nullptr};
};

TEST_F(FolderTreeLinksTest, StarOpensEverythingBelowButNoLinkBackToAFolderAbove)
{
    tree_.SetSelectedFolder(root_.path());
    ASSERT_EQ(tree_.SelectedFolder(), root_.path());
    for (int press = 0; press < 4; ++press) {
        QTest::keyClick(&tree_, Qt::Key_Asterisk);
        WaitForListingsToSettle();
    }

    // a, its b, up and side, b's loop, side's loop (b seen through side) and the self links: nothing more.
    EXPECT_EQ(CountBelow(tree_.currentIndex()), selfLinks + 6);
    const QAbstractItemModel *model = tree_.model();
    for (const char *backUp : {"self0", "a/up", "a/b/loop", "a/side/loop"}) {
        const QModelIndex link = Index(backUp);
        EXPECT_FALSE(model->hasChildren(link)) << backUp;
        EXPECT_FALSE(tree_.isExpanded(link) && model->rowCount(link) > 0) << backUp;
    }
    EXPECT_TRUE(model->hasChildren(Index("a/side")));
    EXPECT_TRUE(tree_.isExpanded(Index("a/side")));
}

} // namespace
