// Frame access and editing of TBGRAAnimatedGif.
#include "BGRAAnimatedGif.h"

#include "BGRADrawing.h"
#include "Exceptions.h"

#include <algorithm>

namespace {

std::shared_ptr<TBGRABitmap> SharedCopy(const TFPCustomImage &image)
{
    // Converts any image into a new bitmap owned by the frame, leaving the caller's image as it
    // was.
    return std::make_shared<TBGRABitmap>(BitmapFrom(image));
}

std::shared_ptr<TBGRABitmap> TakeOver(std::unique_ptr<TFPCustomImage> image)
{
    // An image that already is a TBGRABitmap changes owner without conversion; any other image is
    // converted and then destroyed with its unique_ptr.
    if (dynamic_cast<TBGRABitmap *>(image.get()))
        return std::shared_ptr<TBGRABitmap>(static_cast<TBGRABitmap *>(image.release()));
    return SharedCopy(*image);
}

// Two composed pixels look the same when both are invisible or all four channels agree.
bool SamePixel(TBGRAPixel a, TBGRAPixel b)
{
    return (a.alpha == 0 && b.alpha == 0) || a == b;
}

// Bounds of the pixels that are not fully transparent; an empty rectangle when there is none.
TRect VisibleBounds(const TBGRABitmap &bitmap)
{
    // Starting inverted (left at the width, right at 0) lets the first visible pixel set all four
    // sides. One visible pixel at (3, 2) gives {3, 2, 4, 3}.
    TRect bounds{bitmap.Width(), bitmap.Height(), 0, 0};
    for (int y = 0; y < bitmap.Height(); ++y) {
        const TBGRAPixel *row = bitmap.ScanLine(y);
        for (int x = 0; x < bitmap.Width(); ++x) {
            if (row[x].alpha == 0)
                continue;
            bounds.Left = std::min(bounds.Left, x);
            bounds.Top = std::min(bounds.Top, y);
            bounds.Right = std::max(bounds.Right, x + 1);
            bounds.Bottom = std::max(bounds.Bottom, y + 1);
        }
    }
    // With no visible pixel the sides stay inverted, which comes back as an empty rectangle.
    if (bounds.Right <= bounds.Left || bounds.Bottom <= bounds.Top)
        return {};
    return bounds;
}

std::shared_ptr<TBGRABitmap> Part(const TBGRABitmap &source, const TRect &rect)
{
    auto part = std::make_shared<TBGRABitmap>(rect.Right - rect.Left, rect.Bottom - rect.Top);
    // Drawing the source shifted by minus the rectangle's corner copies just that area into the
    // new bitmap.
    PutImage(*part, -rect.Left, -rect.Top, source, TDrawMode::dmSet);
    return part;
}

// Whether drawing `image` at `position` over `base` shows `expected`.
bool Reproduces(const TBGRABitmap &base, const TBGRABitmap &image, TPoint position, TDrawMode mode,
                const TBGRABitmap &expected)
{
    TBGRABitmap result = base;
    PutImage(result, position.X, position.Y, image, mode);
    // The comparison uses SamePixel, so invisible pixels match whatever their colour.
    for (size_t p = 0; p < result.PixelCount(); ++p)
        if (!SamePixel(result.Data()[p], expected.Data()[p]))
            return false;
    return true;
}

} // namespace

void TBGRAAnimatedGif::CheckFrameIndex(int index) const
{
    // Every per-frame getter and setter checks its index here and throws ERangeError for anything
    // outside 0 to count minus 1.
    if (index < 0 || index >= CountFrames())
        throw ERangeError("Index out of bounds");
}

const TBGRABitmap &TBGRAAnimatedGif::FrameImage(int index) const
{
    CheckFrameIndex(index);
    return *frames_[static_cast<size_t>(index)].Image;
}

void TBGRAAnimatedGif::SetFrameImage(int index, const TFPCustomImage &image)
{
    CheckFrameIndex(index);
    // The frame gets a converted copy; its position, delay and modes stay as they were.
    frames_[static_cast<size_t>(index)].Image = SharedCopy(image);
}

TPoint TBGRAAnimatedGif::FramePosition(int index) const
{
    CheckFrameIndex(index);
    return frames_[static_cast<size_t>(index)].Position;
}

void TBGRAAnimatedGif::SetFramePosition(int index, TPoint position)
{
    CheckFrameIndex(index);
    frames_[static_cast<size_t>(index)].Position = position;
}

int32_t TBGRAAnimatedGif::FrameDelayMs(int index) const
{
    CheckFrameIndex(index);
    return frames_[static_cast<size_t>(index)].DelayMs;
}

void TBGRAAnimatedGif::SetFrameDelayMs(int index, int32_t delayMs)
{
    CheckFrameIndex(index);
    int32_t &delay = frames_[static_cast<size_t>(index)].DelayMs;
    // Negative delays are stored as 0, and the total changes by the difference: replacing 100 ms
    // with 40 ms lowers it by 60.
    const int32_t stored = std::max(delayMs, 0);
    totalAnimationTime_ += int64_t{stored} - delay;
    delay = stored;
}

TDisposeMode TBGRAAnimatedGif::FrameDisposeMode(int index) const
{
    CheckFrameIndex(index);
    return frames_[static_cast<size_t>(index)].DisposeMode;
}

void TBGRAAnimatedGif::SetFrameDisposeMode(int index, TDisposeMode mode)
{
    CheckFrameIndex(index);
    frames_[static_cast<size_t>(index)].DisposeMode = mode;
}

bool TBGRAAnimatedGif::FrameHasLocalPalette(int index) const
{
    CheckFrameIndex(index);
    return frames_[static_cast<size_t>(index)].HasLocalPalette;
}

void TBGRAAnimatedGif::SetFrameHasLocalPalette(int index, bool value)
{
    CheckFrameIndex(index);
    frames_[static_cast<size_t>(index)].HasLocalPalette = value;
}

TDrawMode TBGRAAnimatedGif::FrameDrawMode(int index) const
{
    CheckFrameIndex(index);
    return frames_[static_cast<size_t>(index)].DrawMode;
}

void TBGRAAnimatedGif::SetFrameDrawMode(int index, TDrawMode mode)
{
    CheckFrameIndex(index);
    // Only draw modes ordered up to dmLinearBlend are accepted.
    if (mode > TDrawMode::dmLinearBlend)
        throw Exception("Unhandled draw mode");
    frames_[static_cast<size_t>(index)].DrawMode = mode;
}

int TBGRAAnimatedGif::AverageDelayMs() const
{
    // An empty animation reports 100 ms. Otherwise this is integer division, so 250 ms over three
    // frames gives 83.
    if (frames_.empty())
        return 100;
    return static_cast<int>(totalAnimationTime_ / CountFrames());
}

void TBGRAAnimatedGif::SetCurrentFrame(int index)
{
    // Only a request is recorded; it is applied at the next composition, where it also restarts
    // the clock. Out-of-range indices are ignored.
    if (index >= 0 && index < CountFrames())
        requestedFrame_ = index;
}

void TBGRAAnimatedGif::InsertFrameBitmap(int index, std::shared_ptr<TBGRABitmap> bitmap, int x, int y, int delayMs,
                                         TDisposeMode disposeMode, bool hasLocalPalette, TDrawMode drawMode)
{
    // The index may equal the frame count, which appends.
    if (index < 0 || index > CountFrames())
        throw ERangeError("Index out of bounds");
    TGifSubImage frame;
    frame.Image = std::move(bitmap);
    frame.Position = {x, y};
    frame.DelayMs = std::max(delayMs, 0);
    frame.DisposeMode = disposeMode;
    frame.HasLocalPalette = hasLocalPalette;
    frame.DrawMode = drawMode;
    // The total is kept equal to the sum of all delays, as SetFrameDelayMs and DeleteFrame also
    // do.
    totalAnimationTime_ += frame.DelayMs;
    frames_.insert(frames_.begin() + index, std::move(frame));
    // Inserting at or before the current frame shifts its index, so that the index still names the
    // same frame.
    if (currentFrame_ >= index)
        ++currentFrame_;
}

void TBGRAAnimatedGif::InsertFrame(int index, const TFPCustomImage &image, int x, int y, int delayMs,
                                   TDisposeMode disposeMode, bool hasLocalPalette, TDrawMode drawMode)
{
    InsertFrameBitmap(index, SharedCopy(image), x, y, delayMs, disposeMode, hasLocalPalette, drawMode);
}

void TBGRAAnimatedGif::InsertFrame(int index, std::unique_ptr<TFPCustomImage> image, int x, int y, int delayMs,
                                   TDisposeMode disposeMode, bool hasLocalPalette, TDrawMode drawMode)
{
    InsertFrameBitmap(index, TakeOver(std::move(image)), x, y, delayMs, disposeMode, hasLocalPalette, drawMode);
}

int TBGRAAnimatedGif::AddFrame(const TFPCustomImage &image, int x, int y, int delayMs, TDisposeMode disposeMode,
                               bool hasLocalPalette, TDrawMode drawMode)
{
    const int index = CountFrames();
    InsertFrame(index, image, x, y, delayMs, disposeMode, hasLocalPalette, drawMode);
    return index;
}

int TBGRAAnimatedGif::AddFrame(std::unique_ptr<TFPCustomImage> image, int x, int y, int delayMs,
                               TDisposeMode disposeMode, bool hasLocalPalette, TDrawMode drawMode)
{
    const int index = CountFrames();
    InsertFrame(index, std::move(image), x, y, delayMs, disposeMode, hasLocalPalette, drawMode);
    return index;
}

int TBGRAAnimatedGif::AddFullFrameBitmap(std::shared_ptr<TBGRABitmap> bitmap, int delayMs, bool hasLocalPalette,
                                         TDrawMode drawMode)
{
    // A full frame must cover the whole animation. The former last frame is switched to erase, so
    // the new frame starts on a cleared canvas.
    if (bitmap->Width() != width_ || bitmap->Height() != height_)
        throw Exception("Size mismatch");
    if (!frames_.empty())
        frames_.back().DisposeMode = TDisposeMode::dmErase;
    const int index = CountFrames();
    InsertFrameBitmap(index, std::move(bitmap), 0, 0, delayMs, TDisposeMode::dmErase, hasLocalPalette, drawMode);
    return index;
}

int TBGRAAnimatedGif::AddFullFrame(const TFPCustomImage &image, int delayMs, bool hasLocalPalette, TDrawMode drawMode)
{
    return AddFullFrameBitmap(SharedCopy(image), delayMs, hasLocalPalette, drawMode);
}

int TBGRAAnimatedGif::AddFullFrame(std::unique_ptr<TFPCustomImage> image, int delayMs, bool hasLocalPalette,
                                   TDrawMode drawMode)
{
    return AddFullFrameBitmap(TakeOver(std::move(image)), delayMs, hasLocalPalette, drawMode);
}

void TBGRAAnimatedGif::InsertFullFrameBitmap(int index, std::shared_ptr<TBGRABitmap> bitmap, int delayMs,
                                             bool hasLocalPalette, TDrawMode drawMode)
{
    if (index < 0 || index > CountFrames())
        throw ERangeError("Index out of bounds");
    if (index == CountFrames()) {
        AddFullFrameBitmap(std::move(bitmap), delayMs, hasLocalPalette, drawMode);
        return;
    }
    if (bitmap->Width() != width_ || bitmap->Height() != height_)
        throw Exception("Size mismatch");
    // FlattenNextFrame turns the frame at index into a full picture and makes the one before it
    // erase. The inserted frame therefore starts on a cleared canvas, and because it erases too,
    // the frame it pushes back starts the same way. At index 0 the wrap to frame 0 already clears
    // the canvas.
    if (index > 0)
        FlattenNextFrame(index - 1);
    InsertFrameBitmap(index, std::move(bitmap), 0, 0, delayMs, TDisposeMode::dmErase, hasLocalPalette, drawMode);
}

void TBGRAAnimatedGif::InsertFullFrame(int index, const TFPCustomImage &image, int delayMs, bool hasLocalPalette,
                                       TDrawMode drawMode)
{
    InsertFullFrameBitmap(index, SharedCopy(image), delayMs, hasLocalPalette, drawMode);
}

void TBGRAAnimatedGif::InsertFullFrame(int index, std::unique_ptr<TFPCustomImage> image, int delayMs,
                                       bool hasLocalPalette, TDrawMode drawMode)
{
    InsertFullFrameBitmap(index, TakeOver(std::move(image)), delayMs, hasLocalPalette, drawMode);
}

void TBGRAAnimatedGif::ReplaceFullFrameBitmap(int index, std::shared_ptr<TBGRABitmap> bitmap, int delayMs,
                                              bool hasLocalPalette, TDrawMode drawMode)
{
    // Deleting with flattening keeps the look of the following frames without the old one. The
    // previous frame is then set to erase, so the replacement starts on a cleared canvas.
    DeleteFrame(index, true);
    if (index > 0)
        frames_[static_cast<size_t>(index) - 1].DisposeMode = TDisposeMode::dmErase;
    InsertFrameBitmap(index, std::move(bitmap), 0, 0, delayMs, TDisposeMode::dmErase, hasLocalPalette, drawMode);
}

void TBGRAAnimatedGif::ReplaceFullFrame(int index, const TFPCustomImage &image, int delayMs, bool hasLocalPalette,
                                        TDrawMode drawMode)
{
    ReplaceFullFrameBitmap(index, SharedCopy(image), delayMs, hasLocalPalette, drawMode);
}

void TBGRAAnimatedGif::ReplaceFullFrame(int index, std::unique_ptr<TFPCustomImage> image, int delayMs,
                                        bool hasLocalPalette, TDrawMode drawMode)
{
    ReplaceFullFrameBitmap(index, TakeOver(std::move(image)), delayMs, hasLocalPalette, drawMode);
}

void TBGRAAnimatedGif::DeleteFrame(int index, bool keepFollowingFrames)
{
    CheckFrameIndex(index);
    // Flattening first turns the following frames that depended on this one into full pictures, so
    // they look the same after it is gone.
    if (keepFollowingFrames)
        FlattenNextFrame(index);
    totalAnimationTime_ -= frames_[static_cast<size_t>(index)].DelayMs;
    frames_.erase(frames_.begin() + index);
    // The position is fixed up through requests. A deletion before the current frame asks for the
    // one that moved down, and a current index past the end asks for frame 0 and signals a change.
    if (index < currentFrame_) {
        SetCurrentFrame(currentFrame_ - 1);
    } else if (currentFrame_ >= CountFrames()) {
        SetCurrentFrame(0);
        NotifyChanged();
    }
}

void TBGRAAnimatedGif::FlattenNextFrame(int index)
{
    if (index < 0)
        throw ERangeError("Index out of bounds");
    // A flattened frame may in turn have been the base of the one after it: walk on until a frame
    // already clears the screen. Every composition is taken before any frame changes, since a
    // frame's rectangle decides what its disposal clears for the next one.
    const int remembered = currentFrame_;
    std::vector<std::shared_ptr<TBGRABitmap>> compositions;
    // Example: disposals keep, keep, erase from index 0 compose frames 1 and 2 and then stop,
    // since frame 2 clears the screen.
    int last = index;
    while (last < CountFrames() - 1 && frames_[static_cast<size_t>(last)].DisposeMode != TDisposeMode::dmErase) {
        SetCurrentFrame(last + 1);
        compositions.push_back(std::make_shared<TBGRABitmap>(ComposedBitmap()));
        ++last;
    }
    // Each composed frame is placed at the origin as a full picture, and its predecessor is set to
    // erase, so it no longer depends on what was drawn before.
    for (size_t k = 0; k < compositions.size(); ++k) {
        TGifSubImage &next = frames_[static_cast<size_t>(index) + k + 1];
        next.Position = {0, 0};
        next.Image = compositions[k];
        next.HasLocalPalette = true;
        frames_[static_cast<size_t>(index) + k].DisposeMode = TDisposeMode::dmErase;
    }
    // Composing moved the playback position, so the remembered frame is requested again.
    SetCurrentFrame(remembered);
}

void TBGRAAnimatedGif::ReplaceIfEquivalent(TGifSubImage &frame, const TBGRABitmap &source, const TBGRABitmap &base,
                                           const TBGRABitmap &composed)
{
    // A smaller frame also erases a smaller area, and a cut-out drawn with its draw mode must
    // still give the same picture.
    if (frame.DisposeMode == TDisposeMode::dmEraseArea)
        return;
    // The source is cut to its visible bounds: changes only in a 10x10 area at (20, 30) give a
    // 10x10 frame at that position. The cut is kept only if drawing it over base in the frame's
    // draw mode gives composed.
    const TRect bounds = VisibleBounds(source);
    auto image = Part(source, bounds);
    const TPoint position{bounds.Left, bounds.Top};
    if (!Reproduces(base, *image, position, frame.DrawMode, composed))
        return;
    frame.Image = std::move(image);
    frame.Position = position;
}

void TBGRAAnimatedGif::OptimizeFrames()
{
    if (CountFrames() < 2)
        return;
    const int remembered = currentFrame_;
    // Composes a frame by requesting it, so every call moves the playback position; the position
    // is restored at the end.
    const auto composition = [this](int index) {
        SetCurrentFrame(index);
        return ComposedBitmap();
    };
    // previous, current and afterNext hold the compositions of frames i, i + 1 and i + 2, and they
    // slide one step per pass.
    TBGRABitmap previous = composition(0);
    TBGRABitmap current = composition(1);
    for (int i = 0; i + 1 < CountFrames(); ++i) {
        // The frame after next is composed before the next frame changes: what a disposal of the
        // next frame clears depends on its rectangle.
        TBGRABitmap afterNext = i + 2 < CountFrames() ? composition(i + 2) : TBGRABitmap();
        TGifSubImage &frame = frames_[static_cast<size_t>(i)];
        TGifSubImage &next = frames_[static_cast<size_t>(i) + 1];
        const size_t count = current.PixelCount();
        // An erasing frame may keep instead when no pixel of the next composition that is not
        // opaque differs from the present one, since opaque pixels cover whatever was kept.
        if (frame.DisposeMode == TDisposeMode::dmErase) {
            bool translucentUnchanged = true;
            for (size_t p = 0; p < count && translucentUnchanged; ++p)
                if (current.Data()[p].alpha < 255 && !SamePixel(current.Data()[p], previous.Data()[p]))
                    translucentUnchanged = false;
            if (translucentUnchanged)
                frame.DisposeMode = TDisposeMode::dmKeep;
        }
        if (frame.DisposeMode == TDisposeMode::dmKeep) {
            // The next frame needs only the pixels that differ from the present picture. The rest
            // turn transparent, and the crop is checked by drawing it over previous.
            TBGRABitmap changes = current;
            for (size_t p = 0; p < count; ++p)
                if (SamePixel(changes.Data()[p], previous.Data()[p]))
                    changes.Data()[p] = BGRAPixelTransparent;
            ReplaceIfEquivalent(next, changes, previous, current);
        } else if (frame.DisposeMode == TDisposeMode::dmErase) {
            const TRect own{next.Position.X, next.Position.Y, next.Position.X + next.Image->Width(),
                            next.Position.Y + next.Image->Height()};
            // After an erase the next frame draws on a cleared canvas, so its crop is checked
            // against a blank base. Frames whose rectangle already matches their visible bounds
            // are skipped.
            if (VisibleBounds(current) != own)
                ReplaceIfEquivalent(next, current, TBGRABitmap(width_, height_), current);
        }
        previous = std::move(current);
        current = std::move(afterNext);
    }
    SetCurrentFrame(remembered);
}
