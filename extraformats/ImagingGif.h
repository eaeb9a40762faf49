#pragma once

#include "ImagingFileFormat.h"
#include "ImagingGraphic.h"

#include <cstdint>

// GIF 87a and 89a files in the imaging kit: every frame with its transparency, disposal and
// delay, the looping extensions, and on request the frames composed into whole pictures of the
// logical screen. Written files hold Index8 frames, each with a 256-colour local table.
namespace Imaging {

class TGIFFileFormat : public TImageFileFormat {
public:
    bool ProbeStream(TStream *stream) override;
    bool DecodeImages(TStream &stream, TDynImageDataArray &images, bool onlyFirstImage) override;
    bool EncodeImages(TStream &stream, TDynImageDataArray &images, int index) override;
    void ConvertForSaving(TImageData &image, const TImageFormatInfo &info) override;

protected:
    void DeclareFormat() override;

private:
    // Compose frames into pictures of the screen size; otherwise each frame stays Index8 at its own size.
    int32_t loadAnimated_ = 0;
};

} // namespace Imaging

// The kit's picture class for GIF files; it loads by content like every kit picture.
class TImagingGIF : public TImagingGraphicForSave {
public:
    TImagingGIF() : TImagingGraphicForSave("gif") {}
};
