/*
 * Implements the test format. ProbeStream recognises the "TST1" magic, and DecodeImages reads the
 * mode letter after it and builds the images or outcome that mode stands for. EncodeImages writes
 * one grey picture from what PrepareImageForSaving hands it. ScopedImagingFormat registers a
 * format and unregisters it by pointer when it goes out of scope.
 */
#include "ImagingTestFormat.h"

#include "ImagingConversion.h"

using namespace Imaging;

bool TTestImagingFormat::ProbeStream(TStream *stream)
{
    if (!stream)
        return false;
    char magic[4] = {};
    const int64_t read = stream->Read(magic, 4);
    // Steps back by the count actually read, so the stream position is unchanged by the probe.
    stream->Seek(-read);
    // A stream shorter than four bytes is declined.
    return read == 4 && std::string(magic, 4) == "TST1";
}

bool TTestImagingFormat::DecodeImages(TStream &stream, TDynImageDataArray &images, bool onlyFirstImage)
{
    // Only recorded for tests to inspect: decoding ignores it, and mode 'M' still returns both
    // pictures.
    lastOnlyFirstImage = onlyFirstImage;
    stream.Seek(4);
    const char mode = static_cast<char>(stream.ReadByte());
    TImageData image;
    switch (mode) {
    case 'G': {
        const int width = stream.ReadByte(), height = stream.ReadByte();
        AllocateImage(width, height, ifGray8, image);
        stream.ReadBuffer(image.Bits.data(), static_cast<int64_t>(image.Size));
        StoreMetadataItem(Metadata(), "Mode", std::string("G"));
        break;
    }
    case 'R':
        RaiseImaging("Broken test data.");
    case 'F':
        return false;
    case 'V':
        AllocateImage(2, 2, ifGray8, image);
        image.Size = 3;
        break;
    case 'M': {
        AllocateImage(1, 1, ifA8R8G8B8, image);
        // Bytes run blue, green, red, alpha, so this is opaque red.
        image.Bits = {0, 0, 255, 255};
        TImageData second;
        AllocateImage(2, 2, ifA8R8G8B8, second);
        images.push_back(std::move(image));
        images.push_back(std::move(second));
        // Both pictures are added here, so this mode returns before the single push at the end.
        return true;
    }
    case 'X':
        AllocateImage(1, 1, ifX8R8G8B8, image);
        image.Bits = {10, 20, 30, 0};
        break;
    case 'I':
        AllocateImage(2, 1, ifIndex8, image);
        image.Bits = {1, 0};
        // Entries read as 0xAARRGGBB, so the pixels 1, 0 give opaque red, then alpha 0x80 over
        // 0x10, 0x20, 0x30.
        image.Palette[0] = 0x80102030;
        image.Palette[1] = 0xFFFF0000;
        break;
    case 'B':
        AllocateImage(3, 1, ifBinary, image);
        // The three pixels are the byte's top bits, 1, 0, 1, and the remaining bits are padding.
        image.Bits = {0b10100000};
        break;
    default:
        return false;
    }
    images.push_back(std::move(image));
    return true;
}

bool TTestImagingFormat::EncodeImages(TStream &stream, TDynImageDataArray &images, int index)
{
    TImageData converted;
    const TImageData &image = PrepareImageForSaving(images[static_cast<size_t>(index)], converted);
    stream.WriteBuffer("TST1G", 5);
    // Each side is stored in one byte, so sides above 255 wrap: 300 is written as 44.
    stream.WriteByte(static_cast<uint8_t>(image.Width));
    stream.WriteByte(static_cast<uint8_t>(image.Height));
    stream.WriteBuffer(image.Bits.data(), static_cast<int64_t>(image.Size));
    return true;
}

void TTestImagingFormat::ConvertForSaving(TImageData &image, const TImageFormatInfo &)
{
    ConvertPixelFormat(image, ifGray8);
}

void TTestImagingFormat::DeclareFormat()
{
    SetName("Test Format");
    SetFeatures({ffLoad, ffSave});
    SetSupportedFormats({ifGray8});
    SetFormatMasks(masks);
}

ScopedImagingFormat::ScopedImagingFormat(std::unique_ptr<TImageFileFormat> format) : format_(format.get())
{
    RegisterFileFormat(std::move(format));
}

ScopedImagingFormat::~ScopedImagingFormat()
{
    UnregisterFileFormat(format_);
}
