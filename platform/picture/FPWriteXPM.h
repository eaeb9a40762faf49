#pragma once

#include "FPImageHandlers.h"

// X PixMap (XPM 3) encoder. Pixels with alpha below 128 become the transparent colour
// "None"; partial transparency is not kept.
class TFPWriterXPM : public TFPCustomImageWriter {
public:
    // Characters naming one colour, 1 to 4. A picture with more colours than they can
    // name is refused instead of written wrongly.
    int ColorCharSize = 2;

protected:
    void InternalWrite(TStream &stream, TFPCustomImage &image) override;
};
