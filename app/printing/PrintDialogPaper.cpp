#include "PrintDialogPaper.h"

#include <QChildEvent>
#include <QComboBox>
#include <QDialog>

TPrintDialogPaper::TPrintDialogPaper(QDialog &printDialog, QPageSize pagePaper)
    : QObject(&printDialog), pagePaper_(std::move(pagePaper))
{
    printDialog.installEventFilter(this);
}

// The properties are a dialog of the print dialog's own, made when first needed; it is complete once it is
// polished, just before it shows.
bool TPrintDialogPaper::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::ChildPolished && watched == parent()) {
        if (auto *properties = qobject_cast<QDialog *>(static_cast<QChildEvent *>(event)->child())) {
            ShowPagePaper(*properties);
            connect(properties, &QDialog::accepted, this, [this, properties] { confirmedProperties_ = properties; });
        }
    }
    return QObject::eventFilter(watched, event);
}

// Qt names the properties' list of papers "pageSizeCombo"; its entries are the papers' names.
void TPrintDialogPaper::ShowPagePaper(QDialog &properties) const
{
    for (QComboBox *list : properties.findChildren<QComboBox *>(QStringLiteral("pageSizeCombo"))) {
        const int entry = list->findText(pagePaper_.name());
        if (entry >= 0)
            list->setCurrentIndex(entry);
    }
}
