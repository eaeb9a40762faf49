#pragma once

#include "MainWindowActions.h"

class QPlainTextEdit;
class QStackedWidget;
class QTreeWidget;
class QWidget;

// The main window's pages, one visible at a time; the explorer, image view, settings and player pages
// are filled by their own builders.
struct MainPages {
    QStackedWidget *PageControl1 = nullptr;
    QWidget *TS_Explorer = nullptr;
    QWidget *TS_ImgView = nullptr;
    QWidget *TS_Exif = nullptr;
    QWidget *TabSheet2 = nullptr;
    QWidget *TS_Settings = nullptr;
    QWidget *TS_player = nullptr;
    // Brought to the front by nothing.
    QWidget *TS_IconViewer = nullptr;
    // The full metadata listing.
    QTreeWidget *LV_ExifInfo = nullptr;
    // Collects the output of outside programs; its page is never brought to the front.
    QPlainTextEdit *Memo1 = nullptr;

    QWidget *Page(MainPage page) const;
};

MainPages BuildMainPages(QWidget *parent);
