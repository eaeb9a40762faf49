#pragma once

#include "DispatchClick.h"

class QLabel;
class QWidget;
class TImageList;
class TSpeedButton;
class TTitleBar;

struct TitleBarWidgets {
    TTitleBar *TitleBar = nullptr;
    TSpeedButton *Btn_TitleBar_AppPanel_File = nullptr;
    TSpeedButton *Btn_TitlePanel_ImgView = nullptr;
    TSpeedButton *Btn_TitlePanel_Explorer = nullptr;
    TSpeedButton *Btn_TitlePanel_QR = nullptr;
    TSpeedButton *Btn_TitlePanel_Player = nullptr;
};

struct StatusBarWidgets {
    QWidget *Panel1 = nullptr;
    QLabel *Label12 = nullptr;
};

// The top bar with the File button and the page buttons; the page buttons go to `dispatch`, the File button
// is left for the caller to wire. The icons come from `icons` (AppImgList16) at `iconWidth`.
TitleBarWidgets BuildTitleBar(QWidget *parent, TImageList &icons, int iconWidth, const DispatchClick &dispatch);

// The status line at the bottom.
StatusBarWidgets BuildStatusBar(QWidget *parent);
