#include "PngChunks.h"

#include "ByteWriter.h"

#include <zlib.h>

uint32_t PngChunkCrc(const char *type, std::span<const uint8_t> data)
{
    uLong crc = crc32(0, reinterpret_cast<const Bytef *>(type), 4);
    // zlib answers its initial value for a null buffer, which an empty span may hold.
    if (!data.empty())
        crc = crc32_z(crc, data.data(), data.size());
    return static_cast<uint32_t>(crc);
}

void WritePngChunk(TStream &stream, const char *type, std::span<const uint8_t> data)
{
    WriteU32BE(stream, static_cast<uint32_t>(data.size()));
    stream.WriteBuffer(type, 4);
    if (!data.empty())
        stream.WriteBuffer(data.data(), static_cast<int64_t>(data.size()));
    WriteU32BE(stream, PngChunkCrc(type, data));
}
