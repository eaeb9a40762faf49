#pragma once

// Paint.NET documents for the tests, put together from real parts: the object graph written by the
// runtime's binary formatter (tests/data/dotnet/pdn-*.bin), layer pixels as given (ImageMagick's raw
// BGRA output in the comparisons) and chunks compressed by the gzip program. Only the header and the
// block framing are written here, from the file layout.

#include <cstdint>
#include <string>
#include <vector>

namespace pdntest {

using Bytes = std::vector<uint8_t>;

// "PDN3", the XML header's 24-bit length and text, the serialization marker.
Bytes Header(const std::string &xml = "<pdnImage width=\"1\" height=\"1\" layers=\"1\" />", uint16_t marker = 256);
// The committed object graph tests/data/dotnet/pdn-NAME.bin.
Bytes Graph(const std::string &name);
// Flag 1 and the bytes.
Bytes RawLayer(const Bytes &pixels);
// One gzip member of the bytes, as `gzip -n` writes it.
Bytes Gzip(const Bytes &data);

struct ChunkRecord {
    int32_t number;
    Bytes member; // the gzip member (or any bytes standing for one)
};
// The chunks of `pixels` at most `chunkSize` bytes each, gzipped, numbered from 0.
std::vector<ChunkRecord> Chunks(const Bytes &pixels, uint32_t chunkSize);
// Flag 0, the maximum chunk size and the records as given, each with its number and size.
Bytes ChunkedLayer(uint32_t chunkSize, const std::vector<ChunkRecord> &records);
// The pixels chunked and stored in the given order of chunk numbers.
Bytes ChunkedLayer(const Bytes &pixels, uint32_t chunkSize, const std::vector<int32_t> &order);

// A document of the header, a graph and layer blocks.
Bytes Document(const std::string &graph, const std::vector<Bytes> &layerBlocks);
Bytes Concat(const std::vector<Bytes> &parts);

void PutU32BE(Bytes &out, uint32_t v);

} // namespace pdntest
