#pragma once

#include "FPImageHandlers.h"

// AVIF encoder over libavif with fixed settings: 8 bits, YUV 4:4:4, colour quantizer 10
// (of 0-63), lossless alpha, encoder speed 6, one thread per processor core.
class TBGRAWriterAvif : public TFPCustomImageWriter {
public:
    static constexpr int ColorQuantizer = 10;
    static constexpr int AlphaQuantizer = 0;
    static constexpr int Speed = 6;

protected:
    void InternalWrite(TStream &stream, TFPCustomImage &image) override;
};
