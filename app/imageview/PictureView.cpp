#include "PictureView.h"

#include <QPainter>
#include <QtMath>

namespace {

// The whole pixels a length of device pixels holds, where an edge may fall inside a pixel. A length meant
// whole (100 at 1.1) must not lose a pixel to rounding.
int WholePixels(qreal length)
{
    return qFloor(length + 1e-6);
}

} // namespace

QRect FittedPictureRect(const QSize &picture, const QSize &box, bool enlarge)
{
    if (picture.isEmpty() || box.isEmpty())
        return {};
    QSize size = picture;
    // A picture far longer than wide keeps a pixel across, which the scaling alone rounds away.
    if (enlarge || picture.width() > box.width() || picture.height() > box.height())
        size = picture.scaled(box, Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
    return QRect(QPoint((box.width() - size.width()) / 2, (box.height() - size.height()) / 2), size);
}

void DrawFitted(QPainter &painter, const TBGRABitmap &picture, const QSize &box, bool enlarge)
{
    // Widgets and images are painted through a scale and a shift only. The box starts at the device pixel
    // its corner rounds to, as the widget's own area does, and holds the whole pixels of its size.
    const QTransform toDevice = painter.deviceTransform();
    const QRectF deviceBox = toDevice.mapRect(QRectF(QPointF(0, 0), QSizeF(box)));
    const QPoint corner(qRound(deviceBox.left()), qRound(deviceBox.top()));
    const QSize pixels(WholePixels(deviceBox.width()), WholePixels(deviceBox.height()));
    const QSize pictureSize(picture.Width(), picture.Height());
    const QRect target = FittedPictureRect(pictureSize, pixels, enlarge).translated(corner);
    if (target.isEmpty())
        return;
    painter.save();
    painter.setWorldTransform(toDevice.inverted() * painter.worldTransform());
    painter.setRenderHint(QPainter::SmoothPixmapTransform, target.size() != pictureSize);
    painter.drawImage(target, picture.AsQImage());
    painter.restore();
}

QSize DevicePixelSize(const QWidget &widget)
{
    const qreal ratio = widget.devicePixelRatioF();
    return {WholePixels(widget.width() * ratio), WholePixels(widget.height() * ratio)};
}

TPictureView::TPictureView(bool enlarge, QWidget *parent)
    : QWidget(parent), enlarge_(enlarge), picture_(std::make_shared<TBGRABitmap>())
{
}

void TPictureView::SetPicture(std::shared_ptr<const TBGRABitmap> picture)
{
    picture_ = picture ? std::move(picture) : std::make_shared<TBGRABitmap>();
    update();
}

void TPictureView::SetPicture(const TBGRABitmap &picture)
{
    SetPicture(std::make_shared<TBGRABitmap>(picture));
}

void TPictureView::ClearPicture()
{
    SetPicture(nullptr);
}

void TPictureView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    DrawFitted(painter, *picture_, size(), enlarge_);
}
