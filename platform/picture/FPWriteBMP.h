#pragma once

#include "FPImageHandlers.h"

// Windows bitmap encoder: 24 bits (alpha dropped) or 32 bits (blue, green, red, alpha), uncompressed.
class TFPWriterBMP : public TFPCustomImageWriter {
public:
    // 24 or 32; anything else is refused when writing.
    int BitsPerPixel = 24;

protected:
    void InternalWrite(TStream &stream, TFPCustomImage &image) override;
};

using TBGRAWriterBMP = TFPWriterBMP;
