#pragma once

#include <QLineEdit>
#include <QStyledItemDelegate>
#include <utility>
#include <vector>

// The editor of an entry's caption. It shows the name as the list does (DisplayedFileName), so that it never
// shows a name that reads as another, and follows each edit on the name itself: the units the user leaves
// alone keep what they stand for (bytes that are no UTF-8, bidirectional controls and line breaks shown as
// marks), and what is typed or pasted is taken as typed, without the characters a shown name gives as marks,
// which the editor drops as they come.
class TCaptionEditor : public QLineEdit {
public:
    explicit TCaptionEditor(QWidget *parent);

    // Starts editing `name`, the entry's name in the program's form of names.
    void SetName(const QString &name);
    // The name the edits made of it.
    QString Name() const { return name_; }

private:
    void FollowEdit(const QString &text);

    // The text shown and the name behind it, unit for unit where the user left them alone.
    QString shown_;
    QString name_;
    // Texts shown before with their names, latest last: an undo or redo brings one of them back whole.
    std::vector<std::pair<QString, QString>> earlier_;
};

// Edits a list's captions with a TCaptionEditor: the editor starts from the name of the model's FileNameRole
// and hands the model the name the edits made, under Qt::EditRole.
class TCaptionEditDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override;
};
