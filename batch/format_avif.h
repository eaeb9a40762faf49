#pragma once

#include "FormatOptionsDialog.h"

// The AVIF dialog has no options: its buttons and its panel do nothing, and it closes only through
// the window's own close control.
class TFrm_Avif : public TFormatDialogFrame {
    Q_OBJECT
public:
    explicit TFrm_Avif(QWidget *parent = nullptr);

    void QorPanel1Click() {}
};

extern TFrm_Avif *Frm_Avif;
