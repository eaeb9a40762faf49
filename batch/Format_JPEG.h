#pragma once

#include "FormatOptionsDialog.h"

// Options of JPEG writing, section Format_JPEG of the configuration file.
class TFrm_JPEG : public TFormatSettingsDialog {
    Q_OBJECT
public:
    explicit TFrm_JPEG(QWidget *parent = nullptr);

    QSpinBox *SpinEdit_CompressionLevel = nullptr;
    TQorToogleButton *TB_GrayScale = nullptr;
    TQorToogleButton *TB_Progressive = nullptr;

protected:
    void LoadOptions(const TIniFile &config) override;
    void StoreOptions(TIniFile &config) const override;
};

extern TFrm_JPEG *Frm_JPEG;
