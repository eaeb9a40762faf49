#pragma once

#include "FPImageHandlers.h"

// SVG drawings read through the format registry: the document is drawn into a bitmap of its own
// size (the view box in pixels, or width and height for preserveAspectRatio "none") times the
// render scale. Sizes that no bitmap can hold raise EImageTooLarge before anything is allocated.
class TFPReaderSVG : public TBGRAImageReader {
public:
    float PixelsPerInch = 96;
    float RenderScale = 1;
    // The size of the last bitmap ReadImageData drew.
    int LastWidth = 0;
    int LastHeight = 0;

    // The ceilings of the view box size in pixels, whatever the preserve flag and the render scale;
    // all four fields 0 for a size past 32 bits.
    TQuickImageInfo PeekImageInfo(TStream &stream) override;
    // The drawing stretched into the largest bitmap of its proportions inside the asked size; none
    // for a drawing with an empty side or one whose size past 32 bits (natural size 0 x 0 then).
    std::unique_ptr<TBGRABitmap> DecodeDraftBitmap(TStream &stream, int maxWidth, int maxHeight, int &outOriginalWidth,
                                                   int &outOriginalHeight) override;

protected:
    // Exactly "<?xml " or "<svg " at the start; the position is put back.
    bool ProbeImageData(TStream &stream) override;
    void ReadImageData(TStream &stream, TFPCustomImage &image) override;
};

// Stores the reader at the SVG format of the registry; load by content then reaches it.
void RegisterSvgFormat();
// Adds the reader to the class library's image handler list as "Scalable Vector Graphic" (once).
void RegisterSvgImageHandler();
