#pragma once

#include <QObject>
#include <QPageSize>

class QDialog;

// The paper a print dialog leaves on the printer. The dialog's printer properties start from the printer's
// default paper, not the one the page chose, and hand theirs back when the dialog is confirmed, opened or
// not. Watching the dialog, this opens the properties on the page's paper and tells whether the user
// confirmed a paper there: only then does the dialog's paper stand.
class TPrintDialogPaper : public QObject {
public:
    TPrintDialogPaper(QDialog &printDialog, QPageSize pagePaper);

    // Whether the printer properties were last closed with OK.
    bool ChosenInProperties() const { return chosen_; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void ShowPagePaper(QDialog &properties) const;

    QPageSize pagePaper_;
    bool chosen_ = false;
};
