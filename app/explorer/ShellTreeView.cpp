#include "ShellTreeView.h"

#include <QFileSystemModel>
#include <QHeaderView>
#include <QIdentityProxyModel>

// Shows the tree's own folder pictures in place of the file system's.
class TFolderTreeModel : public QIdentityProxyModel {
public:
    using QIdentityProxyModel::QIdentityProxyModel;

    QIcon folderIcon;

    QVariant data(const QModelIndex &index, int role) const override
    {
        if (role == Qt::DecorationRole && index.column() == 0 && !folderIcon.isNull())
            return folderIcon;
        return QIdentityProxyModel::data(index, role);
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
