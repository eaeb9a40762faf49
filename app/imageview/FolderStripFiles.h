#pragma once

#include "FileMask.h"

#include <QIcon>
#include <QSortFilterProxyModel>
#include <QStringList>

class TFolderEntries;

// The image view's folder strip: the files of one folder, names that are no UTF-8 among them as the
// explorer lists them, whose names match one of the strip's patterns in any case, in the explorer's order.
class TFolderStripFiles : public QSortFilterProxyModel {
public:
    explicit TFolderStripFiles(QObject *parent);

    void SetFolder(const QString &folder);
    QString Folder() const;
    // Patterns such as "*.JPG"; without any every file is listed. The patterns in force change nothing.
    void SetNameFilters(const QStringList &patterns);
    QString FilePath(const QModelIndex &index) const;
    // The folder's entries behind the strip, folders and unmatched files included.
    TFolderEntries &Entries() { return *files_; }
    // Every entry shows the platform's file picture beside its name.
    QVariant data(const QModelIndex &index, int role) const override;

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const override;
    bool lessThan(const QModelIndex &left, const QModelIndex &right) const override;

private:
    TFolderEntries *files_;
    QStringList patterns_;
    TFileMask mask_;
    QIcon fileIcon_;
};
