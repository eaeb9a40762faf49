#pragma once

#include "FPImageHandlers.h"

enum class TPNMColorDepth { pcdAuto, pcdBlackWhite, pcdGrayscale, pcdRGB };

// Portable any-map encoder, 8 bits per sample, alpha dropped. Binary gives P4-P6, ASCII P1-P3.
// With pcdAuto the picture chooses: only pure black and pure white pixels give a bitmap,
// only grey pixels (red = green = blue) a grey map, anything else a pixmap.
// Grey and black-and-white output of colour pixels uses the luma 0.299 R + 0.587 G + 0.114 B;
// black-and-white marks pixels whose luma is below 128 as black.
class TFPWriterPNM : public TFPCustomImageWriter {
public:
    bool BinaryFormat = true;
    TPNMColorDepth ColorDepth = TPNMColorDepth::pcdAuto;

    // The depth pcdAuto gives for this picture.
    static TPNMColorDepth AutomaticDepth(const TFPCustomImage &image);

protected:
    void InternalWrite(TStream &stream, TFPCustomImage &image) override;
};
