#pragma once

#include <QMessageBox>
#include <QString>
#include <QStringList>
#include <functional>

// What a file dialog is asked to show; empty fields leave the dialog's own choice.
struct FileDialogRequest {
    QString caption;
    QString folder;
    QString fileName;
    QString filter;
    QString defaultSuffix;
};

// Every question a window puts to the user goes through this one interface, so that tests
// can answer in place of the user and no modal dialog ever waits for a click offscreen.
// Cancelled file dialogs answer with empty text or an empty list.
class UserPrompts {
public:
    virtual ~UserPrompts() = default;

    // An information box with an OK button, captioned with the program's name.
    virtual void ShowMessage(const QString &text) = 0;
    virtual QMessageBox::StandardButton MessageDlg(const QString &caption, const QString &text, QMessageBox::Icon icon,
                                                   QMessageBox::StandardButtons buttons) = 0;
    virtual QString OpenFileName(const FileDialogRequest &request) = 0;
    virtual QStringList OpenFileNames(const FileDialogRequest &request) = 0;
    virtual QString SaveFileName(const FileDialogRequest &request) = 0;
    virtual QString FolderName(const FileDialogRequest &request) = 0;
};

// The prompts in force: the real dialogs unless a test has installed its own.
UserPrompts &Prompts();
// Installs `prompts` (not owned); nullptr goes back to the real dialogs.
void SetPrompts(UserPrompts *prompts);

// Runs `action` for a GUI handler: an error it raises (a loader's, a metadata reader's) is shown to the
// user instead of leaving the handler. True when the action ran to its end.
bool ShowingErrors(const std::function<void()> &action);
