#pragma once

#include "FPImageHandlers.h"

#include <cstdint>
#include <optional>
#include <vector>

// One frame of an animated PNG: the fcTL values and the picture of the frame's own size.
struct TPNGFrameToWrite {
    uint32_t Width = 0;
    uint32_t Height = 0;
    uint32_t XOffset = 0;
    uint32_t YOffset = 0;
    uint16_t DelayNum = 0;
    uint16_t DelayDen = 0;
    // 0 none, 1 background, 2 previous.
    uint8_t DisposeOp = 0;
    // 0 source, 1 over.
    uint8_t BlendOp = 0;
    const TFPCustomImage *Image = nullptr;
};

// PNG encoder: 8-bit RGBA, or RGB when the picture is opaque or alpha use is off. Still pictures
// go through libpng; animations are written chunk by chunk over zlib, since libpng knows no APNG.
class TFPWriterPNG : public TFPCustomImageWriter {
public:
    bool UseAlpha = true;
    // Writes 16 bits per sample, taken from the image's 16-bit colours (still pictures).
    bool SixteenBitSamples = false;
    // Animations: store palette indices of `Palette` (colour type 3) instead of colours.
    bool Indexed = false;
    std::optional<TFPPalette> Palette;

    // Writes `defaultImage` with the frames as an animated PNG that plays `repeatCount` times
    // (0 endlessly), through the public write (the stream is emptied first). The default image
    // is the first frame when the first record shows it, else a picture outside the animation.
    // Raises "Repeat count must be positive" and "Palette must be specified for indexed color".
    void WriteAnimation(TStream *stream, TFPCustomImage *defaultImage, const std::vector<TPNGFrameToWrite> &frames,
                        int repeatCount);

protected:
    void InternalWrite(TStream &stream, TFPCustomImage &image) override;

private:
    void WriteStill(TStream &stream, TFPCustomImage &image);
    void WritePendingAnimation(TStream &stream, TFPCustomImage &defaultImage);

    const std::vector<TPNGFrameToWrite> *pendingFrames_ = nullptr;
    uint32_t pendingRepeatCount_ = 0;
};

using TBGRACustomWriterPNG = TFPWriterPNG;
using TBGRAWriterPNG = TFPWriterPNG;
