#pragma once

#include "FPImageHandlers.h"

// X Window dump (version 7) decoder: Z pixmaps of 1 to 32 bits per pixel and one-plane
// XY bitmaps, in either byte and bit order; true and direct colour through the channel
// masks, the other visual classes through the colour map.
class TFPReaderXWD : public TFPCustomImageReader {
protected:
    bool ProbeImageData(TStream &stream) override;
    void ReadImageData(TStream &stream, TFPCustomImage &image) override;
};
