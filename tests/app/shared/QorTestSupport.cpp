/*
 * Implements the pixel helpers the control tests share: showing a window and waiting for it to be
 * exposed, taking images from the screen or by fresh painting, and comparing or bounding pixels.
 */
#include "QorTestSupport.h"

#include <QScreen>
#include <QTest>
#include <cstdlib>

namespace qortest {

void ShowExposed(QWidget &widget)
{
    widget.show();
    // Tests that read screen pixels cannot go on without an exposed window, so the process aborts
    // instead of failing later on blank images.
    if (!QTest::qWaitForWindowExposed(&widget))
        std::abort();
}

QImage ScreenImage(QWidget &widget)
{
    // The conversion to RGB32 lets pixelColor read the same format that Grab returns.
    return widget.screen()->grabWindow(widget.winId()).toImage().convertToFormat(QImage::Format_RGB32);
}

QImage Grab(QWidget &widget)
{
    return widget.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

std::string PixelName(const QImage &image, int x, int y)
{
    return image.pixelColor(x, y).name().toStdString();
}

bool PixelNear(const QImage &image, int x, int y, const QColor &color, int tolerance)
{
    const QColor pixel = image.pixelColor(x, y);
    return std::abs(pixel.red() - color.red()) <= tolerance && std::abs(pixel.green() - color.green()) <= tolerance &&
           std::abs(pixel.blue() - color.blue()) <= tolerance;
}

QRect InkBounds(const QImage &image, const QRect &area, const QColor &background)
{
    QRect bounds;
    const QRect clipped = area.intersected(image.rect());
    // Scans each pixel of the area clipped to the image; a tolerance of 60 per channel passes over
    // faint antialiased fringes, the union of one-pixel rectangles grows into the bounding box,
    // and it stays a null rectangle when nothing differs.
    for (int y = clipped.top(); y <= clipped.bottom(); ++y)
        for (int x = clipped.left(); x <= clipped.right(); ++x)
            if (!PixelNear(image, x, y, background, 60))
                bounds |= QRect(x, y, 1, 1);
    return bounds;
}

} // namespace qortest
