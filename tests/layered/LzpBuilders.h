#pragma once

// Builders of LazPaint files for the tests, written from the file layout alone: the header, packed RLE
// images with any flags, and compressable-bitmap containers with chunks deflated by zlib directly.

#include "BGRABitmap.h"
#include "LittleEndianBytes.h"

#include <cstdint>
#include <string>
#include <vector>

namespace lzptest {

using Bytes = std::vector<uint8_t>;

// The packed RLE code of a plane, by our encoder.
Bytes PackPlane(const Bytes &plane);

struct RleImageOptions {
    uint8_t flags = 0;
    std::string name;
};
// A packed RLE image of the picture under the given flags: planes left out by a flag are simply not
// written (the picture must agree with them), palette mode builds a palette of the colours used.
Bytes RleImage(const TBGRABitmap &picture, const RleImageOptions &options = {});

struct HeaderFields {
    uint32_t headerSize = 48;
    uint32_t width = 0, height = 0, layerCount = 1;
    uint32_t imageOffset = 48;
    uint32_t compression = 2;
    uint32_t layerStackOffset = 0;
    uint32_t mustBeZero8 = 0, mustBeZero32 = 0;
};
Bytes Header(const HeaderFields &fields);

// Header + the image right after it (offset = header size), padded to the header size.
Bytes HeaderFile(HeaderFields fields, const Bytes &image);

// Raw deflate of a chunk's content: its 32-bit length, then the bytes.
Bytes DeflateChunk(const Bytes &pixelBytes, int level, uint32_t announcedLength);

struct ContainerFields {
    int32_t width = 0, height = 0;
    std::string caption;
    int32_t left = 0, top = 0, right = 0, bottom = 0, lineOrder = 0;
    std::vector<Bytes> chunks; // each already deflated
};
Bytes Container(const ContainerFields &fields);

// The pixel bytes of the rows top to bottom (lineOrder 0) or bottom to top (1).
Bytes PixelBytes(const TBGRABitmap &picture, int lineOrder = 0);

} // namespace lzptest
