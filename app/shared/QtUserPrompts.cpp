#include "QtUserPrompts.h"

#include <QApplication>
#include <QFileDialog>

namespace {

QStringList RunFileDialog(const FileDialogRequest &request, QFileDialog::AcceptMode acceptMode,
                          QFileDialog::FileMode fileMode)
{
    QFileDialog dialog(QApplication::activeWindow(), request.caption, request.folder, request.filter);
    dialog.setAcceptMode(acceptMode);
    dialog.setFileMode(fileMode);
    if (fileMode == QFileDialog::Directory)
        dialog.setOption(QFileDialog::ShowDirsOnly);
    if (!request.defaultSuffix.isEmpty())
        dialog.setDefaultSuffix(request.defaultSuffix);
    if (!request.fileName.isEmpty())
        dialog.selectFile(request.fileName);
    if (dialog.exec() != QDialog::Accepted)
        return {};
    return dialog.selectedFiles();
}

QString FirstOrEmpty(const QStringList &names)
{
    return names.isEmpty() ? QString() : names.first();
}

} // namespace

void QtUserPrompts::ShowMessage(const QString &text)
{
    QMessageBox::information(QApplication::activeWindow(), QApplication::applicationDisplayName(), text);
}

QMessageBox::StandardButton QtUserPrompts::MessageDlg(const QString &caption, const QString &text,
                                                      QMessageBox::Icon icon, QMessageBox::StandardButtons buttons)
{
    QMessageBox box(icon, caption, text, buttons, QApplication::activeWindow());
    return static_cast<QMessageBox::StandardButton>(box.exec());
}

QString QtUserPrompts::OpenFileName(const FileDialogRequest &request)
{
    return FirstOrEmpty(RunFileDialog(request, QFileDialog::AcceptOpen, QFileDialog::ExistingFile));
}

QStringList QtUserPrompts::OpenFileNames(const FileDialogRequest &request)
{
    return RunFileDialog(request, QFileDialog::AcceptOpen, QFileDialog::ExistingFiles);
}

QString QtUserPrompts::SaveFileName(const FileDialogRequest &request)
{
    return FirstOrEmpty(RunFileDialog(request, QFileDialog::AcceptSave, QFileDialog::AnyFile));
}

QString QtUserPrompts::FolderName(const FileDialogRequest &request)
{
    return FirstOrEmpty(RunFileDialog(request, QFileDialog::AcceptOpen, QFileDialog::Directory));
}
