/*
 * Implements the batch window's controls: a tagged radio button, a folder tree, a file list, a
 * guard against typed line breaks, and a colour panel. The folder tree shows a file system model
 * through a name-showing proxy, so every index is mapped between the two before a path is read or
 * chosen. The file list reads its folder directly through POSIX calls, keeps the files whose shown
 * name passes the mask, and stores each full path under a user role for AllPaths and
 * SelectedPaths. SetRoot and a changed SetMask both end in Reread, which clears the list, refills
 * it and then sorts it. The colour panel keeps a configuration value until a colour is picked by
 * hand.
 */
#include "BatchControls.h"

#include "BGRColor.h"
#include "BatchWindowRules.h"
#include "FileHelpers.h"
#include "ShownFileNamesModel.h"

#include <QDir>
#include <QFileSystemModel>
#include <QGuiApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>
#include <dirent.h>
#include <sys/stat.h>
#include <vector>

TBGRAThemeRadioButton::TBGRAThemeRadioButton(const QString &caption, int tag, QWidget *parent)
    : QRadioButton(caption, parent), tag_(tag)
{
}

TBatchFolderTree::TBatchFolderTree(QWidget *parent) : QTreeView(parent)
{
    // The view sees only the proxy. Paths come from this source model, so indexes cross between
    // the two with mapToSource and mapFromSource.
    folders_ = new QFileSystemModel(this);
    folders_->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot);
    folders_->setReadOnly(true);
    // The model fetches nothing until a root path is set; the file system root makes every folder
    // reachable.
    folders_->setRootPath(QDir::rootPath());
    shownFolders_ = new TShownFileNamesModel(this);
    shownFolders_->setSourceModel(folders_);
    setModel(shownFolders_);
    // Only the name column stays visible; the model's size, type and date columns are hidden.
    for (int column = 1; column < shownFolders_->columnCount(); ++column)
        hideColumn(column);
    header()->hide();
    setEditTriggers(NoEditTriggers);
    // Fires for keyboard and mouse moves alike. An invalid current index gives an empty path.
    connect(selectionModel(), &QItemSelectionModel::currentChanged, this, [this] { emit PathChanged(Path()); });
}

QString TBatchFolderTree::Path() const
{
    const QModelIndex current = currentIndex();
    return current.isValid() ? folders_->filePath(shownFolders_->mapToSource(current)) : QString();
}

void TBatchFolderTree::SetPath(const QString &folder)
{
    // A folder the model cannot index gives an invalid index, and then the current folder stays as
    // it was.
    const QModelIndex index = shownFolders_->mapFromSource(folders_->index(folder));
    if (!index.isValid())
        return;
    setCurrentIndex(index);
    scrollTo(index);
}

namespace {

enum Column { NameColumn, SizeColumn, TypeColumn };
// Each item's full path is stored under this role on the name column. AllPaths and SelectedPaths
// read it back.
constexpr int PathRole = Qt::UserRole;

// The type column: the extension's kind, empty for a name without one.
QString FileTypeText(const QString &shownName)
{
    const QString suffix = QFileInfo(shownName).suffix();
    return suffix.isEmpty() ? QString() : suffix.toUpper() + " File";
}

struct TListedFile {
    QString name;
    qint64 size = 0;
};

// The folder's entries that are no folders, hidden ones and dangling links included. Read byte by byte
// as the explorer does, so that a name which is no UTF-8 is listed and still names its file.
std::vector<TListedFile> FilesOf(const QString &folder)
{
    std::vector<TListedFile> files;
    const QByteArray folderBytes = FileNameBytes(folder);
    DIR *dir = ::opendir(folderBytes.constData());
    if (!dir)
        return files;
    while (const dirent *entry = ::readdir(dir)) {
        // d_name ends at its NUL byte, so the name holds exactly the entry's bytes.
        const QByteArray name(entry->d_name);
        if (name == "." || name == "..")
            continue;
        const QByteArray path = folderBytes + '/' + name;
        struct stat info {};
        // stat follows links, so a link to a folder counts as a folder. When stat fails on a
        // dangling link, lstat reads the link itself, and the link is still listed with its own
        // size. An entry that neither call can read is left out.
        if (::stat(path.constData(), &info) != 0 && ::lstat(path.constData(), &info) != 0)
            continue;
        if (!S_ISDIR(info.st_mode))
            files.push_back({FileNameFromBytes(name), static_cast<qint64>(info.st_size)});
    }
    ::closedir(dir);
    // An unopenable folder gives an empty list rather than an error.
    return files;
}

} // namespace

TBatchFileList::TBatchFileList(QWidget *parent) : QTreeWidget(parent)
{
    setColumnCount(3);
    setHeaderLabels({tr("Name"), tr("Size"), tr("Type")});
    setRootIsDecorated(false);
    setSelectionMode(ExtendedSelection);
    setEditTriggers(NoEditTriggers);
    // Sizes and types keep the room their texts need; the names take what is left.
    header()->setStretchLastSection(false);
    header()->setSectionResizeMode(NameColumn, QHeaderView::Stretch);
    header()->setSectionResizeMode(SizeColumn, QHeaderView::ResizeToContents);
    header()->setSectionResizeMode(TypeColumn, QHeaderView::ResizeToContents);
}

void TBatchFileList::SetRoot(const QString &folder)
{
    root_ = folder;
    Reread();
}

void TBatchFileList::SetMask(const QString &mask)
{
    // Leaves both the compiled mask and the current selection alone when nothing changes.
    if (mask == mask_)
        return;
    mask_ = mask;
    compiledMask_ = TFileMask::FromText(mask);
    Reread();
}

void TBatchFileList::Reread()
{
    clear();
    // With no root set, the list just stays empty.
    if (root_.isEmpty())
        return;
    const QString folder = QDir(root_).absolutePath();
    for (const TListedFile &file : FilesOf(folder)) {
        const QString shownName = DisplayedFileName(file.name);
        // The mask is tested against the shown name, the same text the user sees in the name
        // column.
        if (!compiledMask_.Matches(shownName))
            continue;
        auto *item = new QTreeWidgetItem(this);
        item->setText(NameColumn, shownName);
        item->setText(SizeColumn, QString::number(file.size));
        item->setText(TypeColumn, FileTypeText(shownName));
        // The path is built from the decoded name, not the shown one, so it still reaches the
        // file. Root "/" with "a.png" gives "/a.png" rather than "//a.png"; "/home/x" gives
        // "/home/x/a.png".
        item->setData(NameColumn, PathRole, folder == "/" ? "/" + file.name : folder + '/' + file.name);
    }
    Sort();
}

void TBatchFileList::Sort()
{
    QList<QTreeWidgetItem *> items;
    // All items are taken out, sorted and put back. The stable sort keeps equal keys in the order
    // the folder listed them.
    while (topLevelItemCount() > 0)
        items << takeTopLevelItem(0);
    std::stable_sort(items.begin(), items.end(), [](const QTreeWidgetItem *a, const QTreeWidgetItem *b) {
        return BatchFileListLess(a->text(TypeColumn), a->text(NameColumn), b->text(TypeColumn), b->text(NameColumn));
    });
    addTopLevelItems(items);
}

QStringList TBatchFileList::AllPaths() const
{
    QStringList paths;
    for (int row = 0; row < topLevelItemCount(); ++row)
        paths << topLevelItem(row)->data(NameColumn, PathRole).toString();
    return paths;
}

QStringList TBatchFileList::SelectedPaths() const
{
    QStringList paths;
    for (int row = 0; row < topLevelItemCount(); ++row)
        if (topLevelItem(row)->isSelected())
            paths << topLevelItem(row)->data(NameColumn, PathRole).toString();
    return paths;
}

void TBatchFileList::keyPressEvent(QKeyEvent *event)
{
    // The base class handles the key first, for example moving the selection, so listeners of
    // KeyPressed see the updated list.
    QTreeWidget::keyPressEvent(event);
    emit KeyPressed(event->key());
}

void DropTypedLineBreaks(QLineEdit *field)
{
    // textEdited fires only for user edits, never for setText, so text the program sets keeps its
    // breaks. The setText below does not retrigger this handler.
    QObject::connect(field, &QLineEdit::textEdited, field, [field](const QString &text) {
        if (!HoldsLineBreak(text))
            return;
        // The cursor goes to the length of the cleaned text before it, so it stays after the same
        // character once the breaks are gone.
        const auto cursor = WithoutLineBreaks(text.first(field->cursorPosition())).size();
        field->setText(WithoutLineBreaks(text));
        field->setCursorPosition(static_cast<int>(cursor));
    });
}

TColorPanel::TColorPanel(const QString &caption, QWidget *parent) : QFrame(parent), caption_(caption)
{
    setFrameShape(Box);
    setMinimumSize(60, 24);
}

void TColorPanel::SetColor(const QColor &color)
{
    color_ = color;
    // Forgetting the stored value makes StoredValue report the picked colour from now on.
    storedValue_.reset();
    update();
}

void TColorPanel::SetStoredValue(int32_t value)
{
    // The palette in force at this moment decides the colour shown.
    color_ = ColorFromStoredValue(value, QGuiApplication::palette());
    storedValue_ = value;
    update();
}

int32_t TColorPanel::StoredValue() const
{
    return storedValue_.value_or(static_cast<int32_t>(BGRFromColor(color_)));
}

void TColorPanel::paintEvent(QPaintEvent *event)
{
    {
        QPainter painter(this);
        painter.fillRect(contentsRect(), color_);
        // The caption stays readable on a dark or a light colour.
        painter.setPen(color_.lightness() < 128 ? Qt::white : Qt::black);
        painter.drawText(contentsRect(), Qt::AlignCenter, caption_);
    }
    QFrame::paintEvent(event);
}

void TColorPanel::mouseReleaseEvent(QMouseEvent *event)
{
    QFrame::mouseReleaseEvent(event);
    // Only a release inside the panel counts as a click, so a press dragged off the panel asks for
    // nothing.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit clicked();
}
