#include "PictureView.h"

#include <QPainter>

QRect FittedPictureRect(const QSize &picture, const QSize &box, bool enlarge)
{
    if (picture.isEmpty() || box.isEmpty())
        return {};
    QSize size = picture;
    if (enlarge || picture.width() > box.width() || picture.height() > box.height())
        size = picture.scaled(box, Qt::KeepAspectRatio);
    return QRect(QPoint((box.width() - size.width()) / 2, (box.height() - size.height()) / 2), size);
}

void DrawFitted(QPainter &painter, const TBGRABitmap &picture, const QSize &box, bool enlarge)
{
    const QSize pictureSize(picture.Width(), picture.Height());
    const QRect target = FittedPictureRect(pictureSize, box, enlarge);
    if (target.isEmpty())
        return;
    painter.setRenderHint(QPainter::SmoothPixmapTransform, target.size() != pictureSize);
    painter.drawImage(target, picture.AsQImage());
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
