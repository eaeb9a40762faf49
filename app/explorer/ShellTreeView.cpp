#include "ShellTreeView.h"

#include "FileHelpers.h"
#include "ShownFileNamesModel.h"

#include <QFileSystemModel>
#include <QHeaderView>

// Shows the tree's own folder pictures in place of the file system's and each folder's name as names are shown,
// and keeps closed every folder link that leads back to a folder above it (a bin folder linking to itself): the
// file-system model follows links, so such a link would hold the same folders again below itself without end,
// and "*", which opens everything below, would fill the memory.
class TFolderTreeModel : public TShownFileNamesModel {
public:
    using TShownFileNamesModel::TShownFileNamesModel;

    QIcon folderIcon;

    QVariant data(const QModelIndex &index, int role) const override
    {
        if (role == Qt::DecorationRole && index.column() == 0 && !folderIcon.isNull())
            return folderIcon;
        return TShownFileNamesModel::data(index, role);
    }

    bool hasChildren(const QModelIndex &parent) const override
    {
        return QIdentityProxyModel::hasChildren(parent) && !LeadsToFolderAbove(parent);
    }

    bool canFetchMore(const QModelIndex &parent) const override
    {
        return QIdentityProxyModel::canFetchMore(parent) && !LeadsToFolderAbove(parent);
    }

private:
    bool LeadsToFolderAbove(const QModelIndex &index) const
    {
        const auto *folders = static_cast<const QFileSystemModel *>(sourceModel());
        const QModelIndex folder = mapToSource(index);
        if (!folder.isValid() || !folders->fileInfo(folder).isSymLink())
            return false;
        const std::optional<FileIdentity> target = IdentityOf(folders->filePath(folder));
        if (!target)
            return false;
        for (QModelIndex above = folder.parent(); above.isValid(); above = above.parent())
            if (IdentityOf(folders->filePath(above)) == target)
                return true;
        return false;
    }
};

TShellTreeView::TShellTreeView(QWidget *parent) : QTreeView(parent)
{
    folders_ = new QFileSystemModel(this);
    folders_->setFilter(QDir::AllDirs | QDir::Drives | QDir::NoDotAndDotDot);
    folders_->setReadOnly(true);
    folders_->setRootPath(QDir::rootPath());
    model_ = new TFolderTreeModel(this);
    model_->setSourceModel(folders_);
    setModel(model_);
    for (int column = 1; column < model_->columnCount(); ++column)
        hideColumn(column);
    header()->hide();
    setEditTriggers(NoEditTriggers);
    connect(selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this] { emit SelectedFolderChanged(SelectedFolder()); });
}

QString TShellTreeView::SelectedFolder() const
{
    const QModelIndex current = currentIndex();
    return current.isValid() ? folders_->filePath(model_->mapToSource(current)) : QString();
}

void TShellTreeView::SetSelectedFolder(const QString &folder)
{
    const QModelIndex index = model_->mapFromSource(folders_->index(folder));
    if (!index.isValid())
        return;
    setCurrentIndex(index);
    scrollTo(index);
}

void TShellTreeView::Refresh()
{
    collapseAll();
    selectionModel()->clear();
    folders_->setRootPath(QString());
    folders_->setRootPath(QDir::rootPath());
}

void TShellTreeView::SetFolderIcons(const QIcon &folder, const QIcon &selectedFolder)
{
    QIcon icon = folder;
    for (const QSize &size : selectedFolder.availableSizes())
        icon.addPixmap(selectedFolder.pixmap(size), QIcon::Selected);
    model_->folderIcon = icon;
    viewport()->update();
}
