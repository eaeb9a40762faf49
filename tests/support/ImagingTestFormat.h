#pragma once

#include "ImagingFileFormat.h"

#include <memory>

// A kit format class for tests. Its data: "TST1", a mode letter, then what the mode needs:
//   G width height pixels   a grey picture (stores the metadata item "Mode")
//   R                       raises "Broken test data."
//   F                       declines (returns false)
//   V                       an image whose size does not fit its pixels
//   M                       a red pixel, then a bigger second picture
//   X                       one X8R8G8B8 pixel B 10, G 20, R 30 with its unused byte 0
//   I                       two Index8 pixels: opaque red, then half-transparent (0x10, 0x20, 0x30)
//   B                       three Binary pixels 1, 0, 1
// It writes grey pictures ("TST1G..."), converting others to grey.
class TTestImagingFormat : public Imaging::TImageFileFormat {
public:
    bool lastOnlyFirstImage = false;

    bool ProbeStream(TStream *stream) override;
    bool DecodeImages(TStream &stream, Imaging::TDynImageDataArray &images, bool onlyFirstImage) override;
    bool EncodeImages(TStream &stream, Imaging::TDynImageDataArray &images, int index) override;
    void ConvertForSaving(Imaging::TImageData &image, const Imaging::TImageFormatInfo &info) override;

    // The masks the next objects declare (the first mask's extension names the format).
    static inline std::string masks = "*.TST,*.ts2,*.*";

protected:
    void DeclareFormat() override;
};

// Registers a test format object for the scope's life.
class ScopedImagingFormat {
public:
    explicit ScopedImagingFormat(std::unique_ptr<Imaging::TImageFileFormat> format);
    ~ScopedImagingFormat();
    ScopedImagingFormat(const ScopedImagingFormat &) = delete;
    ScopedImagingFormat &operator=(const ScopedImagingFormat &) = delete;

private:
    const Imaging::TImageFileFormat *format_;
};
