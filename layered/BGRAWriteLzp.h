#pragma once

#include "FPImageHandlers.h"

// Writes a picture as a current-variant LazPaint image: the header and the picture as a packed RLE
// image, without a thumbnail or a layer stack.
class TBGRAWriterLazPaint : public TFPCustomImageWriter {
protected:
    void InternalWrite(TStream &stream, TFPCustomImage &image) override;
};
