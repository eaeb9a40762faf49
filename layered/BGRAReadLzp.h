#pragma once

#include "FPImageHandlers.h"

#include <cstdint>
#include <string>

// Reads the flattened picture of a LazPaint image (.lzp), in either of its two variants: the current
// one with a 48-byte header, and the older one that is just a compressable bitmap.
class TBGRAReaderLazPaint : public TFPCustomImageReader {
public:
    int Width() const { return width_; }
    int Height() const { return height_; }
    int LayerCount() const { return layerCount_; }
    const std::string &Caption() const { return caption_; }
    // When set, a file that carries a PNG thumbnail is read as that thumbnail.
    bool WantThumbnail = false;

protected:
    void ReadImageData(TStream &stream, TFPCustomImage &image) override;
    bool ProbeImageData(TStream &stream) override;
    // The layer stack is not read here; a reader of the layers would.
    virtual void ReadLayers(TStream &stream, TFPCustomImage &image);
    virtual void ReadCompressedBitmap(TStream &stream, TFPCustomImage &image);

private:
    void ReadPackedRleImage(TStream &stream, TFPCustomImage &image);

    int32_t height_ = 0, layerCount_ = 0, width_ = 0;
    std::string caption_;
    bool dimensionsKnown_ = false;
};
