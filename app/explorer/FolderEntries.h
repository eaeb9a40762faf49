#pragma once

#include <QAbstractTableModel>
#include <QFileSystemWatcher>
#include <QString>
#include <vector>

enum FolderEntryColumn { NameColumn, SizeColumn, TypeColumn, ShownColumns };

// The entries of one folder, read with their names' own bytes: Qt's file-system model leaves out names
// that are no UTF-8, and those entries must still be listed, shown and acted on. The folder is watched, so
// entries that come or go show at once.
class TFolderEntries : public QAbstractTableModel {
public:
    explicit TFolderEntries(QObject *parent);

    void SetFolder(const QString &folder);
    QString Folder() const { return folder_; }

    QString FilePath(const QModelIndex &index) const;
    QString FileName(const QModelIndex &index) const { return At(index).name; }
    bool IsDir(const QModelIndex &index) const { return At(index).folder; }

    int rowCount(const QModelIndex &parent) const override;
    int columnCount(const QModelIndex &) const override { return ShownColumns; }
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    struct Entry {
        QString name;
        bool folder = false;
        qint64 size = 0;
        QString type;
    };

    const Entry &At(const QModelIndex &index) const { return entries_[static_cast<size_t>(index.row())]; }
    void Update();
    std::vector<Entry> ReadFolder() const;

    QString folder_;
    std::vector<Entry> entries_;
    QFileSystemWatcher watcher_;
};
