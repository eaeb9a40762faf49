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

// The most bytes a code holds: version 40 at error-correction level M in 8-bit mode.
constexpr qsizetype QRCodeCapacity = 2331;

// The bytes `text` takes as UTF-8, counted without converting it.
qsizetype Utf8Size(QStringView text);

// The code of `data` in 8-bit mode, at error-correction level M and the smallest version that holds it.
// Nothing for empty data or more than QRCodeCapacity bytes.
std::optional<TQRMatrix> EncodeQRCode(const QByteArray &data);

// The code as an SVG document: a white square with the quiet zone and the dark modules as runs of
// squares, one user unit per module.
QByteArray QRCodeSvg(const TQRMatrix &code);

// The QR code control: shows the code of its text as UTF-8, dark on white, in whole pixels per module and
// centred; plain white when its text has no code. A text of more bytes than a code holds is refused on its
// length alone, before anything is converted or encoded.
class TBarcodeQR : public QWidget {
    Q_OBJECT
public:
    explicit TBarcodeQR(QWidget *parent = nullptr);

    QString Text() const { return text_; }
    void SetText(const QString &text);
    // The bytes the text takes as UTF-8.
    qsizetype TextSize() const { return textSize_; }
    const std::optional<TQRMatrix> &Code() const { return code_; }
    // The bytes handed to the encoder since the control was made, for tests that check that a text too
    // long is refused without being encoded.
    qint64 BytesEncoded() const { return bytesEncoded_; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString text_;
    qsizetype textSize_ = 0;
    std::optional<TQRMatrix> code_;
    qint64 bytesEncoded_ = 0;
};
