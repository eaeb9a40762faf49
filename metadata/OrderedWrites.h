#pragma once

#include "Streams.h"

#include <cstdint>

// Numbers written to a stream in the byte order the block being written uses.

inline void WriteU16(TStream &stream, uint16_t value, bool bigEndian)
{
    const uint8_t bytes[2] = {static_cast<uint8_t>(bigEndian ? value >> 8 : value),
                              static_cast<uint8_t>(bigEndian ? value : value >> 8)};
    stream.WriteBuffer(bytes, 2);
}

inline void WriteU32(TStream &stream, uint32_t value, bool bigEndian)
{
    const auto high = static_cast<uint16_t>(value >> 16);
    const auto low = static_cast<uint16_t>(value);
    WriteU16(stream, bigEndian ? high : low, bigEndian);
    WriteU16(stream, bigEndian ? low : high, bigEndian);
}
