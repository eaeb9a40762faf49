/*
 * Reads and writes Truevision Targa pictures. Decoding parses the 18-byte header, skips the ID
 * field, picks a pixel format, and reads or passes over the colour map. It then reads the pixels
 * raw or as run-length packets, steps past any TGA 2.0 trailer, and flips rows unless the origin
 * is top-left. Encoding writes a header with the top-left bit set, a 24-bit palette, and pixels
 * either raw or as run-length packets built per row. The useRLE_ option, registered in
 * DeclareFormat, chooses between the two.
 */
#include "ImagingTarga.h"

#include "ByteReader.h"
#include "Format.h"
#include "ImagingConversion.h"
#include "ImagingOptions.h"
#include "ImagingPixelRows.h"

#include <algorithm>
#include <cstring>

namespace Imaging {

namespace {

// The option number under which DeclareFormat registers useRLE_.
constexpr int TargaUseRleOption = 13;
constexpr int64_t HeaderSize = 18;
// The value an extension area's leading size field must hold for SkipTrailer to treat the bytes as
// an extension area.
constexpr int64_t ExtensionAreaSize = 495;
// The footer's 16-byte signature starts 8 bytes into these 26.
constexpr int64_t FooterSize = 26;
// A packet header stores its pixel count minus one in 7 bits, so one packet covers 1 to 128
// pixels.
constexpr int MaxPacketPixels = 128;
constexpr uint16_t MaxSide = 65535;

struct TargaHeader {
    uint8_t idLength = 0;
    uint8_t colourMapType = 0;
    uint8_t imageType = 0;
    uint16_t mapOrigin = 0;
    uint16_t mapLength = 0;
    uint8_t mapEntrySize = 0;
    uint16_t width = 0;
    uint16_t height = 0;
    uint8_t pixelSize = 0;
    uint8_t descriptor = 0;

    // Image types 1 and 9 are colour-mapped, and types from 9 up are run-length encoded.
    bool ColourMapped() const { return imageType == 1 || imageType == 9; }
    bool RunLength() const { return imageType >= 9; }
};

// Multi-byte fields are little-endian; bytes 8 to 11 are not read.
TargaHeader ParseHeader(const uint8_t *bytes)
{
    TargaHeader header;
    header.idLength = bytes[0];
    header.colourMapType = bytes[1];
    header.imageType = bytes[2];
    header.mapOrigin = LoadU16LE(bytes + 3);
    header.mapLength = LoadU16LE(bytes + 5);
    header.mapEntrySize = bytes[7];
    header.width = LoadU16LE(bytes + 12);
    header.height = LoadU16LE(bytes + 14);
    header.pixelSize = bytes[16];
    header.descriptor = bytes[17];
    return header;
}

bool IsOneOf(int value, std::initializer_list<int> allowed)
{
    return std::find(allowed.begin(), allowed.end(), value) != allowed.end();
}

// Pixel sizes other than the five listed map to ifUnknown, which PixelFormatOf turns into an
// exception.
TImageFormat FormatOfPixelSize(int pixelSize)
{
    switch (pixelSize) {
    case 8:
        return ifGray8;
    case 15:
        return ifX1R5G5B5;
    case 16:
        return ifA1R5G5B5;
    case 24:
        return ifR8G8B8;
    case 32:
        return ifA8R8G8B8;
    default:
        return ifUnknown;
    }
}

// Colour-mapped types give Index8, grey types give Gray8, and the remaining types take the format
// from the pixel size alone. Type 0, for example, falls through to the pixel-size lookup.
TImageFormat PixelFormatOf(const TargaHeader &header)
{
    TImageFormat format = ifUnknown;
    if (header.ColourMapped())
        format = ifIndex8;
    else if (header.imageType == 3 || header.imageType == 11)
        format = ifGray8;
    else if (header.imageType == 2 || header.imageType == 10)
        format = header.pixelSize == 8 ? ifUnknown : FormatOfPixelSize(header.pixelSize);
    if (format == ifUnknown)
        format = FormatOfPixelSize(header.pixelSize);
    if (format == ifUnknown)
        RaiseImaging(Format("Unsupported Targa pixel size %d.", {static_cast<int64_t>(header.pixelSize)}));
    return format;
}

// The colour map of a colour-mapped picture; any other picture's map is passed over, since the
// pixels follow it. Pixels name entries by index, the map's first entry having the header's first-entry
// index; palette entries outside the map stay transparent black.
void ReadColourMap(TStream &stream, const TargaHeader &header, TImageData &image)
{
    // The map is read even when the picture is not colour-mapped, so the stream ends up at the
    // first pixel byte.
    if (header.colourMapType != 1)
        return;
    const int entryBytes = header.mapEntrySize / 8;
    std::vector<uint8_t> map(static_cast<size_t>(entryBytes) * header.mapLength);
    const int64_t read = std::max<int64_t>(0, stream.Read(map.data(), static_cast<int64_t>(map.size())));
    if (!header.ColourMapped())
        return;
    // At most 256 entries are kept, and no more than were actually read. For example, a header
    // claiming 300 24-bit entries with only 600 bytes present keeps min(300, 256, 200) = 200. The
    // max with 1 avoids dividing by zero when the entry size is under 8 bits.
    const size_t entries =
        std::min<size_t>({header.mapLength, 256, static_cast<size_t>(read) / std::max(entryBytes, 1)});
    // Writers normally leave the attribute bit of 16-bit entries clear; it is alpha only when some entry sets it.
    bool attributeUsed = false;
    if (header.mapEntrySize == 16)
        for (size_t i = 0; i < entries; ++i)
            attributeUsed = attributeUsed || (map[2 * i + 1] & 0x80);
    for (size_t i = 0; i < entries; ++i) {
        const uint8_t *entry = map.data() + i * static_cast<size_t>(entryBytes);
        TColor32 colour = 0;
        switch (header.mapEntrySize) {
        case 16: {
            const uint16_t value = LoadU16LE(entry);
            const bool opaque = !attributeUsed || (value & 0x8000);
            // Each 5-bit field goes to the top of its 8-bit channel: blue to bits 3 to 7, green to
            // 11 to 15, red to 19 to 23. For example, 0x7FFF gives 0x00F8F8F8 plus the alpha byte.
            colour = (value & 0x1F) << 3 | ((value >> 5) & 0x1F) << 11 | ((value >> 10) & 0x1F) << 19 |
                     (opaque ? 0xFF000000u : 0u);
            break;
        }
        case 24:
            // 24-bit entries are stored blue, green, red, which fills the low three bytes of the
            // colour in that order, with alpha opaque.
            colour = entry[0] | entry[1] << 8 | entry[2] << 16 | 0xFF000000u;
            break;
        case 32:
            colour = LoadU32LE(entry);
            break;
        default:
            break;
        }
        // Entries land at mapOrigin plus their position, and any whose index passes the palette's
        // end are dropped.
        if (header.mapOrigin + i < image.Palette.size())
            image.Palette[header.mapOrigin + i] = colour;
    }
}

// Packets cross row ends; a packet passing the picture's end is cut, and the pixels after the
// data's end stay zero. The bytes read ahead and not used are given back.
void ReadRunLengthPixels(TStream &stream, TImageData &image, int bytesPerPixel)
{
    const auto pixelBytes = static_cast<size_t>(bytesPerPixel);
    const uint64_t pixels = image.Size / pixelBytes;
    // The worst case is one-pixel raw packets: a header byte for every pixel.
    const uint64_t worstCase = pixels * (pixelBytes + 1);
    const std::vector<uint8_t> data =
        stream.ReadAll(static_cast<int64_t>(std::min<uint64_t>(worstCase, static_cast<uint64_t>(stream.Remaining()))));
    size_t at = 0;
    uint64_t written = 0;
    while (written < pixels && at < data.size()) {
        const uint8_t packet = data[at++];
        // The count is clipped to the pixels still unwritten, which is how a packet passing the
        // picture's end gets cut.
        const uint64_t count = std::min<uint64_t>((packet & 0x7F) + 1u, pixels - written);
        uint8_t *out = image.Bits.data() + written * pixelBytes;
        // A run packet holds one pixel that is repeated count times; if that pixel is cut off by
        // the data's end, decoding stops.
        if (packet & 0x80) {
            if (at + pixelBytes > data.size())
                break;
            for (uint64_t i = 0; i < count; ++i)
                std::memcpy(out + i * pixelBytes, data.data() + at, pixelBytes);
            at += pixelBytes;
        } else {
            // A raw packet copies as many of its bytes as the data still holds.
            const size_t bytes = std::min<size_t>(count * pixelBytes, data.size() - at);
            std::memcpy(out, data.data() + at, bytes);
            at += bytes;
        }
        written += count;
    }
    // Stepping back over unused bytes leaves SkipTrailer starting right after the last packet.
    stream.Seek(-static_cast<int64_t>(data.size() - at));
}

// The TGA 2.0 extension area and footer, which hold nothing the picture needs.
void SkipTrailer(TStream &stream)
{
    static const char signature[] = "TRUEVISION-XFILE";
    bool found = true;
    // The loop repeats while either an extension area or a footer was recognised, so both can be
    // passed in one call. Anything else is rewound.
    while (found) {
        found = false;
        uint8_t size[2] = {};
        const int64_t sizeRead = std::max<int64_t>(0, stream.Read(size, 2));
        if (sizeRead == 2 && LoadU16LE(size) == ExtensionAreaSize) {
            // The size field's 2 bytes are already read; the jump is clamped to the stream's end.
            stream.Seek(std::min(ExtensionAreaSize - 2, stream.Remaining()));
            found = true;
        } else {
            stream.Seek(-sizeRead);
        }
        uint8_t footer[FooterSize] = {};
        const int64_t footerRead = std::max<int64_t>(0, stream.Read(footer, FooterSize));
        // Only the signature is compared; the offsets in the footer's first 8 bytes are ignored.
        if (footerRead == FooterSize && std::memcmp(footer + 8, signature, 16) == 0)
            found = true;
        else
            stream.Seek(-footerRead);
    }
}

} // namespace

void TTargaFileFormat::DeclareFormat()
{
    SetName("Truevision Targa Image");
    SetFeatures({ffLoad, ffSave});
    SetFormatMasks("*.tga");
    SetSupportedFormats({ifIndex8, ifGray8, ifA1R5G5B5, ifR8G8B8, ifA8R8G8B8});
    useRLE_ = OptionBool(false);
    RegisterFormatOption(TargaUseRleOption, &useRLE_);
}

bool TTargaFileFormat::ProbeStream(TStream *stream)
{
    if (!stream)
        return false;
    uint8_t bytes[HeaderSize] = {};
    // The stream is rewound by the number of bytes actually read, so probing leaves its position
    // unchanged.
    const int64_t read = std::max<int64_t>(0, stream->Read(bytes, HeaderSize));
    stream->Seek(-read);
    if (read != HeaderSize)
        return false;
    const TargaHeader header = ParseHeader(bytes);
    // The colour-map type keeps binary portable maps, whose third byte is a blank, from passing for Targa.
    return header.colourMapType <= 1 && IsOneOf(header.imageType, {0, 1, 2, 3, 9, 10, 11}) &&
           IsOneOf(header.pixelSize, {1, 8, 15, 16, 24, 32}) && IsOneOf(header.mapEntrySize, {0, 16, 24, 32});
}

bool TTargaFileFormat::DecodeImages(TStream &stream, TDynImageDataArray &images, bool)
{
    uint8_t bytes[HeaderSize] = {};
    // A short header makes decoding fail with false, while an unsupported pixel size raises an
    // exception inside PixelFormatOf.
    if (stream.Read(bytes, HeaderSize) != HeaderSize)
        return false;
    const TargaHeader header = ParseHeader(bytes);
    // The ID field is skipped, clamped so that a truncated stream is not passed.
    stream.Seek(std::min<int64_t>(header.idLength, stream.Remaining()));
    const TImageFormat format = PixelFormatOf(header);
    TImageData image;
    if (!AllocateImage(header.width, header.height, format, image))
        return false;
    // Must run before reading pixels, since colour-map bytes sit between the header and the pixel
    // data.
    ReadColourMap(stream, header, image);
    const int bytesPerPixel = PixelFormatInfo(format).BytesPerPixel;
    if (header.RunLength())
        ReadRunLengthPixels(stream, image, bytesPerPixel);
    else
        stream.Read(image.Bits.data(), static_cast<int64_t>(image.Size));
    DropUnusedAlphaBit(image);
    SkipTrailer(stream);
    // Bit 5 of the descriptor marks a top-left origin; a descriptor of 31 or less has it clear.
    if (header.descriptor <= 30)
        FlipRows(image);
    images.push_back(std::move(image));
    return true;
}

// A raw packet gathers pixels until one equals its neighbour. Otherwise a run packet takes up to
// 128 equal pixels. For A A A B C this gives 0x82 A, then 0x01 B C. Rows are encoded separately,
// so no packet crosses a row end.
void EncodeTargaRow(const uint8_t *row, int width, int bytesPerPixel, std::vector<uint8_t> &out)
{
    const auto pixelBytes = static_cast<size_t>(bytesPerPixel);
    const auto same = [&](int a, int b) {
        return std::memcmp(row + static_cast<size_t>(a) * pixelBytes, row + static_cast<size_t>(b) * pixelBytes,
                           pixelBytes) == 0;
    };
    int x = 0;
    while (x < width) {
        int raw = 0;
        while (x + raw < width && raw < MaxPacketPixels && !(x + raw + 1 < width && same(x + raw, x + raw + 1)))
            ++raw;
        const uint8_t *start = row + static_cast<size_t>(x) * pixelBytes;
        if (raw > 0) {
            out.push_back(static_cast<uint8_t>(raw - 1));
            out.insert(out.end(), start, start + static_cast<size_t>(raw) * pixelBytes);
            x += raw;
            continue;
        }
        int run = 1;
        while (x + run < width && run < MaxPacketPixels && same(x, x + run))
            ++run;
        out.push_back(static_cast<uint8_t>(0x80 | (run - 1)));
        out.insert(out.end(), start, start + pixelBytes);
        x += run;
    }
}

bool TTargaFileFormat::EncodeImages(TStream &stream, TDynImageDataArray &images, int index)
{
    TImageData converted;
    const TImageData &image = PrepareImageForSaving(images[static_cast<size_t>(index)], converted);
    // The header's 16-bit fields cannot hold larger sides.
    if (image.Width > MaxSide || image.Height > MaxSide)
        RaiseImaging(Format("Targa pictures are at most %d pixels wide and high.", {static_cast<int64_t>(MaxSide)}));
    const TImageFormatInfo &info = PixelFormatInfo(image.Format);
    const bool rle = useRLE_ != 0;
    const bool mapped = !image.Palette.empty();
    // Type 1 is indexed, 3 grey and 2 true colour; adding 8 gives the run-length types 9, 11 and
    // 10.
    uint8_t type = info.IsIndexed ? 1 : info.HasGrayChannel ? 3 : 2;
    if (rle)
        type += 8;

    std::vector<uint8_t> out(HeaderSize);
    // Map origin bytes 3 and 4 stay zero, so palette entry i is index i; the map length goes in
    // bytes 5 and 6, and entries are 24-bit.
    out[1] = mapped ? 1 : 0;
    out[2] = type;
    out[5] = static_cast<uint8_t>(image.Palette.size());
    out[6] = static_cast<uint8_t>(image.Palette.size() >> 8);
    out[7] = mapped ? 24 : 0;
    out[12] = static_cast<uint8_t>(image.Width);
    out[13] = static_cast<uint8_t>(image.Width >> 8);
    out[14] = static_cast<uint8_t>(image.Height);
    out[15] = static_cast<uint8_t>(image.Height >> 8);
    out[16] = static_cast<uint8_t>(info.BytesPerPixel * 8);
    // Bit 5 marks a top-left origin, so rows are written top down with no flip on reading. The low
    // bits count alpha bits: 8 for A8R8G8B8, 1 for A1R5G5B5.
    out[17] = 32 + (image.Format == ifA8R8G8B8 ? 8 : image.Format == ifA1R5G5B5 ? 1 : 0);
    // Each palette entry is written as its low three bytes (blue, green, red), and alpha is
    // dropped.
    for (const TColor32 colour : image.Palette)
        out.insert(out.end(), {static_cast<uint8_t>(colour), static_cast<uint8_t>(colour >> 8),
                               static_cast<uint8_t>(colour >> 16)});
    if (rle)
        for (int y = 0; y < image.Height; ++y)
            EncodeTargaRow(image.Row(y), image.Width, info.BytesPerPixel, out);
    else
        out.insert(out.end(), image.Bits.begin(), image.Bits.end());
    stream.WriteBuffer(out.data(), static_cast<int64_t>(out.size()));
    return true;
}

// Grey with alpha goes to A8R8G8B8 because Gray8 holds no alpha. Other formats without alpha go to
// A1R5G5B5 when info.UsePixelFormat is set, and to R8G8B8 otherwise.
void TTargaFileFormat::ConvertForSaving(TImageData &image, const TImageFormatInfo &info)
{
    TImageFormat target;
    if (info.HasGrayChannel)
        target = info.HasAlphaChannel ? ifA8R8G8B8 : ifGray8;
    else if (info.IsIndexed)
        target = ifIndex8;
    else if (info.HasAlphaChannel)
        target = ifA8R8G8B8;
    else
        target = info.UsePixelFormat ? ifA1R5G5B5 : ifR8G8B8;
    ConvertPixelFormat(image, target);
}

} // namespace Imaging
