/*
 * Reads and writes Windows and OS/2 bitmaps, one picture per file. Decoding loads the whole stream
 * into BitmapBytes and parses the headers into a BitmapHeader. It picks the pixel format from the
 * bit count and masks and rejects compressions it cannot read. It then fills the allocated picture
 * by copying or unpacking rows, or by expanding run-length codes, and finally relabels alpha that
 * the file leaves unused. Encoding writes a 40- or 108-byte info header, bit-field masks when
 * needed and the palette, then either EncodeRle8's codes or bottom-up rows padded to four bytes,
 * and patches the sizes and data offset once the body is known; the option bound in DeclareFormat
 * decides whether Index8 pictures are run-length encoded.
 */
#include "ImagingBitmap.h"

#include "ByteReader.h"
#include "ByteWriter.h"
#include "Format.h"
#include "ImagingConversion.h"
#include "ImagingOptions.h"
#include "ImagingPixelRows.h"

#include <algorithm>
#include <array>
#include <span>

namespace Imaging {

namespace {

// Identifier under which the RLE flag is registered as a format option; DeclareFormat binds it to
// useRLE_.
constexpr int BmpUseRleOption = 12;
// The file header proper: signature, file size, reserved words and the pixel data's offset, read
// at bytes 0, 2 and 10; the info header's size field follows at byte 14.
constexpr size_t FileHeaderSize = 14;
constexpr size_t CoreHeaderSize = 12; // OS/2
// A 40-byte header holds no masks of its own, so bit-field masks follow it as three extra words; a
// 108-byte header keeps red, green, blue and alpha masks at its bytes 40 to 55.
constexpr size_t InfoHeaderSize = 40;
constexpr size_t V4HeaderSize = 108;
constexpr uint32_t PixelsPerMetre = 2835; // 72 dots per inch

// Values of the header's compression field; CheckCompression accepts only these four, and the
// run-length ones only with their matching bit count.
enum Compression : uint32_t { BiRgb = 0, BiRle8 = 1, BiRle4 = 2, BiBitFields = 3 };

// The fields of the file and info headers the reader uses; OS/2 headers fill only some.
struct BitmapHeader {
    uint32_t fileSize = 0;
    uint32_t dataOffset = 0;
    uint32_t headerSize = 0;
    int32_t width = 0;
    int32_t height = 0;
    uint16_t bitCount = 0;
    uint32_t compression = 0;
    uint32_t dataSize = 0;
    uint32_t coloursUsed = 0;
    uint32_t redMask = 0, greenMask = 0, blueMask = 0, alphaMask = 0;

    bool IsCore() const { return headerSize == CoreHeaderSize; }
    bool TopDown() const { return height < 0; }
    // The magnitude is taken in 64 bits, so negating the smallest int32 height does not overflow.
    int64_t Rows() const { return height < 0 ? -static_cast<int64_t>(height) : height; }
};

// Bytes of the file from a start position; reads past the end give nothing rather than fail,
// since a truncated bitmap keeps what it has.
class BitmapBytes {
public:
    explicit BitmapBytes(std::vector<uint8_t> bytes) : bytes_(std::move(bytes)) {}

    size_t Size() const { return bytes_.size(); }
    // The bytes from `offset`, at most `count` of them.
    std::span<const uint8_t> Span(uint64_t offset, uint64_t count) const
    {
        if (offset >= bytes_.size())
            return {};
        // Clamps the span to the bytes left, so an offset or count from a damaged header reads
        // short or empty.
        return {bytes_.data() + offset, static_cast<size_t>(std::min<uint64_t>(count, bytes_.size() - offset))};
    }
    // A copy of `count` bytes from `offset`, zero where the file has ended.
    template <size_t N> std::array<uint8_t, N> Record(uint64_t offset, size_t count = N) const
    {
        // Value-initialised, so bytes beyond a short file or beyond `count` read as zero;
        // ReadHeader relies on this to leave fields absent from smaller headers at 0.
        std::array<uint8_t, N> record{};
        const std::span<const uint8_t> part = Span(offset, std::min(count, N));
        std::copy(part.begin(), part.end(), record.begin());
        return record;
    }

private:
    std::vector<uint8_t> bytes_;
};

BitmapHeader ReadHeader(const BitmapBytes &bytes)
{
    BitmapHeader header;
    // The 14-byte file header plus the four-byte size that opens the info header.
    const auto file = bytes.Record<FileHeaderSize + 4>(0);
    header.fileSize = LoadU32LE(&file[2]);
    header.dataOffset = LoadU32LE(&file[10]);
    header.headerSize = LoadU32LE(&file[14]);
    // Smaller headers would end before their own fields.
    if (header.headerSize < CoreHeaderSize)
        RaiseImaging(Format("Bad BMP info header size %d.", {static_cast<int64_t>(header.headerSize)}));
    // Core headers store width and height as unsigned 16-bit values, so an OS/2 bitmap is always
    // bottom-up, and they carry no compression, masks or colour count, which stay 0.
    if (header.IsCore()) {
        const auto core = bytes.Record<CoreHeaderSize>(FileHeaderSize);
        header.width = LoadU16LE(&core[4]);
        header.height = LoadU16LE(&core[6]);
        header.bitCount = LoadU16LE(&core[10]);
        return header;
    }
    // Later header versions only add fields after the 108 bytes read here.
    const auto info = bytes.Record<V4HeaderSize>(FileHeaderSize, std::min<size_t>(header.headerSize, V4HeaderSize));
    header.width = static_cast<int32_t>(LoadU32LE(&info[4]));
    header.height = static_cast<int32_t>(LoadU32LE(&info[8]));
    header.bitCount = LoadU16LE(&info[14]);
    header.compression = LoadU32LE(&info[16]);
    header.dataSize = LoadU32LE(&info[20]);
    header.coloursUsed = LoadU32LE(&info[32]);
    header.redMask = LoadU32LE(&info[40]);
    header.greenMask = LoadU32LE(&info[44]);
    header.blueMask = LoadU32LE(&info[48]);
    header.alphaMask = LoadU32LE(&info[52]);
    // Without a stated data size the run-length reader would get an empty span, so the file size
    // minus the data offset is used instead, e.g. 10,078 - 1,078 = 9,000 bytes.
    if (header.dataSize == 0 && header.fileSize > header.dataOffset)
        header.dataSize = header.fileSize - header.dataOffset;
    // Only a 40-byte header needs the masks read after it; larger ones already filled them from
    // their own fields. The alpha mask stays 0 here, which DropUnusedAlpha treats as no alpha
    // stated.
    if (header.compression == BiBitFields && header.headerSize == InfoHeaderSize) {
        const auto masks = bytes.Record<12>(FileHeaderSize + InfoHeaderSize);
        header.redMask = LoadU32LE(&masks[0]);
        header.greenMask = LoadU32LE(&masks[4]);
        header.blueMask = LoadU32LE(&masks[8]);
    }
    return header;
}

// Masks only choose among the 16-bit formats; 32-bit pixels are always blue, green, red, alpha.
TImageFormat PixelFormatOf(const BitmapHeader &header)
{
    // 1-, 4- and 8-bit pictures all decode to one palette index per byte; ReadRows unpacks the
    // smaller ones.
    switch (header.bitCount) {
    case 1:
    case 4:
    case 8:
        return ifIndex8;
    case 16:
        // Red at 0x0F00 marks the 4-4-4 layouts, split by the alpha mask; red F800 marks 5-6-5;
        // anything else, a file without masks included, reads as 5-5-5 with a top alpha bit, which
        // then goes through DropUnusedAlpha.
        if (header.redMask == 0x0F00)
            return header.alphaMask == 0 ? ifX4R4G4B4 : ifA4R4G4B4;
        return header.redMask == 0xF800 ? ifR5G6B5 : ifA1R5G5B5;
    case 24:
        return ifR8G8B8;
    case 32:
        return ifA8R8G8B8;
    default:
        RaiseImaging(Format("Unsupported BMP bit count %d.", {static_cast<int64_t>(header.bitCount)}));
    }
}

void CheckCompression(const BitmapHeader &header)
{
    switch (header.compression) {
    case BiRgb:
    case BiBitFields:
        return;
    case BiRle8:
        if (header.bitCount != 8)
            RaiseImaging("RLE8 compressed BMP must have 8 bits per pixel.");
        return;
    case BiRle4:
        if (header.bitCount != 4)
            RaiseImaging("RLE4 compressed BMP must have 4 bits per pixel.");
        return;
    default:
        // JPEG or PNG inside the bitmap, or later bit-field variants: a zero picture would pass
        // for a black one.
        RaiseImaging(Format("Unsupported BMP compression %d.", {static_cast<int64_t>(header.compression)}));
    }
}

void ReadPalette(const BitmapBytes &bytes, const BitmapHeader &header, TImageData &image)
{
    // OS/2 tables use three-byte entries, the others four; a stated colour count replaces 1 <<
    // bitCount, and the count is capped at the 256 entries an 8-bit index reaches.
    const size_t entrySize = header.IsCore() ? 3 : 4;
    uint64_t entries = uint64_t{1} << header.bitCount;
    if (!header.IsCore() && header.coloursUsed != 0)
        entries = header.coloursUsed;
    entries = std::min<uint64_t>(entries, 256);
    // The table sits right after the info header; a short file fills only the entries it holds.
    const std::span<const uint8_t> table = bytes.Span(FileHeaderSize + header.headerSize, entries * entrySize);
    // Entries are stored blue, green, red, so the first byte becomes the colour's low byte.
    for (size_t i = 0; i + entrySize <= table.size(); i += entrySize)
        image.Palette[i / entrySize] = table[i] | table[i + 1] << 8 | table[i + 2] << 16;
    // Every entry is made opaque, including those the table did not fill.
    for (TColor32 &entry : image.Palette)
        entry |= 0xFF000000u;
}

// The image row a file row goes to.
int ImageRow(const BitmapHeader &header, int64_t fileRow, int height)
{
    // Bottom-up files store the last image row first: with a height of 3, file row 0 goes to image
    // row 2.
    return static_cast<int>(header.TopDown() ? fileRow : height - 1 - fileRow);
}

void ReadRows(const BitmapBytes &bytes, const BitmapHeader &header, TImageData &image)
{
    // Rows are padded to whole four-byte words: 5 pixels at 24 bits are 15 bytes; (120 + 31) / 8 =
    // 18, cleared to a multiple of 4, gives 16.
    const uint64_t fileRowBytes = (static_cast<uint64_t>(image.Width) * header.bitCount + 31) / 8 & ~uint64_t{3};
    for (int64_t fileRow = 0; fileRow < image.Height; ++fileRow) {
        // A missing row ends decoding; a row cut short by the end of the file is used as far as it
        // reaches.
        const std::span<const uint8_t> row = bytes.Span(header.dataOffset + fileRow * fileRowBytes, fileRowBytes);
        if (row.empty())
            return;
        uint8_t *out = image.Row(ImageRow(header, fileRow, image.Height));
        if (header.bitCount >= 8) {
            // Pictures of 8 bits and more are copied byte for byte, at most one image row's bytes
            // per file row.
            std::copy_n(row.begin(), std::min(row.size(), image.RowBytes()), out);
            continue;
        }
        const int bits = header.bitCount;
        const int perByte = 8 / bits;
        const int mask = (1 << bits) - 1;
        // Only as many pixels as the row's bytes hold are unpacked.
        const auto pixels = std::min<uint64_t>(static_cast<uint64_t>(image.Width), row.size() * perByte);
        for (uint64_t x = 0; x < pixels; ++x) {
            // Pixels are packed from the high bits down: at 4 bits even columns take the high
            // nibble (shift 4) and odd ones the low (shift 0); at 1 bit column 0 shifts by 7.
            const int shift = 8 - bits * static_cast<int>(x % perByte + 1);
            out[x] = static_cast<uint8_t>(row[x / perByte] >> shift & mask);
        }
    }
}

// 8- and 4-bit run-length codes. Runs, literals and deltas are clipped to the picture and stop at
// the end of the data.
void ReadRunLength(const BitmapBytes &bytes, const BitmapHeader &header, TImageData &image)
{
    const std::span<const uint8_t> data = bytes.Span(header.dataOffset, header.dataSize);
    const bool nibbles = header.compression == BiRle4;
    size_t at = 0;
    int64_t x = 0, y = 0;
    // Drops any index right of or below the picture, so runs and deltas past the edge do not stop
    // decoding.
    const auto put = [&](int64_t column, uint8_t value) {
        if (column < image.Width && y < image.Height)
            image.Row(ImageRow(header, y, image.Height))[column] = value;
    };
    // Each code is two bytes; decoding stops once every row is done or the data runs out.
    while (y < image.Height && at + 2 <= data.size()) {
        const uint8_t count = data[at];
        const uint8_t second = data[at + 1];
        at += 2;
        // An encoded run: `count` pixels of `second`, which at 4 bits alternates its high and low
        // nibble, e.g. 05 12 gives 1 2 1 2 1.
        if (count > 0) {
            for (int i = 0; i < count; ++i, ++x)
                put(x, nibbles ? static_cast<uint8_t>(i % 2 == 0 ? second >> 4 : second & 15) : second);
            continue;
        }
        // Escapes: 0 ends the line, 1 ends the bitmap, 2 moves right and down by the next two
        // bytes, and any larger value starts a literal of that many pixels.
        if (second == 0) {
            ++y;
            x = 0;
        } else if (second == 1) {
            break;
        } else if (second == 2) {
            if (at + 2 > data.size())
                break;
            x += data[at];
            y += data[at + 1];
            at += 2;
        } else {
            // Literals are padded to an even byte count: an RLE4 literal of 5 pixels takes 3 bytes
            // plus 1 of padding, an RLE8 literal of 3 takes 4.
            const size_t literalBytes = nibbles ? (second + 1u) / 2 : second;
            for (int i = 0; i < second; ++i, ++x) {
                const size_t byte = at + (nibbles ? static_cast<size_t>(i) / 2 : static_cast<size_t>(i));
                // A literal running past the data ends decoding, keeping the pixels already put.
                if (byte >= data.size())
                    return;
                put(x, nibbles ? static_cast<uint8_t>(i % 2 == 0 ? data[byte] >> 4 : data[byte] & 15) : data[byte]);
            }
            at += literalBytes + literalBytes % 2;
        }
    }
}

// Most writers leave the alpha of 16- and 32-bit pixels unused; such pictures are opaque.
void DropUnusedAlpha(const BitmapHeader &header, TImageData &image)
{
    // A stated alpha mask means the file uses alpha, and the picture keeps it as read.
    if (header.alphaMask != 0)
        return;
    DropUnusedAlphaBit(image);
    // 32-bit pixels keep alpha only when some pixel's fourth byte is non-zero; a picture whose
    // alpha is all zero is relabelled as having none.
    if (image.Format == ifA8R8G8B8) {
        for (size_t i = 3; i < image.Bits.size(); i += 4)
            if (image.Bits[i] != 0)
                return;
        image.Format = ifX8R8G8B8;
    }
}

} // namespace

void TBitmapFileFormat::DeclareFormat()
{
    SetName("Windows Bitmap Image");
    SetFeatures({ffLoad, ffSave});
    SetFormatMasks("*.bmp,*.dib");
    SetSupportedFormats(
        {ifIndex8, ifR5G6B5, ifA1R5G5B5, ifA4R4G4B4, ifX1R5G5B5, ifX4R4G4B4, ifR8G8B8, ifA8R8G8B8, ifX8R8G8B8});
    // RLE is on by default; EncodeImages reads it through useRLE_.
    useRLE_ = OptionBool(true);
    RegisterFormatOption(BmpUseRleOption, &useRLE_);
}

bool TBitmapFileFormat::ProbeStream(TStream *stream)
{
    if (!stream)
        return false;
    uint8_t head[FileHeaderSize] = {};
    // A negative read counts as nothing read, so the Seek moves back over exactly the bytes taken.
    const int64_t read = std::max<int64_t>(0, stream->Read(head, FileHeaderSize));
    stream->Seek(-read);
    return read == FileHeaderSize && head[0] == 'B' && head[1] == 'M';
}

bool TBitmapFileFormat::DecodeImages(TStream &stream, TDynImageDataArray &images, bool)
{
    // Header fields are looked up by offset in the bytes held in memory; one picture is made,
    // whatever onlyFirstImage asks.
    const BitmapBytes bytes(stream.ReadAll());
    const BitmapHeader header = ReadHeader(bytes);
    // The bit count is checked before the compression, so a file bad in both reports its bit
    // count.
    const TImageFormat format = PixelFormatOf(header);
    CheckCompression(header);
    TImageData image;
    // Rows() gives the height's magnitude, so top-down files are allocated like bottom-up ones.
    if (!AllocateImage(header.width, header.Rows(), format, image))
        return false;
    if (format == ifIndex8)
        ReadPalette(bytes, header, image);
    if (header.compression == BiRle8 || header.compression == BiRle4)
        ReadRunLength(bytes, header, image);
    else
        ReadRows(bytes, header, image);
    DropUnusedAlpha(header, image);
    images.push_back(std::move(image));
    return true;
}

namespace {

// The channel masks written for a 16-bit format.
struct BitFields {
    uint32_t red, green, blue, alpha;
};

BitFields MasksOf(TImageFormat format)
{
    switch (format) {
    case ifR5G6B5:
        return {0xF800, 0x07E0, 0x001F, 0};
    case ifA1R5G5B5:
        return {0x7C00, 0x03E0, 0x001F, 0x8000};
    case ifA4R4G4B4:
        return {0x0F00, 0x00F0, 0x000F, 0xF000};
    case ifX4R4G4B4:
        return {0x0F00, 0x00F0, 0x000F, 0};
    default:
        // Of the formats that reach here with bit fields on, all are listed above; X1R5G5B5 is
        // written without masks.
        return {0, 0, 0, 0};
    }
}

// Bytes that differ from the one after them, from `x` on: the stretch a literal can take without
// splitting a run.
size_t UnequalStretch(const uint8_t *row, size_t x, size_t width)
{
    size_t count = 0;
    // The row's last byte counts, having none after it; e.g. 1 2 3 3 gives 2 from column 0,
    // stopping before the run of 3s.
    while (x + count < width && count < 255 && (x + count + 1 >= width || row[x + count] != row[x + count + 1]))
        ++count;
    return count;
}

} // namespace

std::vector<uint8_t> EncodeRle8(const TImageData &image)
{
    std::vector<uint8_t> out;
    const auto width = static_cast<size_t>(image.Width);
    // Rows go bottom first, matching the positive height EncodeImages writes.
    for (int y = image.Height - 1; y >= 0; --y) {
        const uint8_t *row = image.Row(y);
        size_t x = 0;
        while (x < width) {
            size_t run = 1;
            // Runs stop at 255 pixels, the largest count a byte holds.
            while (x + run < width && run < 255 && row[x + run] == row[x])
                ++run;
            if (run > 1) {
                out.insert(out.end(), {static_cast<uint8_t>(run), row[x]});
                x += run;
                continue;
            }
            const size_t literal = UnequalStretch(row, x, width);
            // Absolute-mode counts 0 to 2 are escape codes, so stretches shorter than 3 are
            // written as runs of one pixel each.
            if (literal < 3) {
                out.insert(out.end(), {1, row[x]});
                ++x;
                continue;
            }
            // e.g. 7 8 9 becomes 00 03 07 08 09 00: escape, count, the bytes, then a pad that
            // keeps codes on two-byte boundaries.
            out.insert(out.end(), {0, static_cast<uint8_t>(literal)});
            out.insert(out.end(), row + x, row + x + literal);
            if (literal % 2)
                out.push_back(0);
            x += literal;
        }
        // End of line after each row; end of bitmap after the last.
        out.insert(out.end(), {0, 0});
    }
    out.insert(out.end(), {0, 1});
    return out;
}

bool TBitmapFileFormat::EncodeImages(TStream &stream, TDynImageDataArray &images, int index)
{
    TImageData converted;
    const TImageData &image = PrepareImageForSaving(images[static_cast<size_t>(index)], converted);
    const TImageFormatInfo &info = PixelFormatInfo(image.Format);
    // Only Index8 pictures are run-length encoded, and only while the option is non-zero.
    const bool rle = image.Format == ifIndex8 && useRLE_ != 0;
    // A 16-bit file without masks already reads as five bits per channel, so X1R5G5B5 needs none;
    // the other 16-bit formats write theirs for PixelFormatOf to find.
    const bool bitFields = info.BytesPerPixel == 2 && (info.HasAlphaChannel || image.Format != ifX1R5G5B5);
    // 16-bit formats with alpha get the 108-byte header, whose masks include alpha; all others use
    // 40 bytes.
    const size_t headerSize = info.HasAlphaChannel && info.BytesPerPixel == 2 ? V4HeaderSize : InfoHeaderSize;
    const BitFields masks = MasksOf(image.Format);

    // Header fields are written in place; the file size, data offset and data size at bytes 2, 10
    // and 34 are filled once the body is known.
    std::vector<uint8_t> out(FileHeaderSize + headerSize);
    out[0] = 'B';
    out[1] = 'M';
    StoreU32LE(out.data() + FileHeaderSize, static_cast<uint32_t>(headerSize));
    StoreU32LE(out.data() + FileHeaderSize + 4, static_cast<uint32_t>(image.Width));
    // A positive height makes the file bottom-up, matching the row order written below.
    StoreU32LE(out.data() + FileHeaderSize + 8, static_cast<uint32_t>(image.Height));
    StoreU16LE(out.data() + FileHeaderSize + 12, 1);
    StoreU16LE(out.data() + FileHeaderSize + 14, static_cast<uint32_t>(info.BytesPerPixel * 8));
    StoreU32LE(out.data() + FileHeaderSize + 16, rle ? BiRle8 : bitFields ? BiBitFields : BiRgb);
    StoreU32LE(out.data() + FileHeaderSize + 24, PixelsPerMetre);
    StoreU32LE(out.data() + FileHeaderSize + 28, PixelsPerMetre);
    if (bitFields && headerSize == V4HeaderSize) {
        StoreU32LE(out.data() + FileHeaderSize + 40, masks.red);
        StoreU32LE(out.data() + FileHeaderSize + 44, masks.green);
        StoreU32LE(out.data() + FileHeaderSize + 48, masks.blue);
        StoreU32LE(out.data() + FileHeaderSize + 52, masks.alpha);
    } else if (bitFields) {
        for (const uint32_t mask : {masks.red, masks.green, masks.blue})
            AppendU32LE(out, mask);
    }
    // Palette entries go out as blue, green, red and a zero byte.
    for (const TColor32 colour : image.Palette)
        AppendU32LE(out, colour & 0x00FFFFFFu);
    const size_t dataOffset = out.size();

    if (rle) {
        const std::vector<uint8_t> codes = EncodeRle8(image);
        out.insert(out.end(), codes.begin(), codes.end());
    } else {
        const size_t rowBytes = image.RowBytes();
        // Each row is padded with zeros to a four-byte boundary, e.g. 15 bytes to 16.
        const size_t padded = (rowBytes + 3) & ~size_t{3};
        for (int y = image.Height - 1; y >= 0; --y) {
            const size_t rowStart = out.size();
            out.insert(out.end(), image.Row(y), image.Row(y) + rowBytes);
            // The unused top bit is written 0, so readers that keep a set one as alpha see an opaque picture.
            if (image.Format == ifX1R5G5B5)
                for (size_t i = rowStart + 1; i < out.size(); i += 2)
                    out[i] &= 0x7F;
            out.resize(out.size() + padded - rowBytes);
        }
    }
    // The sizes and data offset can only be set now that the codes or rows are in `out`; they are
    // cut to 32 bits.
    StoreU32LE(out.data() + 2, static_cast<uint32_t>(out.size()));
    StoreU32LE(out.data() + 10, static_cast<uint32_t>(dataOffset));
    StoreU32LE(out.data() + FileHeaderSize + 20, static_cast<uint32_t>(out.size() - dataOffset));
    stream.WriteBuffer(out.data(), static_cast<int64_t>(out.size()));
    return true;
}

// Alpha goes to 32-bit ARGB, floating point to 24-bit, grey and indexed to Index8, and the rest to
// X1R5G5B5 or 24-bit as UsePixelFormat says.
void TBitmapFileFormat::ConvertForSaving(TImageData &image, const TImageFormatInfo &info)
{
    TImageFormat target;
    if (info.HasAlphaChannel)
        target = ifA8R8G8B8;
    else if (info.IsFloatingPoint)
        target = ifR8G8B8;
    else if (info.HasGrayChannel || info.IsIndexed)
        target = ifIndex8;
    else
        target = info.UsePixelFormat ? ifX1R5G5B5 : ifR8G8B8;
    ConvertPixelFormat(image, target);
}

} // namespace Imaging
