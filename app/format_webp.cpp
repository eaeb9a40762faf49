/*
 * Defines the dialog's global pointer, which starts null, and names the dialog.
 */
#include "format_webp.h"

TFrm_WEBP *Frm_WEBP = nullptr;

TFrm_WEBP::TFrm_WEBP(QWidget *parent) : QDialog(parent)
{
    setObjectName("Frm_WEBP");
}
