/*
 * Builds the floating "Open with" panel, which starts hidden. It holds a caption, a scroll area
 * for the entries and a Cancel button whose clicks go to the shared dispatcher with tag 500.
 */
#include "OpenWithPanelBuilder.h"

#include "DispatchedButton.h"
#include "FormText.h"
#include "SpeedButton.h"
#include "WidgetLook.h"

#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

OpenWithPanelWidgets BuildOpenWithPanel(QWidget *parent, const DispatchClick &dispatch)
{
    OpenWithPanelWidgets panel;
    panel.Panel_OpenWith = new QWidget(parent);
    panel.Panel_OpenWith->setObjectName("Panel_OpenWith");
    // No layout manages the panel inside its parent, so it floats at a fixed spot: 312 by 296
    // pixels with its corner at 261, 107.
    panel.Panel_OpenWith->setGeometry(261, 107, 312, 296);
    SetBackgroundColor(panel.Panel_OpenWith, QColor(63, 63, 63));
    auto *column = new QVBoxLayout(panel.Panel_OpenWith);
    column->setContentsMargins(8, 8, 8, 8);

    column->addWidget(new QLabel(FormText("How do you want to open this file?"), panel.Panel_OpenWith));

    panel.ScrollBox3 = new QScrollArea(panel.Panel_OpenWith);
    panel.ScrollBox3->setObjectName("ScrollBox3");
    panel.ScrollBox3->setFrameShape(QFrame::NoFrame);
    panel.ScrollBox3->setWidgetResizable(true);
    // Made without a parent; setWidget below hands it to the scroll area, which then owns it.
    auto *entries = new QWidget;
    entries->setObjectName("ScrollBox3Entries");
    auto *entryColumn = TightColumn(entries);
    // The trailing stretch takes the spare height, so widgets placed in the column ahead of it
    // stay packed at the top.
    entryColumn->addStretch();
    panel.ScrollBox3->setWidget(entries);
    // Both the viewport and the entry widget get the same colour, so no default background shows
    // around or below the entries.
    SetBackgroundColor(panel.ScrollBox3->viewport(), QColor(79, 79, 79));
    SetBackgroundColor(entries, QColor(79, 79, 79));
    // Stretch factor 1 gives the scroll area all the height left between the caption and the
    // bottom strip.
    column->addWidget(panel.ScrollBox3, 1);

    auto *bottomStrip = new QHBoxLayout;
    // This stretch pushes Cancel to the right edge of the strip.
    bottomStrip->addStretch();
    panel.OpenWith_CancelBtn =
        MakeDispatchedButton(panel.Panel_OpenWith, "OpenWith_CancelBtn", FormText("Cancel"), 500, dispatch);
    bottomStrip->addWidget(panel.OpenWith_CancelBtn);
    column->addLayout(bottomStrip);

    panel.Panel_OpenWith->hide();
    return panel;
}
