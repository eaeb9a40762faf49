#include "FolderEntries.h"

#include "ExplorerSortOrder.h"
#include "FileHelpers.h"

#include <QCoreApplication>
#include <QDir>
#include <QLocale>
#include <QMimeDatabase>
#include <QSet>
#include <algorithm>
#include <dirent.h>
#include <iterator>
#include <sys/stat.h>

TFolderEntries::TFolderEntries(QObject *parent) : QAbstractTableModel(parent)
{
    connect(&watcher_, &QFileSystemWatcher::directoryChanged, this, [this] { Refresh(); });
}

void TFolderEntries::SetFolder(const QString &folder)
{
    if (!watcher_.directories().isEmpty())
        watcher_.removePaths(watcher_.directories());
    work_ = {};
    beginResetModel();
    folder_ = folder;
    entries_.clear();
    if (!folder.isEmpty()) {
        watcher_.addPath(folder);
        for (const QByteArray &name : ReadNames())
            entries_.push_back(ReadEntry(name));
    }
    endResetModel();
}

QString TFolderEntries::FilePath(const QModelIndex &index) const
{
    return QDir(folder_).filePath(At(index).name);
}

int TFolderEntries::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(entries_.size());
}

QVariant TFolderEntries::data(const QModelIndex &index, int role) const
{
    if (role != Qt::DisplayRole && role != Qt::EditRole)
        return {};
    const Entry &entry = At(index);
    switch (index.column()) {
    case NameColumn:
        return DisplayedFileName(entry.name);
    case SizeColumn:
        return entry.folder ? QString() : QLocale::system().formattedDataSize(entry.size);
    default:
        return entry.type;
    }
}

QVariant TFolderEntries::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    static const char *const titles[ShownColumns] = {"Name", "Size", "Type"};
    return QCoreApplication::translate("QFileSystemModel", titles[section]);
}

// Rows of entries still there stay, so the selection does too; entries that came are added after them in
// the folder's order, as they would have been listed. Only those new entries are read.
void TFolderEntries::Refresh()
{
    const std::vector<QByteArray> names = ReadNames();
    const QSet<QByteArray> present(names.begin(), names.end());
    const auto gone = [&](int row) { return !present.contains(entries_[static_cast<size_t>(row)].bytes); };
    for (int last = static_cast<int>(entries_.size()) - 1; last >= 0; --last) {
        if (!gone(last))
            continue;
        int first = last;
        while (first > 0 && gone(first - 1))
            --first;
        beginRemoveRows({}, first, last);
        entries_.erase(entries_.begin() + first, entries_.begin() + last + 1);
        endRemoveRows();
        last = first;
    }

    QSet<QByteArray> listed;
    listed.reserve(static_cast<qsizetype>(entries_.size()));
    for (const Entry &entry : entries_)
        listed.insert(entry.bytes);
    std::vector<Entry> added;
    for (const QByteArray &name : names)
        if (!listed.contains(name))
            added.push_back(ReadEntry(name));
    if (added.empty())
        return;
    const int first = static_cast<int>(entries_.size());
    beginInsertRows({}, first, first + static_cast<int>(added.size()) - 1);
    std::move(added.begin(), added.end(), std::back_inserter(entries_));
    endInsertRows();
}

int TFolderEntries::CompareEntries(const QModelIndex &left, const QModelIndex &right) const
{
    const Entry &a = At(left);
    const Entry &b = At(right);
    if (a.folder != b.folder) {
        ++work_.comparisons;
        return a.folder ? -1 : 1;
    }
    return CompareNames(left, right);
}

int TFolderEntries::CompareNames(const QModelIndex &left, const QModelIndex &right) const
{
    ++work_.comparisons;
    return CompareCaptionKeys(At(left).sortKey, At(right).sortKey);
}

std::vector<QByteArray> TFolderEntries::ReadNames() const
{
    std::vector<QByteArray> names;
    DIR *dir = ::opendir(FileNameBytes(folder_).constData());
    if (!dir)
        return names;
    while (const dirent *item = ::readdir(dir)) {
        const QByteArray name(item->d_name);
        if (name != "." && name != "..")
            names.push_back(name);
    }
    ::closedir(dir);
    return names;
}

TFolderEntries::Entry TFolderEntries::ReadEntry(const QByteArray &name)
{
    static const QMimeDatabase mimeTypes;
    ++work_.entriesRead;
    Entry entry;
    entry.bytes = name;
    entry.name = FileNameFromBytes(name);
    entry.sortKey = CaptionSortKey(entry.name);
    struct stat info {};
    if (::stat((FileNameBytes(folder_) + '/' + name).constData(), &info) == 0) {
        entry.folder = S_ISDIR(info.st_mode);
        entry.size = info.st_size;
    }
    if (!entry.folder)
        entry.type = mimeTypes.mimeTypeForFile(DisplayedFileName(entry.name), QMimeDatabase::MatchExtension).comment();
    return entry;
}
