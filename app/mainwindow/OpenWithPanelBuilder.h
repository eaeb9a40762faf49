#pragma once

#include "DispatchClick.h"

class QScrollArea;
class QWidget;
class TSpeedButton;

// The floating "Open with" panel; the plugin loader puts one button per entry into ScrollBox3.
struct OpenWithPanelWidgets {
    QWidget *Panel_OpenWith = nullptr;
    QScrollArea *ScrollBox3 = nullptr;
    TSpeedButton *OpenWith_CancelBtn = nullptr;
};

// Built hidden at its place inside `parent`; the Cancel button goes to `dispatch`.
OpenWithPanelWidgets BuildOpenWithPanel(QWidget *parent, const DispatchClick &dispatch);
