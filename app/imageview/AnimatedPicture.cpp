/*
 * Puts the GIF reader behind the picture interface that the sprite control plays. A file of
 * several frames keeps its reader, which composes each frame as time passes. A single frame
 * becomes a fixed picture that shares the still bitmap's pixels.
 */
#include "AnimatedPicture.h"

#include "BGRAAnimatedGif.h"

namespace {

// Passes every call on to the reader it owns.
class TAnimatedGifPicture : public TAnimatedPicture {
public:
    explicit TAnimatedGifPicture(std::unique_ptr<TBGRAAnimatedGif> animation) : animation_(std::move(animation)) {}

    int CountFrames() const override { return animation_->CountFrames(); }
    const TBGRABitmap &ComposedBitmap() override { return animation_->ComposedBitmap(); }
    int TimeUntilNextFrameMs() override { return animation_->TimeUntilNextFrameMs(); }

private:
    std::unique_ptr<TBGRAAnimatedGif> animation_;
};

// One frame never changes, so it needs neither the animation's frame nor its canvas.
class TOneFramePicture : public TAnimatedPicture {
public:
    explicit TOneFramePicture(std::shared_ptr<const TBGRABitmap> frame) : frame_(std::move(frame)) {}

    int CountFrames() const override { return 1; }
    const TBGRABitmap &ComposedBitmap() override { return *frame_; }
    int TimeUntilNextFrameMs() override { return -1; }

private:
    std::shared_ptr<const TBGRABitmap> frame_;
};

} // namespace

TRasterPicture LoadAnimatedPicture(const std::string &fileName)
{
    std::unique_ptr<TBGRAAnimatedGif> animation = TBGRAAnimatedGif::CreateWithFile(fileName);
    TRasterPicture picture;
    // With several frames, the still picture is a copy of the first composition, because the
    // reader goes on composing into its own bitmap while it plays.
    if (animation->CountFrames() > 1) {
        *picture.still = animation->ComposedBitmap();
        picture.animation = std::make_unique<TAnimatedGifPicture>(std::move(animation));
        return picture;
    }
    // Nothing plays on from here: the composition is taken over rather than copied.
    const bool oneFrame = animation->CountFrames() == 1;
    animation->MoveFirstCompositionInto(*picture.still);
    // With one frame, the animation holds the same pointer as the still picture, so both show the
    // same pixels. With no frames, no animation is attached.
    if (oneFrame)
        picture.animation = std::make_unique<TOneFramePicture>(picture.still);
    return picture;
}
