#pragma once

#include "ImagingFileFormat.h"
#include "ImagingGraphic.h"

#include <cstdint>
#include <vector>

// Truevision Targa pictures in the imaging kit: colour-mapped, true-colour and grey, raw or
// run-length encoded. The files carry no signature, so the probe only checks that the header is
// plausible.
namespace Imaging {

class TTargaFileFormat : public TImageFileFormat {
public:
    bool ProbeStream(TStream *stream) override;
    bool DecodeImages(TStream &stream, TDynImageDataArray &images, bool onlyFirstImage) override;
    bool EncodeImages(TStream &stream, TDynImageDataArray &images, int index) override;
    void ConvertForSaving(TImageData &image, const TImageFormatInfo &info) override;

protected:
    void DeclareFormat() override;

private:
    int32_t useRLE_ = 0;
};

// One row of pixels as Targa run-length packets: raw stretches up to the first pair of equal
// neighbours, runs of equal pixels, at most 128 pixels a packet.
void EncodeTargaRow(const uint8_t *row, int width, int bytesPerPixel, std::vector<uint8_t> &out);

} // namespace Imaging

// The kit's picture class for Targa files; it loads by content like every kit picture.
class TImagingTarga : public TImagingGraphicForSave {
public:
    TImagingTarga() : TImagingGraphicForSave("tga") {}
};
