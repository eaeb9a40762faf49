#pragma once

#include "FPImageHandlers.h"

// WebP decoder over libwebp, loaded when the first picture is read.
class TBGRAReaderWebP : public TFPCustomImageReader {
protected:
    bool ProbeImageData(TStream &stream) override;
    void ReadImageData(TStream &stream, TFPCustomImage &image) override;
};
