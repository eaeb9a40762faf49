#pragma once

#include <QColor>
#include <QFont>
#include <QMessageBox>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class QDialog;

// What a file dialog is asked to show; empty fields leave the dialog's own choice.
struct FileDialogRequest {
    QString caption;
    QString folder;
    QString fileName;
    // Entries separated by ";;", each "Name (*.ext ...)".
    QString filter;
    QString defaultSuffix;
    // The filter entry to preselect, counted from 1; 0 leaves the first.
    int filterIndex = 0;
};

enum class FileDialogKind { OpenFile, OpenFiles, SaveFile, Folder };

// The user's answer: nothing when cancelled, and the filter entry in force (counted from 1, 0 without
// a filter).
struct FileDialogAnswer {
    QStringList files;
    int filterIndex = 0;

    QString First() const { return files.isEmpty() ? QString() : files.first(); }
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
    // The save dialog never asks about an existing file itself; callers ask with ConfirmReplaceFile.
    virtual FileDialogAnswer FileDialog(FileDialogKind kind, const FileDialogRequest &request) = 0;
    // Runs the dialog modally and answers its result (QDialog::Accepted or Rejected). A dialog already
    // shown without modality is taken over: hidden, then shown modally, so it reloads what it shows.
    virtual int RunModal(QDialog &dialog) = 0;
    // The chosen font or colour; nothing when cancelled.
    virtual std::optional<QFont> FontDialog(const QFont &initial) = 0;
    virtual std::optional<QColor> ColorDialog(const QColor &initial) = 0;

    QString OpenFileName(const FileDialogRequest &request)
    {
        return FileDialog(FileDialogKind::OpenFile, request).First();
    }
    QStringList OpenFileNames(const FileDialogRequest &request)
    {
        return FileDialog(FileDialogKind::OpenFiles, request).files;
    }
    QString SaveFileName(const FileDialogRequest &request)
    {
        return FileDialog(FileDialogKind::SaveFile, request).First();
    }
    QString FolderName(const FileDialogRequest &request) { return FileDialog(FileDialogKind::Folder, request).First(); }
};

// The prompts in force: the real dialogs unless a test has installed its own. Every text a box shows
// reaches them cut by ShownText.
UserPrompts &Prompts();
// Installs `prompts` (not owned); nullptr goes back to the real dialogs.
void SetPrompts(UserPrompts *prompts);

// A text as a message box or tooltip shows it: at most a few dozen lines and a few thousand characters, with
// "…" where it was cut, so that laying it out costs little whatever made it (a script, a file's contents).
QString ShownText(const QString &text);

// Runs `action` for a GUI handler: an error it raises (a loader's, a metadata reader's) is shown to the
// user instead of leaving the handler. True when the action ran to its end.
bool ShowingErrors(const std::function<void()> &action);
// As ShowingErrors for opening the file `path`: the box carries the error icon and names the file before the
// loader's own message. A load given up for a newer one shows nothing.
bool ShowingLoadErrors(const QString &path, const std::function<void()> &action);

// As ShowingLoadErrors for writing the file `path` (settings kept in the configuration file included): the box
// names the file before the error's own message.
bool ShowingWriteErrors(const QString &path, const std::function<void()> &action);
// The text an error shows the user: "Not enough memory" for a refused allocation, else its own message.
QString FailureText(const std::exception &error);

// Where the program's file dialogs start: the folder of the picture on display, else the explorer's folder,
// else the home folder; empty folders are passed over.
QString DialogStartFolder(const QString &shownFile, const QString &explorerFolder);
// A file dialog's answer taken in the folder the dialog started in, so that a bare name typed there names a
// file in that folder. Empty stays empty.
QString AnswerInFolder(const QString &answer, const QString &folder);

// True when `fileName` does not exist yet, or the user agreed (Yes of Yes and No) to replace it.
bool ConfirmReplaceFile(const QString &fileName);
