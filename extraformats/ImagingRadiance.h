#pragma once

#include "ImagingFileFormat.h"

#include <cstdint>
#include <vector>

// Radiance RGBE pictures: a text header, a resolution line, then scanlines of shared-exponent
// pixels, flat or run-length encoded. Pictures load as R32G32B32F.
namespace Imaging {

class THdrFileFormat : public TImageFileFormat {
public:
    bool ProbeStream(TStream *stream) override;
    bool DecodeImages(TStream &stream, TDynImageDataArray &images, bool onlyFirstImage) override;
    bool EncodeImages(TStream &stream, TDynImageDataArray &images, int index) override;
    void ConvertForSaving(TImageData &image, const TImageFormatInfo &info) override;

protected:
    void DeclareFormat() override;
};

// One stored pixel: red, green and blue mantissas and the shared exponent, in file order.
struct TRgbe {
    uint8_t R = 0, G = 0, B = 0, E = 0;
};

// The float pixel a stored pixel stands for: mantissa / 255 times 2^(exponent - 128).
void RgbeToFloats(TRgbe rgbe, float &red, float &green, float &blue);
TRgbe FloatsToRgbe(float red, float green, float blue);
// One component row in the run-length form: runs of at least 4 equal bytes, literals between.
void EncodeComponentRow(const uint8_t *row, size_t count, std::vector<uint8_t> &out);

} // namespace Imaging
