// Drawing TBGRAAnimatedGif on a canvas and keeping it moving with its timer.
#include "BGRAAnimatedGif.h"

#include "BGRADrawing.h"

#include <QPaintDevice>
#include <QPainter>
#include <QPixmap>
#include <QTimer>
#include <algorithm>

namespace {

// Draws with alpha blending, whatever composition mode the caller left on the painter.
void DrawBitmap(QPainter &canvas, const QPoint &at, const TBGRABitmap &bitmap)
{
    // Saving and restoring the painter keeps the switch to source-over from leaking into whatever
    // the caller draws next.
    canvas.save();
    canvas.setCompositionMode(QPainter::CompositionMode_SourceOver);
    canvas.drawImage(at, bitmap.AsQImage());
    canvas.restore();
}

// What the canvas shows in the rectangle, in device pixels. Devices that cannot be read back
// (a widget on screen) give a transparent picture.
TBGRABitmap ReadCanvas(QPainter &canvas, const QRect &rect)
{
    QImage pixels;
    // Only image and pixmap devices are copied back; any other device, or no device at all, leaves
    // pixels null.
    if (QPaintDevice *device = canvas.device()) {
        if (device->devType() == QInternal::Image)
            pixels = static_cast<QImage *>(device)->copy(rect);
        else if (device->devType() == QInternal::Pixmap)
            pixels = static_cast<QPixmap *>(device)->copy(rect).toImage();
    }
    if (pixels.isNull())
        return TBGRABitmap(std::max(0, rect.width()), std::max(0, rect.height()));
    return TBGRABitmap::FromQImage(pixels);
}

bool SameSize(const TBGRABitmap &bitmap, const QRect &rect)
{
    return bitmap.Width() == rect.width() && bitmap.Height() == rect.height();
}

// The animation's pixel `s` over what should show where it is not opaque.
void ComposeOver(TBGRAPixel &p, TBGRAPixel s, TBGRAPixel under)
{
    // Opaque animation pixels replace p. Fully transparent ones turn a pixel the animation showed
    // before back into `under`, and leave untouched pixels transparent so that drawing skips them.
    // Partial alpha blends the animation pixel over `under`.
    if (s.alpha == 255) {
        p = s;
    } else if (s.alpha == 0) {
        if (p.alpha != 0)
            p = under;
    } else {
        p = under;
        DrawPixelWithTransparency(p, s);
    }
}

} // namespace

// Drops a saved background whose size no longer matches, then takes one snapshot of the canvas in
// the two saving modes. It must run before the animation is drawn, so that the snapshot holds what
// lies beneath it.
void TBGRAAnimatedGif::CaptureBackground(QPainter &canvas, const QRect &rect)
{
    if (savedBackground_ && !SameSize(*savedBackground_, rect))
        savedBackground_.reset();
    const bool saving = BackgroundMode == TGifBackgroundMode::gbmSaveBackgroundOnce ||
                        BackgroundMode == TGifBackgroundMode::gbmUpdateBackgroundContinuously;
    if (saving && !savedBackground_)
        savedBackground_ = std::make_unique<TBGRABitmap>(ReadCanvas(canvas, rect));
}

void TBGRAAnimatedGif::DrawInRect(QPainter &canvas, const QRect &rect)
{
    savedBackground_.reset();
    CaptureBackground(canvas, rect);
    previousScreen_.reset();
    const TBGRABitmap &scaled = RenderComposition(rect.width(), rect.height());
    DrawBitmap(canvas, rect.topLeft(), scaled);
    imageChanged_ = false;
    // This is a separate copy, so later in-place edits of the screen copy never touch the
    // composition it came from.
    previousScreen_ = std::make_shared<TBGRABitmap>(scaled);
    // The timer is rearmed only for animations of two or more frames; a still picture gets no
    // further updates.
    animationTimer_->stop();
    if (CountFrames() >= 2)
        ArmAnimationTimer(TimeUntilNextFrameMs());
}

// Example: 40 ms until the next frame arms the timer for 45 ms.
void TBGRAAnimatedGif::ArmAnimationTimer(int timeUntilNextFrameMs)
{
    // A little late rather than early, so the frame is due when the repaint composes it.
    animationTimer_->setInterval(timeUntilNextFrameMs + 5);
    animationTimer_->start();
}

void TBGRAAnimatedGif::OnAnimationTimer()
{
    const int remaining = TimeUntilNextFrameMs();
    // Below 1 ms the frame is due, and a change is signalled so that a repaint follows. Otherwise
    // the timer fired early and is rearmed for the time still left.
    if (remaining < 1) {
        NotifyChanged();
        return;
    }
    animationTimer_->stop();
    ArmAnimationTimer(remaining);
}

void TBGRAAnimatedGif::ShowOnCanvas(QPainter &canvas, const QRect &rect)
{
    StretchDraw(canvas, rect, *this);
}

// With changedOnly set, nothing is drawn unless a frame step happened since the last paint. The
// screen copy then shares the composition bitmap, which KeepPreviousScreenOfSize clones before any
// in-place edit.
void TBGRAAnimatedGif::PaintPlain(QPainter &canvas, const QRect &rect, bool changedOnly)
{
    previousScreen_.reset();
    RenderComposition(rect.width(), rect.height());
    if (imageChanged_) {
        DrawBitmap(canvas, rect.topLeft(), *scaledComposition_);
        imageChanged_ = false;
    } else if (!changedOnly) {
        DrawBitmap(canvas, rect.topLeft(), *scaledComposition_);
    }
    previousScreen_ = scaledComposition_;
}

void TBGRAAnimatedGif::KeepPreviousScreenOfSize(const QRect &rect)
{
    // Copy-on-write: a screen copy that is still shared, for instance with the composition, is
    // cloned so that the per-pixel loops alter only the copy.
    if (!previousScreen_ || !SameSize(*previousScreen_, rect))
        previousScreen_.reset();
    else if (previousScreen_.use_count() > 1)
        previousScreen_ = std::make_shared<TBGRABitmap>(*previousScreen_);
}

void TBGRAAnimatedGif::PaintOverEraseColor(QPainter &canvas, const QRect &rect, bool changedOnly)
{
    // Without an erase colour there is nothing to paint transparent areas with, so painting falls
    // back to the plain path.
    if (EraseColor == clNone) {
        PaintPlain(canvas, rect, changedOnly);
        return;
    }
    KeepPreviousScreenOfSize(rect);
    RenderComposition(rect.width(), rect.height());
    if (!imageChanged_)
        return;
    // The first paint draws the composition as it is. Later paints lay it over the erase colour on
    // the last screen, so a pixel the animation no longer covers is painted in the erase colour.
    if (!previousScreen_) {
        DrawBitmap(canvas, rect.topLeft(), *scaledComposition_);
        previousScreen_ = scaledComposition_;
    } else {
        const TBGRAPixel erase = ColorToBGRA(EraseColor);
        TBGRAPixel *p = previousScreen_->Data();
        const TBGRAPixel *s = scaledComposition_->Data();
        for (size_t i = 0; i < previousScreen_->PixelCount(); ++i)
            ComposeOver(p[i], s[i], erase);
        DrawBitmap(canvas, rect.topLeft(), *previousScreen_);
        // The copy then takes the raw composition again, so that on the next update its alpha
        // tells which pixels the animation covered.
        PutImage(*previousScreen_, 0, 0, *scaledComposition_, TDrawMode::dmSet);
    }
    imageChanged_ = false;
}

void TBGRAAnimatedGif::UpdateOnCanvas(QPainter &canvas, const QRect &rect)
{
    // Continuous tracking needs a saved background as its base. Without one, the mode property
    // itself is switched to save-once, so later updates stay in that mode.
    if (BackgroundMode == TGifBackgroundMode::gbmUpdateBackgroundContinuously && !savedBackground_)
        BackgroundMode = TGifBackgroundMode::gbmSaveBackgroundOnce;
    CaptureBackground(canvas, rect);
    switch (BackgroundMode) {
    case TGifBackgroundMode::gbmSimplePaint:
        PaintPlain(canvas, rect, true);
        break;
    case TGifBackgroundMode::gbmEraseBackground:
        PaintOverEraseColor(canvas, rect, true);
        break;
    case TGifBackgroundMode::gbmSaveBackgroundOnce:
    case TGifBackgroundMode::gbmUpdateBackgroundContinuously:
        PaintOverSavedBackground(canvas, rect);
        break;
    }
}

void TBGRAAnimatedGif::PaintOverSavedBackground(QPainter &canvas, const QRect &rect)
{
    KeepPreviousScreenOfSize(rect);
    RenderComposition(rect.width(), rect.height());
    if (!imageChanged_)
        return;
    const bool continuously = BackgroundMode == TGifBackgroundMode::gbmUpdateBackgroundContinuously;
    // In save-once mode the first paint has no screen copy to correct, so the composition is drawn
    // directly and becomes the copy.
    if (!continuously && !previousScreen_) {
        DrawBitmap(canvas, rect.topLeft(), *scaledComposition_);
        previousScreen_ = scaledComposition_;
        imageChanged_ = false;
        return;
    }
    TBGRABitmap now;
    if (continuously) {
        // Continuous mode reads what is on the canvas now, to notice paint from others. With no
        // screen copy yet, a transparent one marks every pixel as not covered.
        now = ReadCanvas(canvas, rect);
        if (!previousScreen_)
            previousScreen_ = std::make_shared<TBGRABitmap>(rect.width(), rect.height());
    }
    TBGRAPixel *p = previousScreen_->Data();
    TBGRAPixel *b = savedBackground_->Data();
    const TBGRAPixel *s = scaledComposition_->Data();
    for (size_t i = 0; i < previousScreen_->PixelCount(); ++i) {
        // Something else painted over an opaque pixel of ours: that is the background now.
        if (continuously && p[i].alpha == 255 && p[i] != now.Data()[i])
            b[i] = now.Data()[i];
        ComposeOver(p[i], s[i], b[i]);
    }
    DrawBitmap(canvas, rect.topLeft(), *previousScreen_);
    PutImage(*previousScreen_, 0, 0, *scaledComposition_, TDrawMode::dmSet);
    imageChanged_ = false;
}

void TBGRAAnimatedGif::HideFromCanvas(QPainter &canvas, const QRect &rect)
{
    // Nothing is hidden without a screen copy of this size, nor in a saving mode without a saved
    // background.
    if (previousScreen_ && !SameSize(*previousScreen_, rect))
        previousScreen_.reset();
    if (!previousScreen_)
        return;
    const bool saving = BackgroundMode == TGifBackgroundMode::gbmSaveBackgroundOnce ||
                        BackgroundMode == TGifBackgroundMode::gbmUpdateBackgroundContinuously;
    if (saving && !savedBackground_)
        return;
    TBGRABitmap cover(*previousScreen_);
    const TBGRAPixel erase = ColorToBGRA(EraseColor);
    // Pixels the animation left transparent stay transparent, so drawing leaves them alone;
    // covered pixels get the saved background or the erase colour.
    for (size_t i = 0; i < cover.PixelCount(); ++i) {
        TBGRAPixel &pixel = cover.Data()[i];
        if (pixel.alpha == 0)
            pixel = BGRAPixelTransparent;
        else
            pixel = saving ? savedBackground_->Data()[i] : erase;
    }
    DrawBitmap(canvas, rect.topLeft(), cover);
}
