/*
 * Defines the window's global pointer and a constructor that only names it.
 */
#include "qrgenerator.h"

TQRForm *QRForm = nullptr;

TQRForm::TQRForm(QWidget *parent) : QWidget(parent)
{
    setObjectName("QRForm");
}
