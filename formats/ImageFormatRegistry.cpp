/*
 * Keeps one reader-factory slot and one writer-factory slot per format, and builds readers and
 * writers from them on demand. Registration overwrites a slot in place and ignores formats out of
 * range, so each slot holds the last factory given for it. The create functions use the slot when
 * it is filled. For an empty slot they raise an exception whose message depends on the format, and
 * for some formats it names the call that registers them.
 */
#include "ImageFormatRegistry.h"

#include "Exceptions.h"

#include <array>

namespace {

// A function-local static is built on first use, so registrations made while other files' statics
// are being initialised find the table ready.
std::array<ImageReaderFactory, ImageFormatCount> &Readers()
{
    static std::array<ImageReaderFactory, ImageFormatCount> readers;
    return readers;
}

std::array<ImageWriterFactory, ImageFormatCount> &Writers()
{
    static std::array<ImageWriterFactory, ImageFormatCount> writers;
    return writers;
}

// Guards every table index: a negative value, or one at ImageFormatCount or above, neither
// registers nor counts as registered.
bool Valid(TBGRAImageFormat format)
{
    return format >= 0 && format < ImageFormatCount;
}

} // namespace

void RegisterImageReader(TBGRAImageFormat format, ImageReaderFactory factory)
{
    if (Valid(format))
        Readers()[format] = std::move(factory);
}

void RegisterImageWriter(TBGRAImageFormat format, ImageWriterFactory factory)
{
    if (Valid(format))
        Writers()[format] = std::move(factory);
}

void RegisterImageReaderIfEmpty(TBGRAImageFormat format, ImageReaderFactory factory)
{
    if (!IsImageReaderRegistered(format))
        RegisterImageReader(format, std::move(factory));
}

bool IsImageReaderRegistered(TBGRAImageFormat format)
{
    return Valid(format) && Readers()[format] != nullptr;
}

bool IsImageWriterRegistered(TBGRAImageFormat format)
{
    return Valid(format) && Writers()[format] != nullptr;
}

std::unique_ptr<TFPCustomImageReader> CreateImageFormatReader(TBGRAImageFormat format)
{
    // A registered factory wins even for the formats that have a message of their own below.
    if (IsImageReaderRegistered(format))
        return Readers()[format]();
    switch (format) {
    case ifUnknown:
        throw Exception("The image format is unknown.");
    case ifPaintDotNet:
        throw Exception("You need to call BGRAPaintNet.RegisterPaintNetFormat to read this image.");
    case ifOpenRaster:
        throw Exception("You need to call BGRAOpenRaster.RegisterOpenRasterFormat to read this image.");
    case ifSvg:
        throw Exception("You need to call BGRA.RegisterSvgFormat to read this image.");
    default:
        throw Exception("The image reader is not registered for this image format.");
    }
}

std::unique_ptr<TFPCustomImageWriter> CreateImageFormatWriter(TBGRAImageFormat format, bool /*hasTransparentPixels*/)
{
    if (!IsImageWriterRegistered(format)) {
        switch (format) {
        case ifUnknown:
            throw Exception("The image format is unknown");
        case ifOpenRaster:
            throw Exception(
                "You need to call BGRAOpenRaster.RegisterOpenRasterFormat to write with this image format.");
        case ifPhoxo:
            throw Exception("You need to call BGRAPhoxo.RegisterPhoxoFormat to write with this image format.");
        default:
            throw Exception("The image writer is not registered for this image format.");
        }
    }
    // Writer preparation per format (PNG alpha, BMP depth, XPM) arrives with the writers.
    return Writers()[format]();
}
