#pragma once

#include <QWidget>

// The QR code window, shown on request, never modal.
class TQRForm : public QWidget {
    Q_OBJECT
public:
    explicit TQRForm(QWidget *parent = nullptr);
};

extern TQRForm *QRForm;
