#pragma once

#include "Streams.h"
#include "fpeMetadata.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// Builds TIFF-structured blocks for the EXIF reader: directories in the order they are
// added, then the data that does not fit an entry. Values are given in the block's
// byte order by the helpers below.
class TiffBlockBuilder {
public:
    explicit TiffBlockBuilder(bool bigEndian) : bigEndian_(bigEndian) {}

    // Index of a new, empty directory; directory 0 is the first one of the block.
    int AddDirectory()
    {
        directories_.emplace_back();
        return static_cast<int>(directories_.size()) - 1;
    }
    // An entry whose data the builder places: inline up to 4 bytes, else after the directories.
    void Add(int directory, uint16_t tag, uint16_t type, uint32_t count, std::vector<uint8_t> data)
    {
        directories_[directory].entries.push_back({tag, type, count, std::move(data), std::nullopt, std::nullopt});
    }
    // An entry whose value is the offset of another directory.
    void AddPointer(int directory, uint16_t tag, int target, uint16_t type = 4)
    {
        directories_[directory].entries.push_back({tag, type, 1, {}, target, std::nullopt});
    }
    // An entry with a raw value field, as a hostile file may have.
    void AddRaw(int directory, uint16_t tag, uint16_t type, uint32_t count, uint32_t value)
    {
        directories_[directory].entries.push_back({tag, type, count, {}, std::nullopt, value});
    }
    void SetNext(int directory, int target) { directories_[directory].next = target; }
    void SetNextRaw(int directory, uint32_t value) { directories_[directory].nextRaw = value; }
    void SetMagic(uint16_t magic) { magic_ = magic; }

    std::vector<uint8_t> U16s(std::initializer_list<uint16_t> values) const
    {
        std::vector<uint8_t> bytes;
        for (uint16_t v : values)
            Put16(bytes, v);
        return bytes;
    }
    std::vector<uint8_t> U32s(std::initializer_list<uint32_t> values) const
    {
        std::vector<uint8_t> bytes;
        for (uint32_t v : values)
            Put32(bytes, v);
        return bytes;
    }
    std::vector<uint8_t> Rationals(std::initializer_list<std::pair<uint32_t, uint32_t>> values) const
    {
        std::vector<uint8_t> bytes;
        for (auto [numerator, denominator] : values) {
            Put32(bytes, numerator);
            Put32(bytes, denominator);
        }
        return bytes;
    }
    static std::vector<uint8_t> Ascii(const std::string &text)
    {
        std::vector<uint8_t> bytes(text.begin(), text.end());
        bytes.push_back(0);
        return bytes;
    }

    // Offset of a directory from the start of the block.
    uint32_t DirectoryOffset(int directory) const
    {
        uint32_t offset = 8;
        for (int i = 0; i < directory; ++i)
            offset += static_cast<uint32_t>(2 + 12 * directories_[i].entries.size() + 4);
        return offset;
    }

    std::vector<uint8_t> Build() const
    {
        std::vector<uint8_t> block;
        block.push_back(bigEndian_ ? 'M' : 'I');
        block.push_back(bigEndian_ ? 'M' : 'I');
        Put16(block, magic_);
        Put32(block, directories_.empty() ? 0 : 8);
        std::vector<uint8_t> extra;
        const uint32_t extraStart = DirectoryOffset(static_cast<int>(directories_.size()));
        for (const Directory &directory : directories_) {
            Put16(block, static_cast<uint16_t>(directory.entries.size()));
            for (const Entry &entry : directory.entries) {
                Put16(block, entry.tag);
                Put16(block, entry.type);
                Put32(block, entry.count);
                if (entry.raw) {
                    Put32(block, *entry.raw);
                } else if (entry.target) {
                    Put32(block, DirectoryOffset(*entry.target));
                } else if (entry.data.size() <= 4) {
                    std::vector<uint8_t> field = entry.data;
                    field.resize(4, 0);
                    block.insert(block.end(), field.begin(), field.end());
                } else {
                    Put32(block, extraStart + static_cast<uint32_t>(extra.size()));
                    extra.insert(extra.end(), entry.data.begin(), entry.data.end());
                }
            }
            if (directory.nextRaw)
                Put32(block, *directory.nextRaw);
            else
                Put32(block, directory.next ? DirectoryOffset(*directory.next) : 0);
        }
        block.insert(block.end(), extra.begin(), extra.end());
        return block;
    }

private:
    struct Entry {
        uint16_t tag;
        uint16_t type;
        uint32_t count;
        std::vector<uint8_t> data;
        std::optional<int> target;
        std::optional<uint32_t> raw;
    };
    struct Directory {
        std::vector<Entry> entries;
        std::optional<int> next;
        std::optional<uint32_t> nextRaw;
    };

    void Put16(std::vector<uint8_t> &bytes, uint16_t v) const
    {
        bytes.push_back(static_cast<uint8_t>(bigEndian_ ? v >> 8 : v));
        bytes.push_back(static_cast<uint8_t>(bigEndian_ ? v : v >> 8));
    }
    void Put32(std::vector<uint8_t> &bytes, uint32_t v) const
    {
        Put16(bytes, static_cast<uint16_t>(bigEndian_ ? v >> 16 : v));
        Put16(bytes, static_cast<uint16_t>(bigEndian_ ? v : v >> 16));
    }

    bool bigEndian_;
    uint16_t magic_ = 42;
    std::vector<Directory> directories_;
};

// A JPEG segment: marker, big-endian length counting itself, payload.
inline std::vector<uint8_t> JpegSegment(uint8_t marker, const std::vector<uint8_t> &payload)
{
    const size_t length = payload.size() + 2;
    std::vector<uint8_t> bytes{0xFF, marker, static_cast<uint8_t>(length >> 8), static_cast<uint8_t>(length)};
    bytes.insert(bytes.end(), payload.begin(), payload.end());
    return bytes;
}

inline std::vector<uint8_t> ExifApp1(const std::vector<uint8_t> &block)
{
    std::vector<uint8_t> payload{'E', 'x', 'i', 'f', 0, 0};
    payload.insert(payload.end(), block.begin(), block.end());
    return JpegSegment(0xE1, payload);
}

// Start of image, the segments, then a scan header and end of image.
inline std::vector<uint8_t> JpegWith(std::initializer_list<std::vector<uint8_t>> segments)
{
    std::vector<uint8_t> bytes{0xFF, 0xD8};
    for (const auto &segment : segments)
        bytes.insert(bytes.end(), segment.begin(), segment.end());
    const std::vector<uint8_t> tail{0xFF, 0xDA, 0x00, 0x02, 0xFF, 0xD9};
    bytes.insert(bytes.end(), tail.begin(), tail.end());
    return bytes;
}

// The segments of a JPEG between its start of image and its first scan, each whole, then
// everything from the scan on.
inline std::vector<std::vector<uint8_t>> JpegSegmentsOf(const std::vector<uint8_t> &file)
{
    std::vector<std::vector<uint8_t>> segments;
    size_t position = 2;
    while (position + 4 <= file.size() && file[position + 1] != 0xDA) {
        const size_t size =
            std::min<size_t>(2 + (file[position + 2] << 8 | file[position + 3]), file.size() - position);
        segments.emplace_back(file.begin() + static_cast<std::ptrdiff_t>(position),
                              file.begin() + static_cast<std::ptrdiff_t>(position + size));
        position += size;
    }
    segments.emplace_back(file.begin() + static_cast<std::ptrdiff_t>(std::min(position, file.size())), file.end());
    return segments;
}

inline std::vector<uint8_t> TextBytes(const std::string &text)
{
    return std::vector<uint8_t>(text.begin(), text.end());
}

// Loads the bytes as a file would be loaded.
inline void LoadBytes(TImgInfo &info, const std::vector<uint8_t> &bytes)
{
    TMemoryStream stream(bytes);
    info.LoadFromStream(stream);
}
