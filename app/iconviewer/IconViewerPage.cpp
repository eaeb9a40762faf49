/*
 * Builds the icon viewer page in code. An icon-mode list sits at the top left, and beside it is a
 * column holding Open, Save and a fixed-size preview. Captioned value labels sit below both. Every
 * value label starts as a dash and gets an object name. Open only shows the chosen file's name,
 * and Save only asks for a destination before reporting that nothing can be saved.
 */
#include "IconViewerPage.h"

#include "FileHelpers.h"
#include "FormText.h"
#include "UserPrompts.h"
#include "WidgetLook.h"

#include <QBoxLayout>
#include <QGridLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>

namespace {

// Icons in the list are drawn at 32 by 32 pixels, and the preview label is held at 90 by 90.
constexpr int IconSide = 32;
constexpr int PreviewSide = 90;

// Puts the caption in column 0 and the value label in column 1 of the row, then returns the value
// label so the page can set its text later.
QLabel *AddValueLabel(QGridLayout *grid, int row, const QString &caption, const char *name)
{
    grid->addWidget(new QLabel(caption), row, 0);
    auto *value = new QLabel("-");
    value->setObjectName(name);
    grid->addWidget(value, row, 1);
    return value;
}

} // namespace

TIconViewerPage::TIconViewerPage(QWidget *parent) : QWidget(parent)
{
    setObjectName("IconViewerPage");
    auto *grid = new QGridLayout(this);

    ListView1 = new QListWidget(this);
    ListView1->setObjectName("ListView1");
    ListView1->setViewMode(QListView::IconMode);
    ListView1->setIconSize(QSize(IconSide, IconSide));
    // The list spans columns 0 and 1 of row 0, the side column takes column 2, and the labels span
    // all three columns in row 1.
    grid->addWidget(ListView1, 0, 0, 1, 2);

    auto *side = new QVBoxLayout;
    auto *open = new QPushButton(FormText("Open"), this);
    open->setObjectName("Btn_IconBrws_Open");
    connect(open, &QPushButton::clicked, this, &TIconViewerPage::Btn_IconBrws_OpenClick);
    side->addWidget(open);
    auto *save = new QPushButton(FormText("Save"), this);
    save->setObjectName("Btn_IconBrws_Save");
    connect(save, &QPushButton::clicked, this, &TIconViewerPage::Btn_IconBrws_SaveClick);
    side->addWidget(save);
    side->addWidget(new QLabel(FormText("Preview"), this));
    Image1 = new QLabel(this);
    Image1->setObjectName("Image1");
    Image1->setFixedSize(PreviewSide, PreviewSide);
    side->addWidget(Image1);
    side->addStretch(1);
    grid->addLayout(side, 0, 2);

    auto *labels = new QGridLayout;
    lbl_IconBrws_IcnNumbers = AddValueLabel(labels, 0, FormText("Icons in file:"), "lbl_IconBrws_IcnNumbers");
    lbl_IconBrws_Index1 = AddValueLabel(labels, 1, FormText("Index:"), "lbl_IconBrws_Index1");
    lbl_IconBrws_File_Value = AddValueLabel(labels, 2, FormText("File:"), "lbl_IconBrws_File_Value");
    grid->addLayout(labels, 1, 0, 1, 3);
    // Only column 1 and row 0 stretch, so the list takes the spare space while the side column and
    // the labels keep their size.
    grid->setColumnStretch(1, 1);
    grid->setRowStretch(0, 1);
}

void TIconViewerPage::Btn_IconBrws_OpenClick()
{
    FileDialogRequest request;
    request.filter = "Icon (*.ico);;DLL (*.dll);;Applications (*.exe);;Icons library (*.icl);;"
                     "Control Panel Applet (*.cpl);;All files (*)";
    const QString fileName = Prompts().OpenFileName(request);
    // A cancelled dialog gives an empty name, which leaves the label as it was.
    if (!fileName.isEmpty())
        lbl_IconBrws_File_Value->setText(DisplayedFileName(fileName));
}

void TIconViewerPage::Btn_IconBrws_SaveClick()
{
    FileDialogRequest request;
    request.filter = "Icons (*.ico)";
    // The message appears only after a destination is chosen. Cancelling shows nothing, and no
    // file is written in either case.
    if (!Prompts().SaveFileName(request).isEmpty())
        Prompts().ShowMessage(FormText("There is no icon to save."));
}
