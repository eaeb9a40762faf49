#include "QRCode.h"

#include <QPainter>

#include <qrencode.h>

#include <memory>

std::optional<TQRMatrix> EncodeQRCode(const QString &text)
{
    const QByteArray bytes = text.toUtf8();
    if (bytes.isEmpty())
        return std::nullopt;
    // Version 0 asks for the smallest version that holds the data; too much data gives no code at all.
    const std::unique_ptr<QRcode, decltype(&QRcode_free)> code(
        QRcode_encodeData(static_cast<int>(bytes.size()), reinterpret_cast<const unsigned char *>(bytes.constData()), 0,
                          QR_ECLEVEL_M),
        &QRcode_free);
    if (!code)
        return std::nullopt;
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

void TBarcodeQR::SetText(const QString &text)
{
    text_ = text;
    code_ = EncodeQRCode(text);
    update();
}

void TBarcodeQR::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    if (!code_)
        return;
    const int modulesAcross = code_->Size() + 2 * QRQuietZone;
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
