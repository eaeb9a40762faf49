#pragma once

#include "ByteWriter.h"

#include <cstdint>

// Numbers written to a stream in the byte order the block being written uses.

inline void WriteU16(TStream &stream, uint16_t value, bool bigEndian)
{
    if (bigEndian)
        WriteU16BE(stream, value);
    else
        WriteU16LE(stream, value);
}

inline void WriteU32(TStream &stream, uint32_t value, bool bigEndian)
{
    if (bigEndian)
        WriteU32BE(stream, value);
    else
        WriteU32LE(stream, value);
}
