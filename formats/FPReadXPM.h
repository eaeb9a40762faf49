#pragma once

#include "FPImageHandlers.h"

// X PixMap version 3, the C-source form beginning with "/* XPM */". The colour table fills
// the image's palette and every pixel is stored as its palette index.
class TFPReaderXPM : public TFPCustomImageReader {
protected:
    // Reads 9 bytes and leaves the stream after them.
    bool ProbeImageData(TStream &stream) override;
    void ReadImageData(TStream &stream, TFPCustomImage &image) override;
};
