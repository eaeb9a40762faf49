#pragma once

#include <QDialog>

// Options of portable-map saving.
class TFrm_PNM : public QDialog {
    Q_OBJECT
public:
    explicit TFrm_PNM(QWidget *parent = nullptr);
};

extern TFrm_PNM *Frm_PNM;
