/*
 * Declares the main window class and its global pointer.
 */
#pragma once

#include <QWidget>

// The main window.
class TAppFrm : public QWidget {
    Q_OBJECT
public:
    explicit TAppFrm(QWidget *parent = nullptr);
};

extern TAppFrm *AppFrm;
