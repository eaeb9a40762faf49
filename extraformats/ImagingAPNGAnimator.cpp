#include "ImagingCanvas.h"
#include "ImagingConversion.h"
#include "ImagingNetworkGraphics.h"

#include <algorithm>

namespace Imaging {

namespace {

bool IsPlainFrame(const TfcTL &fcTL)
{
    return (fcTL.DisposeOp == DisposeOpNone && fcTL.BlendOp == BlendOpSource) ||
           (fcTL.DisposeOp == DisposeOpBackground && fcTL.BlendOp == BlendOpSource) ||
           (fcTL.DisposeOp == DisposeOpBackground && fcTL.BlendOp == BlendOpOver);
}

struct CompositionNeeds {
    bool composition = false;
    bool blending = false;
};

CompositionNeeds ScanFrames(const TacTL &acTL, const std::vector<TFrameInfo> &frames)
{
    CompositionNeeds needs;
    needs.composition = frames.size() != acTL.NumFrames;
    for (size_t i = 0; i < frames.size() && !(needs.composition && needs.blending); ++i) {
        const TFrameInfo &frame = frames[i];
        const bool blendsOver = frame.fcTL.BlendOp == BlendOpOver;
        // A frame blended over a picture its predecessor left in place shows that picture
        // through its transparent pixels, so it cannot stand alone.
        const bool overKeptPicture = blendsOver && i > 0 && frames[i - 1].fcTL.DisposeOp != DisposeOpBackground;
        if (static_cast<uint32_t>(frame.FrameWidth) != frame.IHDR.Width ||
            static_cast<uint32_t>(frame.FrameHeight) != frame.IHDR.Height || !IsPlainFrame(frame.fcTL) ||
            overKeptPicture)
            needs.composition = true;
        if (blendsOver)
            needs.blending = true;
    }
    return needs;
}

TImageRect FrameRect(const TFrameInfo &frame)
{
    return {frame.fcTL.XOffset, frame.fcTL.YOffset, frame.FrameWidth, frame.FrameHeight};
}

// Draws frame image `source` into `output` as the frame's blend op says; a frame held in another
// format than the output's is converted first, so pixels of different sizes never meet.
void DrawFrame(TImageData &source, const TFrameInfo &frame, TImageData &output)
{
    if (!TestImage(source))
        return;
    if (source.Format != output.Format && !ConvertPixelFormat(source, output.Format))
        return;
    const int64_t x = frame.fcTL.XOffset;
    const int64_t y = frame.fcTL.YOffset;
    if (frame.fcTL.BlendOp == BlendOpOver)
        BlendImage(source, output, x, y);
    else
        CopyRect(source, WholeImage(source), output, x, y);
}

} // namespace

size_t TAPNGAnimator::FirstShownFrame(const TacTL &acTL, const std::vector<TFrameInfo> &frames)
{
    // A default image outside the animation has no fcTL and is not shown among its frames. An
    // animation of no frames has nothing to skip to: its default image is the picture.
    return acTL.NumFrames > 0 && static_cast<uint64_t>(acTL.NumFrames) + 1 == frames.size() &&
           frames[0].fcTL.Width == 0;
}

bool TAPNGAnimator::Compose(TDynImageDataArray &images, const TacTL &acTL, const std::vector<TFrameInfo> &frames,
                            size_t outputLimit)
{
    const CompositionNeeds needs = ScanFrames(acTL, frames);
    if (frames.empty() || images.size() != frames.size() || !needs.composition)
        return false;
    const size_t skipFirst = FirstShownFrame(acTL, frames);
    const size_t frameCount = std::min(frames.size() - skipFirst, outputLimit);
    if (frameCount == 0) {
        images.clear();
        return true;
    }

    // Every frame shares the first one's header and transparency, so any decoded frame tells
    // the format; the first image is left undecoded when only the first picture is wanted.
    TImageFormat target = images[TestImage(images[0]) ? 0 : skipFirst].Format;
    const TImageFormatInfo &targetInfo = PixelFormatInfo(target);
    if (needs.blending && targetInfo.IsIndexed)
        target = ifA8R8G8B8;
    else if (targetInfo.IsSpecial)
        // Bit-packed pictures have no whole pixels to copy; their grey values compose alike.
        target = PixelFormatInfo(target).SpecialNearestFormat;

    // The picture a frame disposing to previous restores; made only when a later output reads it.
    const TFrameInfo &first = frames[0];
    TImageData cache;
    const auto cacheReady = [&]() -> TImageData & {
        if (cache.Bits.empty())
            AllocateImage(first.IHDR.Width, first.IHDR.Height, target, cache);
        return cache;
    };

    TDynImageDataArray outputs(frameCount);
    for (size_t i = 0; i < frameCount; ++i) {
        const size_t f = i + skipFirst;
        const TFrameInfo &frame = frames[f];
        TImageData &output = outputs[i];
        if (!AllocateImage(frame.IHDR.Width, frame.IHDR.Height, target, output))
            continue;
        if (target == ifIndex8 && images[f].Palette.size() == output.Palette.size())
            output.Palette = images[f].Palette;
        if (i > 0 && f > 0) {
            const TFrameInfo &previous = frames[f - 1];
            const TImageData &before = outputs[i - 1];
            switch (previous.fcTL.DisposeOp) {
            case DisposeOpBackground:
                CopyRect(before, WholeImage(before), output, 0, 0);
                ClearRect(output, FrameRect(previous));
                break;
            case DisposeOpNone:
                CopyRect(before, WholeImage(before), output, 0, 0);
                break;
            case DisposeOpPrevious: {
                const TImageData &restored = cacheReady();
                CopyRect(restored, WholeImage(restored), output, 0, 0);
                break;
            }
            default:
                break;
            }
        }
        // Disposing to previous restores the picture as it stands before this frame is drawn, for
        // the next output: with none to come, nothing is kept.
        if (frame.fcTL.DisposeOp == DisposeOpPrevious && i + 1 < frameCount) {
            TImageData &kept = cacheReady();
            CopyRect(output, WholeImage(output), kept, 0, 0);
        }
        DrawFrame(images[f], frame, output);
        ReleaseImage(images[f]);
    }
    ReleaseImage(cache);
    images = std::move(outputs);
    return true;
}

} // namespace Imaging
