/*
 * Defines the dialog's global pointer, which starts null, and names the dialog.
 */
#include "format_avif.h"

TFrm_Avif *Frm_Avif = nullptr;

TFrm_Avif::TFrm_Avif(QWidget *parent) : QDialog(parent)
{
    setObjectName("Frm_Avif");
}
