#include "WriterOptions.h"

#include "BGRAWriteWebP.h"
#include "FPWriteJPEG.h"
#include "IniFile.h"

TWriterOptions ReadWriterOptions(const TIniFile &config)
{
    TWriterOptions options;
    options.jpegQuality = config.ReadInteger("Format_JPEG", "Compression_Level", options.jpegQuality);
    options.jpegGrayScale = config.ReadBool("Format_JPEG", "GrayScale", options.jpegGrayScale);
    options.jpegProgressive = config.ReadBool("Format_JPEG", "Progressive", options.jpegProgressive);
    options.pnmBinary = config.ReadBool("Format_PNM", "Binary", options.pnmBinary);
    options.webpQuality = config.ReadInteger("Format_WEBP", "Quality", options.webpQuality);
    options.webpLossless = config.ReadBool("Format_WEBP", "Lossless", options.webpLossless);
    return options;
}

std::unique_ptr<TFPCustomImageWriter> MakeJpegWriter(const TWriterOptions &options)
{
    auto writer = std::make_unique<TFPWriterJPEG>();
    writer->CompressionQuality = options.jpegQuality;
    writer->GrayScale = options.jpegGrayScale;
    writer->ProgressiveEncoding = options.jpegProgressive;
    return writer;
}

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
    writer->QualityPercent = static_cast<float>(options.webpQuality);
    writer->Lossless = options.webpLossless;
    return writer;
}
