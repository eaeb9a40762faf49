#pragma once

#include "DispatchClick.h"

class QLabel;
class QStackedWidget;
class QWidget;
class TSpeedButton;

// The File panel: commands on the left, the About and Help pages on the right.
struct AppPanelWidgets {
    QWidget *AppPanel = nullptr;
    QWidget *Panel2 = nullptr;
    TSpeedButton *Bnt_AppPanel_Open = nullptr;
    TSpeedButton *Bnt_AppPanel_Close = nullptr;
    TSpeedButton *Bnt_AppPanel_Help = nullptr;
    TSpeedButton *Bnt_AppPanel_Settings = nullptr;
    TSpeedButton *Bnt_AppPanel_Batch = nullptr;
    TSpeedButton *Bnt_AppPanel_Update = nullptr;
    QStackedWidget *PageControl2 = nullptr;
    QWidget *TS_About = nullptr;
    QWidget *TS_Help = nullptr;
    QLabel *lbl_apppanel_about_appver_value = nullptr;
};

// Every button and link label of the panel goes to `dispatch`.
AppPanelWidgets BuildAppPanel(QWidget *parent, const DispatchClick &dispatch);
