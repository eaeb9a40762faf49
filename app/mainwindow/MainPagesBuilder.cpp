/*
 * Builds the main window's stacked page control: seven empty pages are appended in a fixed order,
 * then the icon viewer, the metadata list and the output memo are filled here, and the explorer
 * page is made current. The remaining pages are handed back empty in MainPages for their own
 * builders to fill. Page maps a MainPage value to its widget so that commands can bring it to the
 * front.
 */
#include "MainPagesBuilder.h"

#include "FormText.h"
#include "IconViewerPage.h"
#include "WidgetLook.h"

#include <QBoxLayout>
#include <QHeaderView>
#include <QPlainTextEdit>
#include <QStackedWidget>
#include <QTreeWidget>

namespace {

// The page is parented to the stack and appended to it, so each page's index in the stack follows
// the order of these calls.
QWidget *AddPage(QStackedWidget *pages, const char *name)
{
    auto *page = new QWidget(pages);
    page->setObjectName(name);
    pages->addWidget(page);
    return page;
}

// The page shows `content` alone, edge to edge.
template <typename Content> Content *FillPage(QWidget *page, Content *content)
{
    // TightColumn gives the page a layout with no margins, which is what keeps `content` edge to
    // edge.
    TightColumn(page)->addWidget(content);
    return content;
}

QTreeWidget *BuildExifList(QWidget *page)
{
    auto *list = new QTreeWidget(page);
    list->setObjectName("LV_ExifInfo");
    // Without the root decoration, the rows read as a flat name and value list with no indentation
    // for expand arrows.
    list->setRootIsDecorated(false);
    list->setColumnCount(2);
    list->setHeaderLabels({FormText("Name"), FormText("Value")});
    // The starting widths are 200 and 320 pixels; the user can still drag them.
    list->header()->resizeSection(0, 200);
    list->header()->resizeSection(1, 320);
    return FillPage(page, list);
}

QPlainTextEdit *BuildMemo(QWidget *page)
{
    auto *memo = new QPlainTextEdit(page);
    memo->setObjectName("Memo1");
    return FillPage(page, memo);
}

} // namespace

MainPages BuildMainPages(QWidget *parent)
{
    MainPages pages;
    pages.PageControl1 = new QStackedWidget(parent);
    pages.PageControl1->setObjectName("PageControl1");
    pages.TS_Explorer = AddPage(pages.PageControl1, "TS_Explorer");
    pages.TS_ImgView = AddPage(pages.PageControl1, "TS_ImgView");
    pages.TS_Exif = AddPage(pages.PageControl1, "TS_Exif");
    pages.TabSheet2 = AddPage(pages.PageControl1, "TabSheet2");
    pages.TS_Settings = AddPage(pages.PageControl1, "TS_Settings");
    pages.TS_player = AddPage(pages.PageControl1, "TS_player");
    pages.TS_IconViewer = AddPage(pages.PageControl1, "TS_IconViewer");
    FillPage(pages.TS_IconViewer, new TIconViewerPage(pages.TS_IconViewer));
    pages.LV_ExifInfo = BuildExifList(pages.TS_Exif);
    pages.Memo1 = BuildMemo(pages.TabSheet2);
    pages.PageControl1->setCurrentWidget(pages.TS_Explorer);
    return pages;
}

QWidget *MainPages::Page(MainPage page) const
{
    switch (page) {
    case MainPage::Explorer:
        return TS_Explorer;
    case MainPage::ImgView:
        return TS_ImgView;
    case MainPage::Exif:
        return TS_Exif;
    case MainPage::Settings:
        return TS_Settings;
    case MainPage::Player:
        return TS_player;
    }
    // This is reached only for a value outside the five enumerators, and it falls back to the
    // explorer. TabSheet2 and TS_IconViewer have no MainPage value, so Page never returns them.
    return TS_Explorer;
}
