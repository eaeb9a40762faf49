/*
 * Builds the window's top bar and its bottom status line. The title bar holds the File button,
 * which is left unwired for the caller, and four icon-only page buttons whose clicks go to the
 * dispatch callback. The status line holds one white label. Heights are fixed, so the page area
 * between the two bars takes all the remaining height.
 */
#include "FrameBarsBuilder.h"

#include "AppIcons.h"
#include "DispatchedButton.h"
#include "FormText.h"
#include "SpeedButton.h"
#include "TitleBar.h"
#include "WidgetLook.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>

namespace {

constexpr int TitleBarHeight = 34;
constexpr int StatusBarHeight = 24;
constexpr int FileButtonWidth = 58;
constexpr int PageButtonWidth = 30;

// The button has no caption, only the icon, at the image's own size, so the picture is shown
// unscaled. A tooltip is set only when a hint is given.
TSpeedButton *AddPageButton(QWidget *bar, QBoxLayout *row, const char *name, int tag, const char *hint,
                            const QImage &icon, const DispatchClick &dispatch)
{
    auto *button = MakeDispatchedButton(bar, name, QString(), tag, dispatch);
    if (hint)
        button->setToolTip(FormText(hint));
    button->setIcon(QPixmap::fromImage(icon));
    button->setIconSize(icon.size());
    button->setFixedWidth(PageButtonWidth);
    button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    row->addWidget(button);
    return button;
}

} // namespace

TitleBarWidgets BuildTitleBar(QWidget *parent, TImageList &icons, int iconWidth, const DispatchClick &dispatch)
{
    TitleBarWidgets bar;
    bar.TitleBar = new TTitleBar(parent);
    bar.TitleBar->setObjectName("TitleBar");
    bar.TitleBar->setFixedHeight(TitleBarHeight);
    SetBackgroundColor(bar.TitleBar, QColor(23, 23, 32));
    QFont bold = bar.TitleBar->font();
    bold.setBold(true);
    bar.TitleBar->setFont(bold);

    auto *row = TightRow(bar.TitleBar);
    // Tag 0, and not connected to dispatch: BuildForm connects it to the File panel toggle.
    bar.Btn_TitleBar_AppPanel_File = new TSpeedButton(FormText("File"), 0, bar.TitleBar);
    bar.Btn_TitleBar_AppPanel_File->setObjectName("Btn_TitleBar_AppPanel_File");
    bar.Btn_TitleBar_AppPanel_File->setFixedWidth(FileButtonWidth);
    bar.Btn_TitleBar_AppPanel_File->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    row->addWidget(bar.Btn_TitleBar_AppPanel_File);

    // The pictures are taken at the width scaled for the screen's pixel density, and the page
    // buttons' icons take that size.
    const TImageListResolution &pictures = icons.Resolution(iconWidth);
    // Page tags are 200, 201, 202 and 204; the player button has no tooltip.
    bar.Btn_TitlePanel_ImgView = AddPageButton(bar.TitleBar, row, "Btn_TitlePanel_ImgView", 200, "Image View",
                                               pictures.Image(IconImageView), dispatch);
    bar.Btn_TitlePanel_Explorer = AddPageButton(bar.TitleBar, row, "Btn_TitlePanel_Explorer", 201, "Explorer View",
                                                pictures.Image(IconExplorer), dispatch);
    bar.Btn_TitlePanel_QR = AddPageButton(bar.TitleBar, row, "Btn_TitlePanel_QR", 202, "QR Code Generator",
                                          pictures.Image(IconQRCode), dispatch);
    bar.Btn_TitlePanel_Player =
        AddPageButton(bar.TitleBar, row, "Btn_TitlePanel_Player", 204, nullptr, pictures.Image(IconPlayer), dispatch);
    row->addStretch();
    return bar;
}

StatusBarWidgets BuildStatusBar(QWidget *parent)
{
    StatusBarWidgets status;
    status.Panel1 = new QWidget(parent);
    status.Panel1->setObjectName("Panel1");
    status.Panel1->setFixedHeight(StatusBarHeight);
    SetBackgroundColor(status.Panel1, QColor(53, 53, 53));
    // The label starts as "-" until the window writes or clears it.
    status.Label12 = new QLabel("-", status.Panel1);
    status.Label12->setObjectName("Label12");
    SetTextColor(status.Label12, Qt::white);
    auto *row = new QHBoxLayout(status.Panel1);
    row->setContentsMargins(8, 0, 8, 0);
    row->addWidget(status.Label12);
    return status;
}
