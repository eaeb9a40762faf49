/*
 * Builds a Windows metafile in memory as little-endian 16-bit words appended to the public bytes
 * vector. A builder starts from Placeable or Plain, which write the header words, then chains
 * record methods that each return *this, usually closing with End.
 */
#pragma once

#include <cstdint>
#include <initializer_list>
#include <vector>

// Builds a Windows metafile record by record.
class WmfBytes {
public:
    // With a placeable header framing (left, top) to (right, bottom) at `unitsPerInch`.
    static WmfBytes Placeable(int16_t left, int16_t top, int16_t right, int16_t bottom, uint16_t unitsPerInch)
    {
        WmfBytes wmf;
        wmf.U32(0x9AC6CDD7);
        // uint16_t casts keep a negative coordinate's two's-complement bits, so -1 is written as
        // FF FF.
        wmf.Words({0, uint16_t(left), uint16_t(top), uint16_t(right), uint16_t(bottom), unitsPerInch, 0, 0, 0});
        wmf.Header();
        return wmf;
    }
    static WmfBytes Plain()
    {
        WmfBytes wmf;
        wmf.Header();
        return wmf;
    }

    WmfBytes &Record(uint16_t function, std::initializer_list<uint16_t> parameters)
    {
        // The size counts words: two for this size, one for the function and one per parameter, so
        // Select(2) gives 4 words, 8 bytes.
        U32(3 + static_cast<uint32_t>(parameters.size()));
        Words({function});
        Words(parameters);
        return *this;
    }
    // Red goes in the low byte and green in the high byte of one word, blue alone in the next.
    WmfBytes &SolidBrush(uint8_t r, uint8_t g, uint8_t b) { return Record(0x02FC, {0, uint16_t(r | g << 8), b, 0}); }
    WmfBytes &NullPen() { return Record(0x02FA, {5, 0, 0, 0, 0}); }
    WmfBytes &Font() { return Record(0x02FB, {12, 0, 0, 0, 400, 0, 0, 0, 0}); }
    WmfBytes &Select(uint16_t index) { return Record(0x012D, {index}); }
    WmfBytes &Rectangle(int16_t left, int16_t top, int16_t right, int16_t bottom)
    {
        // Parameters are stored in reverse of the argument order: bottom, right, top, left.
        return Record(0x041B, {uint16_t(bottom), uint16_t(right), uint16_t(top), uint16_t(left)});
    }
    // As in Rectangle, y is written before x.
    WmfBytes &WindowOrigin(int16_t x, int16_t y) { return Record(0x020B, {uint16_t(y), uint16_t(x)}); }
    WmfBytes &WindowExtent(int16_t x, int16_t y) { return Record(0x020C, {uint16_t(y), uint16_t(x)}); }
    WmfBytes &End() { return Record(0x0000, {}); }

    std::vector<uint8_t> bytes;

private:
    void Header() { Words({1, 9, 0x0300, 0, 0, 8, 0, 0, 0}); }
    // Low word first, so 0x00010002 becomes the bytes 02 00 01 00.
    void U32(uint32_t value) { Words({uint16_t(value & 0xFFFF), uint16_t(value >> 16)}); }
    void Words(std::initializer_list<uint16_t> words)
    {
        for (const uint16_t word : words) {
            bytes.push_back(static_cast<uint8_t>(word & 0xFF));
            bytes.push_back(static_cast<uint8_t>(word >> 8));
        }
    }
};
