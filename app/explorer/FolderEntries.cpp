#include "FolderEntries.h"

#include "ExplorerSortOrder.h"
#include "FileHelpers.h"
#include "FormText.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QMimeDatabase>
#include <QSet>
#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <iterator>
#include <sys/stat.h>

namespace {

// Within the two seconds a user waits for a list to follow its folder.
constexpr int ReadAgainMilliseconds = 1000;

// The folders above `folder`, up to the top of the file system.
QStringList FoldersAbove(const QString &folder)
{
    QStringList above;
    for (QString path = QDir::cleanPath(QDir(folder).absolutePath()); path != QDir::rootPath();) {
        path = QFileInfo(path).path();
        above.append(path);
    }
    return above;
}

} // namespace

TFolderEntries::TFolderEntries(QObject *parent)
    : QAbstractTableModel(parent),
      folderWatch_([this](const FolderChanges &changes) { Refresh(changes); }, WatchedChanges::EntriesAndFiles),
      pathWatch_([this](const FolderChanges &) { FollowPath(); })
{
    readAgain_.setInterval(ReadAgainMilliseconds);
    connect(&readAgain_, &QTimer::timeout, this, [this] { Refresh(); });
}

void TFolderEntries::SetFolder(const QString &folder)
{
    work_ = {};
    beginResetModel();
    folder_ = folder;
    WatchFoldersAbove();
    ReadFolder();
    endResetModel();
}

void TFolderEntries::FollowPath()
{
    // A folder above may have been moved away or made again as well; its watch would follow the old one.
    WatchFoldersAbove();
    if (IdentityOfPath() != identity_)
        Reread();
}

void TFolderEntries::Reread()
{
    beginResetModel();
    ReadFolder();
    endResetModel();
}

// The folder is watched before it is read, so no change after the reading goes unnoticed.
void TFolderEntries::ReadFolder()
{
    entries_.clear();
    identity_ = IdentityOfPath();
    folderWatch_.Watch(identity_ ? QStringList{folder_} : QStringList{});
    if (!identity_)
        return SetReadProblem({});
    if (const std::optional<std::vector<QByteArray>> names = ReadNames())
        for (const QByteArray &name : *names)
            entries_.push_back(ReadEntry(name));
}

void TFolderEntries::WatchFoldersAbove()
{
    if (folder_.isEmpty())
        return pathWatch_.Watch({});
    QStringList existing = FoldersAbove(folder_);
    existing.removeIf([](const QString &path) { return !FolderExists(path); });
    pathWatch_.Watch(existing);
}

std::optional<FileIdentity> TFolderEntries::IdentityOfPath() const
{
    if (folder_.isEmpty() || !FolderExists(folder_))
        return std::nullopt;
    return IdentityOf(folder_);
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
    const Entry &entry = At(index);
    if (role == FileNameRole)
        return entry.name;
    if (role != Qt::DisplayRole && role != Qt::EditRole)
        return {};
    switch (index.column()) {
    case NameColumn:
        return DisplayedFileName(entry.name);
    case SizeColumn:
        return entry.folder ? QString() : QLocale::system().formattedDataSize(entry.state.size);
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
// the folder's order, as they would have been listed. Only those new entries are read, and those whose files
// changed.
void TFolderEntries::Refresh(const FolderChanges &changes)
{
    if (IdentityOfPath() != identity_)
        return Reread();
    const std::optional<std::vector<QByteArray>> listed = ReadNames();
    if (!listed)
        return;
    const std::vector<QByteArray> &names = *listed;
    const QSet<QByteArray> present(names.begin(), names.end());
    std::vector<bool> gone(entries_.size());
    for (size_t row = 0; row < entries_.size(); ++row)
        gone[row] = !present.contains(entries_[row].bytes);
    RemoveRows(gone);
    ReadChangedEntries(changes);

    QSet<QByteArray> kept;
    kept.reserve(static_cast<qsizetype>(entries_.size()));
    for (const Entry &entry : entries_)
        kept.insert(entry.bytes);
    std::vector<Entry> added;
    for (const QByteArray &name : names)
        if (!kept.contains(name))
            added.push_back(ReadEntry(name));
    if (added.empty())
        return;
    const int first = static_cast<int>(entries_.size());
    beginInsertRows({}, first, first + static_cast<int>(added.size()) - 1);
    std::move(added.begin(), added.end(), std::back_inserter(entries_));
    endInsertRows();
}

// Rows removed run by run cost a sorting view above a pass over its whole list for each row, as the rows of
// one run lie anywhere in its order. A few go that way; more change the list's layout once, which costs the
// view one sort.
void TFolderEntries::RemoveRows(const std::vector<bool> &gone)
{
    const auto goneCount = static_cast<size_t>(std::count(gone.begin(), gone.end(), true));
    if (goneCount > static_cast<size_t>(std::bit_width(entries_.size())))
        return RemoveRowsAtOnce(gone);
    for (int last = static_cast<int>(entries_.size()) - 1; last >= 0; --last) {
        if (!gone[static_cast<size_t>(last)])
            continue;
        int first = last;
        while (first > 0 && gone[static_cast<size_t>(first - 1)])
            --first;
        beginRemoveRows({}, first, last);
        entries_.erase(entries_.begin() + first, entries_.begin() + last + 1);
        endRemoveRows();
        last = first;
    }
}

// Indexes kept by the views move with their rows, those of removed rows become invalid.
void TFolderEntries::RemoveRowsAtOnce(const std::vector<bool> &gone)
{
    emit layoutAboutToBeChanged();
    std::vector<int> newRows(entries_.size(), -1);
    size_t kept = 0;
    for (size_t row = 0; row < entries_.size(); ++row) {
        if (gone[row])
            continue;
        newRows[row] = static_cast<int>(kept);
        if (kept != row)
            entries_[kept] = std::move(entries_[row]);
        ++kept;
    }
    entries_.resize(kept);
    const QModelIndexList before = persistentIndexList();
    QModelIndexList after;
    after.reserve(before.size());
    for (const QModelIndex &index : before) {
        const int row = newRows[static_cast<size_t>(index.row())];
        after.append(row < 0 ? QModelIndex() : createIndex(row, index.column()));
    }
    changePersistentIndexList(before, after);
    emit layoutChanged();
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

std::optional<std::vector<QByteArray>> TFolderEntries::ReadNames()
{
    std::vector<QByteArray> names;
    int failure = 0;
    if (DIR *dir = ::opendir(FileNameBytes(folder_).constData())) {
        for (;;) {
            errno = 0;
            const dirent *item = ::readdir(dir);
            if (!item)
                break;
            const QByteArray name(item->d_name);
            if (name != "." && name != "..")
                names.push_back(name);
        }
        failure = errno;
        ::closedir(dir);
    } else {
        failure = errno;
    }
    if (failure != 0) {
        SetReadProblem(FormText("\"%1\" could not be read: %2")
                           .arg(DisplayedFileNameInText(folder_), QString::fromLocal8Bit(std::strerror(failure))));
        return std::nullopt;
    }
    SetReadProblem({});
    return names;
}

void TFolderEntries::SetReadProblem(const QString &problem)
{
    if (problem.isEmpty())
        readAgain_.stop();
    else if (!readAgain_.isActive())
        readAgain_.start();
    if (problem == readProblem_)
        return;
    readProblem_ = problem;
    emit ReadProblemChanged(problem);
}

TFolderEntries::FileState TFolderEntries::StateOf(const QByteArray &name) const
{
    struct stat info {};
    if (::stat((FileNameBytes(folder_) + '/' + name).constData(), &info) != 0)
        return {};
    return {info.st_dev, info.st_ino, info.st_mode, info.st_size, info.st_ctim.tv_sec, info.st_ctim.tv_nsec};
}

// The rows stay; a sorting or filtering view above moves or hides the entry by what it has become.
void TFolderEntries::ReadChangedEntries(const FolderChanges &changes)
{
    for (size_t row = 0; row < entries_.size(); ++row) {
        Entry &entry = entries_[row];
        if (!changes.Concern(entry.bytes) || StateOf(entry.bytes) == entry.state)
            continue;
        entry = ReadEntry(entry.bytes);
        emit dataChanged(index(static_cast<int>(row), 0), index(static_cast<int>(row), ShownColumns - 1));
    }
}

TFolderEntries::Entry TFolderEntries::ReadEntry(const QByteArray &name)
{
    static const QMimeDatabase mimeTypes;
    ++work_.entriesRead;
    Entry entry;
    entry.bytes = name;
    entry.name = FileNameFromBytes(name);
    entry.sortKey = CaptionSortKey(entry.name);
    entry.state = StateOf(name);
    entry.folder = S_ISDIR(entry.state.mode);
    if (!entry.folder)
        entry.type = mimeTypes.mimeTypeForFile(DisplayedFileName(entry.name), QMimeDatabase::MatchExtension).comment();
    return entry;
}
