/*
 * Builds LazPaint test files byte by byte, so tests can craft both valid and deliberately
 * malformed input. It produces run-length planes with the library's own EncodeLzpRle, whole
 * run-length images, the fixed header, raw-deflate chunks with an announced length, and
 * compressable-bitmap containers. HeaderFile joins Header to an image placed at the header size.
 * RleImage and Container lay out their fields in the order the readers consume them.
 */
#include "LzpBuilders.h"

#include "BGRALzpCommon.h"

#include <zlib.h>

#include <map>
#include <stdexcept>

namespace lzptest {

Bytes PackPlane(const Bytes &plane)
{
    TMemoryStream stream;
    EncodeLzpRle(plane.data(), static_cast<int64_t>(plane.size()), stream);
    return stream.Bytes();
}

namespace {

// A block is its packed size as a 32-bit field followed by the packed bytes.
void PutBlock(Bytes &out, const Bytes &plane)
{
    const Bytes packed = PackPlane(plane);
    PutU32(out, static_cast<uint32_t>(packed.size()));
    out.insert(out.end(), packed.begin(), packed.end());
}

} // namespace

Bytes RleImage(const TBGRABitmap &picture, const RleImageOptions &options)
{
    Bytes out;
    PutU32(out, static_cast<uint32_t>(picture.Width()));
    PutU32(out, static_cast<uint32_t>(picture.Height()));
    PutU32(out, static_cast<uint32_t>(options.name.size()));
    out.insert(out.end(), options.name.begin(), options.name.end());
    const uint8_t flags = options.flags;
    out.push_back(flags);
    Bytes alpha, red, green, blue;
    // Alpha is kept for every pixel, but colour only when the opaque flag is set or the pixel's
    // alpha is non-zero, so transparent pixels cost no colour bytes.
    for (size_t i = 0; i < picture.PixelCount(); ++i) {
        const TBGRAPixel p = picture.Data()[i];
        alpha.push_back(p.alpha);
        if ((flags & LzpOpaque) || p.alpha != 0) {
            red.push_back(p.red);
            green.push_back(p.green);
            blue.push_back(p.blue);
        }
    }
    if (!(flags & LzpOpaque))
        PutBlock(out, alpha);
    // With no colour kept (all pixels transparent and not flagged opaque) the image ends after the
    // alpha block.
    if (red.empty())
        return out;
    // Green is left out when it copies red, and blue when it copies red or green.
    const bool ownGreen = !(flags & LzpGreenIsRed), ownBlue = !(flags & (LzpBlueIsRed | LzpBlueIsGreen));
    if (flags & LzpPaletteMode) {
        std::map<uint32_t, uint8_t> indexOf;
        Bytes palettes[3] = {Bytes(256), Bytes(256), Bytes(256)}, indices;
        for (size_t k = 0; k < red.size(); ++k) {
            // Packs the colour into 24 bits, for example (1, 2, 3) gives 0x010203; indices are
            // given in order of first appearance.
            const uint32_t key = uint32_t{red[k]} << 16 | uint32_t{green[k]} << 8 | blue[k];
            auto found = indexOf.find(key);
            if (found == indexOf.end()) {
                // A 257th distinct colour cannot be indexed by a byte.
                if (indexOf.size() == 256)
                    throw std::runtime_error("more than 256 colours for palette mode");
                const auto index = static_cast<uint8_t>(indexOf.size());
                found = indexOf.emplace(key, index).first;
                palettes[0][index] = red[k];
                palettes[1][index] = green[k];
                palettes[2][index] = blue[k];
            }
            indices.push_back(found->second);
        }
        // Palette planes are always 256 bytes with unused entries zero, followed by one index per
        // kept pixel.
        PutBlock(out, palettes[0]);
        if (ownGreen)
            PutBlock(out, palettes[1]);
        if (ownBlue)
            PutBlock(out, palettes[2]);
        PutBlock(out, indices);
    } else {
        PutBlock(out, red);
        if (ownGreen)
            PutBlock(out, green);
        if (ownBlue)
            PutBlock(out, blue);
    }
    return out;
}

Bytes Header(const HeaderFields &f)
{
    // The 8 magic bytes and ten 32-bit fields (the ninth always 0) make the 48-byte header.
    Bytes out(LazPaintMagic, LazPaintMagic + 8);
    for (const uint32_t v : {f.mustBeZero8, f.headerSize, f.width, f.height, f.layerCount, f.imageOffset,
                             f.mustBeZero32, f.compression, 0u, f.layerStackOffset})
        PutU32(out, v);
    return out;
}

Bytes HeaderFile(HeaderFields fields, const Bytes &image)
{
    // The image always starts right at the header size.
    fields.imageOffset = fields.headerSize;
    Bytes out = Header(fields);
    // Pads with zeros up to the header size, for example 60 adds 12 bytes; a size below 48 adds
    // nothing.
    out.resize(std::max<size_t>(out.size(), fields.headerSize));
    out.insert(out.end(), image.begin(), image.end());
    return out;
}

// The announced length is placed before the pixels and both are deflated together, so it may
// differ from the real pixel count. A buffer of deflateBound bytes lets the single Z_FINISH call
// finish.
Bytes DeflateChunk(const Bytes &pixelBytes, int level, uint32_t announcedLength)
{
    Bytes plain;
    PutU32(plain, announcedLength);
    plain.insert(plain.end(), pixelBytes.begin(), pixelBytes.end());
    z_stream z{};
    deflateInit2(&z, level, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
    Bytes out(deflateBound(&z, static_cast<uLong>(plain.size())));
    z.next_in = plain.data();
    z.avail_in = static_cast<uInt>(plain.size());
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(out.size());
    deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

Bytes Container(const ContainerFields &f)
{
    Bytes out;
    PutU32(out, static_cast<uint32_t>(f.width));
    PutU32(out, static_cast<uint32_t>(f.height));
    PutU32(out, static_cast<uint32_t>(f.caption.size()));
    out.insert(out.end(), f.caption.begin(), f.caption.end());
    // A zero width or height ends the container right after the caption.
    if (f.width == 0 || f.height == 0)
        return out;
    // Negative values are written in two's complement, so a top of -3 is stored as 0xFFFFFFFD.
    for (const int32_t v : {f.left, f.top, f.right, f.bottom, f.lineOrder})
        PutU32(out, static_cast<uint32_t>(v));
    PutU32(out, static_cast<uint32_t>(f.chunks.size()));
    for (const Bytes &chunk : f.chunks) {
        PutU32(out, static_cast<uint32_t>(chunk.size()));
        out.insert(out.end(), chunk.begin(), chunk.end());
    }
    return out;
}

// Rows are copied as ScanLine returns them, width x 4 bytes each. Line order 0 is top-down and any
// other value bottom-up, so with height 9 and i = 0 the row is y = 8.
Bytes PixelBytes(const TBGRABitmap &picture, int lineOrder)
{
    Bytes out;
    for (int i = 0; i < picture.Height(); ++i) {
        const int y = lineOrder == 0 ? i : picture.Height() - 1 - i;
        const auto *row = reinterpret_cast<const uint8_t *>(picture.ScanLine(y));
        out.insert(out.end(), row, row + size_t(picture.Width()) * 4);
    }
    return out;
}

} // namespace lzptest
