#include "AppIcons.h"
#include "EventLoopWaits.h"
#include "ExplorerPage.h"
#include "FolderEntries.h"
#include "NoFreeDescriptor.h"
#include "ShellListView.h"

#include <QAbstractItemView>
#include <QFile>
#include <QLabel>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Reads the list's folder again while no descriptor is left, as a change reported at the open-file limit does.
void RefreshWithoutDescriptors(TFolderEntries &entries)
{
    const testsupport::NoFreeDescriptor limit;
    entries.Refresh();
}

// At the open-file limit a folder that changed was read as empty: every row went, without a word, and the list
// stayed empty after the limit was raised, until the folder changed again. The rows stay, the page says why, and
// the list is current again once the folder can be read, also when nothing changes in it any more.
TEST(UnreadableFolder, KeepsItsRowsSaysWhyAndIsReadAgainOnceItCanBe)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const char *name : {"a.png", "b.png", "c.png"}) {
        QFile file(dir.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    TImageList icons = MakeAppImgList16();
    ExplorerPageContext context;
    context.dispatch = [](QObject *) {};
    context.icons = &icons;
    TExplorerPage page(std::move(context), nullptr);
    TShellListView &list = *page.ShellListView1;
    list.SetFolder(dir.path());
    const auto rows = [&] { return list.ActiveView()->model()->rowCount(); };
    ASSERT_EQ(rows(), 3);
    auto *problem = page.findChild<QLabel *>("Lbl_ListProblem");
    ASSERT_NE(problem, nullptr);
    EXPECT_TRUE(problem->isHidden());
    auto *entries = list.findChild<TFolderEntries *>();
    ASSERT_NE(entries, nullptr);
    const QString expected = "\"\u2068" + dir.path() + "\u2069\" could not be read: Too many open files";

    {
        QFile file(dir.filePath("d.png"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    RefreshWithoutDescriptors(*entries);
    EXPECT_EQ(rows(), 3);
    EXPECT_FALSE(problem->isHidden());
    EXPECT_EQ(problem->text(), expected);
    EXPECT_EQ(list.ReadProblem(), expected);
    EXPECT_TRUE(ProcessEventsUntil([&] { return rows() == 4 && problem->isHidden(); }))
        << rows() << " rows, " << problem->text().toStdString();
    EXPECT_EQ(list.ReadProblem(), "");

    RefreshWithoutDescriptors(*entries);
    EXPECT_EQ(rows(), 4);
    EXPECT_EQ(problem->text(), expected);
    EXPECT_TRUE(ProcessEventsUntil([&] { return problem->isHidden(); })) << "nothing changed, yet it is read again";
    EXPECT_EQ(rows(), 4);
}

} // namespace
