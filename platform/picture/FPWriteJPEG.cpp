/*
 * Encodes an image as JPEG. InternalWrite fills the compressor settings from the writer's options
 * and the image, and SetDensity maps a TBGRABitmap's resolution to the JFIF density fields.
 * CompressJpeg then pulls each row through FillRgbRow from a SourceRows view, building the whole
 * file in memory before one write to the stream.
 */
#include "FPWriteJPEG.h"

#include "BGRABitmap.h"
#include "Exceptions.h"
#include "ImageRows.h"
#include "JpegCompressor.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace {

// Row callback for the compressor: context must point at the SourceRows built in InternalWrite,
// and alpha is not packed.
void FillRgbRow(void *context, int y, JSAMPLE *row) noexcept
{
    auto &source = *static_cast<SourceRows *>(context);
    PackRedGreenBlue(source.Row(y), source.Width(), false, row);
}

UINT16 DensityValue(double resolution)
{
    // Rounds and clamps to the 16-bit density range, so 0 or a negative value gives 1 and 72.4
    // gives 72.
    return static_cast<UINT16>(std::clamp(std::lround(resolution), 1L, 65535L));
}

void SetDensity(const TFPCustomImage &image, JpegCompressSettings &settings)
{
    // Defaults for any other image: unit 0 gives only an aspect ratio, here 1:1.
    settings.densityUnit = 0;
    settings.densityX = settings.densityY = 1;
    const auto *bitmap = dynamic_cast<const TBGRABitmap *>(&image);
    if (!bitmap)
        return;
    switch (bitmap->ResolutionUnit) {
    case TResolutionUnit::ruPixelsPerInch:
        settings.densityUnit = 1;
        break;
    case TResolutionUnit::ruPixelsPerCentimeter:
        settings.densityUnit = 2;
        break;
    case TResolutionUnit::ruNone:
        break;
    }
    // The values are written even for ruNone, where they give only the aspect ratio.
    settings.densityX = DensityValue(bitmap->ResolutionX);
    settings.densityY = DensityValue(bitmap->ResolutionY);
}

} // namespace

void TFPWriterJPEG::InternalWrite(TStream &stream, TFPCustomImage &image)
{
    RequireWritableImage(image, "JPEG");
    if (image.Width() > JPEG_MAX_DIMENSION || image.Height() > JPEG_MAX_DIMENSION)
        throw FPImageException("Image is too large for JPEG");
    JpegCompressSettings settings;
    settings.width = image.Width();
    settings.height = image.Height();
    settings.quality = std::clamp(CompressionQuality, 1, 100);
    settings.progressive = ProgressiveEncoding;
    settings.grayScale = GrayScale;
    SetDensity(image, settings);

    SourceRows source(image);
    std::vector<uint8_t> output;
    std::string message;
    // The stream stays untouched on failure, since the file is only written after compression
    // succeeds.
    if (!CompressJpeg(settings, FillRgbRow, &source, output, message))
        throw FPImageException("JPEG error: " + message);
    stream.WriteBuffer(output.data(), static_cast<int64_t>(output.size()));
}
