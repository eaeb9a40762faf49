/*
 * A JPEG options dialog with a quality edit and switches for grayscale and progressive output.
 * They are kept in section Format_JPEG, and missing keys give quality 100 with both switches off.
 */
#include "Format_JPEG.h"

#include "IniFile.h"
#include "Qor.ToogleButton.h"

#include <QSpinBox>

TFrm_JPEG *Frm_JPEG = nullptr;

namespace {
const QString Section = QStringLiteral("Format_JPEG");
}

TFrm_JPEG::TFrm_JPEG(QWidget *parent)
    : TFormatSettingsDialog("Frm_JPEG", tr("JPEG Settings"), tr("JPEG Settings"), parent)
{
    SpinEdit_CompressionLevel = AddQualityEdit(tr("Compresion level"));
    TB_GrayScale = AddSwitch("TB_GrayScale", tr("Save as grayscale"));
    TB_Progressive = AddSwitch("TB_Progressive", tr("Save as progressive"));
    // Called last, after the widgets exist and before any show.
    ShowAsToolWindow();
}

void TFrm_JPEG::LoadOptions(const TIniFile &config)
{
    SpinEdit_CompressionLevel->setValue(config.ReadInteger(Section, "Compression_Level", 100));
    TB_GrayScale->SetChecked(config.ReadBool(Section, "GrayScale", false));
    TB_Progressive->SetChecked(config.ReadBool(Section, "Progressive", false));
    // Runs after the values are set, on every load.
    UseWindowTextColour(SpinEdit_CompressionLevel);
}

void TFrm_JPEG::StoreOptions(TIniFile &config) const
{
    config.WriteInteger(Section, "Compression_Level", SpinEdit_CompressionLevel->value());
    config.WriteBool(Section, "GrayScale", TB_GrayScale->Checked());
    config.WriteBool(Section, "Progressive", TB_Progressive->Checked());
}
