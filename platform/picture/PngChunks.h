#pragma once

#include "Streams.h"

#include <cstdint>
#include <span>

// CRC-32 of a chunk's four-letter type followed by its data.
uint32_t PngChunkCrc(const char *type, std::span<const uint8_t> data);

// Writes one chunk of the PNG family (PNG, APNG, MNG, JNG): the data's length, the four-letter type,
// the data and the CRC of type and data.
void WritePngChunk(TStream &stream, const char *type, std::span<const uint8_t> data);
