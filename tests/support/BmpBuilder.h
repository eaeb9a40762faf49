#pragma once

#include "LittleEndianBytes.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// A BMP file with a 40-byte (or longer) information header, assembled field by field.
struct BmpBuilder {
    int32_t width = 2;
    int32_t height = 2;
    uint16_t bits = 24;
    uint32_t compression = 0;
    uint32_t coloursUsed = 0;
    uint32_t headerSize = 40;
    uint32_t pixelsPerMetre = 0;
    std::vector<uint32_t> headerMasks; // red, green, blue (headers of 52 bytes or more), alpha (56 or more)
    std::vector<uint8_t> afterHeader;  // palette or masks
    size_t gapBytes = 0;               // unused bytes before the pixels, counted in the pixel-data offset
    std::vector<uint8_t> pixels;

    std::vector<uint8_t> Build() const
    {
        std::vector<uint8_t> info;
        PutU32(info, headerSize);
        PutU32(info, static_cast<uint32_t>(width));
        PutU32(info, static_cast<uint32_t>(height));
        PutU16(info, 1);
        PutU16(info, bits);
        PutU32(info, compression);
        PutU32(info, static_cast<uint32_t>(pixels.size()));
        PutU32(info, pixelsPerMetre);
        PutU32(info, pixelsPerMetre);
        PutU32(info, coloursUsed);
        PutU32(info, 0);
        for (uint32_t mask : headerMasks)
            PutU32(info, mask);
        info.resize(headerSize, 0);
        std::vector<uint8_t> file{'B', 'M'};
        const uint32_t offset = 14 + headerSize + static_cast<uint32_t>(afterHeader.size() + gapBytes);
        PutU32(file, offset + static_cast<uint32_t>(pixels.size()));
        PutU32(file, 0);
        PutU32(file, offset);
        file.insert(file.end(), info.begin(), info.end());
        file.insert(file.end(), afterHeader.begin(), afterHeader.end());
        file.insert(file.end(), gapBytes, 0xA5);
        file.insert(file.end(), pixels.begin(), pixels.end());
        return file;
    }
};
