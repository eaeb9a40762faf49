#pragma once

#include "Streams.h"

#include <cstdint>
#include <vector>

// Endian-explicit stores, the counterparts of the loads in ByteReader.h: into memory the caller has
// sized, appended to a byte vector, or written to a stream.

inline void StoreU16LE(uint8_t *p, uint16_t v)
{
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}
inline void StoreU16BE(uint8_t *p, uint16_t v)
{
    p[0] = static_cast<uint8_t>(v >> 8);
    p[1] = static_cast<uint8_t>(v);
}
inline void StoreU32LE(uint8_t *p, uint32_t v)
{
    StoreU16LE(p, static_cast<uint16_t>(v));
    StoreU16LE(p + 2, static_cast<uint16_t>(v >> 16));
}
inline void StoreU32BE(uint8_t *p, uint32_t v)
{
    StoreU16BE(p, static_cast<uint16_t>(v >> 16));
    StoreU16BE(p + 2, static_cast<uint16_t>(v));
}
inline void StoreU64LE(uint8_t *p, uint64_t v)
{
    StoreU32LE(p, static_cast<uint32_t>(v));
    StoreU32LE(p + 4, static_cast<uint32_t>(v >> 32));
}

inline void AppendU16LE(std::vector<uint8_t> &out, uint16_t v)
{
    out.resize(out.size() + 2);
    StoreU16LE(out.data() + out.size() - 2, v);
}
inline void AppendU16BE(std::vector<uint8_t> &out, uint16_t v)
{
    out.resize(out.size() + 2);
    StoreU16BE(out.data() + out.size() - 2, v);
}
inline void AppendU32LE(std::vector<uint8_t> &out, uint32_t v)
{
    out.resize(out.size() + 4);
    StoreU32LE(out.data() + out.size() - 4, v);
}
inline void AppendU32BE(std::vector<uint8_t> &out, uint32_t v)
{
    out.resize(out.size() + 4);
    StoreU32BE(out.data() + out.size() - 4, v);
}

inline void WriteU16LE(TStream &stream, uint16_t v)
{
    uint8_t bytes[2];
    StoreU16LE(bytes, v);
    stream.WriteBuffer(bytes, 2);
}
inline void WriteU16BE(TStream &stream, uint16_t v)
{
    uint8_t bytes[2];
    StoreU16BE(bytes, v);
    stream.WriteBuffer(bytes, 2);
}
inline void WriteU32LE(TStream &stream, uint32_t v)
{
    uint8_t bytes[4];
    StoreU32LE(bytes, v);
    stream.WriteBuffer(bytes, 4);
}
inline void WriteU32BE(TStream &stream, uint32_t v)
{
    uint8_t bytes[4];
    StoreU32BE(bytes, v);
    stream.WriteBuffer(bytes, 4);
}
