#pragma once

#include "FileMask.h"

#include <QFrame>
#include <QRadioButton>
#include <QTreeView>
#include <QTreeWidget>
#include <cstdint>
#include <optional>

class QFileSystemModel;
class QIdentityProxyModel;
class QLineEdit;

// A mode button of the batch window. The buttons of one parent form one group: checking one unchecks the
// others first, so a change handler that stores the checked button's Tag ends with the right one.
class TBGRAThemeRadioButton : public QRadioButton {
    Q_OBJECT
    Q_PROPERTY(int Tag READ Tag WRITE SetTag)
public:
    TBGRAThemeRadioButton(const QString &caption, int tag, QWidget *parent);

    int Tag() const { return tag_; }
    void SetTag(int tag) { tag_ = tag; }

private:
    int tag_;
};

// The batch window's folder tree: folders only, one column of names, shown as names are shown elsewhere.
class TBatchFolderTree : public QTreeView {
    Q_OBJECT
public:
    explicit TBatchFolderTree(QWidget *parent);

    // Empty when no folder is chosen.
    QString Path() const;
    // Chooses the folder and opens the branches down to it.
    void SetPath(const QString &folder);

signals:
    void PathChanged(const QString &folder);

private:
    QFileSystemModel *folders_ = nullptr;
    QIdentityProxyModel *shownFolders_ = nullptr;
};

// The batch window's file list: the files of one folder, hidden ones too, never folders, read-only,
// with the columns name, size and type, in the browser's order and filtered by a file mask.
class TBatchFileList : public QTreeWidget {
    Q_OBJECT
public:
    explicit TBatchFileList(QWidget *parent);

    QString Root() const { return root_; }
    // Reads the folder's files anew.
    void SetRoot(const QString &folder);
    // Setting the mask in force changes nothing; another one reads the folder again.
    void SetMask(const QString &mask);
    QString Mask() const { return mask_; }
    void Sort();
    // Reads the folder's files anew, for files that were renamed, moved or added meanwhile.
    void Reread();

    // Full paths in list order.
    QStringList AllPaths() const;
    QStringList SelectedPaths() const;

signals:
    void KeyPressed(int key);

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    QString root_;
    QString mask_ = QStringLiteral("*");
    TFileMask compiledMask_ = TFileMask::FromText(mask_);
};

// A one-line path field drops the line breaks that the user's typing, pasting or dropping puts into it: a path
// copied from a terminal with its line ending would name a folder "\n" below the one meant. A text the program
// sets (a folder from a dialog, a stored setting) stays as it is, for the runs to refuse.
void DropTypedLineBreaks(QLineEdit *field);

// A panel showing one colour with a caption over it; a click asks for another.
class TColorPanel : public QFrame {
    Q_OBJECT
public:
    TColorPanel(const QString &caption, QWidget *parent);

    QColor Color() const { return color_; }
    // A colour chosen by the user; the stored value given before is forgotten.
    void SetColor(const QColor &color);
    // A colour of the configuration file ($BBGGRR or a system colour), shown as the application's palette
    // resolves it, which is how the batch run draws it.
    void SetStoredValue(int32_t value);
    // The stored value given last, unless a colour was chosen since: then that colour as $BBGGRR. A system
    // colour thus stays one, following the palette, until the user picks another.
    int32_t StoredValue() const;

signals:
    void clicked();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QString caption_;
    QColor color_;
    std::optional<int32_t> storedValue_;
};
