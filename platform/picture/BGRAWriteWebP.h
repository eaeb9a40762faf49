#pragma once

#include "FPImageHandlers.h"

// WebP encoder over libwebp: lossy with a quality percent, or lossless.
class TBGRAWriterWebP : public TFPCustomImageWriter {
public:
    // 0 (smallest file) to 100 (best picture), for lossy output.
    float QualityPercent = 75;
    bool Lossless = false;

protected:
    void InternalWrite(TStream &stream, TFPCustomImage &image) override;
};
