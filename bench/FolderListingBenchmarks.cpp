// Listing a folder of 50,000 entries in the explorer's order, as the explorer and the image view's strip do
// on entering it, and bringing that list up to one file added and removed again, or to half of a folder of
// 100,000 files removed at once, as they do while it is shown. Nothing outside the program lists folders
// this way, so there is no peer.
#include "FolderEntries.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <QSortFilterProxyModel>
#include <QTemporaryDir>
#include <memory>

namespace {

constexpr int EntryCount = 50'000;

// The folder, made once: files under names in no particular order, a few in ten folders.
QString BigFolder()
{
    static QTemporaryDir dir;
    static const bool made = [] {
        for (int i = 0; i < EntryCount; ++i) {
            const int scrambled = static_cast<int>((static_cast<qint64>(i) * 7919) % EntryCount);
            const QString name =
                QString("%1%2.jpg").arg(scrambled % 2 ? "Photo" : "photo").arg(scrambled, 6, 10, QChar('0'));
            if (scrambled % 10 == 0)
                QDir(dir.path()).mkdir(name);
            else
                QFile(dir.filePath(name)).open(QIODevice::WriteOnly);
        }
        return true;
    }();
    static_cast<void>(made);
    return dir.path();
}

// The folder's entries as the explorer's list shows them.
class SortedEntries : public QSortFilterProxyModel {
public:
    explicit SortedEntries(TFolderEntries *entries) : entries_(entries)
    {
        setSourceModel(entries);
        setDynamicSortFilter(true);
    }

protected:
    bool lessThan(const QModelIndex &left, const QModelIndex &right) const override
    {
        return entries_->CompareEntries(left, right) < 0;
    }

private:
    TFolderEntries *entries_;
};

void BM_ListFolderOf50000Entries(benchmark::State &state)
{
    const QString folder = BigFolder();
    for (auto _ : state) {
        TFolderEntries entries(nullptr);
        SortedEntries sorted(&entries);
        entries.SetFolder(folder);
        sorted.sort(NameColumn, Qt::AscendingOrder);
        benchmark::DoNotOptimize(sorted.rowCount());
    }
}
BENCHMARK(BM_ListFolderOf50000Entries)->Unit(benchmark::kMillisecond);

void BM_FolderOf50000EntriesGainsAndLosesAFile(benchmark::State &state)
{
    const QString folder = BigFolder();
    TFolderEntries entries(nullptr);
    SortedEntries sorted(&entries);
    entries.SetFolder(folder);
    sorted.sort(NameColumn, Qt::AscendingOrder);
    const QString added = QDir(folder).filePath("photo025000a.jpg");
    for (auto _ : state) {
        QFile(added).open(QIODevice::WriteOnly);
        entries.Refresh();
        QFile::remove(added);
        entries.Refresh();
    }
    if (sorted.rowCount() != EntryCount)
        state.SkipWithError("the list lost count of the folder's entries");
}
BENCHMARK(BM_FolderOf50000EntriesGainsAndLosesAFile)->Unit(benchmark::kMillisecond);

// Every other file of 100,000 removed at once, as `rm` of a pattern does, while the folder is listed.
void BM_FolderOf100000FilesLosesHalfOfThem(benchmark::State &state)
{
    constexpr int FileCount = 100'000;
    static QTemporaryDir dir;
    const auto name = [](int i) { return dir.filePath(QString("photo%1.jpg").arg(i, 6, 10, QChar('0'))); };
    for (auto _ : state) {
        state.PauseTiming();
        for (int i = 0; i < FileCount; ++i)
            if (!QFile::exists(name(i)))
                QFile(name(i)).open(QIODevice::WriteOnly);
        auto entries = std::make_unique<TFolderEntries>(nullptr);
        auto sorted = std::make_unique<SortedEntries>(entries.get());
        entries->SetFolder(dir.path());
        sorted->sort(NameColumn, Qt::AscendingOrder);
        for (int i = 0; i < FileCount; i += 2)
            QFile::remove(name(i));
        state.ResumeTiming();
        entries->Refresh();
        state.PauseTiming();
        if (sorted->rowCount() != FileCount / 2)
            state.SkipWithError("the list lost count of the folder's entries");
        sorted.reset();
        entries.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_FolderOf100000FilesLosesHalfOfThem)->Unit(benchmark::kMillisecond)->Iterations(2);

} // namespace
