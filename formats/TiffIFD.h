#pragma once

#include "FPImage.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct TiffFraction {
    uint32_t Numerator = 0;
    uint32_t Denominator = 0;
};

// The numerator alone when the denominator is 0.
inline double FractionValue(const TiffFraction &f)
{
    return f.Denominator == 0 ? f.Numerator : static_cast<double>(f.Numerator) / f.Denominator;
}

// What the TIFF reader learns about one directory. Fields ending in Pos hold the offset of
// the directory entry itself (relative to the start of the TIFF data), so that its values can
// be read when they are needed; 0 means the tag was absent.
class TTiffIFD {
public:
    uint32_t DirectoryOffset = 0;
    uint32_t NextDirectoryOffset = 0;
    bool IsThumbnail = false;
    bool IsPage = false;
    bool IsMask = false;
    uint32_t ImageWidth = 0;
    uint32_t ImageHeight = 0;
    uint32_t BitsPerSamplePos = 0;
    std::vector<uint16_t> BitsPerSampleList;
    uint32_t Compression = 1;
    uint32_t PhotometricInterpretation = 0xFFFFFFFF;
    uint32_t Thresholding = 0;
    uint32_t CellWidth = 0;
    uint32_t CellLength = 0;
    uint32_t FillOrder = 0;
    std::string DocumentName;
    std::string ImageDescription;
    std::string Make;
    std::string Model;
    uint32_t StripOffsetsPos = 0;
    uint32_t Orientation = 0;
    uint32_t SamplesPerPixel = 0;
    uint32_t RowsPerStrip = 0;
    uint32_t StripByteCountsPos = 0;
    TiffFraction XResolution;
    TiffFraction YResolution;
    uint32_t PlanarConfiguration = 1;
    std::string PageName;
    uint32_t ResolutionUnit = 0;
    uint16_t PageNumber = 0;
    uint16_t PageCount = 0;
    std::string Software;
    std::string DateTime;
    std::string Artist;
    std::string HostComputer;
    uint16_t Predictor = 1;
    uint32_t ColorMapPos = 0;
    uint32_t TileWidth = 0;
    uint32_t TileLength = 0;
    uint32_t TileOffsetsPos = 0;
    uint32_t TileByteCountsPos = 0;
    uint32_t ExtraSamplesPos = 0;
    uint32_t SampleFormatPos = 0;
    uint32_t YCbCrCoefficientsPos = 0;
    uint32_t YCbCrSubSamplingPos = 0;
    uint32_t ReferenceBlackWhitePos = 0;
    std::string Copyright;

    // Sample sizes, filled while the image data is decoded.
    uint16_t RedBits = 0;
    uint16_t GreenBits = 0;
    uint16_t BlueBits = 0;
    uint16_t GrayBits = 0;
    uint16_t AlphaBits = 0;
    uint16_t BytesPerPixel = 0;

    // The picture that receives this directory's pixels.
    TFPCustomImage *TargetImage = nullptr;
    // Set when the decoder had to create the picture itself; this record then owns it.
    std::unique_ptr<TFPCustomImage> OwnedTargetImage;
    bool OwnsTargetImage() const { return OwnedTargetImage != nullptr; }
};
