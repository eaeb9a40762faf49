#pragma once

#include "Streams.h"

#include <cstdint>

// The two ways LazPaint images store pixels: deflate chunks (the compressable bitmap) or the packed
// run-length code below, one plane of bytes at a time.
enum class TLzpCompression { lzpZStream, lzpRLE };

// Decodes one packed RLE stream from the stream's position into `destination` and returns the bytes
// written. `inputLimit` bounds the bytes read (-1: none); the end of the input acts as the end opcode.
// The stream is left just after the last byte consumed. A step that would pass `outputLimit` raises
// before it writes anything; bytes written by earlier steps stay.
int64_t DecodeLzpRle(TStream &source, uint8_t *destination, int64_t outputLimit, int64_t inputLimit = -1);

// Appends the packed RLE code of `size` bytes to `destination`, ended by the end opcode; nothing at all
// for size 0.
void EncodeLzpRle(const uint8_t *source, int64_t size, TStream &destination);

// The current LazPaint file starts with a 48-byte header of 32-bit little-endian fields; its
// compression field names how the flattened picture is stored.
inline constexpr char LazPaintMagic[8] = {'L', 'a', 'z', 'P', 'a', 'i', 'n', 't'};
inline constexpr uint32_t LazPaintHeaderSize = 48;
inline constexpr uint32_t LzpCompressedBitmap = 1;
inline constexpr uint32_t LzpPackedRleImage = 2;
inline constexpr uint32_t LzpThumbnailFollows = 256;

// Flags of a packed RLE image: which colour planes are copies of others, and which planes exist.
inline constexpr uint8_t LzpGreenIsRed = 1;
inline constexpr uint8_t LzpBlueIsRed = 2;
inline constexpr uint8_t LzpBlueIsGreen = 4;
inline constexpr uint8_t LzpOpaque = 8;
inline constexpr uint8_t LzpPaletteMode = 16;
