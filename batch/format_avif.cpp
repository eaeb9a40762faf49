/*
 * An AVIF dialog built on the bare frame, whose panel click goes to an empty handler.
 */
#include "format_avif.h"

#include "Qor.Panel.h"

TFrm_Avif *Frm_Avif = nullptr;

TFrm_Avif::TFrm_Avif(QWidget *parent) : TFormatDialogFrame("Frm_Avif", "Frm_Avif", tr("AVIF Settings"), parent)
{
    connect(QorPanel1, &TQorPanel::OnClick, this, &TFrm_Avif::QorPanel1Click);
}
