/*
 * Defines the main window with its name, title and 950×600 starting size.
 */
#include "MainForm.h"

TAppFrm *AppFrm = nullptr;

TAppFrm::TAppFrm(QWidget *parent) : QWidget(parent)
{
    setObjectName("AppFrm");
    setWindowTitle("Qor :: Ferolux2");
    resize(950, 600);
}
