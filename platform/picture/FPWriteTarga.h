#pragma once

#include "FPImageHandlers.h"

// Truevision Targa encoder, uncompressed: 32 bits with alpha when the picture has
// transparent pixels, 24 bits otherwise.
class TFPWriterTarga : public TFPCustomImageWriter {
protected:
    void InternalWrite(TStream &stream, TFPCustomImage &image) override;
};
