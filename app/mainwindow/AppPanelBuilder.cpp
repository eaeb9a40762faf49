/*
 * Builds the File panel, a child of the window that is not placed in a layout: a grey command
 * column sits beside a stack holding the About and Help pages, with a link strip under the stack.
 * Every button and link gets a numeric tag and is wired to the one dispatch callback; the shared
 * click handler tells the controls apart only by that tag. The builders fill the AppPanelWidgets
 * pointers as they go, so panel.AppPanel must exist before either column is built, and
 * PageControl2 must exist before the pages that take it as parent.
 */
#include "AppPanelBuilder.h"

#include "DispatchedButton.h"
#include "FormText.h"
#include "LinkLabel.h"
#include "ProductLinks.h"
#include "SpeedButton.h"
#include "WidgetLook.h"

#include <QLabel>
#include <QStackedWidget>
#include <QUrl>
#include <QVBoxLayout>

namespace {

// The panel stays outside any layout, so these numbers set its size through resize; the window
// moves it into place itself.
constexpr int PanelWidth = 628;
constexpr int PanelHeight = 263;
constexpr int CommandColumnWidth = 200;
constexpr int CommandHeight = 36;

// The button is 36 high and stretches to the column's width, so captions line up across the
// 200-wide column.
TSpeedButton *AddButton(QWidget *owner, QBoxLayout *column, const char *name, const char *caption, int tag,
                        const DispatchClick &dispatch)
{
    auto *button = MakeDispatchedButton(owner, name, FormText(caption), tag, dispatch);
    button->setFixedHeight(CommandHeight);
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    column->addWidget(button);
    return button;
}

// Only the tag reaches the handler; the address itself is not kept on the label. The shown text is
// the address shortened: for a mailto link the part after the scheme, otherwise just the host.
TLinkLabel *AddLink(QWidget *owner, QBoxLayout *column, const char *name, const char *url, int tag,
                    const DispatchClick &dispatch)
{
    const QUrl address(QString::fromLatin1(url));
    const QString text = address.scheme() == "mailto" ? address.path() : address.host();
    auto *link = new TLinkLabel(text, tag, owner);
    link->setObjectName(name);
    // The label is the connection's context, so the connection ends with the label; dispatch is
    // copied into the lambda.
    QObject::connect(link, &TLinkLabel::Clicked, link, [link, dispatch] { dispatch(link); });
    column->addWidget(link);
    return link;
}

QWidget *BuildCommandColumn(AppPanelWidgets &panel, const DispatchClick &dispatch)
{
    // The command column's tags are 312 Open, 310 Close, 311 Help, 291 Settings, 293 Batch and 292
    // Update. The shared handler acts on these numbers, so changing one means changing the handler
    // too.
    panel.Panel2 = new QWidget(panel.AppPanel);
    panel.Panel2->setObjectName("Panel2");
    panel.Panel2->setFixedWidth(CommandColumnWidth);
    SetBackgroundColor(panel.Panel2, QColor(79, 79, 79));
    auto *column = TightColumn(panel.Panel2);
    panel.Bnt_AppPanel_Open = AddButton(panel.Panel2, column, "Bnt_AppPanel_Open", "Open", 312, dispatch);
    panel.Bnt_AppPanel_Close = AddButton(panel.Panel2, column, "Bnt_AppPanel_Close", "Close", 310, dispatch);
    // The stretch keeps Open and Close at the top and pushes the remaining four buttons to the
    // bottom.
    column->addStretch();
    panel.Bnt_AppPanel_Help = AddButton(panel.Panel2, column, "Bnt_AppPanel_Help", "Help", 311, dispatch);
    panel.Bnt_AppPanel_Settings = AddButton(panel.Panel2, column, "Bnt_AppPanel_Settings", "Settings", 291, dispatch);
    panel.Bnt_AppPanel_Batch =
        AddButton(panel.Panel2, column, "Bnt_AppPanel_Batch", "Batch Rename/Conversion", 293, dispatch);
    panel.Bnt_AppPanel_Update =
        AddButton(panel.Panel2, column, "Bnt_AppPanel_Update", "Check for update", 292, dispatch);
    return panel.Panel2;
}

QWidget *BuildAboutPage(AppPanelWidgets &panel, const DispatchClick &dispatch)
{
    panel.TS_About = new QWidget(panel.PageControl2);
    panel.TS_About->setObjectName("TS_About");
    auto *column = new QVBoxLayout(panel.TS_About);
    column->setContentsMargins(24, 20, 24, 12);

    // The title is not passed through FormText, so it stays the same in every language.
    auto *title = new QLabel("Qor :: Ferolux2", panel.TS_About);
    title->setObjectName("lbl_apppanel_about_title");
    QFont titleFont = title->font();
    titleFont.setBold(true);
    titleFont.setPixelSize(24);
    title->setFont(titleFont);
    column->addWidget(title);

    auto *versionRow = new QHBoxLayout;
    versionRow->addWidget(new QLabel(FormText("Version:"), panel.TS_About));
    // Left empty here; the window's FormCreate sets it to the program's version.
    panel.lbl_apppanel_about_appver_value = new QLabel(panel.TS_About);
    panel.lbl_apppanel_about_appver_value->setObjectName("lbl_apppanel_about_appver_value");
    versionRow->addWidget(panel.lbl_apppanel_about_appver_value);
    versionRow->addStretch();
    column->addLayout(versionRow);
    column->addSpacing(12);
    // The web link takes tag 1 and the mail link tag 2; the bottom strip's web link reuses tag 1,
    // so both web links are handled alike.
    AddLink(panel.TS_About, column, "lbl_apppanel_about_web", ProductLinks::MakerWebPage, 1, dispatch);
    AddLink(panel.TS_About, column, "lbl_apppanel_about_mail", ProductLinks::MakerMail, 2, dispatch);
    column->addStretch();
    return panel.TS_About;
}

QWidget *BuildHelpPage(AppPanelWidgets &panel, const DispatchClick &dispatch)
{
    panel.TS_Help = new QWidget(panel.PageControl2);
    panel.TS_Help->setObjectName("TS_Help");
    auto *column = TightColumn(panel.TS_Help);
    // Tags 300 to 303. These buttons are not kept in AppPanelWidgets and are reached only through
    // the dispatch callback.
    AddButton(panel.TS_Help, column, "Bnt_AppPanel_Help_Homepage", "Ferolux Home Page", 300, dispatch);
    AddButton(panel.TS_Help, column, "Bnt_AppPanel_Help_Support", "Ferolux Help and Support", 301, dispatch);
    AddButton(panel.TS_Help, column, "Bnt_AppPanel_Help_Docs", "Ferolux Documentation", 302, dispatch);
    AddButton(panel.TS_Help, column, "Bnt_AppPanel_Help_History", "Ferolux Revision History", 303, dispatch);
    column->addStretch();
    return panel.TS_Help;
}

QWidget *BuildPagesColumn(AppPanelWidgets &panel, const DispatchClick &dispatch)
{
    auto *pages = new QWidget(panel.AppPanel);
    auto *column = TightColumn(pages);
    panel.PageControl2 = new QStackedWidget(pages);
    panel.PageControl2->setObjectName("PageControl2");
    // About is added first and Help second. The window switches between them by widget, not by
    // index.
    panel.PageControl2->addWidget(BuildAboutPage(panel, dispatch));
    panel.PageControl2->addWidget(BuildHelpPage(panel, dispatch));
    // Stretch factor 1 gives the page stack all the height not used by the link strip.
    column->addWidget(panel.PageControl2, 1);

    auto *bottomStrip = new QHBoxLayout;
    bottomStrip->setContentsMargins(24, 0, 12, 8);
    // The stretch pushes the web link to the right end of the strip.
    bottomStrip->addStretch();
    AddLink(pages, bottomStrip, "lbl_apppanel_web", ProductLinks::MakerWebPage, 1, dispatch);
    column->addLayout(bottomStrip);
    return pages;
}

} // namespace

AppPanelWidgets BuildAppPanel(QWidget *parent, const DispatchClick &dispatch)
{
    AppPanelWidgets panel;
    panel.AppPanel = new QWidget(parent);
    panel.AppPanel->setObjectName("AppPanel");
    panel.AppPanel->resize(PanelWidth, PanelHeight);
    SetBackgroundColor(panel.AppPanel, QColor(63, 63, 63));
    auto *row = TightRow(panel.AppPanel);
    row->addWidget(BuildCommandColumn(panel, dispatch));
    row->addWidget(BuildPagesColumn(panel, dispatch));
    return panel;
}
