#pragma once

#include "ImageList.h"

// The main window's icon lists. The pictures are drawn here, so the program needs no picture files for them.

// Entries of the 24 x 24 list of the title bar and the pages.
enum AppImgList16Entry {
    IconImageView,
    IconExplorer,
    IconQRCode,
    IconPlayer,
    // The explorer's folders and files, a folder selected in its tree, and the quick panel's signs.
    IconFolder,
    IconOpenFolder,
    IconFile,
    IconCamera,
    IconFlash,
    IconExposureProgram,
    IconMetering,
    // The player page's buttons.
    IconPlayerOpen,
    IconPlay,
    IconPause,
    IconStop,
    IconSoundOn,
    IconSoundOff
};

TImageList MakeAppImgList16();
// The menus' 15 x 15 list; its width sets where menu captions start.
TImageList MakeImageList1();
// The menu check mark at entry 0.
TImageList MakeImgList16();

// Entries of the image view's tool row list, 24 x 24.
enum ImageViewIconEntry { IconOpen, IconSave, IconScrollBars, IconPrinter };

TImageList MakeImageViewIcons();

// The width of the icons of AppImgList16 on a screen of `pixelsPerInch`, from their width at 96.
int AppImgList16GetWidthForPPI(int imageWidth, int pixelsPerInch);
