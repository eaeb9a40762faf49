#pragma once

#include "FPReadJPEG.h"

// The reader registered for JPEG: best quality by default, a content check that agrees with
// format detection, and the JFIF pixel density carried into the bitmap's resolution.
class TBGRAReaderJpeg : public TFPReaderJPEG {
public:
    TBGRAReaderJpeg();

protected:
    void ReadImageData(TStream &stream, TFPCustomImage &image) override;
    // $FF $D8 $FF followed by a marker from $C0 up; the position is kept.
    bool ProbeImageData(TStream &stream) override;
    // Copies the density of the picture's header into a bitmap target.
    virtual void ApplyJpegDensity(TFPCustomImage &image);
};
