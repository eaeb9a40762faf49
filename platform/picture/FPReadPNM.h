#pragma once

#include "FPImageHandlers.h"

// Portable any-map decoder: P1-P6, comments in the header, maximum sample values up
// to 65535. Samples are scaled to 16 bits and reach 8-bit bitmaps through the 16-bit colour rule.
class TFPReaderPNM : public TFPCustomImageReader {
protected:
    bool ProbeImageData(TStream &stream) override;
    void ReadImageData(TStream &stream, TFPCustomImage &image) override;
};
