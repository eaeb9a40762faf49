#pragma once

#include "UserPrompts.h"

// The real dialogs, modal over the active window.
class QtUserPrompts : public UserPrompts {
public:
    void ShowMessage(const QString &text) override;
    QMessageBox::StandardButton MessageDlg(const QString &caption, const QString &text, QMessageBox::Icon icon,
                                           QMessageBox::StandardButtons buttons) override;
    QString OpenFileName(const FileDialogRequest &request) override;
    QStringList OpenFileNames(const FileDialogRequest &request) override;
    QString SaveFileName(const FileDialogRequest &request) override;
    QString FolderName(const FileDialogRequest &request) override;
};
