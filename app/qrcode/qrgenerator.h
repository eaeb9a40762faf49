#pragma once

#include <QWidget>

class QLabel;
class QPlainTextEdit;
class TBarcodeQR;
class TSpeedButton;

// The QR code window, shown on request, never modal: the memo's text becomes a code when "Create QR
// Code" is pressed, and the code is saved as SVG. Closing only hides the window, which keeps its text
// and code.
class TQRForm : public QWidget {
    Q_OBJECT
public:
    explicit TQRForm(QWidget *parent = nullptr);

    QLabel *Label1 = nullptr;
    QPlainTextEdit *Memo1 = nullptr;
    TBarcodeQR *BarcodeQR1 = nullptr;
    TSpeedButton *BGRASpeedButton1 = nullptr;
    TSpeedButton *BGRASpeedButton2 = nullptr;

    // The code of the memo's whole text; a text too long for a code is reported.
    void BGRASpeedButton1Click();
    // Writes the code as an SVG file under a name the user chooses.
    void BGRASpeedButton2Click();

private:
    QString NoCodeMessage() const;
};

extern TQRForm *QRForm;
