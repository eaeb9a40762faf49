#pragma once

#include "ImagingFileFormat.h"
#include "ImagingGraphic.h"

#include <cstdint>

// JPEG as a class of the imaging kit, over libjpeg. It decodes any kit load whose content starts
// like a JPEG file and is the engine behind the colour and alpha data of JNG frames.
namespace Imaging {

// "JPEG Error": the start of every message for a file libjpeg refuses before decoding pixels;
// " %d: " with libjpeg's message number and its text follow.
inline constexpr const char *SJpegError = "JPEG Error";

class TJpegFileFormat : public TImageFileFormat {
public:
    bool ProbeStream(TStream *stream) override;
    bool DecodeImages(TStream &stream, TDynImageDataArray &images, bool onlyFirstImage) override;
    void ConvertForSaving(TImageData &image, const TImageFormatInfo &info) override;
    void ClampOptions() override;

    int32_t Quality() const { return quality_; }
    bool Progressive() const { return progressive_ != 0; }

protected:
    void DeclareFormat() override;
    // Name, masks, features and defaults, without entering the options into the kit's table.
    void DeclareJpeg();
    // The stream the libjpeg managers read and write: the one the kit hands over.
    virtual TStream &InstallJpegIO(TStream &given) { return given; }

    int32_t quality_ = 90;
    int32_t progressive_ = 0;
};

// The JPEG class over a stream of its own, for JPEG data held inside another file (the JDAT and
// JDAA data of JNG frames). Objects of this class are private helpers: they leave the kit's
// option table to the registered JPEG class.
class TCustomIOJpegFileFormat : public TJpegFileFormat {
public:
    void SetIOStream(TStream *stream) { ioStream_ = stream; }

protected:
    void DeclareFormat() override { DeclareJpeg(); }
    TStream &InstallJpegIO(TStream &given) override { return ioStream_ ? *ioStream_ : given; }

private:
    TStream *ioStream_ = nullptr;
};

} // namespace Imaging

// The kit's picture class for JPEG files; like every kit picture it loads by content.
class TImagingJpeg : public TImagingGraphicForSave {
public:
    TImagingJpeg() : TImagingGraphicForSave("jpg") {}
};
