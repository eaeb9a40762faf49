/*
 * Paints the splash background at any size: a vertical sky gradient, a moon with a soft glow, two
 * jagged ridges and a translucent frame inset by 18 pixels. Positions and radii scale with width
 * and height.
 */
#include "SplashPicture.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

QPixmap SplashPicture(int width, int height)
{
    QPixmap picture(width, height);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);

    QLinearGradient sky(0, 0, 0, height);
    sky.setColorAt(0.0, QColor(0x10, 0x14, 0x2a));
    sky.setColorAt(0.7, QColor(0x3a, 0x2a, 0x4a));
    sky.setColorAt(1.0, QColor(0x05, 0x05, 0x08));
    // The sky covers every pixel of the pixmap, which was created unfilled.
    painter.fillRect(picture.rect(), sky);

    const QPointF moon(width * 0.22, height * 0.30);
    QRadialGradient glow(moon, height * 0.22);
    glow.setColorAt(0.0, QColor(255, 236, 200, 150));
    glow.setColorAt(1.0, QColor(255, 236, 200, 0));
    painter.setPen(Qt::NoPen);
    painter.setBrush(glow);
    painter.drawEllipse(moon, height * 0.22, height * 0.22);
    painter.setBrush(QColor(0xf4, 0xe9, 0xd2));
    painter.drawEllipse(moon, height * 0.06, height * 0.06);

    const auto ridge = [&](double base, double peak, const QColor &colour, double shift) {
        QPainterPath path;
        path.moveTo(0, height);
        for (int step = 0; step <= 8; ++step) {
            const double x = width * step / 8.0;
            // Even steps (after the shift) reach the full peak and odd ones 45% of it. The second
            // ridge, shifted by 1, peaks where the first dips; the first ridge's step 0 reaches
            // 0.80 − 0.20 = 0.60 of the height.
            const double rise = ((step + static_cast<int>(shift)) % 2 == 0) ? peak : peak * 0.45;
            path.lineTo(x, height * base - height * rise);
        }
        path.lineTo(width, height);
        path.closeSubpath();
        painter.setBrush(colour);
        painter.drawPath(path);
    };
    ridge(0.80, 0.20, QColor(0x2a, 0x24, 0x3c), 0);
    ridge(0.92, 0.14, QColor(0x14, 0x12, 0x1e), 1);

    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(QColor(0xd8, 0xd8, 0xd8, 90), 6));
    painter.drawRect(QRectF(18, 18, width - 36, height - 36));
    return picture;
}
