/*
 * Builds Paint.NET document bytes for tests by joining a hand-written header, an object graph read
 * from test data, and layer blocks. A layer block holds either raw pixels or gzip-compressed
 * chunks. Chunks turns pixels into numbered gzip members, which either ChunkedLayer overload
 * frames. Document joins the default header, one graph and the given blocks in order. Gzip runs
 * the external gzip program, so any builder that chunks throws std::runtime_error when gzip fails.
 */
#include "PdnBuilders.h"

#include "TestSupport.h"

#include <QTemporaryDir>
#include <stdexcept>

namespace pdntest {

// Writes the most significant byte first, unlike the header's length and marker: 0x01020304
// becomes 01 02 03 04.
void PutU32BE(Bytes &out, uint32_t v)
{
    out.insert(out.end(), {static_cast<uint8_t>(v >> 24), static_cast<uint8_t>(v >> 16), static_cast<uint8_t>(v >> 8),
                           static_cast<uint8_t>(v)});
}

Bytes Header(const std::string &xml, uint16_t marker)
{
    // The XML length takes three bytes and the marker after the text takes two, each written low
    // byte first.
    Bytes out = {'P',
                 'D',
                 'N',
                 '3',
                 static_cast<uint8_t>(xml.size()),
                 static_cast<uint8_t>(xml.size() >> 8),
                 static_cast<uint8_t>(xml.size() >> 16)};
    out.insert(out.end(), xml.begin(), xml.end());
    out.push_back(static_cast<uint8_t>(marker));
    out.push_back(static_cast<uint8_t>(marker >> 8));
    return out;
}

Bytes Graph(const std::string &name)
{
    return testsupport::ReadFileBytes(testsupport::DataPath("dotnet/pdn-" + name + ".bin"));
}

Bytes RawLayer(const Bytes &pixels)
{
    Bytes out = {1};
    out.insert(out.end(), pixels.begin(), pixels.end());
    return out;
}

Bytes Gzip(const Bytes &data)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("chunk");
    testsupport::WriteFileBytes(path.toStdString(), data);
    QByteArray output;
    // -n keeps the file name and time stamp out of the member, so the same input always gives the
    // same bytes; -c sends the member to the captured output.
    if (testsupport::RunProgram("gzip", {"-n", "-c", path}, &output) != 0)
        throw std::runtime_error("gzip failed");
    return Bytes(output.begin(), output.end());
}

std::vector<ChunkRecord> Chunks(const Bytes &pixels, uint32_t chunkSize)
{
    std::vector<ChunkRecord> chunks;
    // Example: 10 bytes at chunkSize 4 give chunks 0, 1 and 2 of 4, 4 and 2 bytes; empty pixels
    // give no chunks.
    for (size_t start = 0; start < pixels.size(); start += chunkSize) {
        const size_t end = std::min(pixels.size(), start + chunkSize);
        chunks.push_back(
            {static_cast<int32_t>(chunks.size()), Gzip(Bytes(pixels.begin() + start, pixels.begin() + end))});
    }
    return chunks;
}

Bytes ChunkedLayer(uint32_t chunkSize, const std::vector<ChunkRecord> &records)
{
    Bytes out = {0};
    PutU32BE(out, chunkSize);
    for (const ChunkRecord &record : records) {
        PutU32BE(out, static_cast<uint32_t>(record.number));
        PutU32BE(out, static_cast<uint32_t>(record.member.size()));
        out.insert(out.end(), record.member.begin(), record.member.end());
    }
    return out;
}

Bytes ChunkedLayer(const Bytes &pixels, uint32_t chunkSize, const std::vector<int32_t> &order)
{
    const std::vector<ChunkRecord> chunks = Chunks(pixels, chunkSize);
    std::vector<ChunkRecord> records;
    // at() throws std::out_of_range for a number with no chunk; numbers may repeat or be left out,
    // so reordered or incomplete layers can be built.
    for (int32_t number : order)
        records.push_back(chunks.at(static_cast<size_t>(number)));
    return ChunkedLayer(chunkSize, records);
}

Bytes Concat(const std::vector<Bytes> &parts)
{
    Bytes out;
    for (const Bytes &part : parts)
        out.insert(out.end(), part.begin(), part.end());
    return out;
}

Bytes Document(const std::string &graph, const std::vector<Bytes> &layerBlocks)
{
    Bytes out = Concat({Header(), Graph(graph)});
    for (const Bytes &block : layerBlocks)
        out.insert(out.end(), block.begin(), block.end());
    return out;
}

} // namespace pdntest
