/*
 * Builds the explorer's preview column: a panel 264 px wide holding the picture view above the
 * label that names what it shows. A stretch keeps both at the top. The panel goes at the left of a
 * row laid on the explorer page. The view is created with enlarge set, so small pictures grow to
 * fill it.
 */
#include "ExplorerPreview.h"

#include "PictureView.h"
#include "WidgetLook.h"

#include <QBoxLayout>
#include <QLabel>

namespace {

// The preview's box as designed, which it keeps until a layout gives it another.
constexpr int PreviewWidth = 264;
constexpr int PreviewHeight = 200;

} // namespace

ExplorerPreviewWidgets BuildExplorerPreview(QWidget *TS_Explorer)
{
    ExplorerPreviewWidgets preview;
    auto *Panel8 = new QWidget(TS_Explorer);
    Panel8->setObjectName("Panel8");
    Panel8->setFixedWidth(PreviewWidth);
    auto *column = TightColumn(Panel8);
    preview.Image3 = new TPictureView(true, Panel8);
    preview.Image3->setObjectName("Image3");
    // Only the height is fixed; resize just gives a starting width, and the column's layout sets
    // the width after that.
    preview.Image3->resize(PreviewWidth, PreviewHeight);
    preview.Image3->setFixedHeight(PreviewHeight);
    column->addWidget(preview.Image3);
    preview.FastInfo_Lbl_RawRGB = new QLabel(Panel8);
    preview.FastInfo_Lbl_RawRGB->setObjectName("FastInfo_Lbl_RawRGB");
    column->addWidget(preview.FastInfo_Lbl_RawRGB);
    column->addStretch(1);
    TightRow(TS_Explorer)->addWidget(Panel8, 0, Qt::AlignLeft);
    return preview;
}
