#pragma once

#include "FileHelpers.h"
#include "FolderWatch.h"
#include <QAbstractTableModel>

#include <QString>
#include <QTimer>
#include <optional>
#include <vector>

enum FolderEntryColumn { NameColumn, SizeColumn, TypeColumn, ShownColumns };
// The entry's name itself, in the program's form of names, where the name column shows it as DisplayedFileName.
constexpr int FileNameRole = Qt::UserRole;

// The entries of one folder, read with their names' own bytes: Qt's file-system model leaves out names
// that are no UTF-8, and those entries must still be listed, shown and acted on. The folder is watched, so
// entries that come or go show at once, and an entry whose file was written, replaced or changed in kind or
// attributes is read again. A change updates only the rows it concerns, so the views' order and selection
// follow without sorting or reading the whole folder again. The list follows the folder's path, not the
// folder: when the folder is moved away or deleted the list empties, and when a folder comes back under the
// path it is read. A folder that is there but cannot be read (no descriptor left, no permission) keeps the
// rows it had and tells why; it is tried again once a second until it reads.
class TFolderEntries : public QAbstractTableModel {
    Q_OBJECT
public:
    // The work done since the folder was set, for tests that check it grows with the folder and not with
    // its square: sort-order comparisons asked of the list, and entries whose details were read.
    struct Work {
        qint64 comparisons = 0;
        qint64 entriesRead = 0;
    };

    explicit TFolderEntries(QObject *parent);

    void SetFolder(const QString &folder);
    QString Folder() const { return folder_; }
    // Brings the list up to the folder's entries now, reading them anew when the path names another folder
    // or none; an entry listed is read again when its file changed. The folder's watcher calls it with the
    // entries each change concerns.
    void Refresh(const FolderChanges &changes = FolderChanges::All());
    // Reads the entries anew when the path now names another folder or none, as the watch over the folders
    // above it does on every change there; a folder still under its path is left as it is.
    void FollowPath();
    const Work &WorkDone() const { return work_; }
    // Why the folder could not be read the last time it was; empty when it was read.
    QString ReadProblem() const { return readProblem_; }

    QString FilePath(const QModelIndex &index) const;
    QString FileName(const QModelIndex &index) const { return At(index).name; }
    bool IsDir(const QModelIndex &index) const { return At(index).folder; }
    // The explorer's order of two entries (CompareExplorerEntries), and of their names alone (CompareCaptions).
    int CompareEntries(const QModelIndex &left, const QModelIndex &right) const;
    int CompareNames(const QModelIndex &left, const QModelIndex &right) const;

    int rowCount(const QModelIndex &parent) const override;
    int columnCount(const QModelIndex &) const override { return ShownColumns; }
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

signals:
    void ReadProblemChanged(const QString &problem);

private:
    // What tells a file written, replaced or changed in kind or attributes from the one read before.
    struct FileState {
        uint64_t device = 0;
        uint64_t inode = 0;
        uint32_t mode = 0;
        qint64 size = 0;
        qint64 changeSeconds = 0;
        qint64 changeNanoseconds = 0;
        bool operator==(const FileState &) const = default;
    };
    struct Entry {
        QByteArray bytes;
        QString name;
        QByteArray sortKey;
        FileState state;
        bool folder = false;
        QString type;
    };

    const Entry &At(const QModelIndex &index) const { return entries_[static_cast<size_t>(index.row())]; }
    // The folder the path names, told apart from one made again under the same name.
    std::optional<FileIdentity> IdentityOfPath() const;
    void Reread();
    void ReadFolder();
    void WatchFoldersAbove();
    // The folder's names; none when it cannot be read, which is then told and tried again.
    std::optional<std::vector<QByteArray>> ReadNames();
    void SetReadProblem(const QString &problem);
    FileState StateOf(const QByteArray &name) const;
    Entry ReadEntry(const QByteArray &name);
    void ReadChangedEntries(const FolderChanges &changes);
    void RemoveRows(const std::vector<bool> &gone);
    void RemoveRowsAtOnce(const std::vector<bool> &gone);

    QString folder_;
    std::optional<FileIdentity> identity_;
    std::vector<Entry> entries_;
    mutable Work work_;
    QString readProblem_;
    QTimer readAgain_;
    // The folder itself, and the folders above it, where it can be moved away, deleted or made again.
    TFolderWatch folderWatch_;
    TFolderWatch pathWatch_;
};
