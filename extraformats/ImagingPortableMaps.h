#pragma once

#include "FormatSettings.h"
#include "ImagingFileFormat.h"

#include <cstdint>
#include <string>

// The Netpbm family (bitmaps, grey maps, pixel maps, arbitrary maps) and the portable float map as
// classes of the imaging kit. One probe, one header parser and decoder and one writer serve all
// five; the classes differ in their identifier pair, what they write and the header they write.
namespace Imaging {

enum TTupleType {
    ttInvalid,
    ttBlackAndWhite,
    ttGrayScale,
    ttRGB,
    ttBlackAndWhiteAlpha,
    ttGrayScaleAlpha,
    ttRGBAlpha,
    ttGrayScaleFP,
    ttRGBFP,
};

// The TUPLTYPE name of a tuple type ("RGB_ALPHA").
const char *TupleTypeName(TTupleType type);

struct TPortableMapInfo {
    int32_t Width = 0;
    int32_t Height = 0;
    char FormatId = 0;
    int32_t MaxVal = 0;
    int BitCount = 0; // bits per sample; for float maps bits per pixel
    int Depth = 0;
    TTupleType TupleType = ttInvalid;
    bool Binary = false;
    bool HasPAMHeader = false;
    bool IsBigEndian = false;
};

class TPortableMapFileFormat : public TImageFileFormat {
public:
    bool ProbeStream(TStream *stream) override;
    bool DecodeImages(TStream &stream, TDynImageDataArray &images, bool onlyFirstImage) override;

protected:
    void DeclareFormat() override;
    void SetIdentifiers(char first, char second);
    // Writes the image at `index` with the header the class filled in.
    bool SaveMap(TStream &stream, TDynImageDataArray &images, int index, TPortableMapInfo info);

    int32_t saveBinary_ = -1;
    TFormatSettings floatFormat_;

private:
    char identifiers_[2] = {0, 0};
};

class TPBMFileFormat : public TPortableMapFileFormat {
protected:
    void DeclareFormat() override;
};

class TPGMFileFormat : public TPortableMapFileFormat {
public:
    bool EncodeImages(TStream &stream, TDynImageDataArray &images, int index) override;
    void ConvertForSaving(TImageData &image, const TImageFormatInfo &info) override;

protected:
    void DeclareFormat() override;
};

class TPPMFileFormat : public TPortableMapFileFormat {
public:
    bool EncodeImages(TStream &stream, TDynImageDataArray &images, int index) override;
    void ConvertForSaving(TImageData &image, const TImageFormatInfo &info) override;

protected:
    void DeclareFormat() override;
};

class TPAMFileFormat : public TPortableMapFileFormat {
public:
    bool EncodeImages(TStream &stream, TDynImageDataArray &images, int index) override;
    void ConvertForSaving(TImageData &image, const TImageFormatInfo &info) override;

protected:
    void DeclareFormat() override;
};

class TPFMFileFormat : public TPortableMapFileFormat {
public:
    bool EncodeImages(TStream &stream, TDynImageDataArray &images, int index) override;
    void ConvertForSaving(TImageData &image, const TImageFormatInfo &info) override;

protected:
    void DeclareFormat() override;
};

} // namespace Imaging
