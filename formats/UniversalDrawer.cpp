/*
 * Loads bitmaps from files, streams and program resources, and saves them to files or streams.
 * Every load picks a reader by content (or takes the caller's) and ends in the four-argument
 * LoadFromStream. That overload decodes into a scratch bitmap, optionally clears transparent
 * pixels, then swaps the result into the caller's bitmap. ReadWithOptions applies reader-specific
 * options only while the read runs. A file save picks the writer from the extension, refuses
 * oversized XPM, sets the PNM depth, then writes through WriteFileAtomically; stream saves write
 * straight into the stream.
 */
#include "UniversalDrawer.h"

#include "BGRAResourceManager.h"
#include "Exceptions.h"
#include "FPWritePNM.h"
#include "ImageFormatDetection.h"
#include "ImageFormatRegistry.h"
#include "ReaderOptions.h"
#include "SafeFileWriter.h"

#include <QString>

namespace {

// The largest picture (width x height) written as XPM.
constexpr int64_t MaxXpmPixelCount = 32768;

// Gives a reader setting a value for one load and puts the caller's value back afterwards,
// also when the reader raised.
template <class T> class TemporarySetting {
public:
    // The old value is saved before the new one is set, so the destructor restores it even when
    // ReadImage throws and the stack unwinds.
    TemporarySetting(T &setting, T value) : setting_(setting), saved_(setting) { setting_ = value; }
    ~TemporarySetting() { setting_ = saved_; }
    // Copying is disabled so only one object ever restores a given setting.
    TemporarySetting(const TemporarySetting &) = delete;
    TemporarySetting &operator=(const TemporarySetting &) = delete;

private:
    // A reference, so the setting's owner (here the reader) must outlive this object.
    T &setting_;
    T saved_;
};

// At most one option takes effect per read, and the BMP check wins if both are set. dynamic_cast
// gives null for other reader types, so an option meant for another format is ignored; for
// example, loJpegQuick with a PNG reader falls through to the plain read.
void ReadWithOptions(TFPCustomImageReader &reader, TStream &stream, TBGRABitmap &target, TBGRALoadingOptions options)
{
    auto *bmpReader = dynamic_cast<BmpReaderSettings *>(&reader);
    auto *jpegReader = dynamic_cast<JpegReaderSettings *>(&reader);
    if (options.Contains(loBmpAutoOpaque) && bmpReader) {
        TemporarySetting autoOpaque(bmpReader->TransparencyMode, toAuto);
        reader.ReadImage(&stream, &target);
    } else if (options.Contains(loJpegQuick) && jpegReader) {
        TemporarySetting quick(jpegReader->Performance, jpBestSpeed);
        reader.ReadImage(&stream, &target);
    } else {
        reader.ReadImage(&stream, &target);
    }
}

// The writer depends on both the format and whether any pixel of the bitmap is transparent.
std::unique_ptr<TFPCustomImageWriter> CreateWriterFor(const TBGRABitmap &bitmap, TBGRAImageFormat format)
{
    return CreateImageFormatWriter(format, bitmap.HasTransparentPixels());
}

} // namespace

void TUniversalDrawer::LoadFromFile(TBGRABitmap &bitmap, const std::string &fileName, TBGRALoadingOptions options)
{
    TFileStream file(fileName, TFileMode::fmOpenRead);
    // The reader created here is held by a unique_ptr, so it is released when the function returns
    // or throws.
    const auto reader = CreateImageFormatReader(GuessImageFormat(&file, FileNameExtension(fileName)));
    LoadFromStream(bitmap, file, *reader, options);
}

void TUniversalDrawer::LoadFromFile(TBGRABitmap &bitmap, const std::string &fileName, TFPCustomImageReader &reader,
                                    TBGRALoadingOptions options)
{
    TFileStream file(fileName, TFileMode::fmOpenRead);
    LoadFromStream(bitmap, file, reader, options);
}

void TUniversalDrawer::LoadFromStream(TBGRABitmap &bitmap, TStream &stream, TBGRALoadingOptions options)
{
    const auto reader = CreateImageFormatReader(GuessImageFormat(&stream));
    LoadFromStream(bitmap, stream, *reader, options);
}

void TUniversalDrawer::LoadFromStream(TBGRABitmap &bitmap, TStream &stream, TFPCustomImageReader &reader,
                                      TBGRALoadingOptions options)
{
    // Decoding into a local bitmap means a throwing reader never touches the caller's bitmap.
    // Copying OnProgress lets progress still reach the caller's handler.
    TBGRABitmap decoded;
    decoded.OnProgress = bitmap.OnProgress;
    ReadWithOptions(reader, stream, decoded, options);
    // File loads default to empty options, so they clear transparent pixels; stream and resource
    // loads default to keeping them.
    if (!options.Contains(loKeepTransparentRGB))
        decoded.ClearTransparentPixels();
    // The previous content moves into decoded and is destroyed on return.
    bitmap.Swap(decoded);
}

void TUniversalDrawer::LoadFromProgramResource(TBGRABitmap &bitmap, const std::string &resourceName,
                                               TBGRALoadingOptions options)
{
    const auto stream = TBGRAResourceManager::OpenResourceStream(resourceName);
    const auto reader = CreateImageFormatReader(GuessImageFormat(stream.get(), FileNameExtension(resourceName)));
    LoadFromStream(bitmap, *stream, *reader, options);
}

void TUniversalDrawer::LoadFromProgramResource(TBGRABitmap &bitmap, const std::string &resourceName,
                                               TFPCustomImageReader &reader, TBGRALoadingOptions options)
{
    const auto stream = TBGRAResourceManager::OpenResourceStream(resourceName);
    LoadFromStream(bitmap, *stream, reader, options);
}

namespace {

// ".pbm", ".pgm" and ".ppm" name the map; any other extension leaves the writer's own choice.
void ApplyPortableMapDepth(TFPWriterPNM &writer, const std::string &fileName)
{
    // The extension is lowercased before comparing, so "scan.PGM" yields ".pgm" and grayscale
    // depth.
    const std::string extension = QString::fromStdString(FileNameExtension(fileName)).toLower().toStdString();
    if (extension == ".pbm")
        writer.ColorDepth = TPNMColorDepth::pcdBlackWhite;
    else if (extension == ".pgm")
        writer.ColorDepth = TPNMColorDepth::pcdGrayscale;
    else if (extension == ".ppm")
        writer.ColorDepth = TPNMColorDepth::pcdRGB;
}

} // namespace

void TUniversalDrawer::SaveToFile(TBGRABitmap &bitmap, const std::string &fileName)
{
    const TBGRAImageFormat format = ImageFormatFromExtension(fileName);
    // The product is taken in 64 bits so it cannot overflow. For example, 181x181 is 32761 and is
    // allowed, while 200x200 is 40000 and throws.
    if (format == ifXPixMap && static_cast<int64_t>(bitmap.Width()) * bitmap.Height() > MaxXpmPixelCount)
        throw Exception("Image is too big to be saved as XPM");
    const auto writer = CreateWriterFor(bitmap, format);
    // The cast is non-null only for PNM writers, so only they get a depth chosen from the
    // extension.
    if (auto *pnm = dynamic_cast<TFPWriterPNM *>(writer.get()))
        ApplyPortableMapDepth(*pnm, fileName);
    SaveToFile(bitmap, fileName, *writer);
}

void TUniversalDrawer::SaveToFile(TBGRABitmap &bitmap, const std::string &fileName, TFPCustomImageWriter &writer)
{
    WriteFileAtomically(fileName, [&](TStream &file) { writer.WriteImage(&file, &bitmap); });
}

void TUniversalDrawer::SaveToStreamInFormat(TBGRABitmap &bitmap, TStream &stream, TBGRAImageFormat format)
{
    // The temporary writer is destroyed at the end of this statement.
    CreateWriterFor(bitmap, format)->WriteImage(&stream, &bitmap);
}

void TUniversalDrawer::SaveToStreamInPngFormat(TBGRABitmap &bitmap, TStream &stream)
{
    SaveToStreamInFormat(bitmap, stream, ifPng);
}
