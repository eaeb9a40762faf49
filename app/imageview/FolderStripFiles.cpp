#include "FolderStripFiles.h"

#include "FileHelpers.h"
#include "FolderEntries.h"

#include <QFileIconProvider>
#include <algorithm>

TFolderStripFiles::TFolderStripFiles(QObject *parent) : QSortFilterProxyModel(parent), files_(new TFolderEntries(this))
{
    setSourceModel(files_);
    setDynamicSortFilter(true);
    sort(NameColumn, Qt::AscendingOrder);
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
    patterns_.clear();
    for (const QString &pattern : patterns)
        patterns_.emplace_back(QRegularExpression::wildcardToRegularExpression(pattern),
                               QRegularExpression::CaseInsensitiveOption);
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
    if (patterns_.empty())
        return true;
    const QString name = DisplayedFileName(files_->FileName(entry));
    return std::any_of(patterns_.begin(), patterns_.end(),
                       [&name](const QRegularExpression &pattern) { return pattern.match(name).hasMatch(); });
}

bool TFolderStripFiles::lessThan(const QModelIndex &left, const QModelIndex &right) const
{
    return files_->CompareNames(left, right) < 0;
}
