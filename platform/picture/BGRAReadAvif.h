#pragma once

#include "FPImageHandlers.h"

// AVIF decoder over libavif, loaded when the first picture is read.
class TBGRAReaderAvif : public TFPCustomImageReader {
protected:
    bool ProbeImageData(TStream &stream) override;
    void ReadImageData(TStream &stream, TFPCustomImage &image) override;
};
