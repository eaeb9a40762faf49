/*
 * Maps the save dialog's filter entries to writers: SaveAsFilter lists them, the enum numbers them
 * from 1 in the same order, and CreateSaveAsWriter indexes its format table by entry minus one
 * before SaveAsEntry writes through that writer.
 */
#include "SaveAs.h"

#include "BGRABitmap.h"
#include "IniFile.h"
#include "UniversalDrawer.h"
#include "WriterOptions.h"

#include <QFile>
#include <QStringList>
#include <array>

namespace {

// The enumerators must stay in the filter's order; GifEntry, the last at 12, also sets the size of
// the format table.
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

} // namespace

QString SaveAsFilter()
{
    // Joined with ";;", each string becomes one filter entry; for example, entry 3 is the JPEG
    // line.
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
    // Entries without an options dialog of their own, such as 1 (AVIF) or 7 (PNG), fall through to
    // None.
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
    // The format of each filter entry, in SaveAsFilter's order.
    static constexpr std::array<TOutputFormat, GifEntry> formats{
        TOutputFormat::Avif,  TOutputFormat::Bmp,  TOutputFormat::Jpeg, TOutputFormat::Pbm,
        TOutputFormat::Pcx,   TOutputFormat::Pgm,  TOutputFormat::Png,  TOutputFormat::Ppm,
        TOutputFormat::Targa, TOutputFormat::Tiff, TOutputFormat::WebP, TOutputFormat::Gif};
    // The range check comes before indexing: entry 0 or 13 gives no writer, and entry 3 reads
    // formats[2], which is Jpeg.
    if (entry < AvifEntry || entry > GifEntry)
        return nullptr;
    return CreateOutputWriter(formats[static_cast<size_t>(entry - AvifEntry)], picture,
                              ReadWriterOptions(TIniFile(configFile)));
}

void SaveAsEntry(const TBGRABitmap &picture, const QString &fileName, int entry, const QString &configFile)
{
    const std::unique_ptr<TFPCustomImageWriter> writer = CreateSaveAsWriter(entry, picture, configFile);
    // An entry out of range writes nothing and raises no error.
    if (!writer)
        return;
    // The writers only read the picture they are handed; a copy would double the memory a save needs.
    TUniversalDrawer::SaveToFile(const_cast<TBGRABitmap &>(picture), QFile::encodeName(fileName).toStdString(),
                                 *writer);
}
