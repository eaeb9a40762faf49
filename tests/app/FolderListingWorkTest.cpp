#include "ExplorerSortOrder.h"
#include "FileMask.h"
#include "FolderEntries.h"
#include "FolderStripFiles.h"

#include <QDir>
#include <QFile>
#include <QItemSelectionModel>
#include <QListView>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <cmath>
#include <gtest/gtest.h>

namespace {

// A folder of a few thousand files, made in an order far from the listing's, with names that differ in
// case only where the folding decides the order.
class FolderListingWorkTest : public testing::Test {
protected:
    static constexpr int fileCount = 3000;

    void SetUp() override
    {
        ASSERT_TRUE(dir_.isValid());
        for (int i = 0; i < fileCount; ++i) {
            const int scrambled = (i * 1621) % fileCount;
            WriteFile(QString("%1%2.%3")
                          .arg(scrambled % 2 ? "Pic" : "pic")
                          .arg(scrambled, 5, 10, QChar('0'))
                          .arg(scrambled % 3 ? "jpg" : "PNG"));
        }
        strip_.SetFolder(dir_.path());
    }

    void WriteFile(const QString &name)
    {
        QFile file(dir_.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }

    QString Caption(int row) const { return strip_.index(row, NameColumn).data().toString(); }
    QStringList Captions() const
    {
        QStringList captions;
        for (int row = 0; row < strip_.rowCount(); ++row)
            captions.append(strip_.index(row, NameColumn).data().toString());
        return captions;
    }

    static void ExpectInListingOrder(const QStringList &captions)
    {
        for (qsizetype i = 1; i < captions.size(); ++i)
            ASSERT_LT(CompareCaptions(captions[i - 1], captions[i]), 0) << captions[i - 1].toStdString();
    }

    // Comparisons a sort of `n` entries may take: a small multiple of n log n, far below n squared.
    static qint64 SortBound(qint64 n) { return 2 * n * static_cast<qint64>(std::ceil(std::log2(n))); }

    QTemporaryDir dir_;
    TFolderStripFiles strip_{nullptr};
};

TEST_F(FolderListingWorkTest, ListingReadsEachEntryOnceAndSortsInNLogNComparisons)
{
    const TFolderEntries::Work &work = strip_.Entries().WorkDone();
    const QStringList captions = Captions();
    ASSERT_EQ(captions.size(), fileCount);
    ExpectInListingOrder(captions);
    EXPECT_EQ(captions.first(), "pic00000.PNG");
    EXPECT_EQ(captions.last(), "Pic02999.jpg");
    EXPECT_EQ(work.entriesRead, fileCount);
    EXPECT_LE(work.comparisons, SortBound(fileCount));
}

TEST_F(FolderListingWorkTest, OneFileAddedOrRemovedUpdatesTheListWithoutReadingOrSortingItAgain)
{
    TFolderEntries &entries = strip_.Entries();
    ASSERT_EQ(strip_.rowCount(), fileCount);
    const TFolderEntries::Work before = entries.WorkDone();
    // Placing one entry takes about log n comparisons; a new sort would take thousands.
    const qint64 placeBound = 4 * static_cast<qint64>(std::ceil(std::log2(fileCount))) + 8;

    WriteFile("PIC01500a.jpg");
    entries.Refresh();
    EXPECT_EQ(entries.WorkDone().entriesRead - before.entriesRead, 1);
    EXPECT_LE(entries.WorkDone().comparisons - before.comparisons, placeBound);
    QStringList captions = Captions();
    ASSERT_EQ(captions.size(), fileCount + 1);
    ExpectInListingOrder(captions);
    EXPECT_EQ(captions.indexOf("PIC01500a.jpg"), 1501);

    const TFolderEntries::Work added = entries.WorkDone();
    ASSERT_TRUE(QFile::remove(dir_.filePath("pic00000.PNG")));
    entries.Refresh();
    EXPECT_EQ(entries.WorkDone().entriesRead, added.entriesRead);
    EXPECT_LE(entries.WorkDone().comparisons - added.comparisons, placeBound);
    captions = Captions();
    ASSERT_EQ(captions.size(), fileCount);
    ExpectInListingOrder(captions);
    EXPECT_EQ(captions.first(), "Pic00001.jpg");

    // Nothing changed: nothing is read or compared.
    const TFolderEntries::Work removed = entries.WorkDone();
    entries.Refresh();
    EXPECT_EQ(entries.WorkDone().entriesRead, removed.entriesRead);
    EXPECT_EQ(entries.WorkDone().comparisons, removed.comparisons);
}

TEST_F(FolderListingWorkTest, AFormatFilterIsCompiledOncePerChangeHoweverManyExtensionsItHolds)
{
    QStringList patterns;
    for (int i = 0; i < 200000; ++i)
        patterns << QString("*.x%1").arg(i);
    patterns << "*.png";
    const int compiled = TFileMask::Compilations();
    // Every press of the strip's button hands the table's patterns again.
    strip_.SetNameFilters(patterns);
    strip_.SetNameFilters(patterns);
    EXPECT_EQ(TFileMask::Compilations(), compiled + 1);
    EXPECT_EQ(strip_.rowCount(), fileCount / 3);

    patterns.last() = "*.JPG";
    strip_.SetNameFilters(patterns);
    EXPECT_EQ(TFileMask::Compilations(), compiled + 2);
    EXPECT_EQ(strip_.rowCount(), fileCount - fileCount / 3);
    strip_.SetNameFilters({});
    EXPECT_EQ(strip_.rowCount(), fileCount);
}

// Each row removed on its own would cost the strip a pass over its whole list, as removed rows lie anywhere
// in its order: half of a large folder removed would take the square of the folder. The strip is shown, so
// its view lays out and paints what is left.
TEST_F(FolderListingWorkTest, RemovingHalfTheFolderReworksTheListOnceAndKeepsTheSelectionOfWhatStays)
{
    TFolderEntries &entries = strip_.Entries();
    QListView view;
    view.setModel(&strip_);
    view.show();
    QItemSelectionModel &selection = *view.selectionModel();
    ASSERT_EQ(Caption(0), "pic00000.PNG");
    ASSERT_EQ(Caption(1), "Pic00001.jpg");
    selection.select(strip_.index(0, NameColumn), QItemSelectionModel::Select);
    selection.select(strip_.index(1, NameColumn), QItemSelectionModel::Select);
    selection.setCurrentIndex(strip_.index(1, NameColumn), QItemSelectionModel::NoUpdate);
    const TFolderEntries::Work before = entries.WorkDone();
    QSignalSpy rowsRemoved(&strip_, &QAbstractItemModel::rowsRemoved);
    QSignalSpy layoutsChanged(&strip_, &QAbstractItemModel::layoutChanged);

    for (int i = 0; i < fileCount; i += 2)
        ASSERT_TRUE(
            QFile::remove(dir_.filePath(QString("pic%1.%2").arg(i, 5, 10, QChar('0')).arg(i % 3 ? "jpg" : "PNG"))));
    entries.Refresh();

    EXPECT_EQ(rowsRemoved.count() + layoutsChanged.count(), 1);
    EXPECT_EQ(entries.WorkDone().entriesRead, before.entriesRead);
    EXPECT_LE(entries.WorkDone().comparisons - before.comparisons, SortBound(fileCount));
    const QStringList captions = Captions();
    ASSERT_EQ(captions.size(), fileCount / 2);
    ExpectInListingOrder(captions);
    EXPECT_EQ(captions.first(), "Pic00001.jpg");
    const QModelIndexList selected = selection.selectedIndexes();
    ASSERT_EQ(selected.size(), 1);
    EXPECT_EQ(selected.first().data().toString(), "Pic00001.jpg");
    EXPECT_EQ(selection.currentIndex().data().toString(), "Pic00001.jpg");
    view.viewport()->repaint();
    EXPECT_EQ(view.indexAt(view.visualRect(strip_.index(1, NameColumn)).center()).data().toString(), "Pic00003.PNG");
}

} // namespace
