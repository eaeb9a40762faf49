#include "CaptionEditor.h"

#include "FileHelpers.h"
#include "FolderEntries.h"
#include "TextConversion.h"

#include <QStyle>
#include <QValidator>
#include <algorithm>

namespace {

// Undo and redo reach back this far with the names behind the texts; further back a text brought back takes
// its marks as typed.
constexpr size_t EarlierTextsKept = 64;

// Typed or pasted text loses the characters a shown name gives as marks: a line break pasted with a name
// copied from a terminal, a control that would turn the editor's text around.
class TShowableNameValidator : public QValidator {
public:
    using QValidator::QValidator;

    State validate(QString &input, int &pos) const override
    {
        qsizetype kept = 0;
        const qsizetype cursor = pos;
        for (qsizetype i = 0; i < input.size(); ++i) {
            if (IsMarkedInShownName(input[i].unicode())) {
                if (i < cursor)
                    --pos;
                continue;
            }
            input[kept++] = input[i];
        }
        input.truncate(kept);
        return Acceptable;
    }
};

qsizetype CommonSuffix(QStringView a, QStringView b)
{
    const qsizetype limit = std::min(a.size(), b.size());
    qsizetype length = 0;
    while (length < limit && a[a.size() - 1 - length] == b[b.size() - 1 - length])
        ++length;
    return length;
}

} // namespace

TCaptionEditor::TCaptionEditor(QWidget *parent) : QLineEdit(parent)
{
    setValidator(new TShowableNameValidator(this));
    connect(this, &QLineEdit::textChanged, this, &TCaptionEditor::FollowEdit);
}

void TCaptionEditor::SetName(const QString &name)
{
    name_ = name;
    shown_ = DisplayedFileName(name);
    earlier_.assign(1, {shown_, name_});
    setText(shown_);
}

// An edit replaces one run of the text: what follows the cursor after it was there before (typing, pasting,
// deleting either way), so a mark left alone is told apart from an equal one beside it that was removed.
void TCaptionEditor::FollowEdit(const QString &text)
{
    const auto earlier = std::find_if(earlier_.rbegin(), earlier_.rend(),
                                      [&](const std::pair<QString, QString> &state) { return state.first == text; });
    if (earlier != earlier_.rend()) {
        name_ = earlier->second;
    } else {
        const QStringView edited(text);
        qsizetype tail = edited.size() - cursorPosition();
        if (tail > shown_.size() || edited.right(tail) != QStringView(shown_).right(tail))
            tail = CommonSuffix(edited, shown_);
        const qsizetype headLimit = std::min(edited.size(), shown_.size()) - tail;
        qsizetype head = 0;
        while (head < headLimit && edited[head] == shown_[head])
            ++head;
        name_ = name_.left(head) + text.mid(head, text.size() - head - tail) + name_.right(tail);
    }
    shown_ = text;
    earlier_.emplace_back(shown_, name_);
    if (earlier_.size() > EarlierTextsKept)
        earlier_.erase(earlier_.begin());
}

QWidget *TCaptionEditDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &) const
{
    auto *editor = new TCaptionEditor(parent);
    editor->setFrame(editor->style()->styleHint(QStyle::SH_ItemView_DrawDelegateFrame, nullptr, editor));
    return editor;
}

// The size or kind of the entry read again while the user types keeps the typing.
void TCaptionEditDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    auto *captionEditor = static_cast<TCaptionEditor *>(editor);
    if (!captionEditor->isModified())
        captionEditor->SetName(index.data(FileNameRole).toString());
}

void TCaptionEditDelegate::setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const
{
    model->setData(index, static_cast<TCaptionEditor *>(editor)->Name(), Qt::EditRole);
}
