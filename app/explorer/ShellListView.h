#pragma once

#include "MainWindowEntryPoints.h"

#include <QIcon>
#include <QModelIndexList>
#include <QStackedWidget>

class QAbstractItemView;
class QListView;
class QTreeView;
class TFolderEntries;
class TShellListModel;

// The explorer's file list: the folders and files of one folder in the explorer's sort order, shown as
// large icons, small icons, a list or a report of name, size and type. Captions are read-only; Rename
// opens one caption for editing, and the list itself changes nothing on disk.
class TShellListView : public QStackedWidget {
    Q_OBJECT
public:
    explicit TShellListView(QWidget *parent);
    ~TShellListView() override;

    QString Folder() const;
    // Empty shows nothing.
    void SetFolder(const QString &folder);
    // Empties the list and reads the folder again.
    void Reread(const QString &folder);
    // Puts the entries in the explorer's order; entries that come later keep to it.
    void Sort();
    // Why the folder could not be read the last time it was; empty when it was read. The list keeps the
    // entries it had meanwhile.
    QString ReadProblem() const;

    ExplorerViewStyle ViewStyle() const { return viewStyle_; }
    void SetViewStyle(ExplorerViewStyle style);
    // The pictures of folders and files; large icons are drawn `largeIconSize` wide.
    void SetIcons(const QIcon &folder, const QIcon &file, int largeIconSize);

    // The selected entries' paths in list order.
    QStringList SelectedPaths() const;
    bool IsFolder(const QString &path) const;
    // Opens the caption of the first selected entry for editing while captions are not read-only.
    void SetReadOnly(bool readOnly);
    void EditFirstSelected();

    // The view showing the entries in the current style.
    QAbstractItemView *ActiveView() const;

signals:
    // Entries were selected; the count of selected entries may be any.
    void EntriesSelected();
    void EntryDoubleClicked();
    void MousePressed(Qt::MouseButton button, const QPoint &point);
    void MouseMoved();
    void KeyPressed(int key);
    // A caption editing ended with the entry `path` given the name `name`, changed or not (TCaptionEditor).
    void CaptionEdited(const QString &path, const QString &name);
    void CaptionEditingEnded();
    void ReadProblemChanged(const QString &problem);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void WatchView(QAbstractItemView *view);
    // The name cells of the selected entries in list order.
    QModelIndexList SelectedNames() const;

    TFolderEntries *files_ = nullptr;
    TShellListModel *model_ = nullptr;
    QString folder_;
    QListView *iconView_ = nullptr;
    QTreeView *reportView_ = nullptr;
    ExplorerViewStyle viewStyle_ = ExplorerViewStyle::Report;
    int largeIconSize_ = 32;
    int smallIconSize_ = 24;
};
