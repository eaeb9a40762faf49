/*
 * Builds the explorer's left column: a fixed-width panel holding a vertical splitter, with the
 * preview picture on top and a dark quick metadata panel below. The created widgets go back to the
 * caller in an ExplorerPreviewWidgets, so that loaders and listings can fill them later.
 * BuildQuickPanel makes each value label and read-only field, stores its pointer in that struct
 * and places it on a grid beside an optional icon sign. The column width and the panes' starting
 * heights come from the constants below.
 */
#include "ExplorerPreview.h"

#include "AppIcons.h"
#include "FormText.h"
#include "PictureView.h"
#include "WidgetLook.h"

#include <QBoxLayout>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSplitter>

namespace {

// The column's fixed width; the preview picture is first sized to this width too.
constexpr int ColumnWidth = 264;
// Starting heights of the splitter's two panes, as handed to setSizes.
constexpr int PreviewHeight = 200;
constexpr int QuickPanelHeight = 188;
// Signs are taken from the image list at this resolution and fixed to this square, so every sign
// fills the same cell.
constexpr int SignSize = 16;

// A field's sign: a small picture that names the field in its hint.
QLabel *Sign(QWidget *parent, TImageList &icons, int icon, const QString &hint)
{
    auto *sign = new QLabel(parent);
    sign->setPixmap(QPixmap::fromImage(icons.Resolution(SignSize).Image(icon)));
    sign->setFixedSize(SignSize, SignSize);
    sign->setToolTip(hint);
    return sign;
}

// A value field that can be selected but not edited, drawn without a frame so it looks like the
// labels around it.
QLineEdit *ReadOnlyField(QWidget *parent, const char *name)
{
    auto *field = Named(new QLineEdit(parent), name);
    field->setReadOnly(true);
    field->setFrame(false);
    return field;
}

// The header "Exif", then one row per field: a sign where the field has one, the value beside it.
QWidget *BuildQuickPanel(QWidget *parent, TImageList &icons, ExplorerPreviewWidgets &widgets)
{
    auto *Panel9 = Named(new QWidget(parent), "Panel9");
    SetBackgroundColor(Panel9, QColor(53, 53, 53));
    // A style sheet, since the main window's own one would override palette colours.
    Panel9->setStyleSheet("QLabel { color: white; } "
                          "QLineEdit { color: white; background: rgb(53, 53, 53); border: none; }");

    // Column 0 holds the signs and columns 1 to 3 the values; a row with two or three values
    // splits those columns between them.
    auto *grid = new QGridLayout(Panel9);
    grid->setContentsMargins(6, 4, 6, 4);
    grid->setVerticalSpacing(1);
    auto *header = new QLabel(FormText("Exif"), Panel9);
    QFont bold = header->font();
    bold.setBold(true);
    header->setFont(bold);
    // The header spans all four columns of row 0.
    grid->addWidget(header, 0, 0, 1, 4);

    TQuickPanelControls &panel = widgets.QuickPanel;
    // Long values are cut at the column's edge instead of widening it.
    const auto label = [Panel9](const char *name) {
        auto *value = Named(new QLabel(Panel9), name);
        value->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        return value;
    };
    panel.Exif_Lbl_Camera = label("Exif_Lbl_Camera");
    panel.Exif_LBL_Res = label("Exif_LBL_Res");
    // The image-type label is kept outside QuickPanel, since the loaders fill it, yet it shares
    // row 2 with the resolution.
    widgets.FastInfo_Lbl_RawRGB = label("FastInfo_Lbl_RawRGB");
    panel.Exif_Lbl_Date = label("Exif_Lbl_Date");
    panel.Exif_Lbl_Iso = label("Exif_Lbl_Iso");
    panel.Exif_Lbl_FNumber = label("Exif_Lbl_FNumber");
    panel.Exif_Lbl_Shutter = label("Exif_Lbl_Shutter");
    panel.Exif_Lbl_Ev = label("Exif_Lbl_Ev");
    panel.Exif_Lbl_Length = label("Exif_Lbl_Length");
    panel.Exif_Lbl_Flash = label("Exif_Lbl_Flash");
    panel.Exif_Lbl_ExposureProg = label("Exif_Lbl_ExposureProg");
    panel.Exif_Lbl_Metering = label("Exif_Lbl_Metering");
    panel.Exif_Edt_Author = ReadOnlyField(Panel9, "Exif_Edt_Author");
    panel.Exif_Edt_Copy = ReadOnlyField(Panel9, "Exif_Edt_Copy");

    grid->addWidget(Sign(Panel9, icons, IconCamera, FormText("Camera")), 1, 0);
    grid->addWidget(panel.Exif_Lbl_Camera, 1, 1, 1, 3);
    grid->addWidget(Sign(Panel9, icons, IconImageView, FormText("Image Type")), 2, 0);
    grid->addWidget(widgets.FastInfo_Lbl_RawRGB, 2, 1);
    grid->addWidget(panel.Exif_LBL_Res, 2, 2, 1, 2);
    grid->addWidget(panel.Exif_Lbl_Date, 3, 1, 1, 3);
    grid->addWidget(panel.Exif_Lbl_Iso, 4, 1);
    grid->addWidget(panel.Exif_Lbl_FNumber, 4, 2);
    grid->addWidget(panel.Exif_Lbl_Shutter, 4, 3);
    grid->addWidget(panel.Exif_Lbl_Ev, 5, 1);
    grid->addWidget(panel.Exif_Lbl_Length, 5, 2, 1, 2);
    grid->addWidget(Sign(Panel9, icons, IconFlash, FormText("Flash mode")), 6, 0);
    grid->addWidget(panel.Exif_Lbl_Flash, 6, 1, 1, 3);
    grid->addWidget(Sign(Panel9, icons, IconExposureProgram, FormText("Exposure program")), 7, 0);
    grid->addWidget(panel.Exif_Lbl_ExposureProg, 7, 1, 1, 3);
    grid->addWidget(Sign(Panel9, icons, IconMetering, FormText("Metering mode")), 8, 0);
    grid->addWidget(panel.Exif_Lbl_Metering, 8, 1, 1, 3);
    grid->addWidget(panel.Exif_Edt_Author, 9, 1, 1, 3);
    grid->addWidget(panel.Exif_Edt_Copy, 10, 1, 1, 3);
    // Equal stretch shares spare width among the three value columns, while column 0 keeps the
    // width of its signs.
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(2, 1);
    grid->setColumnStretch(3, 1);
    // An empty stretching row under the last field keeps the rows packed at the top when the panel
    // is taller than its content.
    grid->setRowStretch(11, 1);
    return Panel9;
}

} // namespace

ExplorerPreviewWidgets BuildExplorerPreview(QWidget *parent, TImageList &icons)
{
    ExplorerPreviewWidgets widgets;
    widgets.Panel8 = Named(new QWidget(parent), "Panel8");
    widgets.Panel8->setFixedWidth(ColumnWidth);
    auto *splitter = new QSplitter(Qt::Vertical, widgets.Panel8);
    // Neither pane can be dragged down to nothing.
    splitter->setChildrenCollapsible(false);
    widgets.Image3 = Named(new TPictureView(true, splitter), "Image3");
    widgets.Image3->resize(ColumnWidth, PreviewHeight);
    splitter->addWidget(widgets.Image3);
    splitter->addWidget(BuildQuickPanel(splitter, icons, widgets));
    // Height the splitter gains goes to the quick panel, not the preview.
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({PreviewHeight, QuickPanelHeight});
    TightColumn(widgets.Panel8)->addWidget(splitter);
    return widgets;
}
