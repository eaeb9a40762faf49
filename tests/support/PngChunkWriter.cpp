/*
 * Appends PNG chunks to the writer's buffer, each as a big-endian length, four type bytes, the
 * data and a CRC-32 over type and data, and returns the writer so calls chain. Header, ImageData,
 * AnimationControl, FrameControl and FrameData lay out their fields and hand them to Chunk, which
 * writes the CRC after ChunkWithLength has written the rest. Compress wraps zlib's one-shot
 * compress and is shared by IDAT and fdAT.
 */
#include "PngChunkWriter.h"

#include <stdexcept>
#include <zlib.h>

PngChunkWriter::Bytes PngChunkWriter::U32(uint32_t v)
{
    // Big-endian, as every PNG number is: 0x01020304 gives the bytes 01 02 03 04.
    return {uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)};
}

// Writes only length, type and data, with no CRC; Chunk appends the CRC itself, so a direct call
// leaves a chunk whose CRC is up to the caller.
PngChunkWriter &PngChunkWriter::ChunkWithLength(const std::string &type, uint32_t declaredLength, const Bytes &data)
{
    const Bytes length = U32(declaredLength);
    bytes_.insert(bytes_.end(), length.begin(), length.end());
    bytes_.insert(bytes_.end(), type.begin(), type.end());
    bytes_.insert(bytes_.end(), data.begin(), data.end());
    return *this;
}

PngChunkWriter &PngChunkWriter::Chunk(const std::string &type, const Bytes &data, bool corruptCrc)
{
    ChunkWithLength(type, static_cast<uint32_t>(data.size()), data);
    // The CRC covers the four type bytes and then the data, never the length; exactly four bytes
    // of `type` are read, so the type must have at least four characters.
    uLong crc = crc32(0, reinterpret_cast<const Bytef *>(type.data()), 4);
    // Skipped for empty data such as IEND's, leaving the CRC of the type alone.
    if (!data.empty())
        crc = crc32(crc, data.data(), static_cast<uInt>(data.size()));
    // Flips only the lowest bit, so a corrupted CRC differs from the right one by exactly one.
    const Bytes crcBytes = U32(static_cast<uint32_t>(crc) ^ (corruptCrc ? 1u : 0u));
    bytes_.insert(bytes_.end(), crcBytes.begin(), crcBytes.end());
    return *this;
}

PngChunkWriter &PngChunkWriter::Header(uint32_t width, uint32_t height, uint8_t bitDepth, uint8_t colorType,
                                       uint8_t interlace)
{
    Bytes data = U32(width);
    const Bytes h = U32(height);
    data.insert(data.end(), h.begin(), h.end());
    // Compression and filter method are written as 0, making the 13 bytes IHDR holds.
    data.insert(data.end(), {bitDepth, colorType, 0, 0, interlace});
    return Chunk("IHDR", data);
}

PngChunkWriter::Bytes PngChunkWriter::Compress(const Bytes &raw)
{
    // compressBound is the worst case for this input; the buffer is cut to the real length after,
    // and any zlib failure throws instead.
    uLongf size = compressBound(static_cast<uLong>(raw.size()));
    Bytes out(size);
    if (compress(out.data(), &size, raw.data(), static_cast<uLong>(raw.size())) != Z_OK)
        throw std::runtime_error("compress failed");
    out.resize(size);
    return out;
}

PngChunkWriter &PngChunkWriter::ImageData(const Bytes &scanlines)
{
    return Chunk("IDAT", Compress(scanlines));
}

PngChunkWriter &PngChunkWriter::AnimationControl(uint32_t frames, uint32_t loops)
{
    Bytes data = U32(frames);
    const Bytes l = U32(loops);
    data.insert(data.end(), l.begin(), l.end());
    return Chunk("acTL", data);
}

PngChunkWriter &PngChunkWriter::FrameControl(uint32_t sequence, uint32_t width, uint32_t height, uint32_t x, uint32_t y,
                                             uint16_t delayNum, uint16_t delayDen, uint8_t disposeOp, uint8_t blendOp)
{
    Bytes data;
    // Five 32-bit fields, then two big-endian 16-bit delays, dispose and blend: 20 + 4 + 2 = 26
    // bytes.
    for (uint32_t v : {sequence, width, height, x, y}) {
        const Bytes b = U32(v);
        data.insert(data.end(), b.begin(), b.end());
    }
    data.insert(data.end(), {uint8_t(delayNum >> 8), uint8_t(delayNum), uint8_t(delayDen >> 8), uint8_t(delayDen),
                             disposeOp, blendOp});
    return Chunk("fcTL", data);
}

PngChunkWriter &PngChunkWriter::FrameData(uint32_t sequence, const Bytes &scanlines)
{
    // Unlike IDAT, fdAT starts with its sequence number ahead of the compressed data.
    Bytes data = U32(sequence);
    const Bytes compressed = Compress(scanlines);
    data.insert(data.end(), compressed.begin(), compressed.end());
    return Chunk("fdAT", data);
}
