#include "SpriteAnimation.h"

#include "FileHelpers.h"
#include "PictureView.h"
#include "UserPrompts.h"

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

void TBGRASpriteAnimation::Play(std::unique_ptr<TAnimatedPicture> animation, const QString &fileName)
{
    animation_ = std::move(animation);
    fileName_ = fileName;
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
    int wait = -1;
    try {
        DrawFitted(painter, animation_->ComposedBitmap(), size(), false);
        wait = animation_->TimeUntilNextFrameMs();
    } catch (const std::exception &error) {
        StopAfterFailure(FailureText(error));
        return;
    }
    if (wait >= 0)
        nextFrame_.start(std::max(wait, ShortestFrameWaitMs));
}

void TBGRASpriteAnimation::StopAfterFailure(const QString &reason)
{
    const QString text = tr("The animation of \"%1\" stopped:\n%2").arg(DisplayedFileNameInText(fileName_), reason);
    // Hidden at once, so that no further paint asks for the frame that failed.
    Stop();
    QTimer::singleShot(0, this, [text] { Prompts().ShowMessage(text); });
}
