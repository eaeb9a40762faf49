#pragma once

#include "ByteWriter.h"

#include <cstdint>
#include <string_view>
#include <vector>

// Builds little- or big-endian binary headers and rows in memory before they go to a stream.
class BinaryBuilder {
public:
    void U8(uint8_t v) { bytes_.push_back(v); }
    void U16LE(uint16_t v) { AppendU16LE(bytes_, v); }
    void U32LE(uint32_t v) { AppendU32LE(bytes_, v); }
    void I32LE(int32_t v) { U32LE(static_cast<uint32_t>(v)); }
    void Text(std::string_view text) { bytes_.insert(bytes_.end(), text.begin(), text.end()); }
    void Zeros(size_t count) { bytes_.insert(bytes_.end(), count, 0); }

    const std::vector<uint8_t> &Bytes() const { return bytes_; }
    size_t Size() const { return bytes_.size(); }
    void Clear() { bytes_.clear(); }

private:
    std::vector<uint8_t> bytes_;
};
