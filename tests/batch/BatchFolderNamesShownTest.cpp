#include "BatchControls.h"
#include "BatchWindowFixture.h"
#include "TemporaryConfig.h"

#include <QLineEdit>

namespace {

class BatchFolderNamesShownTest : public BatchWindowFixture {
protected:
    TemporaryConfig config_;
};

// Folders "a" U+2067 "b", "c" U+200F "d" and "x" U+202E "gnp.cb" would read as "ab", "cd" (beside the real ones) and
// "xbc.png"; the tree and the path field show their controls as marks, and the folder chosen is the real one.
TEST_F(BatchFolderNamesShownTest, TheTreeAndThePathFieldShowBidirectionalControlsAsMarks)
{
    const QStringList names{QStringLiteral("a\u2067b"), QStringLiteral("c\u200fd"), QStringLiteral("x\u202egnp.cb"),
                            "ab", "cd"};
    for (const QString &name : names)
        ASSERT_TRUE(QDir(Home()).mkdir(name));
    TFLBatchFrm &window = Window();
    TBatchFolderTree *tree = window.ShellTreeView1;
    const QModelIndex home = tree->currentIndex();
    ASSERT_EQ(tree->Path(), Home());
    tree->expand(home);
    ASSERT_TRUE(ProcessEventsUntil([&] { return tree->model()->rowCount(home) == names.size(); }));

    QStringList shown;
    QModelIndex reversed;
    for (int row = 0; row < tree->model()->rowCount(home); ++row) {
        const QModelIndex folder = tree->model()->index(row, 0, home);
        shown << folder.data().toString();
        if (shown.last().startsWith('x'))
            reversed = folder;
    }
    shown.sort();
    EXPECT_EQ(shown, QStringList({"ab", QStringLiteral("a\ufffdb"), "cd", QStringLiteral("c\ufffdd"),
                                  QStringLiteral("x\ufffdgnp.cb")}));

    ASSERT_TRUE(reversed.isValid());
    tree->setCurrentIndex(reversed);
    EXPECT_EQ(tree->Path(), Home(QStringLiteral("x\u202egnp.cb")));
    EXPECT_EQ(window.ShellListView1->Root(), Home(QStringLiteral("x\u202egnp.cb")));
    EXPECT_EQ(window.Edt_Path->text(), Home(QStringLiteral("x\ufffdgnp.cb")));
    window.ShellListView1KeyDown(Qt::Key_Down);
    EXPECT_EQ(window.Edt_Path->text(), Home(QStringLiteral("x\ufffdgnp.cb")));
}

} // namespace
