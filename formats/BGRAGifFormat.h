#pragma once

#include "BGRABitmap.h"
#include "BGRAPalette.h"
#include "Exceptions.h"
#include "GifLzw.h"
#include "GraphicsTypes.h"
#include "Streams.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// What happens to a frame's area before the next frame is drawn. 0 to 3 are the GIF disposal
// methods; dmEraseArea clears only the frame's rectangle. Values 5 to 7 read from a file are kept.
enum class TDisposeMode : uint8_t { dmNone = 0, dmKeep = 1, dmErase = 2, dmRestore = 3, dmEraseArea = 4 };

// One frame of an animation.
struct TGifSubImage {
    // Sized as the frame, not as the screen; several frames or copies may share one bitmap.
    std::shared_ptr<TBGRABitmap> Image;
    TPoint Position;
    int32_t DelayMs = 0;
    TDisposeMode DisposeMode = TDisposeMode::dmNone;
    // The frame came with, or is to be written with, a colour table of its own.
    bool HasLocalPalette = false;
    TDrawMode DrawMode = TDrawMode::dmSetExceptTransparent;
};

using TGifSubImageArray = std::vector<TGifSubImage>;

// A whole GIF animation: the logical screen, the loop count and the frames in file order.
struct TGIFData {
    int32_t Width = 0;
    int32_t Height = 0;
    float AspectRatio = 1.0f;
    TColor BackgroundColor = clNone;
    // Times the animation plays; 0 means endlessly.
    uint16_t LoopCount = 1;
    TGifSubImageArray Images;
    // The frames together would pass the pixel limit: reading stopped after the first frame (when the
    // descriptors tell beforehand) or before the frame that would have passed it.
    bool StoppedAtPixelLimit = false;
};

// Raised when a colour table would need more than 256 colours and no quantizer was given.
class EColorQuantizerMissing : public Exception {
public:
    EColorQuantizerMissing();
    explicit EColorQuantizerMissing(const std::string &message);
};

// Reads a GIF file from the stream's position, stopping after `maxImageCount` frames.
// Without a stream the defaults come back. Every failure raises "GIF format: " and its reason.
TGIFData LoadGifData(TStream *stream, int32_t maxImageCount);

// Writes `data` as a GIF89a file at the stream's position. Colour tables of more than 256 colours
// are reduced by a quantizer from `quantizerFactory`; without one they raise EColorQuantizerMissing.
void SaveGifData(TStream &stream, const TGIFData &data, const TColorQuantizerFactory &quantizerFactory,
                 TDitheringAlgorithm dithering);
