#pragma once

#include "SaveAs.h"

class QDialog;
class QWidget;

// The option dialogs save-as shows before writing; an entry left empty shows none.
struct SaveAsOptionDialogs {
    QDialog *jpeg = nullptr;
    QDialog *portableMap = nullptr;
    QDialog *webP = nullptr;
    // The window they are kept above while shown, when one is given.
    const QWidget *opener = nullptr;

    // The program's own dialogs, made at start-up, shown over `opener`.
    static SaveAsOptionDialogs OfProgram(const QWidget &opener);
    QDialog *For(SaveAsOptions options) const;
};

// The main window's save dialog: the filter entry it offers, the one last chosen once the user has
// chosen.
struct SaveDialogState {
    int filterIndex = FirstSaveAsEntry;
};

// The save button: asks for a name and an entry, for replacing an existing file, then for the entry's
// options (Cancel or closing the option dialog ends the save with nothing written), and writes. Every
// error is shown to the user here. The dialog starts in `folder`, where a bare name typed is saved. A new
// name holding a line break is refused with a message, before any question.
void SaveAsWithPrompts(const TBGRABitmap &picture, SaveDialogState &saveDialog, const SaveAsOptionDialogs &dialogs,
                       const QString &folder);
