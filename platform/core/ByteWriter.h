/*
 * Writes 16-, 32- and 64-bit integers as little- or big-endian bytes: into memory the caller has
 * sized, onto the end of a byte vector, or to a TStream. The wider stores split the value into
 * halves and hand each half to the narrower store of the same byte order, so each order comes down
 * to its 16-bit store. Appends and stream writes go through the two ByteWriterDetail templates,
 * which take the store function as a pointer and differ only in where the bytes land.
 */
#pragma once

#include "Streams.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// Endian-explicit stores, the counterparts of the loads in ByteReader.h: into memory the caller has
// sized, appended to a byte vector, or written to a stream.

inline void StoreU16LE(uint8_t *p, uint16_t v)
{
    // Low byte first: 0x1234 becomes 0x34, 0x12.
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
    // The low half goes first, so 0x12345678 becomes 78 56 34 12.
    StoreU16LE(p, static_cast<uint16_t>(v));
    StoreU16LE(p + 2, static_cast<uint16_t>(v >> 16));
}
inline void StoreU32BE(uint8_t *p, uint32_t v)
{
    // The high half goes first, so 0x12345678 becomes 12 34 56 78.
    StoreU16BE(p, static_cast<uint16_t>(v >> 16));
    StoreU16BE(p + 2, static_cast<uint16_t>(v));
}
inline void StoreU64LE(uint8_t *p, uint64_t v)
{
    StoreU32LE(p, static_cast<uint32_t>(v));
    StoreU32LE(p + 4, static_cast<uint32_t>(v >> 32));
}

// The appends and writes below store through one of the stores above.
namespace ByteWriterDetail {
template <size_t Size, typename Value> void Append(std::vector<uint8_t> &out, Value v, void (*store)(uint8_t *, Value))
{
    // The vector grows by Size zeroed bytes and the store then overwrites them. The pointer is
    // taken after the resize because the resize may move the data.
    out.resize(out.size() + Size);
    store(out.data() + out.size() - Size, v);
}
template <size_t Size, typename Value> void Write(TStream &stream, Value v, void (*store)(uint8_t *, Value))
{
    // The value is built in a local buffer so the stream gets all of its bytes in one WriteBuffer
    // call.
    uint8_t bytes[Size];
    store(bytes, v);
    stream.WriteBuffer(bytes, Size);
}
} // namespace ByteWriterDetail

inline void AppendU16LE(std::vector<uint8_t> &out, uint16_t v)
{
    ByteWriterDetail::Append<2>(out, v, StoreU16LE);
}
inline void AppendU16BE(std::vector<uint8_t> &out, uint16_t v)
{
    ByteWriterDetail::Append<2>(out, v, StoreU16BE);
}
inline void AppendU32LE(std::vector<uint8_t> &out, uint32_t v)
{
    ByteWriterDetail::Append<4>(out, v, StoreU32LE);
}
inline void AppendU32BE(std::vector<uint8_t> &out, uint32_t v)
{
    ByteWriterDetail::Append<4>(out, v, StoreU32BE);
}

inline void WriteU16LE(TStream &stream, uint16_t v)
{
    ByteWriterDetail::Write<2>(stream, v, StoreU16LE);
}
inline void WriteU16BE(TStream &stream, uint16_t v)
{
    ByteWriterDetail::Write<2>(stream, v, StoreU16BE);
}
inline void WriteU32LE(TStream &stream, uint32_t v)
{
    ByteWriterDetail::Write<4>(stream, v, StoreU32LE);
}
inline void WriteU32BE(TStream &stream, uint32_t v)
{
    ByteWriterDetail::Write<4>(stream, v, StoreU32BE);
}
