#pragma once

#include "FPImageHandlers.h"

// The registry's GIF reader: the first frame, composed on the logical screen.
class TBGRAReaderGIF : public TFPCustomImageReader {
protected:
    void ReadImageData(TStream &stream, TFPCustomImage &image) override;
    bool ProbeImageData(TStream &stream) override;
};

// The registry's GIF writer: the picture as a one-frame animation of at most 256 colours.
class TBGRAWriterGIF : public TFPCustomImageWriter {
protected:
    void InternalWrite(TStream &stream, TFPCustomImage &image) override;
};

// GIF through the animated picture for the format registry, and "gif" / "apng" for the picture
// file formats. Runs after the other registrations so it replaces them.
void RegisterAnimatedPictureFormats();
