#include "SaveAs.h"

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
#include "UniversalDrawer.h"

#include <QFile>
#include <QStringList>

namespace {

enum SaveAsFilterEntry {
    AvifEntry = 1,
    BitmapEntry,
    JpegEntry,
    PortableBitmapEntry,
    PcxEntry,
    PortableGrayMapEntry,
    PngEntry,
    PortablePixMapEntry,
    TargaEntry,
    TiffEntry,
    WebPEntry,
    GifEntry,
};

std::unique_ptr<TFPCustomImageWriter> JpegWriter(const TIniFile &config)
{
    auto writer = std::make_unique<TFPWriterJPEG>();
    writer->CompressionQuality = config.ReadInteger("Format_JPEG", "Compression_Level", 100);
    writer->GrayScale = config.ReadBool("Format_JPEG", "GrayScale", false);
    writer->ProgressiveEncoding = config.ReadBool("Format_JPEG", "Progressive", false);
    return writer;
}

std::unique_ptr<TFPCustomImageWriter> PortableMapWriter(TPNMColorDepth depth, const TIniFile &config)
{
    auto writer = std::make_unique<TFPWriterPNM>();
    writer->ColorDepth = depth;
    writer->BinaryFormat = config.ReadBool("Format_PNM", "Binary", true);
    return writer;
}

std::unique_ptr<TFPCustomImageWriter> WebPWriter(const TIniFile &config)
{
    auto writer = std::make_unique<TBGRAWriterWebP>();
    writer->QualityPercent = static_cast<float>(config.ReadInteger("Format_WEBP", "Quality", 100));
    writer->Lossless = config.ReadBool("Format_WEBP", "Lossless", false);
    return writer;
}

} // namespace

QString SaveAsFilter()
{
    static const QStringList entries = {
        "AVif (*.Avif)",
        "Bitmap (*.bmp)",
        "JPEG (*.jpg)",
        "Portable Bitmap (*.pbm)",
        "PCX (*.pcx)",
        "Portable GrayMap (*.pgm)",
        "Portable Network Graphic (*.png)",
        "Portable PixMap (*.ppm)",
        "Truevision TGA (*.tga)",
        "Tagged Image File Format (*.tif)",
        "WebP (*.WebP)",
        "GIF (*.gif)",
    };
    return entries.join(";;");
}

SaveAsOptions OptionsOfSaveAsEntry(int entry)
{
    switch (entry) {
    case JpegEntry:
        return SaveAsOptions::Jpeg;
    case PortableBitmapEntry:
    case PortableGrayMapEntry:
    case PortablePixMapEntry:
        return SaveAsOptions::PortableMap;
    case WebPEntry:
        return SaveAsOptions::WebP;
    default:
        return SaveAsOptions::None;
    }
}

std::unique_ptr<TFPCustomImageWriter> CreateSaveAsWriter(int entry, const TBGRABitmap &picture,
                                                         const QString &configFile)
{
    const TIniFile config(configFile);
    switch (entry) {
    case AvifEntry:
        return std::make_unique<TBGRAWriterAvif>();
    case BitmapEntry:
        return CreateImageFormatWriter(ifBmp, picture.HasTransparentPixels());
    case JpegEntry:
        return JpegWriter(config);
    case PortableBitmapEntry:
        return PortableMapWriter(TPNMColorDepth::pcdBlackWhite, config);
    case PcxEntry:
        return std::make_unique<TFPWriterPCX>();
    case PortableGrayMapEntry:
        return PortableMapWriter(TPNMColorDepth::pcdGrayscale, config);
    case PngEntry:
        return CreateImageFormatWriter(ifPng, picture.HasTransparentPixels());
    case PortablePixMapEntry:
        return PortableMapWriter(TPNMColorDepth::pcdAuto, config);
    case TargaEntry:
        return std::make_unique<TFPWriterTarga>();
    case TiffEntry:
        return CreateImageFormatWriter(ifTiff, picture.HasTransparentPixels());
    case WebPEntry:
        return WebPWriter(config);
    case GifEntry:
        return std::make_unique<TFPWriterGIF>();
    default:
        return nullptr;
    }
}

void SaveAsEntry(const TBGRABitmap &picture, const QString &fileName, int entry, const QString &configFile)
{
    const std::unique_ptr<TFPCustomImageWriter> writer = CreateSaveAsWriter(entry, picture, configFile);
    if (!writer)
        return;
    TBGRABitmap copy(picture);
    TUniversalDrawer::SaveToFile(copy, QFile::encodeName(fileName).toStdString(), *writer);
}
