/*
 * A PNM dialog with one switch, binary against text, stored under key Binary in section
 * Format_PNM.
 */
#include "format_pnm.h"

#include "IniFile.h"
#include "Qor.ToogleButton.h"

TFrm_PNM *Frm_PNM = nullptr;

namespace {
const QString Section = QStringLiteral("Format_PNM");
}

TFrm_PNM::TFrm_PNM(QWidget *parent) : TFormatSettingsDialog("Frm_PNM", "Frm_PNM", tr("PNM Settings"), parent)
{
    TB_Binary = AddSwitch("TB_Binary", tr("ASCII / Binary"));
}

void TFrm_PNM::LoadOptions(const TIniFile &config)
{
    // A missing key gives true, so new configurations write binary maps.
    TB_Binary->SetChecked(config.ReadBool(Section, "Binary", true));
}

void TFrm_PNM::StoreOptions(TIniFile &config) const
{
    config.WriteBool(Section, "Binary", TB_Binary->Checked());
}
