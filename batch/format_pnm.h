#pragma once

#include "FormatOptionsDialog.h"

// Options of portable-map writing, section Format_PNM of the configuration file.
class TFrm_PNM : public TFormatSettingsDialog {
    Q_OBJECT
public:
    explicit TFrm_PNM(QWidget *parent = nullptr);

    // On: binary (raw) maps; off: text.
    TQorToogleButton *TB_Binary = nullptr;

protected:
    void LoadOptions(const TIniFile &config) override;
    void StoreOptions(TIniFile &config) const override;
};

extern TFrm_PNM *Frm_PNM;
