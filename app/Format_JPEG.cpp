/*
 * Defines the JPEG options dialog and its global pointer, initially null.
 */
#include "Format_JPEG.h"

TFrm_JPEG *Frm_JPEG = nullptr;

TFrm_JPEG::TFrm_JPEG(QWidget *parent) : QDialog(parent)
{
    setObjectName("Frm_JPEG");
}
