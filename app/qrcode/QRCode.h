#pragma once

#include <QByteArray>
#include <QString>
#include <QWidget>

#include <optional>
#include <vector>

// The modules of a QR code, row by row, true for dark.
class TQRMatrix {
public:
    TQRMatrix(int size, std::vector<bool> modules) : size_(size), modules_(std::move(modules)) {}

    int Size() const { return size_; }
    bool Dark(int x, int y) const { return modules_[static_cast<size_t>(y) * size_ + x]; }

private:
    int size_;
    std::vector<bool> modules_;
};

// Light modules kept around the code so that readers find its edges.
constexpr int QRQuietZone = 4;

// The code of `text` as UTF-8 bytes in 8-bit mode, at error-correction level M and the smallest version
// that holds it. Nothing for an empty text or one too long for any version.
std::optional<TQRMatrix> EncodeQRCode(const QString &text);

// The code as an SVG document: a white square with the quiet zone and the dark modules as runs of
// squares, one user unit per module.
QByteArray QRCodeSvg(const TQRMatrix &code);

// The QR code control: shows the code of its text, dark on white, in whole pixels per module and
// centred; plain white when its text has no code.
class TBarcodeQR : public QWidget {
    Q_OBJECT
public:
    explicit TBarcodeQR(QWidget *parent = nullptr);

    QString Text() const { return text_; }
    void SetText(const QString &text);
    const std::optional<TQRMatrix> &Code() const { return code_; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString text_;
    std::optional<TQRMatrix> code_;
};
