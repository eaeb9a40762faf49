#pragma once

#include <QDialog>
#include <QObject>
#include <QPageSize>
#include <QPointer>

// The paper a print dialog leaves on the printer. The dialog's printer properties start from the printer's
// default paper, not the one the page chose, and hand theirs back when the dialog is confirmed, opened or
// not. Watching the dialog, this opens the properties on the page's paper and tells whether the user
// confirmed a paper there: only then does the dialog's paper stand.
class TPrintDialogPaper : public QObject {
public:
    TPrintDialogPaper(QDialog &printDialog, QPageSize pagePaper);

    // Whether the printer properties that hand their paper back were once closed with OK. Cancelling them
    // later puts back what they held when opened, so a paper confirmed before still stands.
    bool ChosenInProperties() const { return !confirmedProperties_.isNull(); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void ShowPagePaper(QDialog &properties) const;

    QPageSize pagePaper_;
    // Emptied should the print dialog delete those properties: any it makes after them start afresh.
    QPointer<QDialog> confirmedProperties_;
};
