/*
 * Wraps the BGRA animated GIF reader behind the TAnimatedPicture interface: LoadAnimatedPicture
 * reads the file, and the wrapper hands on frame count, composed frame and frame timing.
 */
#include "AnimatedPicture.h"

#include "BGRAAnimatedGif.h"

namespace {

class TAnimatedGifPicture : public TAnimatedPicture {
public:
    explicit TAnimatedGifPicture(std::unique_ptr<TBGRAAnimatedGif> animation) : animation_(std::move(animation)) {}

    int CountFrames() const override { return animation_->CountFrames(); }
    const TBGRABitmap &ComposedBitmap() override { return animation_->ComposedBitmap(); }
    int TimeUntilNextFrameMs() override
    {
        // A still picture (no frame or one frame) gets -1, so the player never schedules a repaint
        // for it.
        return animation_->CountFrames() < 2 ? -1 : animation_->TimeUntilNextFrameMs();
    }

private:
    std::unique_ptr<TBGRAAnimatedGif> animation_;
};

} // namespace

std::unique_ptr<TAnimatedPicture> LoadAnimatedPicture(const std::string &fileName)
{
    return std::make_unique<TAnimatedGifPicture>(TBGRAAnimatedGif::CreateWithFile(fileName));
}
