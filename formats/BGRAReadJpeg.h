#pragma once

#include "FPReadJPEG.h"

#include <cstdint>

// The reader registered for JPEG: best quality by default, a content check that agrees with
// format detection, and the JFIF pixel density carried into the bitmap's resolution.
class TBGRAReaderJpeg : public TFPReaderJPEG {
public:
    TBGRAReaderJpeg();

protected:
    void ReadImageData(TStream &stream, TFPCustomImage &image) override;
    // $FF $D8 $FF followed by a marker from $C0 up; the position is kept.
    bool ProbeImageData(TStream &stream) override;
    // Copies the density of the last header pass into a bitmap target.
    virtual void ApplyJpegDensity(TFPCustomImage &image);

private:
    void ReadDensity(TStream &stream, int64_t pictureStart);

    uint8_t densityUnit_ = 0;
    uint16_t densityX_ = 1;
    uint16_t densityY_ = 1;
};
