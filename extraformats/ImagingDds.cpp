/*
 * Reads and writes DirectDraw Surface textures: plain mip-mapped textures, cube maps and volumes,
 * each surface becoming one picture in file order. Decoding parses the 128-byte header and any
 * DX10 extension into a DdsHeader, picks a pixel format with ChooseFormat and works out the
 * surfaces' layout as a TextureShape. It then checks the memory budget and lets a SurfaceReader
 * take each surface from a stated linear size or row pitch. The loaded option members are reset at
 * each decode and set from the shape; the save ones, clamped by ClampOptions, choose the shape
 * EncodeImages writes through ShapeToSave, HeaderOf and WriteFurtherSurfaces, which resize or
 * convert images that do not fit their level.
 */
#include "ImagingDds.h"

#include "ByteReader.h"
#include "ByteWriter.h"
#include "Format.h"
#include "ImagingConversion.h"
#include "ImagingMetadata.h"
#include "ImagingOptions.h"
#include "ImagingResize.h"
#include "RedBlueSwap.h"

#include <algorithm>
#include <bit>
#include <limits>
#include <utility>
#include <vector>

namespace Imaging {

namespace {

// Option identifiers bound in DeclareFormat, running on from 14 one by one; the loaded ones report
// what the last decode found, the save ones choose what the next save writes.
enum DdsOption {
    OptionLoadedCubeMap = 14,
    OptionLoadedVolume,
    OptionLoadedMipMapCount,
    OptionLoadedDepth,
    OptionSaveCubeMap,
    OptionSaveVolume,
    OptionSaveMipMapCount,
    OptionSaveDepth,
};

// The header's 128 bytes count the four-byte magic; the 20-byte DX10 extension follows it when the
// pixel format names it.
constexpr size_t HeaderSize = 128;
constexpr size_t Dx10HeaderSize = 20;

// Packs four characters with the first in the low byte, so codes compare equal to a little-endian
// 32-bit read of the file.
constexpr uint32_t FourCC(const char (&code)[5])
{
    return static_cast<uint8_t>(code[0]) | static_cast<uint8_t>(code[1]) << 8 | static_cast<uint8_t>(code[2]) << 16 |
           static_cast<uint32_t>(static_cast<uint8_t>(code[3])) << 24;
}
constexpr uint32_t Magic = FourCC("DDS ");
constexpr uint32_t FourCCDx10 = FourCC("DX10");

// Header flags.
constexpr uint32_t FlagsRequired = 0x81007; // caps, height, width, pixel format, linear size
constexpr uint32_t FlagPitch = 0x8;
constexpr uint32_t FlagMipMapCount = 0x20000;
constexpr uint32_t FlagDepth = 0x800000;
// Pixel-format flags.
constexpr uint32_t PixelAlpha = 0x1;
constexpr uint32_t PixelFourCC = 0x4;
constexpr uint32_t PixelRgb = 0x40;
constexpr uint32_t PixelLuminance = 0x20000;
constexpr uint32_t PixelBumpLuminance = 0x40000;
constexpr uint32_t PixelBumpDuDv = 0x80000;
// Caps.
constexpr uint32_t CapsComplex = 0x8;
constexpr uint32_t CapsTexture = 0x1000;
constexpr uint32_t CapsMipMap = 0x400000;
constexpr uint32_t Caps2CubeMap = 0x200;
constexpr uint32_t Caps2FirstFace = 0x400;
constexpr uint32_t Caps2AllFaces = 0xFC00;
constexpr uint32_t Caps2Volume = 0x200000;
constexpr int CubeFaces = 6;

// A picture's memory beyond its pixels, counted with them when many surfaces are announced.
constexpr uint64_t SurfaceRecordBytes = 128;

// Equality over all four masks, alpha included, is how MatchingPacked recognises a packed format.
struct ChannelMasks {
    uint32_t red = 0, green = 0, blue = 0, alpha = 0;
    bool operator==(const ChannelMasks &) const = default;
};

struct PixelFormatFields {
    uint32_t flags = 0, fourCC = 0, bitCount = 0;
    ChannelMasks masks;
};

// Header fields in file order; dxgiFormat and arraySize are filled only from the DX10 extension.
struct DdsHeader {
    uint32_t flags = 0, height = 0, width = 0, pitchOrLinearSize = 0, depth = 0, mipMapCount = 0;
    PixelFormatFields pixelFormat;
    uint32_t caps = 0, caps2 = 0;
    bool hasDx10 = false;
    uint32_t dxgiFormat = 0, arraySize = 0;
};

DdsHeader ParseHeader(ByteReader &reader)
{
    DdsHeader header;
    reader.Skip(8); // magic and the header's own size
    header.flags = reader.readU32LE();
    header.height = reader.readU32LE();
    header.width = reader.readU32LE();
    header.pitchOrLinearSize = reader.readU32LE();
    header.depth = reader.readU32LE();
    header.mipMapCount = reader.readU32LE();
    reader.Skip(11 * 4 + 4); // reserved, pixel-format size
    PixelFormatFields &pf = header.pixelFormat;
    pf.flags = reader.readU32LE();
    pf.fourCC = reader.readU32LE();
    pf.bitCount = reader.readU32LE();
    pf.masks.red = reader.readU32LE();
    pf.masks.green = reader.readU32LE();
    pf.masks.blue = reader.readU32LE();
    pf.masks.alpha = reader.readU32LE();
    header.caps = reader.readU32LE();
    header.caps2 = reader.readU32LE();
    // The extension is expected only when the FourCC flag is set and the code is DX10; a DX10 code
    // without the flag is ignored.
    header.hasDx10 = (pf.flags & PixelFourCC) && pf.fourCC == FourCCDx10;
    return header;
}

// The channel masks of the packed formats, as files state them.
ChannelMasks PackedMasks(TImageFormat format)
{
    // Shared by reading and writing, so each packed format FieldsOf writes is matched again by
    // ChooseFormat.
    switch (format) {
    case ifR3G3B2:
        return {0xE0, 0x1C, 0x03, 0};
    case ifR5G6B5:
        return {0xF800, 0x07E0, 0x001F, 0};
    case ifX1R5G5B5:
        return {0x7C00, 0x03E0, 0x001F, 0};
    case ifA1R5G5B5:
        return {0x7C00, 0x03E0, 0x001F, 0x8000};
    case ifX4R4G4B4:
        return {0x0F00, 0x00F0, 0x000F, 0};
    case ifA4R4G4B4:
        return {0x0F00, 0x00F0, 0x000F, 0xF000};
    default:
        return {};
    }
}

// What a surface is read as: its pixel format, and whether red and blue come the other way round.
struct SurfaceFormat {
    TImageFormat format = ifUnknown;
    bool swapRedBlue = false;
};

// Numeric codes and four-character codes are looked up alike; unlisted codes give ifUnknown, which
// DecodeImages rejects.
SurfaceFormat FromFourCC(uint32_t fourCC)
{
    switch (fourCC) {
    case 36:
        return {ifA16B16G16R16};
    case 111:
        return {ifR16F};
    case 113:
        return {ifA16B16G16R16F};
    case 114:
        return {ifR32F};
    case 116:
        return {ifA32B32G32R32F};
    case FourCC("DXT1"):
        return {ifDXT1};
    case FourCC("DXT3"):
        return {ifDXT3};
    case FourCC("DXT5"):
        return {ifDXT5};
    case FourCC("ATI1"):
        return {ifATI1N};
    case FourCC("ATI2"):
        return {ifATI2N};
    default:
        return {};
    }
}

// The FourCC a writer puts down for a format; 0 for formats that have none.
uint32_t FourCCOf(TImageFormat format)
{
    // Searches FromFourCC's codes for the first that maps back to the format, so the lists here
    // and there must hold the same codes for the two to stay inverse.
    for (const uint32_t code :
         {36u, 111u, 113u, 114u, 116u, FourCC("DXT1"), FourCC("DXT3"), FourCC("DXT5"), FourCC("ATI1"), FourCC("ATI2")})
        if (FromFourCC(code).format == format)
            return code;
    return 0;
}

SurfaceFormat FromDxgi(uint32_t dxgi)
{
    struct Range {
        uint32_t first, last;
        SurfaceFormat surface;
    };
    // Ranges of DXGI format numbers, inclusive at both ends; e.g. 28 falls in 27 to 32 and reads
    // as A8R8G8B8 with red and blue swapped, while a number in no range gives ifUnknown.
    static constexpr Range table[] = {
        {1, 2, {ifA32B32G32R32F}},  {5, 6, {ifB32G32R32F}},       {9, 9, {ifA16B16G16R16}}, {10, 10, {ifA16B16G16R16F}},
        {11, 14, {ifA16B16G16R16}}, {27, 32, {ifA8R8G8B8, true}}, {39, 39, {ifGray32}},     {40, 41, {ifR32F}},
        {42, 43, {ifGray32}},       {48, 52, {ifA8Gray8}},        {53, 53, {ifGray16}},     {54, 54, {ifR16F}},
        {55, 59, {ifGray16}},       {60, 65, {ifGray8}},          {70, 72, {ifDXT1}},       {73, 75, {ifDXT3}},
        {76, 78, {ifDXT5}},         {79, 81, {ifATI1N}},          {82, 84, {ifATI2N}},      {85, 85, {ifR5G6B5}},
        {86, 86, {ifA1R5G5B5}},     {87, 87, {ifA8R8G8B8}},       {88, 88, {ifX8R8G8B8}},   {90, 90, {ifA8R8G8B8}},
        {92, 92, {ifX8R8G8B8}},     {115, 115, {ifA4R4G4B4}},
    };
    for (const Range &range : table)
        if (dxgi >= range.first && dxgi <= range.last)
            return range.surface;
    return {};
}

// The first of the packed formats whose masks the file states, in the order given.
TImageFormat MatchingPacked(const ChannelMasks &masks, std::initializer_list<TImageFormat> candidates)
{
    for (const TImageFormat format : candidates)
        if (PackedMasks(format) == masks)
            return format;
    return ifUnknown;
}

// The pixel-format flags are tried in a fixed order and the first rule whose flags are present
// decides alone, even when it finds no format.
SurfaceFormat ChooseFormat(const DdsHeader &header)
{
    const PixelFormatFields &pf = header.pixelFormat;
    const bool alpha = pf.flags & PixelAlpha;
    // FieldsOf writes 32-bit colour with blue in the low byte; a blue mask in the third byte is
    // that layout with red and blue exchanged, so such surfaces are swapped after reading.
    const bool blueHigh = pf.masks.blue == 0x00FF0000;
    // The FourCC flag wins over every other flag, and a DX10 header is resolved through its DXGI
    // number alone.
    if (pf.flags & PixelFourCC)
        return header.hasDx10 ? FromDxgi(header.dxgiFormat) : FromFourCC(pf.fourCC);
    // RGB with alpha knows only 16 and 32 bits; a 24-bit file with the alpha flag gives ifUnknown
    // rather than falling through to the plain RGB rule.
    if ((pf.flags & PixelRgb) && alpha) {
        if (pf.bitCount == 16)
            return {MatchingPacked(pf.masks, {ifA4R4G4B4, ifA1R5G5B5})};
        if (pf.bitCount == 32)
            return {ifA8R8G8B8, blueHigh};
        return {};
    }
    if (pf.flags & PixelRgb) {
        switch (pf.bitCount) {
        case 8:
            return {MatchingPacked(pf.masks, {ifR3G3B2})};
        case 16:
            return {MatchingPacked(pf.masks, {ifR5G6B5, ifX1R5G5B5, ifX4R4G4B4})};
        case 24:
            // 24-bit pixels are read as stored, with no mask check.
            return {ifR8G8B8};
        case 32:
            return {ifX8R8G8B8, blueHigh};
        default:
            return {};
        }
    }
    if (pf.flags & PixelLuminance) {
        if (alpha)
            return {pf.bitCount == 16 ? ifA8Gray8 : ifUnknown};
        return {pf.bitCount == 8 ? ifGray8 : pf.bitCount == 16 ? ifGray16 : ifUnknown};
    }
    // 32-bit luminance bumps are read only with blue in the third byte, as X8R8G8B8 with the
    // channels swapped.
    if (pf.flags & PixelBumpLuminance)
        return {pf.bitCount == 32 && blueHigh ? ifX8R8G8B8 : ifUnknown, true};
    if (pf.flags & PixelBumpDuDv) {
        if (pf.bitCount == 16)
            return {ifA8Gray8};
        // 32-bit DuDv pictures need the alpha mask in the top byte; with any other the rules end
        // in ifUnknown.
        if (pf.bitCount == 32 && pf.masks.alpha == 0xFF000000)
            return {ifA8R8G8B8, true};
        if (pf.bitCount == 64)
            return {ifA16B16G16R16};
    }
    return {};
}

uint32_t Halved(uint32_t side, uint32_t level)
{
    // Each level halves a side, never below 1: 100 is 12 at level 3 and 1 at level 7. Shifts of 32
    // or more are undefined for 32 bits, so they give 1 directly.
    return level >= 32 ? 1 : std::max<uint32_t>(1, side >> level);
}

// Mip-map levels from the full size down to 1 x 1, the full size counted.
uint32_t LevelsDownToOne(uint32_t width, uint32_t height)
{
    // The bit length of the longer side: 100 x 40 gives 7 levels, 100, 50, 25, 12, 6, 3, 1. A zero
    // side gives 0, so DecodeImages rejects zero sides before ShapeOf uses this as a clamp bound.
    return static_cast<uint32_t>(std::bit_width(std::max(width, height)));
}

uint64_t SaturatingMultiply(uint64_t a, uint64_t b)
{
    // Products and sums past 2^64 - 1 stick at it, so a huge announced texture fails the memory
    // budget instead of wrapping to a small total.
    return b != 0 && a > std::numeric_limits<uint64_t>::max() / b ? std::numeric_limits<uint64_t>::max() : a * b;
}
uint64_t SaturatingAdd(uint64_t a, uint64_t b)
{
    return a > std::numeric_limits<uint64_t>::max() - b ? std::numeric_limits<uint64_t>::max() : a + b;
}

// How a texture's surfaces follow one another: plain levels, the faces of a cube map (each face
// with all its levels), or the slices of a volume (every slice of a level, then the next level,
// whose slice count halves too).
struct TextureShape {
    enum Kind { Plain, CubeMap, Volume };
    Kind kind = Plain;
    uint32_t width = 0, height = 0;
    uint32_t levels = 1;
    uint32_t depth = 1; // volume slices or cube faces

    // Level 0 takes the stated depth as it is, even 0; later levels halve it down to 1, e.g. depth
    // 4 gives 4, 2, 1.
    uint64_t SlicesAt(uint32_t level) const
    {
        if (kind != Volume)
            return 1;
        return level == 0 ? depth : std::max<uint64_t>(1, level >= 32 ? 0 : depth >> level);
    }
    // Surfaces of one level.
    uint64_t SurfacesAt(uint32_t level) const { return kind == CubeMap ? depth : SlicesAt(level); }
    // A cube map with no face bits, or a one-level volume of depth 0, counts 0 surfaces, which
    // DecodeImages rejects.
    uint64_t SurfaceCount() const
    {
        uint64_t count = 0;
        for (uint32_t level = 0; level < levels; ++level)
            count += SurfacesAt(level);
        return count;
    }
    // In a cube map each face lists its levels in turn, so with 3 levels index 4 is face 1, level
    // 1. A volume lists every slice of a level before the next, so with depth 4 and 3 levels index
    // 5 is the second slice of level 1.
    uint32_t LevelOf(uint64_t index) const
    {
        switch (kind) {
        case CubeMap:
            return static_cast<uint32_t>(index % levels);
        case Volume: {
            uint32_t level = 0;
            // The last level takes any index left over.
            while (level + 1 < levels && index >= SlicesAt(level))
                index -= SlicesAt(level++);
            return level;
        }
        default:
            return static_cast<uint32_t>(index);
        }
    }
    std::pair<uint32_t, uint32_t> LevelSize(uint32_t level) const
    {
        return {Halved(width, level), Halved(height, level)};
    }
    // Bytes over all surfaces, each level's size times its number of surfaces.
    template <class BytesOfLevel> uint64_t TotalBytes(BytesOfLevel bytesOfLevel) const
    {
        uint64_t total = 0;
        for (uint32_t level = 0; level < levels; ++level)
            total = SaturatingAdd(total, SaturatingMultiply(SurfacesAt(level), bytesOfLevel(level)));
        return total;
    }
};

TextureShape ShapeOf(const DdsHeader &header)
{
    TextureShape shape;
    shape.width = header.width;
    shape.height = header.height;
    // Files that announce more levels than the picture has read as if they stopped at 1 x 1.
    shape.levels = std::clamp<uint32_t>(header.mipMapCount, 1, LevelsDownToOne(header.width, header.height));
    // A file with both the volume and the cube-map bits is read as a volume.
    if ((header.caps2 & Caps2Volume) && (header.flags & FlagDepth)) {
        shape.kind = TextureShape::Volume;
        shape.depth = header.depth;
    } else if (header.caps2 & Caps2CubeMap) {
        shape.kind = TextureShape::CubeMap;
        // Depth counts the face bits set, 0 to 6, not which faces they are; faces are read in file
        // order.
        shape.depth = static_cast<uint32_t>(std::popcount(header.caps2 & Caps2AllFaces));
    }
    return shape;
}

// Where each surface's bytes lie: a byte count per surface, or rows a pitch apart.
class SurfaceReader {
public:
    // Settles once per decode how surfaces lie, using the bytes left after the headers for the
    // padded-or-packed choice.
    SurfaceReader(const DdsHeader &header, const TextureShape &shape, TImageFormat format, int64_t available)
        : info_(PixelFormatInfo(format)), pitchMode_(header.flags & FlagPitch), firstAmount_(header.pitchOrLinearSize)
    {
        // Linear mode keeps the stated first size only when it is at least the computed size and
        // is not a row pitch. For 64 x 64 at 4 bytes, 16,384 is computed; a stated 0 or 256 (256 x
        // 64 = 16,384) is replaced by it, while 20,000 is kept and its extra 3,616 bytes skipped.
        if (!pitchMode_) {
            const uint64_t mainSize = ImageDataSize(header.width, header.height, format);
            if (mainSize > firstAmount_ || uint64_t(firstAmount_) * header.height == mainSize)
                firstAmount_ = mainSize;
        }
        // Writers differ on uncompressed rows: some pad them to 4 bytes, others pack them. The
        // padded layout holds unless the data is too short for it but long enough for packed rows.
        if (pitchMode_ && info_.BlockBytes == 0) {
            const uint64_t padded = PitchModeTotal(shape, true), packed = PitchModeTotal(shape, false);
            // e.g. with no stated pitch, 3 pixels of R8G8B8 are 9 bytes a row, 12 padded; for ten
            // rows, 90 bytes of data are too short for 120 but hold 90, so rows are read packed.
            padRows_ = !(uint64_t(available) < padded && uint64_t(available) >= packed);
        }
    }

    // Reads one surface into the zero-filled picture; data the file does not hold stays zero.
    void Read(TStream &stream, uint64_t index, TImageData &image) const
    {
        if (!pitchMode_) {
            // Only the first surface has a stated size; later ones are taken to fill exactly their
            // picture.
            const uint64_t amount = index == 0 ? firstAmount_ : image.Size;
            stream.Read(image.Bits.data(), static_cast<int64_t>(std::min(amount, image.Size)));
            // Bytes beyond the picture are skipped so the next surface starts where the file puts
            // it.
            Skip(stream, amount - std::min(amount, image.Size));
            return;
        }
        const uint64_t rowBytes = RowBytes(static_cast<uint32_t>(image.Width));
        const uint64_t pitch = PitchOf(index, static_cast<uint32_t>(image.Width));
        const uint64_t rows = RowCount(static_cast<uint32_t>(image.Height));
        // A pitch equal to the row's bytes means the rows are contiguous, so the surface is read
        // in one call.
        if (pitch == rowBytes) {
            stream.Read(image.Bits.data(), static_cast<int64_t>(image.Size));
            return;
        }
        // A pitch below a row's bytes fills each row as far as it reaches.
        const uint64_t taken = std::min(pitch, rowBytes);
        // Reading stops once the stream is empty, leaving later rows as allocated.
        for (uint64_t row = 0; row < rows && stream.Remaining() > 0; ++row) {
            stream.Read(image.Bits.data() + row * rowBytes, static_cast<int64_t>(taken));
            Skip(stream, pitch - taken);
        }
    }

private:
    static void Skip(TStream &stream, uint64_t count)
    {
        // Seeks forward no further than the bytes left.
        stream.Seek(static_cast<int64_t>(std::min<uint64_t>(count, static_cast<uint64_t>(stream.Remaining()))));
    }
    // Block formats store rows of 4 x 4 blocks.
    uint64_t RowBytes(uint32_t width) const
    {
        // e.g. 10 pixels of a block format make (10 + 3) / 4 = 3 blocks a row.
        if (info_.BlockBytes > 0)
            return (uint64_t(width) + 3) / 4 * static_cast<uint64_t>(info_.BlockBytes);
        return uint64_t(width) * static_cast<uint64_t>(info_.BytesPerPixel);
    }
    uint64_t RowCount(uint32_t height) const { return info_.BlockBytes > 0 ? (uint64_t(height) + 3) / 4 : height; }
    uint64_t ComputedPitch(uint32_t width, bool padded) const
    {
        const uint64_t rowBytes = RowBytes(width);
        return padded ? (rowBytes + 3) / 4 * 4 : rowBytes;
    }
    uint64_t PitchOf(uint64_t index, uint32_t width) const
    {
        // The stated pitch applies only to the first surface; smaller levels use a computed one.
        return index == 0 && firstAmount_ != 0 ? firstAmount_ : ComputedPitch(width, padRows_);
    }
    uint64_t PitchModeTotal(const TextureShape &shape, bool padded) const
    {
        // Bytes the whole texture takes in pitch mode, to compare with what the file holds.
        uint64_t total = shape.TotalBytes([&](uint32_t level) {
            const auto [width, height] = shape.LevelSize(level);
            return SaturatingMultiply(ComputedPitch(width, padded), RowCount(height));
        });
        // The first surface is read with the stated pitch, so its computed bytes are replaced by
        // the stated pitch times its rows.
        if (firstAmount_ != 0) {
            const uint64_t computed = SaturatingMultiply(ComputedPitch(shape.width, padded), RowCount(shape.height));
            total = SaturatingAdd(total - std::min(total, computed),
                                  SaturatingMultiply(firstAmount_, RowCount(shape.height)));
        }
        return total;
    }

    const TImageFormatInfo &info_;
    bool pitchMode_;
    uint64_t firstAmount_; // a pitch, or the first surface's byte count
    bool padRows_ = true;
};

void Put32(std::vector<uint8_t> &out, size_t offset, uint32_t value)
{
    StoreU32LE(out.data() + offset, value);
}

// The pixel-format fields a writer states for a format it writes.
PixelFormatFields FieldsOf(TImageFormat format)
{
    const TImageFormatInfo &info = PixelFormatInfo(format);
    PixelFormatFields fields;
    // Block, floating-point and wider-than-32-bit formats are described by a FourCC alone, from
    // FourCCOf; a format it does not know gets code 0.
    if (info.BlockBytes > 0 || info.IsFloatingPoint || info.BytesPerPixel > 4) {
        fields.flags = PixelFourCC;
        fields.fourCC = FourCCOf(format);
        return fields;
    }
    fields.bitCount = static_cast<uint32_t>(8 * info.BytesPerPixel);
    // Grey is written as luminance with the grey in the red mask; ChooseFormat reads it back by
    // bit count and alpha flag alone.
    if (info.HasGrayChannel) {
        fields.flags = PixelLuminance;
        fields.masks.red = format == ifGray16 ? 0xFFFF : 0xFF;
        if (format == ifA8Gray8) {
            fields.flags |= PixelAlpha;
            fields.masks.alpha = 0xFF00;
        }
        return fields;
    }
    fields.flags = PixelRgb | (info.HasAlphaChannel ? PixelAlpha : 0);
    // 8- and 16-bit formats take their masks from PackedMasks; wider ones put blue in the low
    // byte, so ChooseFormat reads them back without a swap.
    if (info.BytesPerPixel <= 2)
        fields.masks = PackedMasks(format);
    else
        fields.masks = {0xFF0000, 0xFF00, 0xFF, info.HasAlphaChannel ? 0xFF000000u : 0};
    return fields;
}

} // namespace

void TDDSFileFormat::DeclareFormat()
{
    SetName("DirectDraw Surface");
    SetFeatures({ffLoad, ffSave, ffMultiImage});
    SetFormatMasks("*.dds");
    SetSupportedFormats({ifGray8,        ifA8Gray8,  ifGray16,        ifR3G3B2, ifR5G6B5,        ifA1R5G5B5,
                         ifA4R4G4B4,     ifX1R5G5B5, ifX4R4G4B4,      ifR8G8B8, ifA8R8G8B8,      ifX8R8G8B8,
                         ifA16B16G16R16, ifR32F,     ifA32B32G32R32F, ifR16F,   ifA16B16G16R16F, ifDXT1,
                         ifDXT3,         ifDXT5,     ifATI1N,         ifATI2N});
    // Binds each option identifier to the member that the option system and this format both read
    // and write.
    const std::pair<int, int32_t *> options[] = {
        {OptionLoadedCubeMap, &loadedCubeMap_},
        {OptionLoadedVolume, &loadedVolume_},
        {OptionLoadedMipMapCount, &loadedMipMapCount_},
        {OptionLoadedDepth, &loadedDepth_},
        {OptionSaveCubeMap, &saveCubeMap_},
        {OptionSaveVolume, &saveVolume_},
        {OptionSaveMipMapCount, &saveMipMapCount_},
        {OptionSaveDepth, &saveDepth_},
    };
    for (const auto &[id, variable] : options)
        RegisterFormatOption(id, variable);
}

bool TDDSFileFormat::ProbeStream(TStream *stream)
{
    if (!stream)
        return false;
    uint8_t bytes[HeaderSize] = {};
    const int64_t read = std::max<int64_t>(0, stream->Read(bytes, HeaderSize));
    stream->Seek(-read);
    // A file must hold a whole header, start with the magic and set the texture bit in its caps at
    // byte 108.
    return read == static_cast<int64_t>(HeaderSize) && LoadU32LE(bytes) == Magic &&
           (LoadU32LE(bytes + 108) & CapsTexture);
}

bool TDDSFileFormat::DecodeImages(TStream &stream, TDynImageDataArray &images, bool onlyFirstImage)
{
    // The loaded options are reset first, so a failed decode reports a plain single-level texture,
    // not the last file's shape.
    loadedCubeMap_ = OptionBool(false);
    loadedVolume_ = OptionBool(false);
    loadedMipMapCount_ = 1;
    loadedDepth_ = 1;
    std::vector<uint8_t> headerBytes(HeaderSize);
    if (stream.Read(headerBytes.data(), HeaderSize) != static_cast<int64_t>(HeaderSize))
        return false;
    ByteReader headerReader(headerBytes);
    DdsHeader header = ParseHeader(headerReader);
    // The extension's DXGI format decides the pixel format and, with the array size, is kept as
    // metadata; the array size adds no surfaces.
    if (header.hasDx10) {
        uint8_t extension[Dx10HeaderSize] = {};
        if (stream.Read(extension, Dx10HeaderSize) != static_cast<int64_t>(Dx10HeaderSize))
            return false;
        ByteReader reader({extension, Dx10HeaderSize});
        header.dxgiFormat = reader.readU32LE();
        reader.Skip(8); // resource dimension, misc flags
        header.arraySize = reader.readU32LE();
        StoreMetadataItem(Metadata(), "DdsDxgiFormat", int64_t(header.dxgiFormat));
        StoreMetadataItem(Metadata(), "DdsArraySize", int64_t(header.arraySize));
    }
    const SurfaceFormat surface = ChooseFormat(header);
    // Unknown pixel formats and zero sides give no picture; ShapeOf also needs both sides non-zero
    // for its level bound.
    if (surface.format == ifUnknown || header.width == 0 || header.height == 0)
        return false;

    const TextureShape shape = ShapeOf(header);
    // The header's own count goes to metadata, while the loaded option gets the clamped number of
    // levels actually read.
    if (header.mipMapCount > 1)
        StoreMetadataItem(Metadata(), "DdsMipMapCount", int64_t(header.mipMapCount));
    loadedMipMapCount_ = static_cast<int32_t>(shape.levels);
    if (shape.kind != TextureShape::Plain)
        loadedDepth_ = static_cast<int32_t>(std::min<uint32_t>(shape.depth, std::numeric_limits<int32_t>::max()));
    loadedVolume_ = OptionBool(shape.kind == TextureShape::Volume);
    loadedCubeMap_ = OptionBool(shape.kind == TextureShape::CubeMap);

    const uint64_t count = shape.SurfaceCount();
    if (count == 0)
        return false;
    // A header alone would give surfaces of nothing but zeros, however large they claim to be.
    if (stream.Remaining() <= 0)
        RaiseImaging("DDS file holds no surface data.");
    // Only a full load is checked against the budget: every surface's pixel bytes plus
    // SurfaceRecordBytes, summed with saturation over all levels and surfaces.
    if (!onlyFirstImage) {
        const uint64_t bytes = shape.TotalBytes([&](uint32_t level) {
            const auto [width, height] = shape.LevelSize(level);
            return SaturatingAdd(ImageDataSize(width, height, surface.format), SurfaceRecordBytes);
        });
        if (!FitsImagingLoadBudget(bytes))
            RaiseImaging(Format("DDS surfaces of %d bytes do not fit in the memory of one load.",
                                {static_cast<int64_t>(std::min<uint64_t>(bytes, INT64_MAX))}));
    }
    // Built after the headers, so `available` counts the surface data alone.
    const SurfaceReader reader(header, shape, surface.format, stream.Remaining());
    // A first-image load reads only surface 0, the full-size level of the first face or slice.
    const uint64_t read = onlyFirstImage ? 1 : count;
    images.reserve(static_cast<size_t>(read));
    for (uint64_t index = 0; index < read; ++index) {
        const auto [width, height] = shape.LevelSize(shape.LevelOf(index));
        TImageData image;
        if (!AllocateImage(width, height, surface.format, image))
            return false;
        reader.Read(stream, index, image);
        // Formats read with red and blue exchanged are put right per four-byte pixel.
        if (surface.swapRedBlue)
            SwapRedAndBlue(image.Bits.data(), image.Bits.size(), 4, 1);
        images.push_back(std::move(image));
    }
    return true;
}

void TDDSFileFormat::ClampOptions()
{
    // Cube map and volume exclude each other, the cube map winning when both are set; depth and
    // level counts are at least 1.
    if (saveCubeMap_)
        saveVolume_ = OptionBool(false);
    if (saveVolume_)
        saveCubeMap_ = OptionBool(false);
    saveDepth_ = std::max(saveDepth_, 1);
    saveMipMapCount_ = std::max(saveMipMapCount_, 1);
}

namespace {

// The texture a save writes: the asked-for cube map or volume when enough images are given for it,
// else a plain texture with a level for each image given. Cube maps and volumes stop at 1 x 1 like
// plain textures, so that readers find every surface.
TextureShape ShapeToSave(TextureShape shape, uint64_t available, bool wantCubeMap, bool wantVolume)
{
    const uint32_t width = shape.width, height = shape.height;
    TextureShape cube = shape, volume = shape;
    cube.kind = TextureShape::CubeMap;
    cube.depth = std::min<uint32_t>(shape.depth, CubeFaces); // the header has six face bits
    volume.kind = TextureShape::Volume;
    // A cube map needs faces times levels images and a volume the sum of its slices; e.g. 64 x 64
    // at depth 6 with 7 levels needs 42 or 14, so 10 images give a plain texture of min(10, 7) = 7
    // levels.
    if (wantCubeMap && available >= cube.SurfaceCount()) {
        shape = cube;
    } else if (wantVolume && available >= volume.SurfaceCount()) {
        shape = volume;
    } else {
        shape.depth = 1;
        // A plain texture takes one level per image given, whatever mip-map count was asked, up to
        // the levels down to 1 x 1.
        shape.levels = static_cast<uint32_t>(std::min<uint64_t>(available, LevelsDownToOne(width, height)));
    }
    return shape;
}

std::vector<uint8_t> HeaderOf(const TextureShape &shape, const TImageData &main)
{
    const auto width = static_cast<uint32_t>(main.Width), height = static_cast<uint32_t>(main.Height);
    std::vector<uint8_t> header(HeaderSize);
    uint32_t flags = FlagsRequired, caps = CapsTexture, caps2 = 0;
    // A single level writes no count, leaving 0, which the reader clamps to 1.
    if (shape.levels > 1) {
        flags |= FlagMipMapCount;
        caps |= CapsMipMap | CapsComplex;
        Put32(header, 28, shape.levels);
    }
    if (shape.kind == TextureShape::CubeMap) {
        caps |= CapsComplex;
        caps2 = Caps2CubeMap;
        // Face bits are set from the first upward, one per face written.
        for (uint32_t face = 0; face < shape.depth; ++face)
            caps2 |= Caps2FirstFace << face;
    } else if (shape.kind == TextureShape::Volume) {
        flags |= FlagDepth;
        caps |= CapsComplex;
        caps2 = Caps2Volume;
        Put32(header, 24, shape.depth);
    }
    const PixelFormatFields fields = FieldsOf(main.Format);
    Put32(header, 0, Magic);
    // 124 is the header's size without the magic.
    Put32(header, 4, 124);
    Put32(header, 8, flags);
    Put32(header, 12, height);
    Put32(header, 16, width);
    // No pitch flag is set, so readers take this as the main surface's linear size, capped to 32
    // bits.
    Put32(header, 20, static_cast<uint32_t>(std::min<uint64_t>(main.Size, UINT32_MAX)));
    // The pixel-format block states its own size of 32 bytes.
    Put32(header, 76, 32);
    Put32(header, 80, fields.flags);
    Put32(header, 84, fields.fourCC);
    Put32(header, 88, fields.bitCount);
    Put32(header, 92, fields.masks.red);
    Put32(header, 96, fields.masks.green);
    Put32(header, 100, fields.masks.blue);
    Put32(header, 104, fields.masks.alpha);
    Put32(header, 108, caps);
    Put32(header, 112, caps2);
    return header;
}

// The surfaces after the main picture, each at its level's size in the main picture's format.
void WriteFurtherSurfaces(TStream &stream, const TDynImageDataArray &images, size_t first, const TextureShape &shape,
                          const TImageData &main)
{
    const TImageFormatInfo &mainInfo = PixelFormatInfo(main.Format);
    const uint64_t count = shape.SurfaceCount();
    // ShapeToSave never picks more surfaces than the images given, so `first + index` stays within
    // the save range.
    for (uint64_t index = 1; index < count; ++index) {
        const TImageData &source = images[first + index];
        const auto [levelWidth, levelHeight] = shape.LevelSize(shape.LevelOf(index));
        // Images already in the main format and at their level's size are written as they are.
        if (source.Format == main.Format && uint32_t(source.Width) == levelWidth &&
            uint32_t(source.Height) == levelHeight) {
            stream.WriteBuffer(source.Bits.data(), static_cast<int64_t>(source.Size));
            continue;
        }
        // Block formats are resized decoded and encoded once, at the end.
        TImageData surface;
        DuplicateImage(source, surface);
        // Block formats are decoded to their nearest plain format so ResizeImage works on whole
        // pixels.
        ConvertPixelFormat(surface, mainInfo.IsSpecial ? mainInfo.SpecialNearestFormat : main.Format);
        ResizeImage(surface, static_cast<int32_t>(levelWidth), static_cast<int32_t>(levelHeight), rfBilinear);
        ConvertPixelFormat(surface, main.Format);
        stream.WriteBuffer(surface.Bits.data(), static_cast<int64_t>(surface.Size));
    }
}

} // namespace

bool TDDSFileFormat::EncodeImages(TStream &stream, TDynImageDataArray &images, int)
{
    // The save range, not `index`, picks the images: its first is the main surface and its length
    // decides the shape.
    const auto first = static_cast<size_t>(FirstSaveIndex());
    const uint64_t available = static_cast<uint64_t>(LastSaveIndex() - FirstSaveIndex() + 1);
    TImageData converted;
    const TImageData &main = PrepareImageForSaving(images[first], converted);
    const auto width = static_cast<uint32_t>(main.Width), height = static_cast<uint32_t>(main.Height);

    TextureShape asked;
    asked.width = width;
    asked.height = height;
    // Asked levels stop at 1 x 1.
    asked.levels = std::min<uint32_t>(static_cast<uint32_t>(saveMipMapCount_), LevelsDownToOne(width, height));
    asked.depth = static_cast<uint32_t>(saveDepth_);
    const TextureShape shape = ShapeToSave(asked, available, saveCubeMap_ != 0, saveVolume_ != 0);
    const std::vector<uint8_t> header = HeaderOf(shape, main);
    stream.WriteBuffer(header.data(), static_cast<int64_t>(header.size()));
    // The main surface follows the header directly, at the linear size HeaderOf stated.
    stream.WriteBuffer(main.Bits.data(), static_cast<int64_t>(main.Size));

    WriteFurtherSurfaces(stream, images, first, shape, main);
    return true;
}

void TDDSFileFormat::ConvertForSaving(TImageData &image, const TImageFormatInfo &info)
{
    TImageFormat target;
    // Indexed and block pictures go to 32-bit ARGB; floating point keeps half precision only for
    // A16R16G16B16F; grey keeps alpha as A8Gray8 or picks 8 or 16 bits; other formats over 4 bytes
    // become 16-bit channels; the rest become 32-bit with or without alpha.
    if (info.IsIndexed || info.BlockBytes > 0)
        target = ifA8R8G8B8;
    else if (info.IsFloatingPoint)
        target = info.Format == ifA16R16G16B16F ? ifA16B16G16R16F : ifA32B32G32R32F;
    else if (info.HasGrayChannel)
        target = info.HasAlphaChannel ? ifA8Gray8 : info.BytesPerPixel <= 1 ? ifGray8 : ifGray16;
    else if (info.BytesPerPixel >= 5)
        target = ifA16B16G16R16;
    else
        target = info.HasAlphaChannel ? ifA8R8G8B8 : ifX8R8G8B8;
    ConvertPixelFormat(image, target);
}

} // namespace Imaging
