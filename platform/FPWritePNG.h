#pragma once

#include "FPImageHandlers.h"

// PNG encoder over libpng: 8-bit RGBA, or RGB when the picture is opaque or alpha use is off.
class TFPWriterPNG : public TFPCustomImageWriter {
public:
    bool UseAlpha = true;
    // Writes 16 bits per sample, taken from the image's 16-bit colours.
    bool SixteenBitSamples = false;

protected:
    void InternalWrite(TStream &stream, TFPCustomImage &image) override;
};

using TBGRACustomWriterPNG = TFPWriterPNG;
using TBGRAWriterPNG = TFPWriterPNG;
