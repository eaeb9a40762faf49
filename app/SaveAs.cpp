/*
 * Builds the Save As dialog's filter and turns the chosen entry into the options dialog to show
 * and the writer to save with. Entries are counted from 1 in filter order. SaveAsFilter, the enum
 * and both switches must list the formats in the same order. For example, entry 3 is "JPEG
 * (*.jpg)", which is JpegEntry, and it is saved by the writer MakeJpegWriter builds from the
 * stored options.
 */
#include "SaveAs.h"

#include "BGRABitmap.h"
#include "BGRAWriteAvif.h"
#include "FPWriteGIF.h"
#include "FPWritePCX.h"
#include "FPWriteTarga.h"
#include "ImageFormatRegistry.h"
#include "IniFile.h"
#include "UniversalDrawer.h"
#include "WriterOptions.h"

#include <QFile>
#include <QStringList>

namespace {

enum SaveAsFilterEntry {
    // Starting at 1 makes each value equal to its entry's 1-based position in SaveAsFilter's list.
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
    // Qt file dialogs expect filters separated by ";;".
    return entries.join(";;");
}

SaveAsOptions OptionsOfSaveAsEntry(int entry)
{
    // The three portable map formats share one options kind. Formats with nothing to set get None.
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
    // The options are read from the config file on every call, whichever format is chosen.
    const TWriterOptions options = ReadWriterOptions(TIniFile(configFile));
    switch (entry) {
    case AvifEntry:
        return std::make_unique<TBGRAWriterAvif>();
    case BitmapEntry:
        // BMP, PNG and TIFF take the registry's writer, which is told whether any pixel is
        // transparent.
        return CreateImageFormatWriter(ifBmp, picture.HasTransparentPixels());
    case JpegEntry:
        return MakeJpegWriter(options);
    case PortableBitmapEntry:
        return MakePortableMapWriter(TPNMColorDepth::pcdBlackWhite, options);
    case PcxEntry:
        return std::make_unique<TFPWriterPCX>();
    case PortableGrayMapEntry:
        return MakePortableMapWriter(TPNMColorDepth::pcdGrayscale, options);
    case PngEntry:
        return CreateImageFormatWriter(ifPng, picture.HasTransparentPixels());
    case PortablePixMapEntry:
        return MakePortableMapWriter(TPNMColorDepth::pcdAuto, options);
    case TargaEntry:
        return std::make_unique<TFPWriterTarga>();
    case TiffEntry:
        return CreateImageFormatWriter(ifTiff, picture.HasTransparentPixels());
    case WebPEntry:
        return MakeWebPWriter(options);
    case GifEntry:
        return std::make_unique<TFPWriterGIF>();
    default:
        // An entry outside 1 to 12 gives no writer, and SaveAsEntry then writes nothing.
        return nullptr;
    }
}

void SaveAsEntry(const TBGRABitmap &picture, const QString &fileName, int entry, const QString &configFile)
{
    const std::unique_ptr<TFPCustomImageWriter> writer = CreateSaveAsWriter(entry, picture, configFile);
    if (!writer)
        return;
    // The writer gets a copy, so the caller's const picture is never the one handed to SaveToFile.
    TBGRABitmap copy(picture);
    // The name is turned into the local file-system encoding before it reaches the drawer.
    TUniversalDrawer::SaveToFile(copy, QFile::encodeName(fileName).toStdString(), *writer);
}
