#pragma once

#include "ImagingFileFormat.h"
#include "ImagingGraphic.h"

#include <cstdint>

// DirectDraw Surface files in the imaging kit: one texture's surfaces (the main picture, its
// mip-map levels, the faces of a cube map or the slices of a volume) in ordinary or
// block-compressed pixel formats. Block-compressed surfaces stay in their block format until
// they are converted.
namespace Imaging {

class TDDSFileFormat : public TImageFileFormat {
public:
    bool ProbeStream(TStream *stream) override;
    bool DecodeImages(TStream &stream, TDynImageDataArray &images, bool onlyFirstImage) override;
    bool EncodeImages(TStream &stream, TDynImageDataArray &images, int index) override;
    void ConvertForSaving(TImageData &image, const TImageFormatInfo &info) override;
    void ClampOptions() override;

    // What the last load found, and what the next save is to write.
    int32_t LoadedCubeMap() const { return loadedCubeMap_; }
    int32_t LoadedVolume() const { return loadedVolume_; }
    int32_t LoadedMipMapCount() const { return loadedMipMapCount_; }
    int32_t LoadedDepth() const { return loadedDepth_; }

protected:
    void DeclareFormat() override;

private:
    int32_t loadedCubeMap_ = 0;
    int32_t loadedVolume_ = 0;
    int32_t loadedMipMapCount_ = 0;
    int32_t loadedDepth_ = 0;
    int32_t saveCubeMap_ = 0;
    int32_t saveVolume_ = 0;
    int32_t saveMipMapCount_ = 1;
    int32_t saveDepth_ = 1;
};

} // namespace Imaging

// The kit's picture class for DirectDraw Surface files; it loads by content like every kit picture.
class TImagingDDS : public TImagingGraphicForSave {
public:
    TImagingDDS() : TImagingGraphicForSave("dds") {}
};
