#include "SpriteAnimation.h"

#include "PictureView.h"

#include <QPainter>
#include <algorithm>

namespace {

// Frames whose time is already up are drawn at this pace at most, so that a file of frames without delays
// cannot keep the event loop busy.
constexpr int ShortestFrameWaitMs = 10;

} // namespace

TBGRASpriteAnimation::TBGRASpriteAnimation(QWidget *parent) : QWidget(parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    nextFrame_.setSingleShot(true);
    connect(&nextFrame_, &QTimer::timeout, this, qOverload<>(&QWidget::update));
    hide();
}

void TBGRASpriteAnimation::Play(std::unique_ptr<TAnimatedPicture> animation)
{
    animation_ = std::move(animation);
    show();
    raise();
    update();
}

void TBGRASpriteAnimation::Stop()
{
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
        nextFrame_.start(std::max(wait, ShortestFrameWaitMs));
}
