#pragma once

#include "FPImageHandlers.h"

// ZSoft PCX encoder: 24-bit colour as three run-length encoded 8-bit planes; alpha is dropped.
class TFPWriterPCX : public TFPCustomImageWriter {
protected:
    void InternalWrite(TStream &stream, TFPCustomImage &image) override;
};

using TBGRAWriterPCX = TFPWriterPCX;
