#pragma once

#include "ImagingTypes.h"

#include <vector>

namespace Imaging {

// One decoded GIF frame: its Index8 picture (the palette carries the transparent entry's alpha 0)
// and where and how it goes on the logical screen.
struct TGifFrame {
    TImageData Image;
    int32_t Left = 0;
    int32_t Top = 0;
    // 0 none, 1 leave, 2 restore background, 3 restore previous; 4 to 7 kept as read.
    int Disposal = 0;
    bool HasTransparency = false;
    uint8_t TransparentIndex = 0;
    uint8_t BackgroundIndex = 0;
};

// Composes each frame with those before it into an A8R8G8B8 picture of the screen size.
// Composing in order starts from the picture composed last, which the caller keeps and hands back,
// so the composer holds no copy of its own; after a frame that restores the previous picture, or
// without the last picture, the frames are drawn again from the latest full-screen frame restored
// to background.
class TGifComposer {
public:
    TGifComposer(const std::vector<TGifFrame> &frames, int32_t screenWidth, int32_t screenHeight);
    // `lastComposed`: the picture the previous call returned, or null.
    TImageData Compose(size_t index, const TImageData *lastComposed);

private:
    bool CoversScreen(const TGifFrame &frame) const;
    void Draw(const TGifFrame &frame, TImageData &picture) const;

    const std::vector<TGifFrame> &frames_;
    int32_t screenWidth_;
    int32_t screenHeight_;
    int64_t lastComposed_ = -1;
};

} // namespace Imaging
