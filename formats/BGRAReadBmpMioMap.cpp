/*
 * Reads the "RL" run-coded map bitmaps and converts colours both ways between 5-6-5 values with a
 * 0-32 alpha and BGRA. ReadImageData reads the header, sizes the image, and loads the palette with
 * its alpha table for format 1. It then reads a table of chunk sizes and replays each chunk's run
 * codes through MioPixelWriter, which fills the image in reading order.
 */
#include "BGRAReadBmpMioMap.h"

#include "ByteReader.h"

#include <algorithm>

namespace {

// This 16-bit code is reserved for transparency in both directions of conversion.
constexpr uint16_t MioTransparent = 0xF81F;

// Writes runs of palette colours in reading order and drops whatever passes the last row.
class MioPixelWriter {
public:
    explicit MioPixelWriter(TFPCustomImage &image) : image_(image), bitmap_(dynamic_cast<TBGRABitmap *>(&image))
    {
        // Starting transparent leaves any pixel the chunks never reach transparent. Generic images
        // are not prefilled.
        if (bitmap_)
            bitmap_->Fill(BGRAPixelTransparent);
    }

    void Write(int count, int index, const std::vector<TBGRAPixel> &colours)
    {
        // An index past the palette writes a transparent pixel. Writing stops once the last row is
        // full, even mid-run.
        const TBGRAPixel colour =
            index < static_cast<int>(colours.size()) ? colours[static_cast<size_t>(index)] : BGRAPixelTransparent;
        for (int i = 0; i < count && y_ < image_.Height(); ++i) {
            if (bitmap_)
                bitmap_->ScanLine(y_)[x_] = colour;
            else
                image_.SetColor(x_, y_, BGRAToFPColor(colour));
            if (++x_ == image_.Width()) {
                x_ = 0;
                ++y_;
            }
        }
    }

private:
    TFPCustomImage &image_;
    TBGRABitmap *bitmap_;
    int x_ = 0;
    int y_ = 0;
};

} // namespace

TBGRAPixel MioColorToPixel(uint16_t colour)
{
    // Each channel is stretched to 0-255 with truncation, so red 16 gives 4080/31 = 131.
    if (colour == MioTransparent)
        return BGRAPixelTransparent;
    return BGRA(static_cast<uint8_t>((colour >> 11) * 255 / 31), static_cast<uint8_t>(((colour >> 5) & 63) * 255 / 63),
                static_cast<uint8_t>((colour & 31) * 255 / 31));
}

uint8_t MioAlphaToByte(uint8_t alpha)
{
    // Here 32 is full alpha: 32 gives 255 and 16 gives 127, and anything above 32 is capped at
    // 255.
    return static_cast<uint8_t>(std::min(alpha * 255 / 32, 255));
}

uint16_t PixelToMioColor(TBGRAPixel pixel)
{
    if (pixel.alpha == 0)
        return MioTransparent;
    // Channels are rounded to the nearest level, so 255 gives (7905+127)/255 = 31 for red.
    const uint16_t colour = static_cast<uint16_t>(
        ((pixel.red * 31 + 127) / 255) << 11 | ((pixel.green * 63 + 127) / 255) << 5 | (pixel.blue * 31 + 127) / 255);
    // Keep the transparent code for transparency alone; the nearest visible colour stands in for it.
    return colour == MioTransparent ? static_cast<uint16_t>(MioTransparent - 1) : colour;
}

uint8_t ByteToMioAlpha(uint8_t alpha)
{
    // This is the rounded inverse of MioAlphaToByte: 255 gives 32 and 128 gives 16.
    return static_cast<uint8_t>((alpha * 32 + 127) / 255);
}

TMioHeader TBGRAReaderBmpMioMap::ReadMioHeader(TStream &stream, bool &valid)
{
    uint8_t bytes[12] = {};
    const int64_t got = stream.Read(bytes, 12);
    TMioHeader header;
    header.Format = LoadU16LE(bytes + 2);
    header.Width = LoadU16LE(bytes + 4);
    header.Height = LoadU16LE(bytes + 6);
    header.ColourCount = LoadU16LE(bytes + 8);
    header.ChunkCount = LoadU16LE(bytes + 10);
    // The fields are filled even when the header fails. A valid header needs 12 bytes, "RL" and
    // format 0 or 1.
    valid = got == 12 && bytes[0] == 'R' && bytes[1] == 'L' && header.Format < 2;
    return header;
}

std::vector<TBGRAPixel> TBGRAReaderBmpMioMap::ReadMioPalette(TStream &stream, int colourCount, bool withAlpha)
{
    std::vector<uint8_t> raw(static_cast<size_t>(colourCount) * 2);
    const int64_t got = stream.Read(raw.data(), static_cast<int64_t>(raw.size()));
    std::vector<TBGRAPixel> colours(static_cast<size_t>(colourCount), BGRAPixelTransparent);
    // Entries a short read does not supply keep the transparent code, so they stay transparent and
    // get no alpha.
    std::vector<uint16_t> stored(static_cast<size_t>(colourCount), MioTransparent);
    for (int i = 0; i < got / 2; ++i) {
        stored[i] = LoadU16LE(&raw[2 * static_cast<size_t>(i)]);
        colours[i] = MioColorToPixel(stored[i]);
    }
    if (withAlpha) {
        std::vector<uint8_t> alpha(static_cast<size_t>(colourCount), 0);
        stream.Read(alpha.data(), static_cast<int64_t>(alpha.size()));
        for (int i = 0; i < colourCount; ++i)
            if (stored[i] != MioTransparent)
                colours[i].alpha = MioAlphaToByte(alpha[i]);
    }
    return colours;
}

void TBGRAReaderBmpMioMap::DecodeMioChunks(TStream &stream, int chunkCount, const std::vector<TBGRAPixel> &colours,
                                           TFPCustomImage &image)
{
    // With no pixels or no palette, nothing past the palette is read.
    if (image.Width() == 0 || image.Height() == 0 || colours.empty())
        return;
    std::vector<int> sizes(static_cast<size_t>(chunkCount));
    int largest = 1;
    for (auto &size : sizes) {
        uint8_t b[2] = {};
        stream.Read(b, 1);
        size = b[0];
        // Byte 255 escapes to a 16-bit big-endian size, so FF 01 2C gives 300.
        if (size == 255) {
            b[0] = b[1] = 0;
            stream.Read(b, 2);
            size = LoadU16BE(b);
        }
        largest = std::max(largest, size);
    }
    std::vector<uint8_t> chunk(static_cast<size_t>(largest));
    MioPixelWriter writer(image);
    int offset = 0;
    for (const int size : sizes) {
        const int n = static_cast<int>(stream.Read(chunk.data(), size));
        // The offset persists across chunks. Only the bytes actually read are decoded, and a code
        // cut short at a chunk's end is decoded as a single pixel.
        for (int i = 0; i < n;) {
            const uint8_t code = chunk[static_cast<size_t>(i)];
            if (code == 0xFE && i + 2 < n) {
                // FE index count writes a run of offset+index, and FF count writes a run of index
                // 0.
                writer.Write(chunk[i + 2], offset + chunk[i + 1], colours);
                i += 3;
            } else if (code == 0xFF && i + 1 < n) {
                writer.Write(chunk[i + 1], 0, colours);
                i += 2;
            } else if (code == 0xFD && i + 2 < n) {
                // FD sets the offset little-endian, so FD 00 01 gives 256.
                offset = chunk[i + 2] * 256 + chunk[i + 1];
                i += 3;
            } else {
                // Any other byte is one pixel, and byte 0 always means palette index 0 whatever
                // the offset.
                writer.Write(1, code == 0 ? 0 : offset + code, colours);
                ++i;
            }
        }
    }
}

bool TBGRAReaderBmpMioMap::ProbeImageData(TStream &stream)
{
    // The guard restores the position, so the later read starts again at the header.
    StreamPositionGuard restore(stream);
    bool valid = false;
    ReadMioHeader(stream, valid);
    return valid;
}

void TBGRAReaderBmpMioMap::ReadImageData(TStream &stream, TFPCustomImage &image)
{
    bool valid = false;
    const TMioHeader header = ReadMioHeader(stream, valid);
    // An invalid header leaves the image unchanged.
    if (!valid)
        return;
    image.SetSize(header.Width, header.Height);
    const auto colours = ReadMioPalette(stream, header.ColourCount, header.Format == 1);
    DecodeMioChunks(stream, header.ChunkCount, colours, image);
}
