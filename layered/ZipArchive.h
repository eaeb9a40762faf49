#pragma once

#include "Streams.h"

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

struct zip;

// A ZIP archive read over libzip straight from the caller's stream, from the stream's position on,
// without copying the file. Members are inflated only when read, never past their declared size.
// Failures raise Exception with libzip's own text.
class ZipArchiveReader {
public:
    struct Entry {
        std::string name;
        uint64_t index = 0;
        // The uncompressed size the archive declares.
        uint64_t size = 0;
        uint64_t compressedSize = 0;
    };

    // The stream stays the caller's and must outlive the reader. Entries whose compressed data
    // together exceed the archive overlap one another: such an archive is refused as inconsistent.
    explicit ZipArchiveReader(TStream &stream);
    ~ZipArchiveReader();
    ZipArchiveReader(const ZipArchiveReader &) = delete;
    ZipArchiveReader &operator=(const ZipArchiveReader &) = delete;

    const std::vector<Entry> &Entries() const { return entries_; }
    // The bytes from the archive's start to the end of the stream.
    uint64_t ArchiveSize() const;
    // The first `limit` bytes of the member (all of them when it is shorter).
    std::vector<uint8_t> Read(const Entry &entry, uint64_t limit) const;

private:
    struct StreamSource;
    std::unique_ptr<StreamSource> source_;
    zip *archive_ = nullptr;
    std::vector<Entry> entries_;
};

// A ZIP archive of the members in the given order, each stored without compression.
std::vector<uint8_t> WriteStoredZipArchive(const std::vector<std::pair<std::string, std::vector<uint8_t>>> &members);
