/*
 * A WebP dialog with a quality edit and a lossless switch, kept in section Format_WEBP under keys
 * Quality and Lossless.
 */
#include "format_webp.h"

#include "IniFile.h"
#include "Qor.ToogleButton.h"

#include <QSpinBox>

TFrm_WEBP *Frm_WEBP = nullptr;

namespace {
const QString Section = QStringLiteral("Format_WEBP");
}

TFrm_WEBP::TFrm_WEBP(QWidget *parent)
    : TFormatSettingsDialog("Frm_WEBP", tr("WEBP Settings"), tr("WEBP Settings"), parent)
{
    SpinEdit_CompressionLevel = AddQualityEdit(tr("Quality"));
    // The lossless switch sits in the field named TB_GrayScale, and load and store use it under
    // the key Lossless.
    TB_GrayScale = AddSwitch("TB_GrayScale", tr("Lossless"));
    ShowAsToolWindow();
}

void TFrm_WEBP::LoadOptions(const TIniFile &config)
{
    // A missing key gives 100. Values outside 20 to 100 are clamped by the edit and written back
    // clamped on OK.
    SpinEdit_CompressionLevel->setValue(config.ReadInteger(Section, "Quality", 100));
    TB_GrayScale->SetChecked(config.ReadBool(Section, "Lossless", false));
    UseWindowTextColour(SpinEdit_CompressionLevel);
}

void TFrm_WEBP::StoreOptions(TIniFile &config) const
{
    config.WriteInteger(Section, "Quality", SpinEdit_CompressionLevel->value());
    config.WriteBool(Section, "Lossless", TB_GrayScale->Checked());
}
