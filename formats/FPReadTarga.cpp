/*
 * Decodes the Truevision TGA header and everything stored before the pixels, then drives the row
 * decoding of derived readers. ReadImageData reads the 18-byte header, the ID text and the colour
 * map in that order, since each follows the previous one in the stream. It refuses a stream too
 * short for the rows before sizing the image, then hands each stored row to FillRowBuffer and
 * StoreRowPixels, turning the row order over unless the descriptor marks the picture top-down.
 * ProbeImageData only judges the header's image type and pixel size.
 */
#include "FPReadTarga.h"

#include "ByteReader.h"
#include "Exceptions.h"

#include <algorithm>
#include <array>

namespace {

bool IsKnownImageType(int type)
{
    return (type >= 1 && type <= 3) || (type >= 9 && type <= 11);
}
bool IsKnownPixelSize(int size)
{
    return size == 8 || size == 16 || size == 24 || size == 32;
}

// Bytes a colour-map entry of this many bits occupies in the file.
int EntryBytes(int bits)
{
    return (bits + 7) / 8;
}

} // namespace

TFPReaderTarga::TargaHeader TFPReaderTarga::ReadHeader(TStream &stream)
{
    std::array<uint8_t, HeaderSize> bytes{};
    stream.Read(bytes.data(), HeaderSize);
    ByteReader in(bytes);
    TargaHeader h;
    h.IdLength = in.readU8();
    h.ColorMapType = in.readU8();
    h.ImageType = in.readU8();
    h.ColorMapOrigin = in.readU16LE();
    h.ColorMapLength = in.readU16LE();
    h.ColorMapEntrySize = in.readU8();
    in.Skip(4); // origin
    h.Width = in.readU16LE();
    h.Height = in.readU16LE();
    h.PixelSize = in.readU8();
    h.Descriptor = in.readU8();
    return h;
}

bool TFPReaderTarga::ProbeImageData(TStream &stream)
{
    StreamPositionGuard restore(stream);
    // Fewer bytes than a header means the probe answers false without reading anything.
    if (stream.Remaining() < HeaderSize)
        return false;
    const TargaHeader h = ReadHeader(stream);
    return IsKnownImageType(h.ImageType) && IsKnownPixelSize(h.PixelSize);
}

void TFPReaderTarga::ReadImageData(TStream &stream, TFPCustomImage &image)
{
    header_ = ReadHeader(stream);
    if (!IsKnownImageType(header_.ImageType) || !IsKnownPixelSize(header_.PixelSize))
        throw Exception("Unknown/Unsupported Targa image type");
    // Run-length types are the raw ones plus 8, so type 10 gives compressed_ true and imageType_
    // 2.
    compressed_ = header_.ImageType > 8;
    imageType_ = compressed_ ? header_.ImageType - 8 : header_.ImageType;
    // The descriptor's low four bits count alpha bits; bit 5 (0x20) marks rows stored from the
    // top.
    alphaBits_ = header_.Descriptor & 15;
    topDown_ = (header_.Descriptor & 0x20) != 0;
    // PixelSize is 8, 16, 24 or 32 here, so a row of 24-bit pixels 100 wide needs 3 × 100 = 300
    // buffer bytes.
    pixelBytes_ = header_.PixelSize / 8;
    rowBuffer_.assign(static_cast<size_t>(pixelBytes_) * header_.Width, 0);

    const std::string id = ReadId(stream);
    ReadColorMap(stream);
    // Grey pictures (type 3) get 256 grey levels in place of any colour map read just before.
    if (imageType_ == 3) {
        palette_.clear();
        for (int level = 0; level < 256; ++level)
            palette_.push_back(FPColor8(level, level, level));
    }
    // Checked before SetSize so a short stream cannot make the image allocate a huge picture.
    RequireRowData(stream);
    image.SetSize(header_.Width, header_.Height);
    if (!id.empty())
        image.SetExtra("ID", id);

    // stored counts rows in file order; for a bottom-up picture 4 rows tall, stored row 0 goes to
    // image row 3.
    for (int stored = 0; stored < header_.Height; ++stored) {
        FillRowBuffer(stored, stream);
        StoreRowPixels(topDown_ ? stored : header_.Height - 1 - stored, image);
    }
}

// Writers pad the field with zero bytes; the text ends at the first of them.
std::string TFPReaderTarga::ReadId(TStream &stream) const
{
    std::vector<uint8_t> id(header_.IdLength, 0);
    stream.Read(id.data(), header_.IdLength);
    return {id.begin(), std::find(id.begin(), id.end(), 0)};
}

void TFPReaderTarga::ReadColorMap(TStream &stream)
{
    palette_.clear();
    if (header_.ColorMapType == 0)
        return;
    const int entryBytes = EntryBytes(header_.ColorMapEntrySize);
    // The whole map is read even when its entry size is not decoded below, so the stream ends up
    // at the pixels.
    std::vector<uint8_t> map(static_cast<size_t>(entryBytes) * header_.ColorMapLength, 0);
    stream.Read(map.data(), static_cast<int64_t>(map.size()));
    const uint8_t *e = map.data();
    for (int i = 0; i < header_.ColorMapLength; ++i, e += entryBytes) {
        switch (header_.ColorMapEntrySize) {
        case 15:
        case 16: {
            const uint16_t v = LoadU16LE(e);
            // Five bits per channel with red highest; each is shifted left by 3, so 31 becomes
            // 248.
            palette_.push_back(FPColor8(((v >> 10) & 31) << 3, ((v >> 5) & 31) << 3, (v & 31) << 3));
            break;
        }
        case 24:
            palette_.push_back(FPColor8(e[2], e[1], e[0]));
            break;
        case 32:
            palette_.push_back(FPColor8(e[2], e[1], e[0], e[3]));
            break;
        default:
            // Entries of other sizes are passed over, so the pixels are still found after them.
            break;
        }
    }
}

// Refuses, before the picture is allocated, a stream that cannot hold its rows: raw rows must be
// there whole, and one run-length packet gives at most 128 pixels.
void TFPReaderTarga::RequireRowData(TStream &stream) const
{
    const uint64_t pixels = static_cast<uint64_t>(header_.Width) * header_.Height;
    // A run-length 1000 × 1000 picture needs at least 1000000 / 128 = 7812 bytes; a raw 24-bit one
    // needs 3000000.
    const uint64_t needed = compressed_ ? pixels / 128 : pixels * static_cast<uint64_t>(pixelBytes_);
    if (needed > static_cast<uint64_t>(std::max<int64_t>(0, stream.Remaining())))
        throw EStreamError("Stream read error");
}
