#pragma once

#include "FormatOptionsDialog.h"

// Options of WebP writing, section Format_WEBP of the configuration file.
class TFrm_WEBP : public TFormatSettingsDialog {
    Q_OBJECT
public:
    explicit TFrm_WEBP(QWidget *parent = nullptr);

    QSpinBox *SpinEdit_CompressionLevel = nullptr;
    // Switches lossless writing, whatever its name says.
    TQorToogleButton *TB_GrayScale = nullptr;

protected:
    void LoadOptions(const TIniFile &config) override;
    void StoreOptions(TIniFile &config) const override;
};

extern TFrm_WEBP *Frm_WEBP;
