// Composition of TBGRAAnimatedGif: the clock, frame stepping by disposal and draw mode, and the
// composed picture at any size.
#include "BGRAAnimatedGif.h"

#include "BGRADrawing.h"
#include "BGRAResample.h"

#include <QPainter>
#include <cmath>

namespace {

constexpr TColor Silver = 0xC0C0C0;

// Flattens the composition over an opaque fill of the given colour; translucent pixels blend with
// it, so the result has no transparency.
QImage OverColor(const TBGRABitmap &composition, TColor background)
{
    QImage result(composition.Width(), composition.Height(), QImage::Format_ARGB32);
    const TBGRAPixel b = ColorToBGRA(background);
    result.fill(QColor(b.red, b.green, b.blue));
    QPainter painter(&result);
    painter.drawImage(0, 0, composition.AsQImage());
    return result;
}

} // namespace

TBGRABitmap &TBGRAAnimatedGif::RenderComposition(int width, int height)
{
    // The requested frame is kept across the cache reset, so a pending SetCurrentFrame still
    // applies.
    if (currentFrame_ >= CountFrames()) {
        // The frame composed last was deleted: start over from a clean canvas.
        const int requested = requestedFrame_;
        DiscardRenderCache();
        requestedFrame_ = requested;
    }
    if (!compositionCanvas_) {
        // A new bitmap is transparent already.
        if (frames_.empty() && BackgroundColor != clNone)
            compositionCanvas_ = std::make_shared<TBGRABitmap>(width_, height_, ColorToBGRA(BackgroundColor));
        else
            compositionCanvas_ = std::make_shared<TBGRABitmap>(width_, height_);
        imageChanged_ = true;
    }
    if (!frames_.empty()) {
        // Frames are stepped one by one from the current frame to the target, wrapping after the
        // last, because each result depends on the disposals before it. With five frames, current
        // 3 and target 1, the steps show 4, 0, 1.
        const int target = ChooseTargetFrame();
        while (currentFrame_ != target)
            StepToNextFrame();
    }
    scaledComposition_.reset();
    // At the native size the scaled picture is the canvas itself, shared. Any other size gets a
    // resampled copy, for example a 100x80 canvas drawn at 200x160.
    if (compositionCanvas_->Width() == width && compositionCanvas_->Height() == height)
        scaledComposition_ = compositionCanvas_;
    else
        scaledComposition_ = std::make_shared<TBGRABitmap>(FineResample(*compositionCanvas_, width, height));
    return *scaledComposition_;
}

int TBGRAAnimatedGif::ChooseTargetFrame()
{
    // A request jumps to its frame and restarts the clock, and the very first composition starts
    // at frame 0. Otherwise the elapsed time, not counted while paused, is folded into one
    // animation period and spent frame by frame.
    const double now = clock_();
    int target = 0;
    if (requestedFrame_ >= 0) {
        target = requestedFrame_;
        timeAccumulator_ = 0;
        requestedFrame_ = -1;
    } else if (currentFrame_ == -1) {
        timeAccumulator_ = 0;
        previousDisposeMode_ = TDisposeMode::dmNone;
    } else {
        if (!paused_)
            timeAccumulator_ += now - lastUpdateTime_;
        if (totalAnimationTime_ > 0) {
            // Example: a total of 300 ms with 750 ms accumulated gives 2.5 periods, leaving 150
            // ms.
            const double periods = timeAccumulator_ / static_cast<double>(totalAnimationTime_);
            timeAccumulator_ = (periods - std::floor(periods)) * static_cast<double>(totalAnimationTime_);
        }
        const int count = CountFrames();
        const auto loopLimitReached = [this] { return LoopCount != 0 && LoopDone >= LoopCount; };
        int i = currentFrame_;
        // With delays of 100 ms, frame 0 current and 150 ms accumulated, frame 0 uses 100 ms and
        // frame 1 is chosen with 50 ms in hand.
        for (;;) {
            const int32_t delay = frames_[static_cast<size_t>(i)].DelayMs;
            if (timeAccumulator_ <= delay) {
                target = i;
                break;
            }
            timeAccumulator_ -= delay;
            if (i + 1 >= count) {
                // Once the loop count is used up, playing stops on the last frame.
                if (LoopCount != 0 && LoopDone >= LoopCount - 1) {
                    LoopDone = LoopCount;
                    target = i;
                    break;
                }
                ++LoopDone;
                i = 0;
            } else {
                ++i;
            }
            // Coming back round to the current frame, as when every delay is zero, ends the walk
            // with one frame of progress, or none once the loops are used up.
            if (i == currentFrame_) {
                target = loopLimitReached() ? currentFrame_ : (currentFrame_ + 1) % count;
                break;
            }
        }
    }
    // This is updated even while paused, so resuming does not count the paused time.
    lastUpdateTime_ = now;
    return target;
}

void TBGRAAnimatedGif::StepToNextFrame()
{
    TBGRABitmap &canvas = *compositionCanvas_;
    // The disposal of the frame shown so far applies first. Erase-area clears its rectangle, erase
    // clears everything, and restore puts back the picture saved before that frame was drawn;
    // wrapping to frame 0 forces a full erase.
    if (previousDisposeMode_ == TDisposeMode::dmEraseArea && currentFrame_ >= 0) {
        const TGifSubImage &shown = frames_[static_cast<size_t>(currentFrame_)];
        FillRectSet(canvas,
                    {shown.Position.X, shown.Position.Y, shown.Position.X + shown.Image->Width(),
                     shown.Position.Y + shown.Image->Height()},
                    BGRAPixelTransparent);
    }
    ++currentFrame_;
    if (currentFrame_ >= CountFrames()) {
        currentFrame_ = 0;
        previousDisposeMode_ = TDisposeMode::dmErase;
    }
    if (previousDisposeMode_ == TDisposeMode::dmErase)
        canvas.Fill(BGRAPixelTransparent);
    else if (previousDisposeMode_ == TDisposeMode::dmRestore && restoreCopy_)
        PutImage(canvas, 0, 0, *restoreCopy_, TDrawMode::dmSet);

    const TGifSubImage &frame = frames_[static_cast<size_t>(currentFrame_)];
    // A frame that is to be restored later saves the canvas as it is before the frame draws on it.
    if (frame.DisposeMode == TDisposeMode::dmRestore) {
        if (!restoreCopy_)
            restoreCopy_ = std::make_unique<TBGRABitmap>(width_, height_);
        PutImage(*restoreCopy_, 0, 0, canvas, TDrawMode::dmSet);
    }
    PutImage(canvas, frame.Position.X, frame.Position.Y, *frame.Image, frame.DrawMode);
    previousDisposeMode_ = frame.DisposeMode;
    imageChanged_ = true;
}

int TBGRAAnimatedGif::TimeUntilNextFrameMs()
{
    // With fewer than two frames the answer is a minute. A pending request, or no valid current
    // frame, gives 0, meaning the next frame is due now.
    if (CountFrames() < 2)
        return 60000;
    if (requestedFrame_ >= 0 || currentFrame_ < 0 || currentFrame_ >= CountFrames())
        return 0;
    double elapsed = timeAccumulator_;
    if (!paused_)
        elapsed += clock_() - lastUpdateTime_;
    const int32_t delay = frames_[static_cast<size_t>(currentFrame_)].DelayMs;
    if (delay <= elapsed)
        return 0;
    return static_cast<int>(std::nearbyint(delay - timeAccumulator_));
}

QImage TBGRAAnimatedGif::ComposedGuiBitmap()
{
    // copy() gives the caller pixels of its own, not tied to the composition bitmap.
    return ComposedBitmap().AsQImage().copy();
}

QImage TBGRAAnimatedGif::ComposedBitmapCopy(TColor background)
{
    return OverColor(ComposedBitmap(), background);
}

void TBGRAAnimatedGif::CopyInto(QImage &destination)
{
    const TBGRABitmap &composition = ComposedBitmap();
    // Pixels with alpha under 128 become fully transparent, and the rest are the composition over
    // silver, opaque. So alpha 200 keeps its blended colour, while alpha 100 is dropped.
    destination = OverColor(composition, Silver);
    for (int y = 0; y < composition.Height(); ++y) {
        const TBGRAPixel *source = composition.ScanLine(y);
        auto *target = reinterpret_cast<QRgb *>(destination.scanLine(y));
        for (int x = 0; x < composition.Width(); ++x)
            if (source[x].alpha < 128)
                target[x] = qRgba(0, 0, 0, 0);
    }
}
