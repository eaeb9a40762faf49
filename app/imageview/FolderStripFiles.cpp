/*
 * Layers a sorting and filtering proxy over the folder's entries. The source lists everything in
 * the folder. The proxy hides folders and any file outside the mask, and it orders the remaining
 * files by the entries' own name comparison.
 */
#include "FolderStripFiles.h"

#include "FileHelpers.h"
#include "FolderEntries.h"

#include <QFileIconProvider>

TFolderStripFiles::TFolderStripFiles(QObject *parent) : QSortFilterProxyModel(parent), files_(new TFolderEntries(this))
{
    setSourceModel(files_);
    // Dynamic sorting keeps the order right as entries change, and sorting the name column here
    // starts it.
    setDynamicSortFilter(true);
    sort(NameColumn, Qt::AscendingOrder);
    // A single file icon is fetched once here and returned for every row.
    fileIcon_ = QFileIconProvider().icon(QFileIconProvider::File);
}

void TFolderStripFiles::SetFolder(const QString &folder)
{
    files_->SetFolder(folder);
}

QString TFolderStripFiles::Folder() const
{
    return files_->Folder();
}

void TFolderStripFiles::SetNameFilters(const QStringList &patterns)
{
    // Equal patterns return early, so the mask is not rebuilt and the rows are not filtered again.
    if (patterns == patterns_)
        return;
    patterns_ = patterns;
    mask_ = TFileMask(patterns);
    invalidateFilter();
}

QString TFolderStripFiles::FilePath(const QModelIndex &index) const
{
    return files_->FilePath(mapToSource(index));
}

QVariant TFolderStripFiles::data(const QModelIndex &index, int role) const
{
    if (role == Qt::DecorationRole && index.column() == NameColumn)
        return fileIcon_;
    return QSortFilterProxyModel::data(index, role);
}

bool TFolderStripFiles::filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const
{
    const QModelIndex entry = files_->index(sourceRow, NameColumn, sourceParent);
    if (files_->IsDir(entry))
        return false;
    // Matching uses the displayed form of the name, so a name that is not UTF-8 is matched as the
    // explorer shows it.
    return mask_.IsEmpty() || mask_.Matches(DisplayedFileName(files_->FileName(entry)));
}

bool TFolderStripFiles::lessThan(const QModelIndex &left, const QModelIndex &right) const
{
    // Only the entries' comparison decides the order, whichever column is sorted.
    return files_->CompareNames(left, right) < 0;
}
