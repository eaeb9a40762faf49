/*
 * Draws the main window's icons in code rather than loading picture files. DrawIcon prepares a
 * transparent square and a painter with the shared light pen and no brush, then hands the painter
 * to one Paint function, which traces its shape on a 24-unit grid. The Make functions put the
 * drawn images into image lists in the same order as the header's entry enums, so an enum value
 * picks its picture by position. Paint functions that fill set their own brush; a following shape
 * that must stay open needs NoBrush set again.
 */
#include "AppIcons.h"

#include <QPainter>
#include <QPainterPath>
#include <functional>

namespace {

// The one colour of every icon, used both for the pen and for filled shapes, so outlines and fills
// match.
const QColor IconInk(225, 225, 225);

// The image is cleared to transparent so only the strokes show on the button's own ground.
// Coordinates are not scaled: at size 16 a shape must lie within 16 units, as PaintCheckMark's do
// (largest x 13, largest y 11.5).
QImage DrawIcon(int size, const std::function<void(QPainter &)> &draw)
{
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(IconInk, 1.5));
    painter.setBrush(Qt::NoBrush);
    draw(painter);
    return image;
}

// A framed landscape: a sun over a hill.
void PaintImageView(QPainter &painter)
{
    // The frame spans 2.5 to 21.5 across and 4.5 to 19.5 down; the sun and the hill's points lie
    // inside it.
    painter.drawRoundedRect(QRectF(2.5, 4.5, 19, 15), 2, 2);
    painter.drawEllipse(QPointF(8, 9.5), 2, 2);
    QPainterPath hill;
    hill.moveTo(3.5, 18.5);
    hill.lineTo(10, 12);
    hill.lineTo(13.5, 15.5);
    hill.lineTo(16, 13);
    hill.lineTo(20.5, 17.5);
    painter.drawPath(hill);
}

void PaintFolder(QPainter &painter)
{
    QPainterPath folder;
    folder.moveTo(2.5, 6.5);
    folder.lineTo(9.5, 6.5);
    folder.lineTo(11.5, 8.5);
    folder.lineTo(21.5, 8.5);
    folder.lineTo(21.5, 19.5);
    folder.lineTo(2.5, 19.5);
    folder.closeSubpath();
    painter.drawPath(folder);
    painter.drawLine(QPointF(2.5, 11.5), QPointF(21.5, 11.5));
}

// Three finder squares and a few modules, as on every QR code.
void PaintQRCode(QPainter &painter)
{
    // Each finder is a 7-unit outlined square with a 2-unit filled centre set in by 2.5. They sit
    // in three corners, leaving the bottom right (15 to 21) for the modules.
    for (const QPointF corner : {QPointF(2.5, 2.5), QPointF(14.5, 2.5), QPointF(2.5, 14.5)}) {
        painter.drawRect(QRectF(corner, QSizeF(7, 7)));
        painter.fillRect(QRectF(corner + QPointF(2.5, 2.5), QSizeF(2, 2)), IconInk);
    }
    // Five 2-unit squares in a dice-five pattern fill the free corner.
    for (const QPointF module : {QPointF(15, 15), QPointF(19, 15), QPointF(17, 17), QPointF(15, 19), QPointF(19, 19)})
        painter.fillRect(QRectF(module, QSizeF(2, 2)), IconInk);
}

void PaintPlayer(QPainter &painter)
{
    // The brush fills the triangle; nothing is drawn after it, so the brush is not reset.
    painter.setBrush(IconInk);
    painter.drawPolygon(QPolygonF({QPointF(7, 4), QPointF(19, 12), QPointF(7, 20)}));
}

void PaintPause(QPainter &painter)
{
    painter.fillRect(QRectF(7, 5, 3.5, 14), IconInk);
    painter.fillRect(QRectF(13.5, 5, 3.5, 14), IconInk);
}

void PaintStop(QPainter &painter)
{
    painter.fillRect(QRectF(6, 6, 12, 12), IconInk);
}

// A loudspeaker, with sound waves or struck through.
void PaintSpeaker(QPainter &painter)
{
    // The cone is filled; NoBrush is put back afterwards so that callers drawing after it start
    // from DrawIcon's open-shape setup.
    painter.setBrush(IconInk);
    painter.drawPolygon(QPolygonF({QPointF(3.5, 9.5), QPointF(7.5, 9.5), QPointF(12.5, 5), QPointF(12.5, 19),
                                   QPointF(7.5, 14.5), QPointF(3.5, 14.5)}));
    painter.setBrush(Qt::NoBrush);
}

void PaintSoundOn(QPainter &painter)
{
    PaintSpeaker(painter);
    // Qt counts arc angles in sixteenths of a degree: a start of -60 and a span of 120 degrees
    // give an arc from -60 to 60 degrees, opening to the right of the cone. The second, larger
    // rectangle gives the outer wave.
    painter.drawArc(QRectF(11, 8, 6, 8), -60 * 16, 120 * 16);
    painter.drawArc(QRectF(11, 5, 10, 14), -60 * 16, 120 * 16);
}

void PaintSoundOff(QPainter &painter)
{
    PaintSpeaker(painter);
    painter.drawLine(QPointF(15, 9), QPointF(21, 15));
    painter.drawLine(QPointF(21, 9), QPointF(15, 15));
}

void PaintCheckMark(QPainter &painter)
{
    // A 2-wide pen, heavier than the usual 1.5, keeps the mark legible at 16 pixels.
    painter.setPen(QPen(IconInk, 2));
    painter.drawPolyline(QPolygonF({QPointF(3, 8), QPointF(6.5, 11.5), QPointF(13, 4)}));
}

void PaintSave(QPainter &painter)
{
    painter.drawRoundedRect(QRectF(3.5, 3.5, 17, 17), 2, 2);
    painter.drawRect(QRectF(7.5, 3.5, 9, 6));
    painter.drawRect(QRectF(6.5, 13.5, 11, 7));
}

void PaintScrollBars(QPainter &painter)
{
    painter.drawRect(QRectF(3.5, 3.5, 17, 17));
    painter.fillRect(QRectF(17, 6, 2, 7), IconInk);
    painter.fillRect(QRectF(6, 17, 7, 2), IconInk);
}

void PaintPrinter(QPainter &painter)
{
    painter.drawRect(QRectF(7.5, 3.5, 9, 6));
    painter.drawRoundedRect(QRectF(3.5, 9.5, 17, 8), 1.5, 1.5);
    painter.drawRect(QRectF(7.5, 14.5, 9, 6));
}

// A folder lying open: its front flap tilted down.
void PaintOpenFolder(QPainter &painter)
{
    QPainterPath back;
    back.moveTo(2.5, 19.5);
    back.lineTo(2.5, 6.5);
    back.lineTo(9.5, 6.5);
    back.lineTo(11.5, 8.5);
    back.lineTo(19.5, 8.5);
    back.lineTo(19.5, 11.5);
    painter.drawPath(back);
    // The front flap is drawn with no brush, so the back's lines show through it.
    painter.drawPolygon(QPolygonF({QPointF(2.5, 19.5), QPointF(6.5, 11.5), QPointF(22.5, 11.5), QPointF(18.5, 19.5)}));
}

// A sheet with its top-right corner folded.
void PaintFile(QPainter &painter)
{
    painter.drawPolygon(QPolygonF(
        {QPointF(5.5, 2.5), QPointF(14.5, 2.5), QPointF(19.5, 7.5), QPointF(19.5, 21.5), QPointF(5.5, 21.5)}));
    painter.drawPolyline(QPolygonF({QPointF(14.5, 2.5), QPointF(14.5, 7.5), QPointF(19.5, 7.5)}));
}

void PaintCamera(QPainter &painter)
{
    painter.drawRoundedRect(QRectF(2.5, 7.5, 19, 13), 2, 2);
    painter.drawRect(QRectF(8.5, 4.5, 7, 3));
    painter.drawEllipse(QPointF(12, 14), 3.5, 3.5);
}

void PaintFlash(QPainter &painter)
{
    painter.setBrush(IconInk);
    painter.drawPolygon(QPolygonF({QPointF(14, 2), QPointF(6, 13), QPointF(11, 13), QPointF(9, 22), QPointF(18, 10),
                                   QPointF(13, 10), QPointF(16, 2)}));
}

// A mode dial: a ring with a pointer at the top.
void PaintExposureProgram(QPainter &painter)
{
    painter.drawEllipse(QPointF(12, 13), 8.5, 8.5);
    painter.drawEllipse(QPointF(12, 13), 4, 4);
    painter.drawLine(QPointF(12, 2), QPointF(12, 6));
}

// A frame with a centre spot and the corner marks of a metering field.
void PaintMetering(QPainter &painter)
{
    painter.drawRect(QRectF(3.5, 5.5, 17, 13));
    // The brush fills only the centre spot; it is cleared again so the outer ring stays an open
    // circle, since drawEllipse fills with the current brush.
    painter.setBrush(IconInk);
    painter.drawEllipse(QPointF(12, 12), 2.5, 2.5);
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(QPointF(12, 12), 5.5, 5.5);
}

} // namespace

// The order follows ImageViewIconEntry, so IconOpen shows the folder picture.
TImageList MakeImageViewIcons()
{
    TImageList list(24, 24);
    const std::function<void(QPainter &)> paints[] = {
        PaintFolder,
        PaintSave,
        PaintScrollBars,
        PaintPrinter,
    };
    for (const auto &paint : paints)
        list.Add({DrawIcon(24, paint)});
    return list;
}

// The order follows AppImgList16Entry, 17 entries. Some pictures appear twice because two entries
// share them: IconExplorer and IconFolder, IconOpenFolder and IconPlayerOpen, and IconPlayer and
// IconPlay.
TImageList MakeAppImgList16()
{
    TImageList list(24, 24);
    for (const auto paint : {PaintImageView, PaintFolder, PaintQRCode, PaintPlayer, PaintFolder, PaintOpenFolder,
                             PaintFile, PaintCamera, PaintFlash, PaintExposureProgram, PaintMetering, PaintOpenFolder,
                             PaintPlayer, PaintPause, PaintStop, PaintSoundOn, PaintSoundOff})
        list.Add({DrawIcon(24, paint)});
    return list;
}

// The list is left without pictures. Only its width is read, as the caption indent in
// BuildPopupMenu.
TImageList MakeImageList1()
{
    return TImageList(15, 15);
}

// Holds only the check mark, at entry 0, drawn at 16 rather than 24.
TImageList MakeImgList16()
{
    TImageList list(16, 16);
    list.Add({DrawIcon(16, PaintCheckMark)});
    return list;
}

int AppImgList16GetWidthForPPI(int imageWidth, int pixelsPerInch)
{
    // Integer arithmetic truncates the result. For example, 24 at 144 ppi gives 36, and 24 at 110
    // ppi gives 2640 / 96 = 27.
    return imageWidth * pixelsPerInch / 96;
}
