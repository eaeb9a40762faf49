#pragma once

#include <QDialog>

// The AVIF saving dialog.
class TFrm_Avif : public QDialog {
    Q_OBJECT
public:
    explicit TFrm_Avif(QWidget *parent = nullptr);
};

extern TFrm_Avif *Frm_Avif;
