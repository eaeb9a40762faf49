#pragma once

#include "BGRABitmap.h"
#include "BGRAGifFormat.h"
#include "BGRAImageFormat.h"
#include "BGRAPalette.h"
#include "Graphic.h"
#include "GraphicsTypes.h"
#include "Streams.h"

#include <QImage>
#include <QRect>
#include <climits>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class QPainter;
class QTimer;

// How an animation painted by its caller deals with the canvas under it.
enum class TGifBackgroundMode {
    gbmSimplePaint,
    gbmEraseBackground,
    gbmSaveBackgroundOnce,
    gbmUpdateBackgroundContinuously
};

// Milliseconds since any fixed moment; the animation only looks at differences.
using TAnimationClock = std::function<double()>;
TAnimationClock SystemAnimationClock();

// An animation: a logical screen, a loop count and frames, composed by disposal and draw mode
// and advanced by elapsed time. Loads GIF, APNG and any other registered picture (as one frame);
// saves GIF (this class) or APNG (TBGRAAnimatedPng), or a still of the composition in any
// format that has a writer.
class TBGRAAnimatedGif : public TGraphic {
public:
    TBGRAAnimatedGif();
    ~TBGRAAnimatedGif() override;

    static std::unique_ptr<TBGRAAnimatedGif> CreateWithFile(const std::string &fileName);
    // Reads at most `maxImageCount` frames of a GIF; other formats are read whole.
    static std::unique_ptr<TBGRAAnimatedGif> CreateWithStream(TStream *stream, int32_t maxImageCount = INT32_MAX);

    // Loading replaces the content only once the new data has been read; "Unknown image format"
    // when the data is no picture the program knows.
    void LoadFromFile(const std::string &fileName) override;
    void LoadFromStream(TStream &stream) override;
    void LoadFromStream(TStream *stream, int32_t maxImageCount);
    void LoadFromProgramResource(const std::string &resourceName);

    void ClearContent();
    virtual void DiscardRenderCache();
    // Changes the logical screen; the frames stay as they are.
    virtual void ResizeCanvas(int width, int height);

    // From another animation (frames copied), or a still picture from any class-library image.
    void Assign(const TGraphic &source) override;
    void Assign(const TFPCustomImage &source);
    // The current composition into a platform bitmap (assigned) or any other image (resized, converted).
    void CopyInto(TFPCustomImage &destination);
    // The current composition over silver; pixels less than half opaque are left out.
    void CopyInto(QImage &destination);
    // The first frame composed, moved into `still`; the animation is left without frames. A lone frame
    // that covers the screen hands its pixels over rather than being drawn on a canvas of the same size,
    // so a still picture is not held twice while it loads.
    void MoveFirstCompositionInto(TBGRABitmap &still);
    // A plain animation sharing the frame bitmaps, with the same screen size and background.
    std::unique_ptr<TBGRAAnimatedGif> Duplicate() const;

    // TGraphic
    int GetWidth() const override { return width_; }
    int GetHeight() const override { return height_; }
    void SetWidth(int) override {}
    void SetHeight(int) override {}
    bool IsEmpty() const override { return frames_.empty(); }
    bool GetTransparent() const override { return true; }
    void SetTransparent(bool) override {}
    std::string GetFileExtensions() const override { return "gif"; }

    int Width() const { return width_; }
    int Height() const { return height_; }
    float AspectRatio() const { return aspectRatio_; }
    // Kept within 0.25 .. 4.
    void SetAspectRatio(float value);
    TColor BackgroundColor = clNone;
    TColor EraseColor = 0;
    TGifBackgroundMode BackgroundMode = TGifBackgroundMode::gbmSaveBackgroundOnce;
    uint16_t LoopCount = 0;
    int32_t LoopDone = 0;
    int64_t TotalAnimationTime() const { return totalAnimationTime_; }

    // Frames. Every index is checked: "Index out of bounds".
    int CountFrames() const { return static_cast<int>(frames_.size()); }
    const TBGRABitmap &FrameImage(int index) const;
    // Stores a copy of the picture.
    void SetFrameImage(int index, const TFPCustomImage &image);
    TPoint FramePosition(int index) const;
    void SetFramePosition(int index, TPoint position);
    int32_t FrameDelayMs(int index) const;
    // Negative delays count as 0.
    void SetFrameDelayMs(int index, int32_t delayMs);
    TDisposeMode FrameDisposeMode(int index) const;
    void SetFrameDisposeMode(int index, TDisposeMode mode);
    bool FrameHasLocalPalette(int index) const;
    void SetFrameHasLocalPalette(int index, bool value);
    TDrawMode FrameDrawMode(int index) const;
    // Only the modes up to dmLinearBlend; others raise "Unhandled draw mode".
    void SetFrameDrawMode(int index, TDrawMode mode);
    int AverageDelayMs() const;

    // Frame editing. The picture is copied, or taken over when handed as a unique_ptr.
    void InsertFrame(int index, const TFPCustomImage &image, int x, int y, int delayMs, TDisposeMode disposeMode,
                     bool hasLocalPalette, TDrawMode drawMode);
    void InsertFrame(int index, std::unique_ptr<TFPCustomImage> image, int x, int y, int delayMs,
                     TDisposeMode disposeMode, bool hasLocalPalette, TDrawMode drawMode);
    int AddFrame(const TFPCustomImage &image, int x, int y, int delayMs, TDisposeMode disposeMode, bool hasLocalPalette,
                 TDrawMode drawMode);
    int AddFrame(std::unique_ptr<TFPCustomImage> image, int x, int y, int delayMs, TDisposeMode disposeMode,
                 bool hasLocalPalette, TDrawMode drawMode);
    // Screen-sized frames ("Size mismatch" otherwise) that do not depend on the frames before.
    int AddFullFrame(const TFPCustomImage &image, int delayMs, bool hasLocalPalette = false,
                     TDrawMode drawMode = TDrawMode::dmSetExceptTransparent);
    int AddFullFrame(std::unique_ptr<TFPCustomImage> image, int delayMs, bool hasLocalPalette = false,
                     TDrawMode drawMode = TDrawMode::dmSetExceptTransparent);
    void InsertFullFrame(int index, const TFPCustomImage &image, int delayMs, bool hasLocalPalette = false,
                         TDrawMode drawMode = TDrawMode::dmSetExceptTransparent);
    void InsertFullFrame(int index, std::unique_ptr<TFPCustomImage> image, int delayMs, bool hasLocalPalette = false,
                         TDrawMode drawMode = TDrawMode::dmSetExceptTransparent);
    void ReplaceFullFrame(int index, const TFPCustomImage &image, int delayMs, bool hasLocalPalette = false,
                          TDrawMode drawMode = TDrawMode::dmSetExceptTransparent);
    void ReplaceFullFrame(int index, std::unique_ptr<TFPCustomImage> image, int delayMs, bool hasLocalPalette = false,
                          TDrawMode drawMode = TDrawMode::dmSetExceptTransparent);
    // With `keepFollowingFrames`, the next frame is first made independent of the deleted one.
    void DeleteFrame(int index, bool keepFollowingFrames);
    // Makes frame index + 1 a full picture that no longer depends on the frames before it.
    void FlattenNextFrame(int index);
    // Cuts every frame down to what changes from the previous composition.
    void OptimizeFrames();

    // The frame composed last (-1 before the first composition); setting requests a jump.
    int CurrentFrame() const { return currentFrame_; }
    void SetCurrentFrame(int index);
    // Brings the composition up to the clock and returns it at the asked size (owned here).
    TBGRABitmap &RenderComposition(int width, int height);
    TBGRABitmap &ComposedBitmap() { return RenderComposition(width_, height_); }
    QImage ComposedGuiBitmap();
    // The composition over `background`, opaque.
    QImage ComposedBitmapCopy(TColor background);
    int TimeUntilNextFrameMs();
    void Pause() { paused_ = true; }
    void Resume() { paused_ = false; }
    bool Paused() const { return paused_; }
    void SetClock(TAnimationClock clock) { clock_ = std::move(clock); }

    // Drawing on a canvas.
    void DrawInRect(QPainter &canvas, const QRect &rect) override;
    void ShowOnCanvas(QPainter &canvas, const QRect &rect);
    void UpdateOnCanvas(QPainter &canvas, const QRect &rect);
    void HideFromCanvas(QPainter &canvas, const QRect &rect);
    QTimer &AnimationTimer() { return *animationTimer_; }
    void OnAnimationTimer();

    // Saving. Files are written beside the target and renamed, so a failure keeps the old file.
    void SaveToFile(const std::string &fileName) override;
    void SaveToStream(TStream &stream) override;
    void SaveToStreamAs(TStream &stream, TBGRAImageFormat format);
    // Refuses what the format cannot hold, before anything is written.
    void CheckSaveFormat(TBGRAImageFormat format) const;
    virtual void WriteInFormat(TStream &stream, const TColorQuantizerFactory &quantizer, TDitheringAlgorithm dithering,
                               TBGRAImageFormat format);
    virtual void EncodeGif(TStream &stream, const TColorQuantizerFactory &quantizer, TDitheringAlgorithm dithering);
    // Animated PNG with one palette of at most 256 colours; needs a quantizer.
    virtual void EncodeApng(TStream &stream, const TColorQuantizerFactory &quantizer, TDitheringAlgorithm dithering);
    // Animated PNG in true colour.
    void WriteApngTrueColour(TStream &stream);

protected:
    void NotifyChanged() override;

private:
    void InitAnimation();
    void LoadGifFrames(TStream &stream, int32_t maxImageCount);
    void LoadApngFrames(TStream &stream);
    void LoadSinglePicture(std::unique_ptr<TBGRABitmap> picture);
    void CheckFrameIndex(int index) const;
    void InsertFrameBitmap(int index, std::shared_ptr<TBGRABitmap> bitmap, int x, int y, int delayMs,
                           TDisposeMode disposeMode, bool hasLocalPalette, TDrawMode drawMode);
    void InsertFullFrameBitmap(int index, std::shared_ptr<TBGRABitmap> bitmap, int delayMs, bool hasLocalPalette,
                               TDrawMode drawMode);
    void ReplaceFullFrameBitmap(int index, std::shared_ptr<TBGRABitmap> bitmap, int delayMs, bool hasLocalPalette,
                                TDrawMode drawMode);
    int AddFullFrameBitmap(std::shared_ptr<TBGRABitmap> bitmap, int delayMs, bool hasLocalPalette, TDrawMode drawMode);
    void RecomputeTotalAnimationTime();
    // Gives the frame the visible part of `source` when drawing it over `base` still shows `composed`.
    void ReplaceIfEquivalent(TGifSubImage &frame, const TBGRABitmap &source, const TBGRABitmap &base,
                             const TBGRABitmap &composed);

    // Composition.
    int ChooseTargetFrame();
    void StepToNextFrame();

    // Canvas drawing.
    void CaptureBackground(QPainter &canvas, const QRect &rect);
    void PaintPlain(QPainter &canvas, const QRect &rect, bool changedOnly);
    void PaintOverEraseColor(QPainter &canvas, const QRect &rect, bool changedOnly);
    void PaintOverSavedBackground(QPainter &canvas, const QRect &rect);
    void KeepPreviousScreenOfSize(const QRect &rect);
    void ArmAnimationTimer(int timeUntilNextFrameMs);

    // Saving.
    struct ApngFrames;
    // The frames as APNG records; with a quantizer every bitmap is a dithered copy.
    ApngFrames PrepareApngFrames(const TBGRACustomColorQuantizer *quantizer, TDitheringAlgorithm dithering) const;

    int width_ = 0;
    int height_ = 0;
    float aspectRatio_ = 1.0f;
    TGifSubImageArray frames_;
    int64_t totalAnimationTime_ = 0;

    int currentFrame_ = -1;
    int requestedFrame_ = -1;
    double timeAccumulator_ = 0;
    double lastUpdateTime_ = 0;
    bool paused_ = false;
    TDisposeMode previousDisposeMode_ = TDisposeMode::dmNone;
    std::shared_ptr<TBGRABitmap> compositionCanvas_;
    std::unique_ptr<TBGRABitmap> restoreCopy_;
    std::shared_ptr<TBGRABitmap> scaledComposition_;
    std::shared_ptr<TBGRABitmap> previousScreen_;
    std::unique_ptr<TBGRABitmap> savedBackground_;
    bool imageChanged_ = false;
    std::unique_ptr<QTimer> animationTimer_;
    TAnimationClock clock_;
    bool destroying_ = false;
};

// The same animation, saved as animated PNG.
class TBGRAAnimatedPng : public TBGRAAnimatedGif {
public:
    static std::unique_ptr<TBGRAAnimatedPng> CreateWithFile(const std::string &fileName);
    static std::unique_ptr<TBGRAAnimatedPng> CreateWithStream(TStream *stream, int32_t maxImageCount = INT32_MAX);

    void SaveToStream(TStream &stream) override;
    std::string GetFileExtensions() const override { return "apng"; }
};
