#pragma once

#include <QDialog>

// Options of WebP saving.
class TFrm_WEBP : public QDialog {
    Q_OBJECT
public:
    explicit TFrm_WEBP(QWidget *parent = nullptr);
};

extern TFrm_WEBP *Frm_WEBP;
