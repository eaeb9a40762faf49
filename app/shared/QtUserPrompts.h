/*
 * Declares the UserPrompts that opens real Qt dialogs; Prompts() hands every question to one
 * static instance of it whenever no test has installed prompts of its own.
 */
#pragma once

#include "UserPrompts.h"

// The real dialogs, modal over the active window.
class QtUserPrompts : public UserPrompts {
public:
    void ShowMessage(const QString &text) override;
    QMessageBox::StandardButton MessageDlg(const QString &caption, const QString &text, QMessageBox::Icon icon,
                                           QMessageBox::StandardButtons buttons) override;
    FileDialogAnswer FileDialog(FileDialogKind kind, const FileDialogRequest &request) override;
    int RunModal(QDialog &dialog) override;
    std::optional<QFont> FontDialog(const QFont &initial) override;
    std::optional<QColor> ColorDialog(const QColor &initial) override;
};
