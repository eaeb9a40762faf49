#pragma once

#include "FPImageHandlers.h"

// TIFF encoder over libtiff: one LZW-compressed strip set of 8-bit RGB, or RGBA with
// unassociated alpha when the picture has transparent pixels.
class TFPWriterTiff : public TFPCustomImageWriter {
protected:
    void InternalWrite(TStream &stream, TFPCustomImage &image) override;
};

using TBGRAWriterTiff = TFPWriterTiff;
