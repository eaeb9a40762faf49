#pragma once

#include <QDialog>

// Options of JPEG saving.
class TFrm_JPEG : public QDialog {
    Q_OBJECT
public:
    explicit TFrm_JPEG(QWidget *parent = nullptr);
};

extern TFrm_JPEG *Frm_JPEG;
