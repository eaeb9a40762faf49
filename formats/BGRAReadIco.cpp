/*
 * Loads an icon or cursor file into one byte vector, lists each directory entry as an offset,
 * size, dimensions and pixel format, and decodes one chosen entry through the PNG reader or the
 * BMP reader. LoadFromStream must run before Entry or DecodeEntry, since entries only point into
 * that vector. The reader checks the 6-byte header, scores every entry against the preferred size
 * and decodes the winner.
 */
#include "BGRAReadIco.h"

#include "BGRABitmap.h"
#include "BGRAReadBMP.h"
#include "ByteReader.h"
#include "Exceptions.h"
#include "ImageFormatRegistry.h"

#include <cstdlib>
#include <cstring>

namespace {

constexpr uint8_t PngSignature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};

// The enum's order ranks depths for the same-size tie-break in ReadImageData: 0 gives pfDevice,
// the lowest, and an unlisted depth such as 2 gives pfCustom, which ranks above pf32bit.
TPixelFormat PixelFormatOfDepth(int bitsPerPixel)
{
    switch (bitsPerPixel) {
    case 0:
        return pfDevice;
    case 1:
        return pf1bit;
    case 4:
        return pf4bit;
    case 8:
        return pf8bit;
    case 15:
        return pf15bit;
    case 16:
        return pf16bit;
    case 24:
        return pf24bit;
    case 32:
        return pf32bit;
    default:
        return pfCustom;
    }
}

} // namespace

void TIconContainer::LoadFromStream(TStream &stream)
{
    bytes_ = stream.ReadAll();
    ByteReader reader(bytes_, "Invalid icon file");
    reader.Skip(4);
    const int count = reader.readU16LE();
    entries_.clear();
    for (int i = 0; i < count; ++i) {
        TIconEntry entry;
        const uint8_t width = reader.readU8();
        const uint8_t height = reader.readU8();
        // The other six directory bytes are not used; the depth comes from the entry's own data
        // instead.
        reader.Skip(6);
        const uint32_t size = reader.readU32LE();
        const uint32_t offset = reader.readU32LE();
        // Testing size against the bytes left after offset cannot overflow: with 1000 bytes,
        // offset 900 and size 200 fail because 200 > 100.
        if (offset > bytes_.size() || size > bytes_.size() - offset)
            throw Exception("Invalid icon file");
        entry.Offset = offset;
        entry.Size = size;
        entry.Width = width == 0 ? 256 : width;
        entry.Height = height == 0 ? 256 : height;
        const std::span<const uint8_t> data = EntryBytes(entry);
        entry.IsPng = data.size() >= 8 && std::memcmp(data.data(), PngSignature, 8) == 0;
        // For bitmap data, bytes 14 and 15 of the info header hold the bit count; data shorter
        // than 16 bytes gives depth 0.
        const int depth = entry.IsPng ? 32 : data.size() >= 16 ? LoadU16LE(&data[14]) : 0;
        entry.Format = PixelFormatOfDepth(depth);
        entries_.push_back(entry);
    }
}

void TIconContainer::DecodeEntry(int index, TFPCustomImage &image) const
{
    const TIconEntry &entry = Entry(index);
    TReadOnlyMemoryStream data(EntryBytes(entry));
    TBGRABitmap decoded;
    if (entry.IsPng) {
        CreateImageFormatReader(ifPng)->ReadImage(&data, &decoded);
    } else {
        TBGRAReaderBMP reader;
        reader.HeaderLayout = bsfHeaderlessWithMask;
        reader.TransparencyMode = toAuto;
        reader.ReadImage(&data, &decoded);
    }
    // A bitmap target takes the decoded pixels by swapping; any other image is sized and filled
    // pixel by pixel.
    if (auto *bitmap = dynamic_cast<TBGRABitmap *>(&image)) {
        bitmap->Swap(decoded);
        return;
    }
    image.SetSize(decoded.Width(), decoded.Height());
    for (int y = 0; y < decoded.Height(); ++y)
        for (int x = 0; x < decoded.Width(); ++x)
            image.SetColor(x, y, BGRAToFPColor(decoded.GetPixelAt(x, y)));
}

bool TBGRAReaderIcoOrCur::ProbeImageData(TStream &stream)
{
    StreamPositionGuard restore(stream);
    uint8_t header[6];
    if (stream.Read(header, 6) != 6)
        return false;
    const uint16_t type = LoadU16LE(header + 2);
    // Needs a zero first word, a type with a zero high byte and a low byte the subclass accepts,
    // and a nonzero entry count.
    return LoadU16LE(header) == 0 && (type >> 8) == 0 && AcceptedTypes().count(static_cast<uint8_t>(type)) &&
           LoadU16LE(header + 4) != 0;
}

void TBGRAReaderIcoOrCur::ReadImageData(TStream &stream, TFPCustomImage &image)
{
    // Without a preference the target is 65536, so the largest entry is nearest: against 16x16
    // (distance 131040) a 256x256 entry (130560) wins.
    const int wantedWidth = PreferredWidth > 0 ? PreferredWidth : 65536;
    const int wantedHeight = PreferredHeight > 0 ? PreferredHeight : 65536;
    TIconContainer container;
    container.LoadFromStream(stream);

    int chosen = -1;
    int chosenWidth = 0, chosenHeight = 0;
    TPixelFormat chosenFormat = pfDevice;
    const auto distance = [&](int width, int height) {
        return std::abs(height - wantedHeight) + std::abs(width - wantedWidth);
    };
    for (int i = 0; i < container.Count(); ++i) {
        const TIconEntry &entry = container.Entry(i);
        // Only a strictly smaller distance replaces the choice, so of equal distances the earlier
        // entry stays unless a later one of its size has a higher format.
        const bool closer = distance(entry.Width, entry.Height) < distance(chosenWidth, chosenHeight);
        const bool deeperOfSameSize =
            entry.Width == chosenWidth && entry.Height == chosenHeight && entry.Format > chosenFormat;
        if (chosen < 0 || closer || deeperOfSameSize) {
            chosen = i;
            chosenWidth = entry.Width;
            chosenHeight = entry.Height;
            chosenFormat = entry.Format;
        }
    }
    if (chosen < 0 || chosenWidth == 0 || chosenHeight == 0)
        throw Exception("No adequate icon found");
    container.DecodeEntry(chosen, image);
}
