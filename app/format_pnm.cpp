/*
 * Defines the dialog's global pointer, which starts null, and names the dialog.
 */
#include "format_pnm.h"

TFrm_PNM *Frm_PNM = nullptr;

TFrm_PNM::TFrm_PNM(QWidget *parent) : QDialog(parent)
{
    setObjectName("Frm_PNM");
}
