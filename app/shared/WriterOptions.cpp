/*
 * Turns the configuration into writer settings and picks the image writer for a chosen output
 * format. ReadWriterOptions reads six keys from the Format_JPEG, Format_PNM and Format_WEBP
 * sections. A missing key keeps the struct's default. CreateOutputWriter maps each TOutputFormat
 * to a new writer, applying those options only to JPEG, the portable maps and WebP. BMP, PNG and
 * TIFF writers come from CreateImageFormatWriter, told whether the picture has transparent pixels;
 * the other formats get writers with their own defaults. The caller owns the returned writer.
 */
#include "WriterOptions.h"

#include "BGRABitmap.h"
#include "BGRAWriteAvif.h"
#include "BGRAWriteWebP.h"
#include "FPWriteGIF.h"
#include "FPWriteJPEG.h"
#include "FPWritePCX.h"
#include "FPWritePNM.h"
#include "FPWriteTarga.h"
#include "ImageFormatRegistry.h"
#include "IniFile.h"

TWriterOptions ReadWriterOptions(const TIniFile &config)
{
    TWriterOptions options;
    // The current field is the fallback, so a missing key leaves the default in place; the values
    // read are not range-checked here.
    options.jpegQuality = config.ReadInteger("Format_JPEG", "Compression_Level", options.jpegQuality);
    options.jpegGrayScale = config.ReadBool("Format_JPEG", "GrayScale", options.jpegGrayScale);
    options.jpegProgressive = config.ReadBool("Format_JPEG", "Progressive", options.jpegProgressive);
    options.pnmBinary = config.ReadBool("Format_PNM", "Binary", options.pnmBinary);
    options.webpQuality = config.ReadInteger("Format_WEBP", "Quality", options.webpQuality);
    options.webpLossless = config.ReadBool("Format_WEBP", "Lossless", options.webpLossless);
    return options;
}

namespace {

std::unique_ptr<TFPCustomImageWriter> MakeJpegWriter(const TWriterOptions &options)
{
    auto writer = std::make_unique<TFPWriterJPEG>();
    writer->CompressionQuality = options.jpegQuality;
    writer->GrayScale = options.jpegGrayScale;
    writer->ProgressiveEncoding = options.jpegProgressive;
    return writer;
}

// PBM, PGM and PPM share this writer and differ only in colour depth; pnmBinary chooses the
// encoding for all three.
std::unique_ptr<TFPCustomImageWriter> MakePortableMapWriter(TPNMColorDepth depth, const TWriterOptions &options)
{
    auto writer = std::make_unique<TFPWriterPNM>();
    writer->ColorDepth = depth;
    writer->BinaryFormat = options.pnmBinary;
    return writer;
}

std::unique_ptr<TFPCustomImageWriter> MakeWebPWriter(const TWriterOptions &options)
{
    auto writer = std::make_unique<TBGRAWriterWebP>();
    // The setting is an integer percentage, passed on as a float; for example, 100 becomes 100.0f.
    writer->QualityPercent = static_cast<float>(options.webpQuality);
    writer->Lossless = options.webpLossless;
    return writer;
}

} // namespace

std::unique_ptr<TFPCustomImageWriter> CreateOutputWriter(TOutputFormat format, const TBGRABitmap &picture,
                                                         const TWriterOptions &options)
{
    switch (format) {
    case TOutputFormat::Avif:
        return std::make_unique<TBGRAWriterAvif>();
    case TOutputFormat::Bmp:
        // Each call asks the picture about transparency anew, for the picture handed in.
        return CreateImageFormatWriter(ifBmp, picture.HasTransparentPixels());
    case TOutputFormat::Gif:
        return std::make_unique<TFPWriterGIF>();
    case TOutputFormat::Jpeg:
        return MakeJpegWriter(options);
    case TOutputFormat::Pbm:
        return MakePortableMapWriter(TPNMColorDepth::pcdBlackWhite, options);
    case TOutputFormat::Pcx:
        return std::make_unique<TFPWriterPCX>();
    case TOutputFormat::Pgm:
        return MakePortableMapWriter(TPNMColorDepth::pcdGrayscale, options);
    case TOutputFormat::Png:
        return CreateImageFormatWriter(ifPng, picture.HasTransparentPixels());
    case TOutputFormat::Ppm:
        return MakePortableMapWriter(TPNMColorDepth::pcdAuto, options);
    case TOutputFormat::Targa:
        return std::make_unique<TFPWriterTarga>();
    case TOutputFormat::Tiff:
        return CreateImageFormatWriter(ifTiff, picture.HasTransparentPixels());
    case TOutputFormat::WebP:
        return MakeWebPWriter(options);
    }
    // Reached only for a value outside the twelve enumerators, for example an integer cast to
    // TOutputFormat; the caller then gets null.
    return nullptr;
}
