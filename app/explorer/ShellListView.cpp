/*
 * Shows one folder's entries through a sorting proxy over TFolderEntries, in two views stacked in
 * one widget: a list view for the icon and list styles and a tree view for the report style. Both
 * views share one model and one selection model, so switching style keeps the order and the
 * selection. Mouse, key and double-click events from each view and its viewport are filtered into
 * this widget's own signals. A finished caption edit is passed on as CaptionEdited with the
 * entry's path and never renames anything. Captions open for editing only through
 * EditFirstSelected.
 */
#include "ShellListView.h"

#include "CaptionEditor.h"
#include "FileHelpers.h"
#include "FolderEntries.h"

#include <QAbstractItemDelegate>
#include <QHeaderView>
#include <QKeyEvent>
#include <QListView>
#include <QMouseEvent>
#include <QSortFilterProxyModel>
#include <QTreeView>
#include <algorithm>
#include <functional>
#include <vector>

// The folder's entries in the explorer's order, with the list's own pictures, an empty type for folders,
// and the names caption edits made handed on instead of renaming anything.
class TShellListModel : public QSortFilterProxyModel {
public:
    explicit TShellListModel(TFolderEntries *files, QObject *parent) : QSortFilterProxyModel(parent), files_(files)
    {
        setSourceModel(files);
        // With dynamic sorting, rows the folder list adds or changes after Sort has been called
        // are put in place without sorting the whole list again; until Sort sets a column, the
        // rows keep the source's order.
        setDynamicSortFilter(true);
    }

    QIcon folderIcon;
    QIcon fileIcon;
    std::function<void(const QString &path, const QString &name)> captionEdited;

    void SetEditable(bool editable) { editable_ = editable; }
    QString FilePath(const QModelIndex &index) const { return files_->FilePath(mapToSource(index)); }

    QVariant data(const QModelIndex &index, int role) const override
    {
        // Only the name cell gets a picture; when the matching icon was never set, the source's
        // own decoration is used.
        if (role == Qt::DecorationRole && index.column() == NameColumn) {
            const QIcon &icon = files_->IsDir(mapToSource(index)) ? folderIcon : fileIcon;
            if (!icon.isNull())
                return icon;
        }
        return QSortFilterProxyModel::data(index, role);
    }

    Qt::ItemFlags flags(const QModelIndex &index) const override
    {
        // The source's editable flag is dropped everywhere, and only the name cell gets it back
        // while editing is allowed.
        Qt::ItemFlags flags = QSortFilterProxyModel::flags(index) & ~Qt::ItemIsEditable;
        if (editable_ && index.column() == NameColumn)
            flags |= Qt::ItemIsEditable;
        return flags;
    }

    bool setData(const QModelIndex &index, const QVariant &value, int role) override
    {
        // Returning false leaves the caption as it was; the typed name only reaches the handler,
        // with the entry's full path, when a handler is set.
        if (role == Qt::EditRole && index.column() == NameColumn && captionEdited)
            captionEdited(FilePath(index), value.toString());
        return false;
    }

protected:
    bool lessThan(const QModelIndex &left, const QModelIndex &right) const override
    {
        // The proxy hands source indexes here, which is what CompareEntries expects, and the sort
        // column plays no part.
        return files_->CompareEntries(left, right) < 0;
    }

private:
    TFolderEntries *files_;
    bool editable_ = false;
};

TShellListView::TShellListView(QWidget *parent) : QStackedWidget(parent)
{
    files_ = new TFolderEntries(this);
    model_ = new TShellListModel(files_, this);
    model_->captionEdited = [this](const QString &path, const QString &name) { emit CaptionEdited(path, name); };
    connect(files_, &TFolderEntries::ReadProblemChanged, this, &TShellListView::ReadProblemChanged);

    iconView_ = new QListView(this);
    iconView_->setModel(model_);
    iconView_->setResizeMode(QListView::Adjust);
    iconView_->setMovement(QListView::Static);
    reportView_ = new QTreeView(this);
    reportView_->setModel(model_);
    // Sharing the icon view's selection model keeps one selection for both views, which is why the
    // selection is always read from iconView_.
    reportView_->setSelectionModel(iconView_->selectionModel());
    reportView_->setRootIsDecorated(false);
    reportView_->setItemsExpandable(false);
    reportView_->setUniformRowHeights(true);
    reportView_->header()->setSectionsClickable(false);
    reportView_->header()->resizeSection(NameColumn, 250);
    for (QAbstractItemView *view :
         {static_cast<QAbstractItemView *>(iconView_), static_cast<QAbstractItemView *>(reportView_)}) {
        view->setSelectionMode(QAbstractItemView::ExtendedSelection);
        // No click or key opens an editor; EditFirstSelected calls edit() directly, which ignores
        // the triggers.
        view->setEditTriggers(QAbstractItemView::NoEditTriggers);
        view->setItemDelegate(new TCaptionEditDelegate(view));
        // This must come after setItemDelegate, because WatchView connects closeEditor on the
        // view's current delegate.
        WatchView(view);
        addWidget(view);
    }
    connect(iconView_->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this](const QItemSelection &selected) {
                // A change that only deselects entries emits nothing.
                if (!selected.isEmpty())
                    emit EntriesSelected();
            });
    SetViewStyle(viewStyle_);
}

// The views go first, while the list they report to is still whole: an editor they close may commit.
TShellListView::~TShellListView()
{
    delete reportView_;
    delete iconView_;
}

void TShellListView::WatchView(QAbstractItemView *view)
{
    // Keys arrive at the view but mouse events at its viewport, so both are filtered; mouse
    // tracking makes moves arrive without a button held.
    view->installEventFilter(this);
    view->viewport()->installEventFilter(this);
    view->viewport()->setMouseTracking(true);
    connect(view->itemDelegate(), &QAbstractItemDelegate::closeEditor, this, &TShellListView::CaptionEditingEnded);
}

bool TShellListView::eventFilter(QObject *watched, QEvent *event)
{
    auto *widget = qobject_cast<QWidget *>(watched);
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        // The point is mapped from whichever widget got the press into this widget's coordinates.
        emit MousePressed(mouse->button(), widget->mapTo(this, mouse->position().toPoint()));
        break;
    }
    case QEvent::MouseMove:
        emit MouseMoved();
        break;
    case QEvent::MouseButtonDblClick:
        // The view selects first, so the handler sees the entry that was double-clicked.
        QMetaObject::invokeMethod(this, &TShellListView::EntryDoubleClicked, Qt::QueuedConnection);
        break;
    case QEvent::KeyPress:
        emit KeyPressed(static_cast<QKeyEvent *>(event)->key());
        break;
    default:
        break;
    }
    // The events are only observed, never eaten, so the views still select, scroll and edit as
    // usual.
    return QStackedWidget::eventFilter(watched, event);
}

QString TShellListView::Folder() const
{
    return folder_;
}

void TShellListView::SetFolder(const QString &folder)
{
    folder_ = folder;
    iconView_->selectionModel()->clear();
    files_->SetFolder(folder);
}

void TShellListView::Reread(const QString &folder)
{
    // The empty folder in between empties the list, so the same folder's entries are read as new
    // rather than kept.
    SetFolder(QString());
    SetFolder(folder);
    update();
}

void TShellListView::Sort()
{
    model_->sort(NameColumn, Qt::AscendingOrder);
}

QString TShellListView::ReadProblem() const
{
    return files_->ReadProblem();
}

void TShellListView::SetViewStyle(ExplorerViewStyle style)
{
    viewStyle_ = style;
    if (style == ExplorerViewStyle::Report) {
        setCurrentWidget(reportView_);
        return;
    }
    const bool large = style == ExplorerViewStyle::Icons;
    iconView_->setViewMode(large ? QListView::IconMode : QListView::ListMode);
    iconView_->setFlow(style == ExplorerViewStyle::List ? QListView::TopToBottom : QListView::LeftToRight);
    iconView_->setWrapping(true);
    iconView_->setWordWrap(large);
    iconView_->setIconSize(large ? QSize(largeIconSize_, largeIconSize_) : QSize(smallIconSize_, smallIconSize_));
    // Switching to icon mode makes the list view's items freely movable, so movement is set back
    // to static after each mode change.
    iconView_->setMovement(QListView::Static);
    setCurrentWidget(iconView_);
}

void TShellListView::SetIcons(const QIcon &folder, const QIcon &file, int largeIconSize)
{
    model_->folderIcon = folder;
    model_->fileIcon = file;
    largeIconSize_ = largeIconSize;
    // The small size follows the folder icon's first available size; an icon with no sizes leaves
    // the previous size, 24 at first.
    if (const QList<QSize> sizes = folder.availableSizes(); !sizes.isEmpty())
        smallIconSize_ = sizes.first().width();
    reportView_->setIconSize(QSize(smallIconSize_, smallIconSize_));
    // Reapplying the style makes the list view use the new sizes now.
    SetViewStyle(viewStyle_);
}

QModelIndexList TShellListView::SelectedNames() const
{
    QModelIndexList names;
    // In the report view, each selected row gives one index for every column; keeping the name
    // cell lists each entry once. For example, rows 5 and 2 selected give six indexes, of which
    // two are kept and then ordered 2, 5.
    for (const QModelIndex &index : iconView_->selectionModel()->selectedIndexes())
        if (index.column() == NameColumn)
            names.append(index);
    std::sort(names.begin(), names.end(), [](const QModelIndex &a, const QModelIndex &b) { return a.row() < b.row(); });
    return names;
}

QStringList TShellListView::SelectedPaths() const
{
    QStringList paths;
    for (const QModelIndex &index : SelectedNames())
        paths.append(model_->FilePath(index));
    return paths;
}

bool TShellListView::IsFolder(const QString &path) const
{
    // The answer comes from the disk, not from the listed entries.
    return FolderExists(path);
}

void TShellListView::SetReadOnly(bool readOnly)
{
    model_->SetEditable(!readOnly);
}

void TShellListView::EditFirstSelected()
{
    if (const QModelIndexList names = SelectedNames(); !names.isEmpty())
        ActiveView()->edit(names.first());
}

QAbstractItemView *TShellListView::ActiveView() const
{
    return viewStyle_ == ExplorerViewStyle::Report ? static_cast<QAbstractItemView *>(reportView_) : iconView_;
}
