/*
 * Builds the whole-screen picture shown at one GIF frame by replaying earlier frames' drawing and
 * disposal onto an A8R8G8B8 canvas. Compose either continues from the picture the caller got from
 * the previous call, undoing only that frame's disposal, or fills a fresh canvas and replays from
 * the latest full-screen frame restored to background. FillColour and Draw both write a TColor32
 * lowest byte first, so their pixels match. lastComposed_ records the index of the previous call,
 * so the cache is taken only for consecutive indices.
 */
#include "ImagingCanvas.h"
#include "ImagingGifFrames.h"

#include <algorithm>
#include <cstring>

namespace Imaging {

namespace {

// Values of TGifFrame::Disposal; 0 and 1 leave the frame in place.
constexpr int RestorePrevious = 3;
constexpr int RestoreBackground = 2;

void FillColour(TImageData &picture, const TImageRect &rect, TColor32 colour)
{
    const uint8_t pixel[4] = {static_cast<uint8_t>(colour), static_cast<uint8_t>(colour >> 8),
                              static_cast<uint8_t>(colour >> 16), static_cast<uint8_t>(colour >> 24)};
    FillRect(picture, rect, pixel);
}

TImageRect FrameRect(const TGifFrame &frame)
{
    return {frame.Left, frame.Top, frame.Image.Width, frame.Image.Height};
}

TColor32 TransparentEntry(const TGifFrame &frame)
{
    return frame.Image.Palette[frame.TransparentIndex];
}

} // namespace

TGifComposer::TGifComposer(const std::vector<TGifFrame> &frames, int32_t screenWidth, int32_t screenHeight)
    : frames_(frames), screenWidth_(screenWidth), screenHeight_(screenHeight)
{
}

bool TGifComposer::CoversScreen(const TGifFrame &frame) const
{
    // A frame larger than the screen still counts, e.g. Left -2 and width 12 on a 10-wide screen.
    return frame.Left <= 0 && frame.Top <= 0 && frame.Left + frame.Image.Width >= screenWidth_ &&
           frame.Top + frame.Image.Height >= screenHeight_;
}

// Pixels whose palette entry is fully transparent leave the picture as it is.
void TGifComposer::Draw(const TGifFrame &frame, TImageData &picture) const
{
    // Clipped to the picture: with Left -3, width 10 and picture width 5, x runs 0 to 4 and reads
    // frame columns 3 to 7.
    const int32_t x0 = std::max(frame.Left, 0), y0 = std::max(frame.Top, 0);
    const int32_t x1 = std::min(frame.Left + frame.Image.Width, picture.Width);
    const int32_t y1 = std::min(frame.Top + frame.Image.Height, picture.Height);
    for (int32_t y = y0; y < y1; ++y) {
        const uint8_t *indices = frame.Image.Row(y - frame.Top);
        uint8_t *out = picture.Row(y);
        for (int32_t x = x0; x < x1; ++x) {
            const TColor32 colour = frame.Image.Palette[indices[x - frame.Left]];
            // Only alpha 0 is skipped; any other alpha overwrites the pixel without blending.
            if (colour >> 24 == 0)
                continue;
            uint8_t *pixel = out + 4 * static_cast<size_t>(x);
            pixel[0] = static_cast<uint8_t>(colour);
            pixel[1] = static_cast<uint8_t>(colour >> 8);
            pixel[2] = static_cast<uint8_t>(colour >> 16);
            pixel[3] = static_cast<uint8_t>(colour >> 24);
        }
    }
}

TImageData TGifComposer::Compose(size_t index, const TImageData *lastComposed)
{
    const TGifFrame &frame = frames_[index];
    TImageData picture;
    AllocateImage(screenWidth_, screenHeight_, ifA8R8G8B8, picture);
    TColor32 background = frame.Image.Palette[frame.BackgroundIndex];
    // A picture of another byte size, a skipped index or a previous frame that restores the
    // previous picture all force the replay.
    const bool fromCache = lastComposed && lastComposed->Bits.size() == picture.Bits.size() && lastComposed_ >= 0 &&
                           static_cast<size_t>(lastComposed_) + 1 == index &&
                           frames_[static_cast<size_t>(lastComposed_)].Disposal != RestorePrevious;
    if (fromCache) {
        std::memcpy(picture.Bits.data(), lastComposed->Bits.data(), picture.Bits.size());
        const TGifFrame &last = frames_[static_cast<size_t>(lastComposed_)];
        if (last.Disposal == RestoreBackground)
            FillColour(picture, FrameRect(last), last.HasTransparency ? TransparentEntry(last) : background);
    } else {
        if (frame.HasTransparency)
            background = TransparentEntry(frame);
        FillColour(picture, WholeImage(picture), background);
        size_t start = 0;
        // Replay starts at the latest earlier full-screen frame that restores background, or at
        // frame 0.
        for (size_t k = index; k-- > 0;)
            if (CoversScreen(frames_[k]) && frames_[k].Disposal == RestoreBackground) {
                start = k;
                break;
            }
        // The start frame is neither drawn nor filled, since its disposal clears what the fresh
        // fill already gives; frames with disposal 3 to 7 are skipped.
        for (size_t k = start; k < index; ++k) {
            const TGifFrame &earlier = frames_[k];
            if (earlier.Disposal < RestoreBackground)
                Draw(earlier, picture);
            else if (earlier.Disposal == RestoreBackground && k > start)
                FillColour(picture, FrameRect(earlier), background);
        }
    }
    Draw(frame, picture);
    lastComposed_ = static_cast<int64_t>(index);
    return picture;
}

} // namespace Imaging
