#pragma once

#include "Exceptions.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

// Endian-explicit loads from raw memory already bounds-checked by the caller.
inline uint16_t LoadU16LE(const uint8_t *p)
{
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}
inline uint16_t LoadU16BE(const uint8_t *p)
{
    return static_cast<uint16_t>((p[0] << 8) | p[1]);
}
inline uint32_t LoadU32LE(const uint8_t *p)
{
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}
inline uint32_t LoadU32BE(const uint8_t *p)
{
    return (static_cast<uint32_t>(p[0]) << 24) | (static_cast<uint32_t>(p[1]) << 16) |
           (static_cast<uint32_t>(p[2]) << 8) | static_cast<uint32_t>(p[3]);
}
inline uint64_t LoadU64LE(const uint8_t *p)
{
    return LoadU32LE(p) | (static_cast<uint64_t>(LoadU32LE(p + 4)) << 32);
}
inline uint64_t LoadU64BE(const uint8_t *p)
{
    return (static_cast<uint64_t>(LoadU32BE(p)) << 32) | LoadU32BE(p + 4);
}

// Bounded, endian-explicit reading of bytes taken from a file: a read past the end
// raises the message the reader chose, so a truncated file never reads stray memory.
// The readers that walk headers field by field use it (PNG chunks, PCX, Targa and PSD
// headers, the icon directory, XWD, PNM, IPTC, WMF records). The TIFF, EXIF, GIF and
// BMP readers keep their own walks, whose failures name positions or carry the
// format's own messages: they check a whole field against the bytes that remain and
// then take it with the Load functions above.
class ByteReader {
public:
    explicit ByteReader(std::span<const uint8_t> bytes, std::string overrunMessage = "Unexpected end of data")
        : bytes_(bytes), overrunMessage_(std::move(overrunMessage))
    {
    }

    size_t Position() const { return position_; }
    size_t Size() const { return bytes_.size(); }
    size_t Remaining() const { return bytes_.size() - position_; }
    bool AtEnd() const { return position_ >= bytes_.size(); }

    void Seek(size_t position)
    {
        if (position > bytes_.size())
            Overrun();
        position_ = position;
    }
    void Skip(uint64_t count)
    {
        Require(count);
        position_ += static_cast<size_t>(count);
    }

    uint8_t readU8()
    {
        Require(1);
        return bytes_[position_++];
    }
    uint16_t readU16LE() { return LoadU16LE(Take(2)); }
    uint16_t readU16BE() { return LoadU16BE(Take(2)); }
    uint32_t readU32LE() { return LoadU32LE(Take(4)); }
    uint32_t readU32BE() { return LoadU32BE(Take(4)); }
    uint64_t readU64LE() { return LoadU64LE(Take(8)); }
    uint64_t readU64BE() { return LoadU64BE(Take(8)); }
    int16_t readI16LE() { return static_cast<int16_t>(readU16LE()); }
    int16_t readI16BE() { return static_cast<int16_t>(readU16BE()); }
    int32_t readI32LE() { return static_cast<int32_t>(readU32LE()); }
    int32_t readI32BE() { return static_cast<int32_t>(readU32BE()); }

    // A view of the next `count` bytes; the reader moves past them.
    std::span<const uint8_t> readBytes(uint64_t count)
    {
        Require(count);
        auto view = bytes_.subspan(position_, static_cast<size_t>(count));
        position_ += static_cast<size_t>(count);
        return view;
    }
    std::span<const uint8_t> Rest() const { return bytes_.subspan(position_); }

private:
    // Checks the whole field first, so a failed read never moves the position.
    const uint8_t *Take(size_t count)
    {
        Require(count);
        const uint8_t *p = bytes_.data() + position_;
        position_ += count;
        return p;
    }
    void Require(uint64_t count) const
    {
        if (count > Remaining())
            Overrun();
    }
    [[noreturn]] void Overrun() const { throw Exception(overrunMessage_); }

    std::span<const uint8_t> bytes_;
    size_t position_ = 0;
    std::string overrunMessage_;
};
