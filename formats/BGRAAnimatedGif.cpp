/*
 * Loads an animation from GIF, APNG or any other picture format into frames on a logical screen,
 * each with a delay, disposal and draw mode, plus a loop count, aspect ratio and background.
 * LoadFromStream guesses the format, and each loader reads its main data before ClearContent drops
 * the old frames. APNG dispose and blend ops are translated into this class's modes, and other
 * pictures become one frame. Content changes end in ClearContent and NotifyChanged, which reset
 * the render cache and stop the animation timer. Assign deep-copies another animation, Duplicate
 * shares its bitmaps, and MoveFirstCompositionInto hands pixels out and empties the animation.
 */
#include "BGRAAnimatedGif.h"

#include "BGRADrawing.h"
#include "BGRAReadPng.h"
#include "BGRAResourceManager.h"
#include "CheckedSize.h"
#include "Exceptions.h"
#include "ImageFormatDetection.h"
#include "UniversalDrawer.h"

#include <QDebug>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cmath>

namespace {

// An animation's frames together get no more memory than one picture of the pixel limit; a file whose
// frames need more shows as its first frame alone, and the log says why.
void LogShownAsFirstFrame(const char *format)
{
    qInfo("%s animation shown as its first frame: its frames together pass the limit of %llu pixels", format,
          static_cast<unsigned long long>(CheckedSize::MaxPixelCount()));
}

// A frame made with GIF disposal 2 clears only its own rectangle; only a frame that covers the
// whole screen may clear it all.
bool CoversScreen(const TGifSubImage &frame, int width, int height)
{
    // Covers the screen only at origin (0,0) and with exactly the screen's size.
    return frame.Position == TPoint{0, 0} && frame.Image->Width() == width && frame.Image->Height() == height;
}

// The first composition of a lone frame that covers the screen, without drawing it: over the transparent
// canvas, a frame set as it stands is its own composition, and one set except where transparent leaves
// transparent black there. False for any other frame, and for one shared with another animation.
bool MoveLoneFrameInto(TGifSubImageArray &frames, int width, int height, TBGRABitmap &still)
{
    // A bitmap shared with another owner, such as a Duplicate, is not swapped out, because that
    // owner would see its pixels vanish.
    if (frames.size() != 1 || !CoversScreen(frames[0], width, height) || frames[0].Image.use_count() != 1)
        return false;
    const TDrawMode mode = frames[0].DrawMode;
    if (mode != TDrawMode::dmSet && mode != TDrawMode::dmSetExceptTransparent)
        return false;
    TBGRABitmap &frame = *frames[0].Image;
    if (mode == TDrawMode::dmSetExceptTransparent)
        frame.ClearTransparentPixels();
    // Only the pixels move: a canvas has none of the frame's resolution or extra values.
    const TBGRABitmap canvas;
    frame.ResolutionX = canvas.ResolutionX;
    frame.ResolutionY = canvas.ResolutionY;
    frame.ResolutionUnit = canvas.ResolutionUnit;
    frame.SetExtraValues({});
    // Swap exchanges contents, so the still's old pixels end up in the frame, which the caller
    // then clears.
    still.Swap(frame);
    return true;
}

// APNG 0 (none) keeps the frame. APNG 2 (previous) restores, except on frame 0, which has nothing
// earlier and is erased. APNG 1 (background) and any other value erase the whole screen only for a
// frame covering it. Example: op 1 on a 20x20 frame at (5,5) gives dmEraseArea.
TDisposeMode ApngDisposeMode(uint8_t disposeOp, int frameIndex, bool coversScreen)
{
    switch (disposeOp) {
    case 0:
        return TDisposeMode::dmKeep;
    case 2:
        return frameIndex == 0 ? TDisposeMode::dmErase : TDisposeMode::dmRestore;
    default:
        return coversScreen ? TDisposeMode::dmErase : TDisposeMode::dmEraseArea;
    }
}

// Rounds to the nearest millisecond, ties to even.
int32_t ApngDelayMs(uint16_t numerator, uint16_t denominator)
{
    // Example: 1/3 s is 333.33 ms, giving 333. 1/2000 s is 0.5, giving 0. 3/2000 s is 1.5, giving
    // 2.
    return static_cast<int32_t>(std::nearbyint(static_cast<double>(numerator) / denominator * 1000.0));
}

// If loading throws, the unique_ptr frees the half-built object.
template <class T> std::unique_ptr<T> CreateLoaded(TStream *stream, int32_t maxImageCount)
{
    auto animation = std::make_unique<T>();
    animation->LoadFromStream(stream, maxImageCount);
    return animation;
}

template <class T> std::unique_ptr<T> CreateLoadedFromFile(const std::string &fileName)
{
    auto animation = std::make_unique<T>();
    animation->LoadFromFile(fileName);
    return animation;
}

} // namespace

// A steady clock is used, so changing the system time does not make the animation jump.
TAnimationClock SystemAnimationClock()
{
    return [] {
        using namespace std::chrono;
        return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
    };
}

TBGRAAnimatedGif::TBGRAAnimatedGif()
{
    // The timer must exist before any load, because NotifyChanged stops it. A null stream leaves
    // an empty 0x0 animation.
    InitAnimation();
    LoadFromStream(nullptr, INT32_MAX);
}

TBGRAAnimatedGif::~TBGRAAnimatedGif()
{
    // `destroying_` keeps ClearContent from notifying during destruction. The timer is stopped
    // first, so no tick can reach OnAnimationTimer.
    destroying_ = true;
    animationTimer_->stop();
    ClearContent();
}

void TBGRAAnimatedGif::InitAnimation()
{
    clock_ = SystemAnimationClock();
    animationTimer_ = std::make_unique<QTimer>();
    // The lambda captures `this`; the connection lives only as long as the timer, which this
    // object owns.
    QObject::connect(animationTimer_.get(), &QTimer::timeout, [this] { OnAnimationTimer(); });
}

std::unique_ptr<TBGRAAnimatedGif> TBGRAAnimatedGif::CreateWithFile(const std::string &fileName)
{
    return CreateLoadedFromFile<TBGRAAnimatedGif>(fileName);
}

std::unique_ptr<TBGRAAnimatedGif> TBGRAAnimatedGif::CreateWithStream(TStream *stream, int32_t maxImageCount)
{
    return CreateLoaded<TBGRAAnimatedGif>(stream, maxImageCount);
}

std::unique_ptr<TBGRAAnimatedPng> TBGRAAnimatedPng::CreateWithFile(const std::string &fileName)
{
    return CreateLoadedFromFile<TBGRAAnimatedPng>(fileName);
}

std::unique_ptr<TBGRAAnimatedPng> TBGRAAnimatedPng::CreateWithStream(TStream *stream, int32_t maxImageCount)
{
    return CreateLoaded<TBGRAAnimatedPng>(stream, maxImageCount);
}

void TBGRAAnimatedGif::LoadFromFile(const std::string &fileName)
{
    TFileStream file(fileName, TFileMode::fmOpenRead);
    LoadFromStream(&file, INT32_MAX);
}

void TBGRAAnimatedGif::LoadFromStream(TStream &stream)
{
    LoadFromStream(&stream, INT32_MAX);
}

void TBGRAAnimatedGif::LoadFromProgramResource(const std::string &resourceName)
{
    const auto stream = TBGRAResourceManager::OpenResourceStream(resourceName);
    LoadFromStream(stream.get(), INT32_MAX);
}

void TBGRAAnimatedGif::LoadFromStream(TStream *stream, int32_t maxImageCount)
{
    // A null stream empties the animation and its screen size.
    if (!stream) {
        ClearContent();
        width_ = 0;
        height_ = 0;
        return;
    }
    // An unknown format throws before the current content is touched.
    switch (GuessImageFormat(stream)) {
    case ifUnknown:
        throw Exception("Unknown image format");
    case ifGif:
        LoadGifFrames(*stream, maxImageCount);
        break;
    case ifPng:
        LoadApngFrames(*stream);
        break;
    // Any other recognised format is decoded as a still and becomes a one-frame animation.
    default: {
        auto picture = std::make_unique<TBGRABitmap>();
        TUniversalDrawer::LoadFromStream(*picture, *stream);
        LoadSinglePicture(std::move(picture));
        break;
    }
    }
}

void TBGRAAnimatedGif::LoadGifFrames(TStream &stream, int32_t maxImageCount)
{
    // The GIF is read before ClearContent, so a failing read keeps the old animation.
    // maxImageCount limits how many frames the reader takes.
    TGIFData data = LoadGifData(&stream, maxImageCount);
    ClearContent();
    width_ = data.Width;
    height_ = data.Height;
    BackgroundColor = data.BackgroundColor;
    aspectRatio_ = data.AspectRatio;
    LoopCount = data.LoopCount;
    frames_ = std::move(data.Images);
    if (data.StoppedAtPixelLimit && !frames_.empty()) {
        frames_.resize(1);
        LogShownAsFirstFrame("GIF");
    }
    // Example: a 20x20 frame at (5,5) read as dmErase becomes dmEraseArea. A screen-covering frame
    // keeps dmErase.
    for (TGifSubImage &frame : frames_)
        if (frame.DisposeMode == TDisposeMode::dmErase && !CoversScreen(frame, width_, height_))
            frame.DisposeMode = TDisposeMode::dmEraseArea;
    RecomputeTotalAnimationTime();
    NotifyChanged();
}

void TBGRAAnimatedGif::LoadApngFrames(TStream &stream)
{
    TBGRAReaderPNG reader;
    auto mainBitmap = std::make_unique<TBGRABitmap>();
    reader.ReadImage(&stream, mainBitmap.get());
    // A PNG without animation frames loads as a still.
    if (reader.FrameCount() < 1) {
        LoadSinglePicture(std::move(mainBitmap));
        return;
    }
    // The sum is 64-bit and checked after each frame. Before decoding anything, the loop stops at
    // the first frame that takes the total past the limit.
    uint64_t framePixels = 0;
    for (int i = 0; i < reader.FrameCount(); ++i) {
        const TPNGFrameControl control = reader.GetFrameControl(i);
        framePixels += uint64_t{control.Width} * control.Height;
        if (framePixels > CheckedSize::MaxPixelCount()) {
            LogShownAsFirstFrame("PNG");
            LoadSinglePicture(std::move(mainBitmap));
            return;
        }
    }
    ClearContent();
    LoopCount = static_cast<uint16_t>(reader.LoopCount());
    // Skipped when ResolutionY is 0, to avoid dividing by it. Example: 144 by 72 gives 2.0, and
    // SetAspectRatio clamps the result.
    if (mainBitmap->ResolutionY != 0)
        SetAspectRatio(static_cast<float>(mainBitmap->ResolutionX / mainBitmap->ResolutionY));
    ResizeCanvas(mainBitmap->Width(), mainBitmap->Height());
    for (int i = 0; i < reader.FrameCount(); ++i) {
        const TPNGFrameControl control = reader.GetFrameControl(i);
        std::shared_ptr<TBGRABitmap> bitmap;
        // The main picture is already decoded, so it is reused. Moving it out makes any later
        // match decode instead.
        if (i == reader.MainFrameIndex() && mainBitmap) {
            bitmap = std::move(mainBitmap);
        } else {
            bitmap = std::make_shared<TBGRABitmap>();
            reader.DecodeFrame(i, *bitmap);
        }
        const int x = static_cast<int>(control.XOffset), y = static_cast<int>(control.YOffset);
        // Coverage uses the decoded bitmap's size rather than the frame control's.
        const bool covers = x == 0 && y == 0 && bitmap->Width() == width_ && bitmap->Height() == height_;
        // Blend op 1 ("over") maps to dmLinearBlend; anything else becomes dmSet.
        InsertFrameBitmap(CountFrames(), std::move(bitmap), x, y,
                          ApngDelayMs(control.DelayNumerator, control.DelayDenominator),
                          ApngDisposeMode(control.DisposeOp, i, covers), false,
                          control.BlendOp == 1 ? TDrawMode::dmLinearBlend : TDrawMode::dmSet);
    }
    NotifyChanged();
}

void TBGRAAnimatedGif::LoadSinglePicture(std::unique_ptr<TBGRABitmap> picture)
{
    ClearContent();
    ResizeCanvas(picture->Width(), picture->Height());
    // A still becomes one frame at 0,0 with a 100 ms delay, kept and set as it stands.
    InsertFrameBitmap(0, std::move(picture), 0, 0, 100, TDisposeMode::dmKeep, false, TDrawMode::dmSet);
    NotifyChanged();
}

void TBGRAAnimatedGif::ClearContent()
{
    // Loop, aspect ratio and background return to defaults, but width and height stay. A change is
    // notified only when frames existed and the object is not being destroyed.
    const bool hadFrames = !frames_.empty();
    frames_.clear();
    totalAnimationTime_ = 0;
    LoopDone = 0;
    LoopCount = 0;
    aspectRatio_ = 1.0f;
    BackgroundColor = clNone;
    DiscardRenderCache();
    if (!destroying_ && hadFrames)
        NotifyChanged();
}

void TBGRAAnimatedGif::DiscardRenderCache()
{
    // -1 means nothing has been composed, so the next render starts over.
    currentFrame_ = -1;
    requestedFrame_ = -1;
    timeAccumulator_ = 0;
    scaledComposition_.reset();
    previousScreen_.reset();
    compositionCanvas_.reset();
    restoreCopy_.reset();
    savedBackground_.reset();
    previousDisposeMode_ = TDisposeMode::dmNone;
}

void TBGRAAnimatedGif::ResizeCanvas(int width, int height)
{
    // Cached bitmaps have the old size, so they are dropped.
    DiscardRenderCache();
    width_ = width;
    height_ = height;
}

void TBGRAAnimatedGif::SetAspectRatio(float value)
{
    // Example: 10 becomes 4, and 0.1 becomes 0.25.
    aspectRatio_ = std::clamp(value, 0.25f, 4.0f);
}

void TBGRAAnimatedGif::NotifyChanged()
{
    animationTimer_->stop();
    TGraphic::NotifyChanged();
}

void TBGRAAnimatedGif::Assign(const TGraphic &source)
{
    const auto *animation = dynamic_cast<const TBGRAAnimatedGif *>(&source);
    if (!animation) {
        TGraphic::Assign(source);
        return;
    }
    // Without this return, ClearContent would wipe the source before copying.
    if (animation == this)
        return;
    ClearContent();
    width_ = animation->width_;
    height_ = animation->height_;
    BackgroundColor = animation->BackgroundColor;
    aspectRatio_ = animation->aspectRatio_;
    LoopCount = animation->LoopCount;
    LoopDone = 0;
    for (const TGifSubImage &frame : animation->frames_) {
        TGifSubImage copy = frame;
        // Each bitmap is copied, so editing this animation never changes the source, unlike
        // Duplicate.
        copy.Image = std::make_shared<TBGRABitmap>(*frame.Image);
        frames_.push_back(std::move(copy));
    }
    RecomputeTotalAnimationTime();
    NotifyChanged();
}

void TBGRAAnimatedGif::Assign(const TFPCustomImage &source)
{
    LoadSinglePicture(std::make_unique<TBGRABitmap>(BitmapFrom(source)));
}

void TBGRAAnimatedGif::CopyInto(TFPCustomImage &destination)
{
    // This is the composition as rendered up to the clock.
    const TBGRABitmap &composed = ComposedBitmap();
    if (auto *bitmap = dynamic_cast<TBGRABitmap *>(&destination)) {
        *bitmap = composed;
        return;
    }
    destination.SetSize(width_, height_);
    for (int y = 0; y < height_; ++y)
        for (int x = 0; x < width_; ++x)
            destination.SetColor(x, y, BGRAToFPColor(composed.ScanLine(y)[x]));
}

void TBGRAAnimatedGif::MoveFirstCompositionInto(TBGRABitmap &still)
{
    if (!MoveLoneFrameInto(frames_, width_, height_, still))
        still.Swap(ComposedBitmap());
    ClearContent();
}

std::unique_ptr<TBGRAAnimatedGif> TBGRAAnimatedGif::Duplicate() const
{
    auto copy = std::make_unique<TBGRAAnimatedGif>();
    copy->width_ = width_;
    copy->height_ = height_;
    copy->BackgroundColor = BackgroundColor;
    // Frames are copied with their bitmap pointers shared. Aspect ratio and loop count keep their
    // defaults, 1.0 and 0.
    copy->frames_ = frames_;
    copy->RecomputeTotalAnimationTime();
    return copy;
}

void TBGRAAnimatedGif::RecomputeTotalAnimationTime()
{
    // The total is 64-bit, so many long delays can add up without overflowing a 32-bit int.
    totalAnimationTime_ = 0;
    for (const TGifSubImage &frame : frames_)
        totalAnimationTime_ += frame.DelayMs;
}
