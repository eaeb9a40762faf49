#include "FolderEntries.h"

#include "FileHelpers.h"

#include <QCoreApplication>
#include <QDir>
#include <QLocale>
#include <QMimeDatabase>
#include <algorithm>
#include <dirent.h>
#include <sys/stat.h>

TFolderEntries::TFolderEntries(QObject *parent) : QAbstractTableModel(parent)
{
    connect(&watcher_, &QFileSystemWatcher::directoryChanged, this, [this] { Update(); });
}

void TFolderEntries::SetFolder(const QString &folder)
{
    if (!watcher_.directories().isEmpty())
        watcher_.removePaths(watcher_.directories());
    beginResetModel();
    folder_ = folder;
    entries_.clear();
    endResetModel();
    if (folder.isEmpty())
        return;
    watcher_.addPath(folder);
    Update();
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

// The folder's entries as they are now; rows of entries still there stay, so the selection does too.
void TFolderEntries::Update()
{
    std::vector<Entry> now = ReadFolder();
    const auto has = [](const std::vector<Entry> &list, const Entry &entry) {
        return std::any_of(list.begin(), list.end(), [&](const Entry &e) { return e.name == entry.name; });
    };
    for (int row = static_cast<int>(entries_.size()) - 1; row >= 0; --row) {
        if (has(now, entries_[static_cast<size_t>(row)]))
            continue;
        beginRemoveRows({}, row, row);
        entries_.erase(entries_.begin() + row);
        endRemoveRows();
    }
    for (Entry &entry : now) {
        if (has(entries_, entry))
            continue;
        const int row = static_cast<int>(entries_.size());
        beginInsertRows({}, row, row);
        entries_.push_back(std::move(entry));
        endInsertRows();
    }
}

std::vector<TFolderEntries::Entry> TFolderEntries::ReadFolder() const
{
    std::vector<Entry> entries;
    const QByteArray folder = FileNameBytes(folder_);
    DIR *dir = ::opendir(folder.constData());
    if (!dir)
        return entries;
    static const QMimeDatabase mimeTypes;
    while (const dirent *item = ::readdir(dir)) {
        const QByteArray name(item->d_name);
        if (name == "." || name == "..")
            continue;
        Entry entry;
        entry.name = FileNameFromBytes(name);
        struct stat info {};
        if (::stat((folder + '/' + name).constData(), &info) == 0) {
            entry.folder = S_ISDIR(info.st_mode);
            entry.size = info.st_size;
        }
        if (!entry.folder)
            entry.type =
                mimeTypes.mimeTypeForFile(DisplayedFileName(entry.name), QMimeDatabase::MatchExtension).comment();
        entries.push_back(std::move(entry));
    }
    ::closedir(dir);
    return entries;
}
