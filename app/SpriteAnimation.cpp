/*
 * Plays a TAnimatedPicture over the picture view. Each paint draws the composed frame that is due
 * and starts a single-shot timer for the frame's remaining time. The timer's timeout calls update,
 * which paints again. A negative wait starts no timer, so a still picture is painted once.
 */
#include "SpriteAnimation.h"

#include "PictureView.h"

#include <QPainter>

TBGRASpriteAnimation::TBGRASpriteAnimation(QWidget *parent) : QWidget(parent)
{
    // paintEvent fills the whole rect itself, so Qt need not clear the background first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    nextFrame_.setSingleShot(true);
    connect(&nextFrame_, &QTimer::timeout, this, qOverload<>(&QWidget::update));
    hide();
}

void TBGRASpriteAnimation::Play(std::unique_ptr<TAnimatedPicture> animation)
{
    animation_ = std::move(animation);
    show();
    // Raising puts the sprite above the view's still picture.
    raise();
    update();
}

void TBGRASpriteAnimation::Stop()
{
    // Stopping the timer first means no queued repaint asks a released animation for a frame.
    hide();
    nextFrame_.stop();
    animation_.reset();
}

void TBGRASpriteAnimation::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // The view's still picture lies below; the frames' transparent parts must not let it show through.
    painter.fillRect(rect(), palette().color(QPalette::Window));
    if (!animation_)
        return;
    DrawFitted(painter, animation_->ComposedBitmap(), size(), false);
    const int wait = animation_->TimeUntilNextFrameMs();
    if (wait >= 0)
        nextFrame_.start(wait);
}
