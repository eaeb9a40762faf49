/*
 * Decodes X window dump files. The header's byte order is found from which reading of the version
 * field matches, ReadHeader reads the twenty header fields in that order, and the colour map
 * follows, stored in a seeded hash map keyed by pixel value. Each scan line is then read whole,
 * ScanLine picks out pixel values by byte order, bit order and bitmap unit, and PixelColors turns
 * them into colours through channel masks, the colour map, or the value as a grey level. Sizes are
 * checked against the remaining bytes before the image is resized.
 */
#include "FPReadXWD.h"

#include "ByteReader.h"
#include "CheckedSize.h"
#include "Exceptions.h"
#include "ImageRows.h"
#include "SeededHash.h"

#include <bit>
#include <unordered_map>
#include <vector>

namespace {

const char *const Truncated = "Truncated XWD file";
constexpr uint32_t FileVersion = 7;
constexpr uint32_t HeaderFieldsSize = 100;

enum PixmapFormat : uint32_t { XYBitmap = 0, XYPixmap = 1, ZPixmap = 2 };
enum VisualClass : uint32_t { StaticGray, GrayScale, StaticColor, PseudoColor, TrueColor, DirectColor };

struct XwdHeader {
    bool bigEndian = true;
    uint32_t headerSize, fileVersion, pixmapFormat, pixmapDepth, width, height, xOffset, byteOrder, bitmapUnit,
        bitOrder, bitmapPad, bitsPerPixel, bytesPerLine, visualClass, redMask, greenMask, blueMask, bitsPerRgb,
        colormapEntries, colorCount;
};

// The writer's byte order shows in the version field; every header field and colour map entry follows it.
bool HeaderIsBigEndian(std::span<const uint8_t> bytes)
{
    if (LoadU32BE(bytes.data() + 4) == FileVersion)
        return true;
    if (LoadU32LE(bytes.data() + 4) == FileVersion)
        return false;
    throw FPImageException("Invalid XWD header");
}

XwdHeader ReadHeader(ByteReader &reader)
{
    XwdHeader h;
    // The version field sits at bytes 4 to 7, so eight bytes are needed before the byte order can
    // be tested.
    if (reader.Remaining() < 8)
        throw FPImageException(Truncated);
    h.bigEndian = HeaderIsBigEndian(reader.Rest());
    auto field = [&] { return h.bigEndian ? reader.readU32BE() : reader.readU32LE(); };
    for (uint32_t *target : {&h.headerSize, &h.fileVersion,  &h.pixmapFormat, &h.pixmapDepth,     &h.width,
                             &h.height,     &h.xOffset,      &h.byteOrder,    &h.bitmapUnit,      &h.bitOrder,
                             &h.bitmapPad,  &h.bitsPerPixel, &h.bytesPerLine, &h.visualClass,     &h.redMask,
                             &h.greenMask,  &h.blueMask,     &h.bitsPerRgb,   &h.colormapEntries, &h.colorCount})
        *target = field();
    // Twenty four-byte fields take 100 bytes, so a smaller header size would point back inside
    // them.
    if (h.headerSize < HeaderFieldsSize)
        throw FPImageException("Invalid XWD header");
    // Window size, position and border, then the window name up to the header's end.
    reader.Seek(0);
    // Skipping headerSize bytes from the start lands on the colour map whatever the length of the
    // window name.
    reader.Skip(h.headerSize);
    return h;
}

int BitsPerPixelOf(const XwdHeader &h)
{
    if (h.pixmapFormat == ZPixmap) {
        switch (h.bitsPerPixel) {
        case 1:
        case 2:
        case 4:
        case 8:
        case 16:
        case 24:
        case 32:
            return static_cast<int>(h.bitsPerPixel);
        default:
            break;
        }
    } else if (h.pixmapDepth == 1 && (h.pixmapFormat == XYBitmap || h.pixmapFormat == XYPixmap)) {
        // XY formats are accepted only at depth 1, where the one bit plane reads like a 1-bit Z
        // pixmap.
        return 1;
    }
    throw FPImageException("Unsupported XWD pixel format");
}

struct XwdColor {
    uint16_t red, green, blue;
};

// Pixel values come from the file, so the map's buckets must not be theirs to choose.
using Colormap = std::unordered_map<uint32_t, XwdColor, SeededHash>;

Colormap ReadColormap(ByteReader &reader, const XwdHeader &h)
{
    constexpr uint64_t EntrySize = 12;
    // Each entry is a 32-bit pixel value, three 16-bit channels and two bytes of flags and
    // padding; the whole map must be present before any entry is read.
    CheckedSize::RequireAvailable(CheckedSize::Multiply(h.colorCount, EntrySize), reader.Remaining(), Truncated);
    Colormap colors;
    for (uint32_t i = 0; i < h.colorCount; ++i) {
        const uint32_t pixel = h.bigEndian ? reader.readU32BE() : reader.readU32LE();
        XwdColor color{};
        for (uint16_t *channel : {&color.red, &color.green, &color.blue})
            *channel = h.bigEndian ? reader.readU16BE() : reader.readU16LE();
        reader.Skip(2); // flags and padding
        // try_emplace keeps the first entry when the map repeats a pixel value.
        colors.try_emplace(pixel, color);
    }
    return colors;
}

// One channel taken out by its mask and stretched to 16 bits.
class MaskedChannel {
public:
    // shift_ brings the mask's lowest set bit to bit 0 and maximum_ is the largest value of as
    // many bits as the mask has: mask 0xF800 gives shift 11 and maximum 31.
    explicit MaskedChannel(uint32_t mask)
        : mask_(mask), shift_(mask ? std::countr_zero(mask) : 0),
          maximum_(mask ? (uint64_t{1} << std::popcount(mask >> shift_)) - 1 : 0)
    {
    }
    uint16_t operator()(uint32_t pixel) const
    {
        if (maximum_ == 0)
            return 0;
        // Masks with gaps can extract more than maximum_: mask 0x5 gives maximum 3 yet can extract
        // 5, which is clamped to 3.
        const uint64_t value = std::min<uint64_t>((pixel & mask_) >> shift_, maximum_);
        // Rounded scaling: with maximum 31, the value 16 gives (16 x 65535 + 15) / 31 = 33825.
        return static_cast<uint16_t>((value * 65535 + maximum_ / 2) / maximum_);
    }

private:
    uint32_t mask_;
    int shift_;
    uint64_t maximum_;
};

class PixelColors {
public:
    // Masks are used for visual classes from TrueColor up when any mask is set; other dumps use
    // the colour map. The grey channel spans pixmapDepth bits, so a depth-8 dump maps 0..255 onto
    // 0..65535, and depths outside 1..32 use all 32 bits.
    PixelColors(const XwdHeader &h, Colormap colormap)
        : masked_(h.visualClass >= TrueColor && (h.redMask | h.greenMask | h.blueMask) != 0), red_(h.redMask),
          green_(h.greenMask), blue_(h.blueMask),
          grey_(h.pixmapDepth >= 1 && h.pixmapDepth <= 32 ? static_cast<uint32_t>((uint64_t{1} << h.pixmapDepth) - 1)
                                                          : 0xFFFFFFFF),
          colormap_(std::move(colormap))
    {
    }

    TFPColor operator()(uint32_t pixel) const
    {
        if (masked_)
            return FPColor(red_(pixel), green_(pixel), blue_(pixel));
        const auto found = colormap_.find(pixel);
        if (found != colormap_.end())
            return FPColor(found->second.red, found->second.green, found->second.blue);
        // A map-less grey or bitmap dump: the pixel value itself is the brightness.
        const uint16_t level = grey_(pixel);
        return FPColor(level, level, level);
    }

private:
    bool masked_;
    MaskedChannel red_, green_, blue_;
    MaskedChannel grey_;
    Colormap colormap_;
};

// Pixel values of one scan line in the dump's byte and bit order.
class ScanLine {
public:
    ScanLine(const XwdHeader &h, int bitsPerPixel)
        : bits_(bitsPerPixel), msbByteFirst_(h.byteOrder != 0), msbBitFirst_(h.bitOrder != 0),
          unitBytes_(h.bitmapUnit == 16 || h.bitmapUnit == 32 ? h.bitmapUnit / 8 : 1)
    {
    }

    uint32_t Pixel(std::span<const uint8_t> line, uint64_t x) const
    {
        // Pixels of 8 bits or more are whole bytes combined in the dump's byte order: a 16-bit
        // pixel with byteOrder 0 reads the bytes 0x12, 0x34 as 0x3412.
        if (bits_ >= 8) {
            const uint8_t *p = line.data() + x * (bits_ / 8);
            uint32_t value = 0;
            for (int i = 0; i < bits_ / 8; ++i) {
                const int shift = msbByteFirst_ ? 8 * (bits_ / 8 - 1 - i) : 8 * i;
                value |= static_cast<uint32_t>(p[i]) << shift;
            }
            return value;
        }
        const uint64_t bit = x * static_cast<uint64_t>(bits_);
        const size_t index = ByteIndex(bit / 8);
        // A byte index beyond the line, which the unit reversal can produce near its end, reads as
        // 0.
        const uint8_t byte = index < line.size() ? line[index] : 0;
        const int within = static_cast<int>(bit % 8);
        // With the most significant bit first, a 4-bit pixel at bit offset 4 sits in the low
        // nibble, shift 8 - 4 - 4 = 0.
        const int shift = msbBitFirst_ ? 8 - bits_ - within : within;
        return (byte >> shift) & ((1u << bits_) - 1);
    }

private:
    // Sub-byte pixels live in bitmap units; when the byte order differs from the bit
    // order the bytes inside each unit are stored reversed.
    size_t ByteIndex(uint64_t index) const
    {
        if (unitBytes_ == 1 || msbByteFirst_ == msbBitFirst_)
            return static_cast<size_t>(index);
        // Example with 4-byte units: byte 5 is the second byte of the unit starting at 4 and maps
        // to 4 + (3 - 1) = 6.
        const uint64_t unitStart = index / unitBytes_ * unitBytes_;
        return static_cast<size_t>(unitStart + (unitBytes_ - 1 - (index - unitStart)));
    }

    int bits_;
    bool msbByteFirst_;
    bool msbBitFirst_;
    uint32_t unitBytes_;
};

} // namespace

bool TFPReaderXWD::ProbeImageData(TStream &stream)
{
    StreamPositionGuard guard(stream);
    uint8_t head[8] = {};
    if (stream.Read(head, 8) != 8)
        return false;
    // The probe uses the same byte-order test as ReadHeader, then requires the header size, read
    // in that order, to cover the fixed fields.
    const bool big = LoadU32BE(head + 4) == FileVersion;
    if (!big && LoadU32LE(head + 4) != FileVersion)
        return false;
    return (big ? LoadU32BE(head) : LoadU32LE(head)) >= HeaderFieldsSize;
}

void TFPReaderXWD::ReadImageData(TStream &stream, TFPCustomImage &image)
{
    const std::vector<uint8_t> bytes = stream.ReadAll();
    ByteReader reader(bytes, Truncated);
    const XwdHeader header = ReadHeader(reader);
    const int bitsPerPixel = BitsPerPixelOf(header);
    CheckedSize::RequireImageSize(header.width, header.height);
    // xOffset pixels come before each line's first visible pixel, so they count towards the bits a
    // line must hold.
    const uint64_t lineBits = CheckedSize::Multiply(uint64_t{header.width} + header.xOffset, bitsPerPixel);
    if (uint64_t{header.bytesPerLine} * 8 < lineBits)
        throw FPImageException("Invalid XWD line size");
    PixelColors colors(header, ReadColormap(reader, header));
    // Checked after the colour map has been read, since the pixel data begins where the map ends.
    CheckedSize::RequireAvailable(CheckedSize::Multiply(header.bytesPerLine, header.height), reader.Remaining(),
                                  Truncated);

    image.SetSize(static_cast<int>(header.width), static_cast<int>(header.height));
    TargetRows target(image);
    const ScanLine scan(header, bitsPerPixel);
    std::vector<TFPColor> row(header.width);
    for (uint32_t y = 0; y < header.height; ++y) {
        const auto line = reader.readBytes(header.bytesPerLine);
        // xOffset moves the read position within the line only; pixels still land from column 0 of
        // the target row.
        for (uint32_t x = 0; x < header.width; ++x)
            row[x] = colors(scan.Pixel(line, uint64_t{x} + header.xOffset));
        target.Store(static_cast<int>(y), row.data());
    }
}
