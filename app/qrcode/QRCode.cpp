/*
 * Turns text into QR code modules with libqrencode and shows them either as an SVG document or
 * painted in a widget. TBarcodeQR::SetText first sizes the text with Utf8Size and converts and
 * encodes it only when it fits QRCodeCapacity. EncodeQRCode copies the encoder's result into a
 * TQRMatrix, which QRCodeSvg and paintEvent both read, each adding a margin of QRQuietZone light
 * modules. An empty or overlong text leaves the matrix empty, and the widget then paints plain
 * white.
 */
#include "QRCode.h"

#include <QPainter>

#include <qrencode.h>

#include <memory>

// Sums bytes per UTF-16 unit: below 0x80 one, below 0x800 two, other non-surrogates three, a valid
// surrogate pair four; "aé€" followed by U+1F600 gives 1 + 2 + 3 + 4 = 10.
qsizetype Utf8Size(QStringView text)
{
    qsizetype size = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t unit = text[i].unicode();
        if (unit < 0x80) {
            size += 1;
        } else if (unit < 0x800) {
            size += 2;
        } else if (!QChar::isSurrogate(unit)) {
            size += 3;
        } else if (QChar::isHighSurrogate(unit) && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            size += 4;
            // Skips the low half so the pair is counted once.
            ++i;
        } else {
            // Qt writes a surrogate without its other half as "?".
            size += 1;
        }
    }
    return size;
}

std::optional<TQRMatrix> EncodeQRCode(const QByteArray &data)
{
    if (data.isEmpty() || data.size() > QRCodeCapacity)
        return std::nullopt;
    // Version 0 asks for the smallest version that holds the data.
    const std::unique_ptr<QRcode, decltype(&QRcode_free)> code(
        QRcode_encodeData(static_cast<int>(data.size()), reinterpret_cast<const unsigned char *>(data.constData()), 0,
                          QR_ECLEVEL_M),
        &QRcode_free);
    if (!code)
        return std::nullopt;
    // The encoder's data holds width × width bytes row by row; only bit 0 tells dark from light,
    // so the other bits are masked off.
    const int size = code->width;
    std::vector<bool> modules(static_cast<size_t>(size) * size);
    for (size_t i = 0; i < modules.size(); ++i)
        modules[i] = (code->data[i] & 1) != 0;
    return TQRMatrix(size, std::move(modules));
}

QByteArray QRCodeSvg(const TQRMatrix &code)
{
    const int side = code.Size() + 2 * QRQuietZone;
    QByteArray path;
    // Each horizontal run of dark modules becomes one rectangle, shifted by the quiet zone: dark
    // modules at x 0 to 2 of row 0 give "M4,4h3v1h-3z".
    for (int y = 0; y < code.Size(); ++y) {
        for (int x = 0; x < code.Size();) {
            if (!code.Dark(x, y)) {
                ++x;
                continue;
            }
            int run = 1;
            while (x + run < code.Size() && code.Dark(x + run, y))
                ++run;
            path += "M" + QByteArray::number(x + QRQuietZone) + "," + QByteArray::number(y + QRQuietZone) + "h" +
                    QByteArray::number(run) + "v1h-" + QByteArray::number(run) + "z";
            x += run;
        }
    }
    const QByteArray sideText = QByteArray::number(side);
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<svg xmlns=\"http://www.w3.org/2000/svg\" version=\"1.1\" width=\"" +
           sideText + "\" height=\"" + sideText + "\" viewBox=\"0 0 " + sideText + " " + sideText +
           "\" shape-rendering=\"crispEdges\">\n<rect width=\"" + sideText + "\" height=\"" + sideText +
           "\" fill=\"#ffffff\"/>\n<path fill=\"#000000\" d=\"" + path + "\"/>\n</svg>\n";
}

TBarcodeQR::TBarcodeQR(QWidget *parent) : QWidget(parent)
{
}

// The encoder works through all of its data before it finds that no version holds it, which for a pasted
// book takes seconds and a gigabyte.
void TBarcodeQR::SetText(const QString &text)
{
    text_ = text;
    textSize_ = Utf8Size(text);
    // Cleared first so that an overlong text does not keep showing the previous code.
    code_.reset();
    if (textSize_ <= QRCodeCapacity) {
        const QByteArray data = text.toUtf8();
        bytesEncoded_ += data.size();
        code_ = EncodeQRCode(data);
    }
    update();
}

void TBarcodeQR::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    if (!code_)
        return;
    const int modulesAcross = code_->Size() + 2 * QRQuietZone;
    // Whole pixels only: a 320 × 307 control showing a 21-module code spans 29 modules, so 307 /
    // 29 = 10 pixels each, a 290-pixel square whose code starts at (15 + 40, 8 + 40).
    const int pixelsPerModule = std::min(width(), height()) / modulesAcross;
    if (pixelsPerModule == 0)
        return;
    const int side = modulesAcross * pixelsPerModule;
    const QPoint origin((width() - side) / 2 + QRQuietZone * pixelsPerModule,
                        (height() - side) / 2 + QRQuietZone * pixelsPerModule);
    for (int y = 0; y < code_->Size(); ++y)
        for (int x = 0; x < code_->Size(); ++x)
            if (code_->Dark(x, y))
                painter.fillRect(origin.x() + x * pixelsPerModule, origin.y() + y * pixelsPerModule, pixelsPerModule,
                                 pixelsPerModule, Qt::black);
}
