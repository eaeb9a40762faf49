// The metadata the explorer reads for a selected JPEG, from a 5 MB file of many segments: EXIF blocks with
// thumbnails, IPTC keyword blocks and comments, as a file gathered by many programs may hold them. The file
// is read through the path the explorer takes.
#include "LittleEndianBytes.h"
#include "fpeMetadata.h"

#include <benchmark/benchmark.h>
#include <cstdint>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

constexpr size_t FileSize = 5 * 1024 * 1024;

void Append(Bytes &bytes, const Bytes &more)
{
    bytes.insert(bytes.end(), more.begin(), more.end());
}

Bytes Segment(uint8_t marker, const Bytes &payload)
{
    const size_t length = payload.size() + 2;
    Bytes bytes{0xFF, marker, static_cast<uint8_t>(length >> 8), static_cast<uint8_t>(length)};
    Append(bytes, payload);
    return bytes;
}

// IFD0 with the camera's name and a capture date, IFD1 naming a thumbnail of a start of image, a frame header
// and an end of image.
Bytes ExifSegment()
{
    const Bytes thumbnail{0xFF, 0xD8, 0xFF, 0xC0, 0, 11, 8, 0, 120, 0, 160, 1, 1, 0x11, 0, 0xFF, 0xD9};
    Bytes block{'I', 'I', 42, 0, 8, 0, 0, 0};
    const uint32_t ifd1 = 8 + 2 + 2 * 12 + 4;
    const uint32_t data = ifd1 + 2 + 2 * 12 + 4;
    PutU16(block, 2);
    const Bytes entries[2] = {{0x10, 0x01, 2, 0, 8, 0, 0, 0}, {0x03, 0x90, 2, 0, 20, 0, 0, 0}};
    Append(block, entries[0]);
    PutU32(block, data);
    Append(block, entries[1]);
    PutU32(block, data + 8);
    PutU32(block, ifd1);
    PutU16(block, 2);
    Append(block, {0x01, 0x02, 4, 0, 1, 0, 0, 0});
    PutU32(block, data + 28);
    Append(block, {0x02, 0x02, 4, 0, 1, 0, 0, 0});
    PutU32(block, static_cast<uint32_t>(thumbnail.size()));
    PutU32(block, 0);
    const std::string texts = std::string("Cam X\0\0\0", 8) + std::string("2024:05:06 07:08:09\0", 20);
    block.insert(block.end(), texts.begin(), texts.end());
    Append(block, thumbnail);
    Bytes payload{'E', 'x', 'i', 'f', 0, 0};
    Append(payload, block);
    return Segment(0xE1, payload);
}

Bytes IptcSegment()
{
    const std::string signature("Photoshop 3.0\0", 14);
    Bytes datasets;
    for (int i = 0; i < 40; ++i)
        Append(datasets, {0x1C, 2, 25, 0, 5, 'w', 'o', 'r', 'd', static_cast<uint8_t>('a' + i % 26)});
    Bytes payload(signature.begin(), signature.end());
    // Resource 0404 with an empty name, then the 32-bit size of its data, big-endian.
    Append(payload, {'8', 'B', 'I', 'M', 0x04, 0x04, 0, 0, 0, 0, static_cast<uint8_t>(datasets.size() >> 8),
                     static_cast<uint8_t>(datasets.size())});
    Append(payload, datasets);
    return Segment(0xED, payload);
}

Bytes ManySegmentsJpeg()
{
    Bytes file{0xFF, 0xD8};
    const Bytes exif = ExifSegment();
    const Bytes iptc = IptcSegment();
    const Bytes comment = Segment(0xFE, Bytes(60, 'c'));
    while (file.size() < FileSize) {
        Append(file, exif);
        Append(file, iptc);
        for (int i = 0; i < 20; ++i)
            Append(file, comment);
    }
    Append(file, {0xFF, 0xC0, 0, 11, 8, 0, 16, 0, 16, 1, 1, 0x11, 0, 0xFF, 0xD9});
    return file;
}

void ReadManySegmentsJpeg(benchmark::State &state)
{
    const std::string path = "/tmp/ferolux-bench-metadata-" + std::to_string(::getpid()) + ".jpg";
    {
        const Bytes file = ManySegmentsJpeg();
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char *>(file.data()), static_cast<std::streamsize>(file.size()));
    }
    const auto read = [&] {
        TImgInfo info;
        info.LoadMetadataFile(path);
        benchmark::DoNotOptimize(info.ContainsExif());
    };
    read();
    for (auto _ : state)
        read();
    ::unlink(path.c_str());
}

} // namespace

BENCHMARK(ReadManySegmentsJpeg)->Name("jpeg_metadata_5mb_segments/ours")->Unit(benchmark::kMillisecond);
