#pragma once

#include "ImagingMetadata.h"
#include "ImagingTypes.h"
#include "Streams.h"

#include <initializer_list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace Imaging {

enum TFileFormatFeature { ffLoad, ffSave, ffMultiImage, ffReadOnSave, ffProgress, ffReadScanlines };

class TFileFormatFeatures {
public:
    TFileFormatFeatures() = default;
    TFileFormatFeatures(std::initializer_list<TFileFormatFeature> features)
    {
        for (const TFileFormatFeature feature : features)
            bits_ |= 1u << feature;
    }
    bool Contains(TFileFormatFeature feature) const { return (bits_ >> feature) & 1; }
    bool operator==(const TFileFormatFeatures &) const = default;

private:
    unsigned bits_ = 0;
};

// One file format of the kit. A format class overrides DeclareFormat to say what it is and does,
// ProbeStream to recognise its data, and DecodeImages and EncodeImages for what it reads and
// writes. The kit's registry holds one object of each class, created through CreateFileFormat.
//
// The contract of the overrides:
// - ProbeStream reads its signature at the stream's position, puts the position back whatever
//   it decides, and never raises.
// - DecodeImages reads from the stream's position and on success fills the array with at least
//   one valid image and returns true. A header it does not recognise returns false without a
//   message; bad data raises EImagingError through RaiseImaging. With onlyFirstImage it may
//   stop after the first image. Images come from AllocateImage, which keeps the load's budget.
// - EncodeImages writes the image at `index` (or every image for -1, in multi-image formats)
//   to the stream, passing each through PrepareImageForSaving.
class TImageFileFormat {
public:
    virtual ~TImageFileFormat();
    TImageFileFormat(const TImageFileFormat &) = delete;
    TImageFileFormat &operator=(const TImageFileFormat &) = delete;

    // Creates the object with the metadata store (the global one when none is given) and lets it
    // declare itself.
    template <class Format> static std::unique_ptr<Format> CreateFileFormat(TMetadata *metadata = nullptr)
    {
        std::unique_ptr<Format> format(new Format());
        TImageFileFormat &base = *format;
        base.AttachMetadata(metadata);
        base.DeclareFormat();
        return format;
    }

    const std::string &Name() const { return name_; }
    TFileFormatFeatures Features() const { return features_; }
    // Lower-case masks ("*.bmp") and their extensions without the dot ("bmp"), in mask order.
    const std::vector<std::string> &Masks() const { return masks_; }
    const std::vector<std::string> &Extensions() const { return extensions_; }
    // The extension that names the format in messages and in the registry's lookups; "" when none.
    std::string FirstExtension() const { return extensions_.empty() ? "" : extensions_.front(); }
    TMetadata &Metadata() const { return *metadata_; }

    virtual TImageFormats ListPixelFormats() const { return supportedFormats_; }
    virtual bool SupportsPixelFormat(const TImageData &image) const;
    virtual bool ProbeStream(TStream *stream);
    virtual bool DecodeImages(TStream &stream, TDynImageDataArray &images, bool onlyFirstImage);
    virtual bool EncodeImages(TStream &stream, TDynImageDataArray &images, int index);
    // Changes a picture the class cannot write into one it can; `info` describes its format.
    virtual void ConvertForSaving(TImageData &image, const TImageFormatInfo &info);
    // Resets option values outside their range; every save calls it first.
    virtual void ClampOptions() {}

    // The load road: probe, decode with the first-image-only flag, check, apply option 129.
    // False when the decoder declines or gives no valid image; failures inside raise the
    // road's message with the cause appended.
    bool LoadFromStream(TStream &stream, TDynImageDataArray &images, bool onlyFirstImage = false);
    bool LoadFromFile(const std::string &fileName, TDynImageDataArray &images, bool onlyFirstImage = false);
    bool LoadFromMemory(const uint8_t *data, int64_t size, TDynImageDataArray &images, bool onlyFirstImage = false);

    // The save road: ClampOptions, the ffSave check, valid images, the index rules (-1: every
    // image of a multi-image format, the first otherwise; an index outside the array becomes 0).
    bool SaveToStream(TStream &stream, TDynImageDataArray &images, int index = -1);
    bool SaveToFile(const std::string &fileName, TDynImageDataArray &images, int index = -1);
    bool SaveToMemory(std::vector<uint8_t> &memory, TDynImageDataArray &images, int index = -1);

protected:
    TImageFileFormat();

    // Sets Name, Features, the writable formats, masks and options; the base declares nothing.
    virtual void DeclareFormat() {}

    void SetName(const std::string &name) { name_ = name; }
    void SetFeatures(TFileFormatFeatures features) { features_ = features; }
    void SetSupportedFormats(TImageFormats formats) { supportedFormats_ = formats; }
    // Comma-separated masks: lower-cased, and each mask's extension added unless empty or "*".
    void SetFormatMasks(const std::string &masks);
    // The kit's option registration for one of the object's own variables, taken back when the
    // object is destroyed, so that setting the option never reaches a variable that is gone.
    bool RegisterFormatOption(int id, int32_t *variable);

    // The image itself when the class writes its format (after option 130), else a converted
    // copy in `converted`; the result points at whichever is to be written.
    const TImageData &PrepareImageForSaving(const TImageData &image, TImageData &converted);
    // First and last index of the images the current save writes.
    int FirstSaveIndex() const { return firstSaveIndex_; }
    int LastSaveIndex() const { return lastSaveIndex_; }

private:
    void AttachMetadata(TMetadata *metadata);
    bool DecodeAndCheck(TStream &stream, TDynImageDataArray &images, bool onlyFirstImage);
    bool LoadThroughRoad(TStream &stream, TDynImageDataArray &images, bool onlyFirstImage,
                         const std::string &notValidMessage, const std::string &failedMessage);
    bool EncodeChecked(TStream &stream, TDynImageDataArray &images, int index);

    std::string name_ = "Unknown and unsupported format";
    TFileFormatFeatures features_;
    TImageFormats supportedFormats_;
    std::vector<std::string> masks_;
    std::vector<std::string> extensions_;
    TMetadata *metadata_ = nullptr;
    std::vector<std::pair<int, int32_t *>> registeredOptions_;
    int firstSaveIndex_ = 0;
    int lastSaveIndex_ = 0;
};

// "%p" of the C library ("0x55d0c0de"): the kit's messages name streams and memory by address.
std::string AddressText(const void *address);

// The registry of format objects, in registration order.
void RegisterFileFormat(std::unique_ptr<TImageFileFormat> format);
template <class Format> void RegisterFileFormatClass()
{
    RegisterFileFormat(TImageFileFormat::CreateFileFormat<Format>());
}
const std::vector<std::unique_ptr<TImageFileFormat>> &FileFormats();
// Removes a registered object; tests use it to take their own classes out again.
void UnregisterFileFormat(const TImageFileFormat *format);

// The first registered format whose probe accepts the stream's data; its first extension, or ""
// when none accepts. The stream's position is kept.
std::string DetermineStreamFormat(TStream &stream);
// The format object with the extension, searched from the last registered backwards.
TImageFileFormat *FindImageFileFormatByExt(const std::string &extension);

// One picture loaded by content, as the graphic classes load: the first image of whatever the
// first accepting format decodes.
class TSingleImage {
public:
    // Raises "Input stream has no data. ..." for a stream at its end. False, with the image
    // empty, when no format accepts the data (Chosen stays null) or the chosen format declines.
    bool LoadFromStream(TStream &stream);

    bool Valid() const { return TestImage(Image); }

    TImageData Image;
    // The format that read (or declined) the data of the last load.
    TImageFileFormat *Chosen = nullptr;
};

} // namespace Imaging
