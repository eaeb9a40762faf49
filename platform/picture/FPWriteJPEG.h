#pragma once

#include "FPImageHandlers.h"

// JPEG encoder over libjpeg-turbo. Alpha is dropped; a TBGRABitmap's resolution
// becomes the JFIF density.
class TFPWriterJPEG : public TFPCustomImageWriter {
public:
    // 1 (smallest file) to 100 (best picture); values outside are clamped.
    int CompressionQuality = 75;
    bool ProgressiveEncoding = false;
    bool GrayScale = false;

protected:
    void InternalWrite(TStream &stream, TFPCustomImage &image) override;
};

using TBGRAWriterJPEG = TFPWriterJPEG;
