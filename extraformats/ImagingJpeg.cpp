#include "ImagingJpeg.h"

#include "Format.h"
#include "ImagingConversion.h"
#include "ImagingOptions.h"
#include "JpegDecompressor.h"

#include <cstring>
#include <string>

namespace Imaging {

namespace {

constexpr int JpegQualityOption = 10;
constexpr int JpegProgressiveOption = 11;
constexpr int32_t DefaultQuality = 90;

// Adobe CMYK files store their samples inverted; the picture shows through the usual
// subtractive model with black added.
void ConvertInvertedCmykRow(uint8_t *row, int width)
{
    for (int x = 0; x < width; ++x, row += 4) {
        const int k = 255 - row[3];
        uint8_t bgr[3];
        for (int channel = 0; channel < 3; ++channel) {
            const int c = 255 - row[channel];
            bgr[2 - channel] = static_cast<uint8_t>(255 - (c - c * k / 255 + k));
        }
        row[0] = bgr[0];
        row[1] = bgr[1];
        row[2] = bgr[2];
        row[3] = 255;
    }
}

// What libjpeg delivers for the file's colour space, and the kit format that holds it.
bool ChooseOutput(jpeg_decompress_struct &info, TImageFormat &format)
{
    switch (info.jpeg_color_space) {
    case JCS_GRAYSCALE:
        info.out_color_space = JCS_GRAYSCALE;
        format = ifGray8;
        return true;
    case JCS_RGB:
    case JCS_YCbCr:
        // The kit keeps R8G8B8 blue first, which libjpeg-turbo writes directly.
        info.out_color_space = JCS_EXT_BGR;
        format = ifR8G8B8;
        return true;
    case JCS_CMYK:
    case JCS_YCCK:
        info.out_color_space = JCS_CMYK;
        format = ifA8R8G8B8;
        return true;
    default:
        return false;
    }
}

void StoreDensity(const jpeg_decompress_struct &info, TMetadata &metadata)
{
    if (!info.saw_JFIF_marker || info.density_unit == 0 || info.X_density == 0 || info.Y_density == 0)
        return;
    metadata.SetPhysicalPixelSize(info.density_unit == 2 ? TResolutionUnit::ruDpcm : TResolutionUnit::ruDpi,
                                  info.X_density, info.Y_density, 0);
}

} // namespace

void TJpegFileFormat::DeclareJpeg()
{
    SetName("Joint Photographic Experts Group Image");
    SetFeatures({ffLoad, ffSave});
    SetSupportedFormats({ifGray8, ifR8G8B8});
    SetFormatMasks("*.jpg,*.jpeg,*.jfif,*.jpe,*.jif");
    quality_ = DefaultQuality;
    progressive_ = 0;
}

void TJpegFileFormat::DeclareFormat()
{
    DeclareJpeg();
    RegisterFormatOption(JpegQualityOption, &quality_);
    RegisterFormatOption(JpegProgressiveOption, &progressive_);
}

bool TJpegFileFormat::ProbeStream(TStream *stream)
{
    if (!stream)
        return false;
    uint8_t signature[10] = {};
    const int64_t read = stream->Read(signature, sizeof signature);
    stream->Seek(-read);
    return read == sizeof signature && signature[0] == 0xFF && signature[1] == 0xD8;
}

void TJpegFileFormat::ClampOptions()
{
    if (quality_ < 1 || quality_ > 100)
        quality_ = DefaultQuality;
}

void TJpegFileFormat::ConvertForSaving(TImageData &image, const TImageFormatInfo &info)
{
    ConvertPixelFormat(image, info.HasGrayChannel ? ifGray8 : ifR8G8B8);
}

bool TJpegFileFormat::DecodeImages(TStream &given, TDynImageDataArray &images, bool onlyFirstImage)
{
    (void)onlyFirstImage;
    TStream &stream = InstallJpegIO(given);
    images.assign(1, TImageData());
    TImageData &image = images[0];
    JpegDecompressor jpeg(stream);
    jpeg_decompress_struct &info = jpeg.Info();
    TImageFormat format = ifUnknown;
    std::string refusal;
    try {
        jpeg.ReadHeader();
        info.scale_num = 1;
        info.scale_denom = 1;
        info.do_block_smoothing = TRUE;
        if (!ChooseOutput(info, format))
            return false;
        if (!AllocateImage(info.image_width, info.image_height, format, image))
            return false;
        jpeg.Start();
    } catch (const FPImageException &error) {
        refusal = error.Message();
    }
    // Raised outside the handler, so the kit's error routine does not append libjpeg's text twice.
    if (!refusal.empty())
        RaiseImaging(Format("%s %d: %s", {SJpegError, jpeg.ErrorCode(), refusal}));
    // From here a library error keeps the rows decoded so far; the others stay zero.
    int rowsRead = 0;
    bool complete = true;
    try {
        while (rowsRead < image.Height) {
            JSAMPROW row = image.Row(rowsRead);
            if (jpeg.ReadScanlines(&row, 1) != 1)
                break;
            ++rowsRead;
        }
    } catch (const FPImageException &) {
        complete = false;
        // The row being decoded when the error came may hold a part of its samples.
        if (rowsRead < image.Height)
            std::memset(image.Row(rowsRead), 0, image.RowBytes());
    }
    if (format == ifA8R8G8B8)
        for (int y = 0; y < rowsRead; ++y)
            ConvertInvertedCmykRow(image.Row(y), image.Width);
    if (complete) {
        StoreDensity(info, Metadata());
        try {
            jpeg.Finish();
        } catch (const FPImageException &) {
        }
    }
    jpeg.ReturnUnreadBytes();
    return true;
}

} // namespace Imaging
