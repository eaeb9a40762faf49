/*
 * Carries out the prompts with Qt's standard dialogs. Message boxes are placed over the window
 * chosen by MessageParent. The file dialog is configured from the kind and the request, and
 * reports the chosen files with a 1-based filter index. The font and colour pickers return nothing
 * when cancelled. RunModal hides an already visible dialog before running it modally.
 */
#include "QtUserPrompts.h"

#include <QApplication>
#include <QColorDialog>
#include <QFileDialog>
#include <QFontDialog>

namespace {

void SetUpMode(QFileDialog &dialog, FileDialogKind kind)
{
    switch (kind) {
    case FileDialogKind::OpenFile:
        dialog.setFileMode(QFileDialog::ExistingFile);
        break;
    case FileDialogKind::OpenFiles:
        dialog.setFileMode(QFileDialog::ExistingFiles);
        break;
    // With DontConfirmOverwrite set, the dialog asks nothing when an existing file is picked.
    case FileDialogKind::SaveFile:
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
        dialog.setOption(QFileDialog::DontConfirmOverwrite);
        break;
    case FileDialogKind::Folder:
        dialog.setFileMode(QFileDialog::Directory);
        dialog.setOption(QFileDialog::ShowDirsOnly);
        break;
    }
}

// The window a message belongs over: the active one, else the first plain window on show, which is the main
// window while the program starts and no window has the focus yet.
QWidget *MessageParent()
{
    if (QWidget *active = QApplication::activeWindow())
        return active;
    for (QWidget *window : QApplication::topLevelWidgets())
        if (window->isVisible() && window->windowType() == Qt::Window)
            return window;
    // With no such window, the message box opens without a parent.
    return nullptr;
}

} // namespace

void QtUserPrompts::ShowMessage(const QString &text)
{
    QMessageBox::information(MessageParent(), QApplication::applicationDisplayName(), text);
}

QMessageBox::StandardButton QtUserPrompts::MessageDlg(const QString &caption, const QString &text,
                                                      QMessageBox::Icon icon, QMessageBox::StandardButtons buttons)
{
    QMessageBox box(icon, caption, text, buttons, MessageParent());
    // With standard buttons, exec() returns the value of the button that was pressed.
    return static_cast<QMessageBox::StandardButton>(box.exec());
}

FileDialogAnswer QtUserPrompts::FileDialog(FileDialogKind kind, const FileDialogRequest &request)
{
    // Unlike the messages, the parent is only the active window, which may be null.
    QFileDialog dialog(QApplication::activeWindow(), request.caption, request.folder);
    SetUpMode(dialog, kind);
    // "Text (*.txt);;All (*)" becomes two filters. filterIndex 2 selects "All (*)"; an index out
    // of range leaves Qt's default choice.
    const QStringList filters = request.filter.isEmpty() ? QStringList() : request.filter.split(";;");
    if (!filters.isEmpty()) {
        dialog.setNameFilters(filters);
        if (request.filterIndex >= 1 && request.filterIndex <= filters.size())
            dialog.selectNameFilter(filters[request.filterIndex - 1]);
    }
    if (!request.defaultSuffix.isEmpty())
        dialog.setDefaultSuffix(request.defaultSuffix);
    if (!request.fileName.isEmpty())
        dialog.selectFile(request.fileName);
    // A cancel returns a default-built answer.
    if (dialog.exec() != QDialog::Accepted)
        return {};
    // indexOf returns -1 for a filter not in the list, which becomes 0. With no filters the index
    // is also 0.
    return {dialog.selectedFiles(), static_cast<int>(filters.indexOf(dialog.selectedNameFilter())) + 1};
}

int QtUserPrompts::RunModal(QDialog &dialog)
{
    // A dialog already shown non-modally is hidden first, so exec() shows it again as modal.
    if (dialog.isVisible())
        dialog.hide();
    return dialog.exec();
}

std::optional<QFont> QtUserPrompts::FontDialog(const QFont &initial)
{
    bool chosen = false;
    const QFont font = QFontDialog::getFont(&chosen, initial, QApplication::activeWindow());
    // getFont sets `chosen` to false on cancel and then returns the initial font, which is dropped
    // here.
    return chosen ? std::optional<QFont>(font) : std::nullopt;
}

std::optional<QColor> QtUserPrompts::ColorDialog(const QColor &initial)
{
    const QColor colour = QColorDialog::getColor(initial, QApplication::activeWindow());
    // getColor returns an invalid colour on cancel.
    return colour.isValid() ? std::optional<QColor>(colour) : std::nullopt;
}
