/*
 * Builds the image view page: a fixed-height tool row above a black panel holding a hidden side
 * bar and a scroll box with the picture. The side bar's stack has three pages: scanning, printing
 * and the folder strip. Tool buttons reach three handlers by tag: one turns or flips the picture,
 * one switches scroll bars and re-activates the page, and one opens side-bar pages. The picture is
 * the bitmap shared through context_.CurrentImage, which turns replace or change and ClearPicture
 * empties. A file chosen in the folder strip is opened through the context's entry points, after
 * selection changes are merged into one call.
 */
#include "ImageViewPage.h"

#include "AppIcons.h"
#include "BGRABitmap.h"
#include "CoalescedCall.h"
#include "DispatchedButton.h"
#include "FolderEntries.h"
#include "FolderStripFiles.h"
#include "FormText.h"
#include "FormatTable.h"
#include "FreeImageLoader.h"
#include "ImageTurns.h"
#include "PictureView.h"
#include "Qor.Button.h"
#include "Qor.ToogleButton.h"
#include "SpeedButton.h"
#include "SpriteAnimation.h"
#include "UserPrompts.h"
#include "WidgetLook.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QLabel>
#include <QListView>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QStackedWidget>

namespace {

constexpr int ToolRowHeight = 32;
// Width of the side bar for the scanning page (tag 5) and the folder-strip page (tag 7).
constexpr int NarrowSideBarWidth = 226;
// Width of the side bar for the printing page (tag 6), and the side bar's width before any page is
// chosen.
constexpr int PrintingSideBarWidth = 450;

} // namespace

// The tool row keeps its fixed height; the panel below is added with stretch 1 and takes all the
// height left.
TImageViewPage::TImageViewPage(ImageViewPageContext context, QWidget *parent)
    : QWidget(parent), context_(std::move(context))
{
    setObjectName("ImageViewPage");
    auto *column = TightColumn(this);
    auto *Panel17 = NamedWidget(this, "Panel17");
    BuildToolRow(Panel17);
    column->addWidget(Panel17);
    auto *Panel29 = NamedWidget(this, "Panel29");
    SetBackgroundColor(Panel29, Qt::black);
    BuildSideBar(Panel29);
    column->addWidget(Panel29, 1);
}

// An icon index of -1 leaves the button without a picture. The icon list is made once, on the
// first button that has an icon, and is shared by all later calls. The image is taken at the
// list's own width.
TSpeedButton *TImageViewPage::AddToolButton(QWidget *row, const char *name, const QString &caption, int tag, int icon)
{
    auto *button = Named(new TSpeedButton(caption, tag, row), name);
    if (icon >= 0) {
        static TImageList icons = MakeImageViewIcons();
        button->setIcon(QPixmap::fromImage(icons.Resolution(icons.Width()).Image(icon)));
        button->setIconSize(QSize(icons.Width(), icons.Height()));
    }
    row->layout()->addWidget(button);
    return button;
}

void TImageViewPage::BuildToolRow(QWidget *Panel17)
{
    Panel17->setFixedHeight(ToolRowHeight);
    SetBackgroundColor(Panel17, QColor(23, 23, 32));
    TightRow(Panel17);
    // This button does not handle its own click: its tag 312 goes to the context's dispatcher.
    auto *SpeedButton17 = AddToolButton(Panel17, "SpeedButton17", {}, 312, IconOpen);
    DispatchClicks(SpeedButton17, context_.dispatch);
    auto *SpeedButton18 = AddToolButton(Panel17, "SpeedButton18", {}, 0, IconSave);
    // Does nothing when the context gives no saveAs.
    connect(SpeedButton18, &TSpeedButton::clicked, this, [this] {
        if (context_.saveAs)
            context_.saveAs();
    });

    // Every button made here sends its tag to SpeedButton19Click. Only tag 3 changes the scroll
    // bars; tags 1 and 2 only re-activate the page.
    const auto scrollBarButton = [this, Panel17](const char *name, int tag, int icon) {
        TSpeedButton *button = AddToolButton(Panel17, name, {}, tag, icon);
        connect(button, &TSpeedButton::clicked, this, [this, tag] { SpeedButton19Click(tag); });
        return button;
    };
    // The buttons for tags 1 and 2 are made, then hidden and disabled at once, so only
    // SpeedButton25 (tag 3) can be pressed.
    for (TSpeedButton *unused : {scrollBarButton("SpeedButton20", 1, -1), scrollBarButton("SpeedButton19", 2, -1)}) {
        unused->setFixedSize(ToolRowHeight, ToolRowHeight);
        unused->hide();
        unused->setEnabled(false);
    }
    scrollBarButton("SpeedButton25", 3, IconScrollBars);

    // Square tool buttons: the main window draws their pictures from SVG at their size when it is created.
    struct Turn {
        const char *name;
        int tag;
    };
    // Tags match SpeedButton21Click: 1 turns counterclockwise, 2 clockwise, 3 flips horizontally
    // and 4 vertically. SpeedButton23 is therefore the vertical flip and SpeedButton24 the
    // horizontal one.
    for (const Turn &turn :
         {Turn{"SpeedButton21", 1}, Turn{"SpeedButton22", 2}, Turn{"SpeedButton23", 4}, Turn{"SpeedButton24", 3}}) {
        TSpeedButton *button = AddToolButton(Panel17, turn.name, {}, turn.tag, -1);
        button->setFixedSize(ToolRowHeight, ToolRowHeight);
        connect(button, &TSpeedButton::clicked, this, [this, tag = turn.tag] { SpeedButton21Click(tag); });
    }

    struct SideBarButton {
        const char *name;
        QString caption;
        int tag;
        int icon;
    };
    // Tags 5, 6 and 7 select the stack pages 0, 1 and 2 through the table in
    // ImageView_sb_PrintingClick.
    for (const SideBarButton &side :
         {SideBarButton{"SpeedButton26", FormText("Scan"), 5, -1},
          SideBarButton{"ImageView_sb_Printing", {}, 6, IconPrinter}, SideBarButton{"SpeedButton28", ">", 7, -1}}) {
        TSpeedButton *button = AddToolButton(Panel17, side.name, side.caption, side.tag, side.icon);
        connect(button, &TSpeedButton::clicked, this, [this, tag = side.tag] { ImageView_sb_PrintingClick(tag); });
    }
    // The stretch at the end keeps the buttons packed to the left.
    static_cast<QBoxLayout *>(Panel17->layout())->addStretch(1);
}

void TImageViewPage::BuildSideBar(QWidget *Panel29)
{
    auto *row = TightRow(Panel29);
    ImgViewSideBar = NamedWidget(Panel29, "ImgViewSideBar");
    ImgViewSideBar->setFixedWidth(PrintingSideBarWidth);
    SetBackgroundColor(ImgViewSideBar, QColor(53, 53, 53));
    ImgViewSideBar->hide();
    // Pages must be added in the order scanning, printing, folder strip, because
    // ImageView_sb_PrintingClick chooses them by index. Page2 is added empty here.
    Notebook1 = Named(new QStackedWidget(ImgViewSideBar), "Notebook1");
    TightColumn(ImgViewSideBar)->addWidget(Notebook1);
    auto *Page1 = NamedWidget(Notebook1, "Page1");
    BuildScanningPage(Page1);
    Notebook1->addWidget(Page1);
    Page2 = NamedWidget(Notebook1, "Page2");
    Notebook1->addWidget(Page2);
    auto *Page3 = NamedWidget(Notebook1, "Page3");
    BuildFolderStrip(Page3);
    Notebook1->addWidget(Page3);
    row->addWidget(ImgViewSideBar);

    // Both scroll bars start off; SpeedButton19Click turns them on and off together. Because the
    // widget is resizable, Image8 follows the viewport's size.
    ScrollBox1 = Named(new QScrollArea(Panel29), "ScrollBox1");
    ScrollBox1->setFrameShape(QFrame::NoFrame);
    ScrollBox1->setWidgetResizable(true);
    ScrollBox1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    ScrollBox1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    ScrollBox1->viewport()->setAutoFillBackground(false);
    Image8 = Named(new TPictureView(false, ScrollBox1), "Image8");
    // Laid out inside Image8's own column, so the sprite covers the picture view.
    BGRASpriteAnimation1 = Named(new TBGRASpriteAnimation(Image8), "BGRASpriteAnimation1");
    TightColumn(Image8)->addWidget(BGRASpriteAnimation1);
    ScrollBox1->setWidget(Image8);
    row->addWidget(ScrollBox1, 1);
}

// The scanning page's controls do nothing: the program has no scanning.
void TImageViewPage::BuildScanningPage(QWidget *Page1)
{
    SetTextColor(Page1, Qt::white);
    auto *column = new QVBoxLayout(Page1);
    column->addWidget(Named(new QLabel(FormText("Scan"), Page1), "Label_Scan"));
    auto *selectSource = Named(new TQorButton(Page1), "Btn_Scan_SelectSource");
    selectSource->SetCaption(FormText("Select source"));
    selectSource->setFixedHeight(32);
    column->addWidget(selectSource);
    const auto addSwitch = [&](const char *name, const char *caption) {
        auto *toggle = Named(new TQorToogleButton(Page1), name);
        toggle->SetCaption(FormText(caption));
        toggle->setFixedHeight(24);
        column->addWidget(toggle);
        return toggle;
    };
    addSwitch("Tgl_Scan_ShowUI", "ShowUI");
    for (const auto &[name, caption] : {std::pair{"cbPaperSize", "Paper"}, std::pair{"cbImageType", "Image type"},
                                        std::pair{"cbResolution", "Resolution"}}) {
        column->addWidget(new QLabel(FormText(caption), Page1));
        column->addWidget(Named(new QComboBox(Page1), name));
    }
    auto *acquire = Named(new TQorButton(Page1), "Btn_Scan_Acquire");
    acquire->SetCaption(FormText("Acquire"));
    acquire->setFixedHeight(32);
    acquire->setEnabled(false);
    column->addWidget(acquire);
    addSwitch("Tgl_Scan_Native", "Native")->hide();
    addSwitch("Tgl_Scan_Modal", "Modal")->hide();
    column->addStretch(1);
}

void TImageViewPage::BuildFolderStrip(QWidget *Page3)
{
    // The list shows the files of one folder, filtered by the names that ApplyFolderStripMask
    // sets.
    stripFiles_ = new TFolderStripFiles(this);
    ShellListView2 = Named(new QListView(Page3), "ShellListView2");
    ShellListView2->setFixedWidth(216);
    ShellListView2->setViewMode(QListView::ListMode);
    ShellListView2->setIconSize(QSize(16, 16));
    ShellListView2->setSelectionMode(QAbstractItemView::ExtendedSelection);
    ShellListView2->setModel(stripFiles_);
    // A burst of selection changes leads to one ShellListView2SelectItem call. A change that only
    // removes items does not ask for one.
    stripSelection_ = new TCoalescedCall([this] { ShellListView2SelectItem(); }, this);
    connect(ShellListView2->selectionModel(), &QItemSelectionModel::selectionChanged, stripSelection_,
            [this](const QItemSelection &selected) {
                if (!selected.isEmpty())
                    stripSelection_->Request();
            });
    TightRow(Page3)->addWidget(ShellListView2, 0, Qt::AlignLeft);
}

// Does nothing when there is no picture or it has no width. An empty bitmap set by ClearPicture
// stops here too.
void TImageViewPage::SpeedButton21Click(int tag)
{
    std::shared_ptr<TBGRABitmap> &picture = *context_.CurrentImage;
    if (!picture || picture->Width() == 0)
        return;
    // A rotation builds its turned copy beside the picture before replacing it; without room for the copy
    // the picture stays as it is.
    try {
        // A rotation swaps in a new bitmap. Tags 3 and 4 skip this and change the same bitmap in
        // place, so every holder of that shared pointer sees the flip.
        if (tag == 1)
            picture = std::make_shared<TBGRABitmap>(RotateCounterClockwise(*picture));
        else if (tag == 2)
            picture = std::make_shared<TBGRABitmap>(RotateClockwise(*picture));
    } catch (const std::bad_alloc &) {
        Prompts().ShowMessage(FormText("Not enough memory to turn this picture"));
        return;
    }
    // Tags 1 and 2 pass through without a flip.
    switch (tag) {
    case 3:
        FlipHorizontally(*picture);
        break;
    case 4:
        FlipVertically(*picture);
        break;
    }
    // The sprite would keep playing the unturned frames over the turned picture.
    BGRASpriteAnimation1->Stop();
    Image8->SetPicture(picture);
}

void TImageViewPage::SpeedButton19Click(int tag)
{
    if (tag == 3) {
        // A bar that shows when needed is switched off; any other policy becomes as-needed. Both
        // axes always get the same policy.
        const Qt::ScrollBarPolicy policy = ScrollBox1->horizontalScrollBarPolicy() == Qt::ScrollBarAsNeeded
                                               ? Qt::ScrollBarAlwaysOff
                                               : Qt::ScrollBarAsNeeded;
        ScrollBox1->setHorizontalScrollBarPolicy(policy);
        ScrollBox1->setVerticalScrollBarPolicy(policy);
    }
    // Runs for every tag, even the hidden tags 1 and 2, which change nothing else.
    context_.activatePage(MainPage::Explorer);
    context_.activatePage(MainPage::ImgView);
}

void TImageViewPage::ImageView_sb_PrintingClick(int tag)
{
    struct SideBarPage {
        int tag;
        int width;
        int page;
    };
    // Maps a tag to a side-bar width and a stack page: tag 7, for example, gives width 226 and
    // page 2, the folder strip.
    static constexpr SideBarPage pages[] = {
        {5, NarrowSideBarWidth, 0}, {6, PrintingSideBarWidth, 1}, {7, NarrowSideBarWidth, 2}};
    for (const SideBarPage &page : pages) {
        if (page.tag != tag)
            continue;
        ImgViewSideBar->setFixedWidth(page.width);
        // Each matching click flips the side bar's visibility, even when another page was showing.
        // If scanning is on show and printing is pressed, the bar hides but its page switches to
        // printing.
        ImgViewSideBar->setVisible(ImgViewSideBar->isHidden());
        Notebook1->setCurrentIndex(page.page);
        if (tag == 6)
            context_.entryPoints->preparePrintingPage();
        if (tag == 7)
            ApplyFolderStripMask();
    }
    // Runs for any tag, even one with no entry in the table.
    context_.entryPoints->refreshPrintPreview();
}

void TImageViewPage::ApplyFolderStripMask()
{
    // The mask is split on ';' with empty parts dropped: "*.jpg;;*.png" gives two filters. The
    // list is not redrawn while the filters change.
    stripMask_ = FolderStripMask();
    ShellListView2->setUpdatesEnabled(false);
    stripFiles_->SetNameFilters(stripMask_.split(';', Qt::SkipEmptyParts));
    ShellListView2->setUpdatesEnabled(true);
}

void TImageViewPage::RootFolderStrip(const QString &folder)
{
    // Selection changes made while re-rooting never reach stripSelection_, so re-rooting opens no
    // file.
    const QSignalBlocker quiet(ShellListView2->selectionModel());
    // The path may name another folder by now, one made again after the strip's was moved away, before
    // the strip heard of it.
    if (stripFiles_->Folder() == folder)
        return stripFiles_->Entries().FollowPath();
    // Cleared before the folder changes, so the old selection does not carry over to the new
    // folder's rows.
    ShellListView2->clearSelection();
    stripFiles_->SetFolder(folder);
}

// Leaves CurrentImage holding an empty bitmap, not null.
void TImageViewPage::ClearPicture()
{
    BGRASpriteAnimation1->Stop();
    *context_.CurrentImage = std::make_shared<TBGRABitmap>();
    Image8->ClearPicture();
}

void TImageViewPage::ShellListView2SelectItem()
{
    // Only a single chosen entry opens a file; a wider selection opens nothing.
    const QModelIndexList chosen = ShellListView2->selectionModel()->selectedIndexes();
    // The entry opened re-roots the strip, which must not open it again; an entry chosen while the window
    // waits for a decoder is the user's, and takes the waiting one's place.
    if ((openingFromStrip_ && !FreeImageLoadWaits()) || chosen.size() != 1)
        return;
    // Set only while showFile runs. A nested call during that time returns at once unless a
    // FreeImage load is waiting.
    openingFromStrip_ = true;
    context_.entryPoints->showFile(stripFiles_->FilePath(chosen.first()), ShowInImageView);
    openingFromStrip_ = false;
}
