#pragma once

#include <QIcon>
#include <QTreeView>

class QFileSystemModel;
class TFolderTreeModel;

// The explorer's folder tree: the folders of the whole file system from its top, one column of names.
class TShellTreeView : public QTreeView {
    Q_OBJECT
public:
    explicit TShellTreeView(QWidget *parent);

    // Empty when no folder is selected.
    QString SelectedFolder() const;
    // Selects the folder and opens the branches down to it.
    void SetSelectedFolder(const QString &folder);
    // Builds the tree again from the top of the file system: every branch closed, no folder selected.
    void Refresh();
    // Every folder's picture, and the one a selected folder shows.
    void SetFolderIcons(const QIcon &folder, const QIcon &selectedFolder);

signals:
    void SelectedFolderChanged(const QString &folder);

private:
    QFileSystemModel *folders_ = nullptr;
    TFolderTreeModel *model_ = nullptr;
};
