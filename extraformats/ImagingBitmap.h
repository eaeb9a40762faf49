#pragma once

#include "ImagingFileFormat.h"

#include <cstdint>
#include <vector>

// Windows and OS/2 bitmaps in the imaging kit: uncompressed rows of 1 to 32 bits, 8- and 4-bit
// run-length encoding and bit-field masks, bottom-up or top-down; an alpha channel stays only when
// a pixel uses it.
namespace Imaging {

class TBitmapFileFormat : public TImageFileFormat {
public:
    bool ProbeStream(TStream *stream) override;
    bool DecodeImages(TStream &stream, TDynImageDataArray &images, bool onlyFirstImage) override;
    bool EncodeImages(TStream &stream, TDynImageDataArray &images, int index) override;
    void ConvertForSaving(TImageData &image, const TImageFormatInfo &info) override;

protected:
    void DeclareFormat() override;

private:
    int32_t useRLE_ = -1;
};

// One Index8 picture's rows, bottom row first, as 8-bit run-length codes ending with end of bitmap.
std::vector<uint8_t> EncodeRle8(const TImageData &image);

} // namespace Imaging
