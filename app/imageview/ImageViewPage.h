#pragma once

#include "DispatchClick.h"
#include "MainWindowActions.h"
#include "MainWindowEntryPoints.h"

#include <QWidget>
#include <memory>

class TCoalescedCall;
class TFolderStripFiles;
class QItemSelection;
class QListView;
class QScrollArea;
class QStackedWidget;
class TBGRABitmap;
class TBGRASpriteAnimation;
class TPictureView;
class TSpeedButton;

// What the image page needs of the main window around it.
struct ImageViewPageContext {
    // The picture on display, owned by the main window; rotation and flipping change it.
    std::shared_ptr<TBGRABitmap> *CurrentImage = nullptr;
    // The main window's shared click handler, for the open button.
    DispatchClick dispatch;
    std::function<void(MainPage page)> activatePage;
    // The main window's entry points: opening a file from the folder strip, the printing page's hooks.
    const MainWindowEntryPoints *entryPoints = nullptr;
    // The save button's command.
    std::function<void()> saveAs;
};

// The image page: a tool row to open, turn and flip the picture, the view with the sprite control over it,
// and a side bar with the scanning page, the printing page and the folder strip.
class TImageViewPage : public QWidget {
    Q_OBJECT
public:
    TImageViewPage(ImageViewPageContext context, QWidget *parent);

    TPictureView *Image8 = nullptr;
    TBGRASpriteAnimation *BGRASpriteAnimation1 = nullptr;
    // The side bar's printing page, which the main window fills.
    QWidget *Page2 = nullptr;

    // Rotate or flip by the button's Tag: 1 counter-clockwise, 2 clockwise, 3 mirror, 4 upside down.
    void SpeedButton21Click(int tag);
    // Tag 3 turns the view's scroll bars on or off.
    void SpeedButton19Click(int tag);
    // Opens or closes the side bar on the page of the Tag: 5 scanning, 6 printing, 7 folder strip.
    void ImageView_sb_PrintingClick(int tag);

    // Shows the folder's files in the strip; the strip's selection handler does not run for it.
    void RootFolderStrip(const QString &folder);
    // The strip's file mask, set when the strip's button opens the side bar.
    QString StripMask() const { return stripMask_; }
    // True while a file chosen in the strip is being opened.
    bool OpeningFromStrip() const { return openingFromStrip_; }
    // Takes the picture off the view: nothing is shown, played or kept as the picture on display.
    void ClearPicture();

private:
    void BuildToolRow(QWidget *Panel17);
    void BuildSideBar(QWidget *Panel29);
    void BuildScanningPage(QWidget *Page1);
    void BuildFolderStrip(QWidget *Page3);
    TSpeedButton *AddToolButton(QWidget *row, const char *name, const QString &caption, int tag, int icon);
    void ApplyFolderStripMask();
    void ShellListView2SelectItem();

    ImageViewPageContext context_;
    QScrollArea *ScrollBox1 = nullptr;
    QWidget *ImgViewSideBar = nullptr;
    QStackedWidget *Notebook1 = nullptr;
    QListView *ShellListView2 = nullptr;
    TFolderStripFiles *stripFiles_ = nullptr;
    // Opens the entry chosen in the strip once the presses already queued have moved the selection.
    TCoalescedCall *stripSelection_ = nullptr;
    QString stripMask_;
    bool openingFromStrip_ = false;
};
