// Loading a Paint.NET document of eight 4000 x 3000 layers stored in gzip chunks of 4 MiB, next to
// zlib inflating the same chunks alone: the floor of the work, since every pixel arrives compressed.
#include "BGRAPaintNet.h"
#include "BenchSupport.h"

#include <zlib.h>

#include <fstream>
#include <iterator>
#include <stdexcept>

namespace {

constexpr int Width = 4000, Height = 3000, LayerCount = 8;
constexpr uint32_t ChunkSize = 4 << 20;

void PutU32BE(Bytes &out, uint32_t v)
{
    out.insert(out.end(), {static_cast<uint8_t>(v >> 24), static_cast<uint8_t>(v >> 16), static_cast<uint8_t>(v >> 8),
                           static_cast<uint8_t>(v)});
}

// One gzip member, as the paint program writes each chunk.
Bytes GzipMember(const uint8_t *data, size_t size)
{
    z_stream z{};
    if (deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        throw std::runtime_error("deflateInit2 failed");
    Bytes out(deflateBound(&z, static_cast<uLong>(size)) + 32);
    z.next_in = const_cast<Bytef *>(data);
    z.avail_in = static_cast<uInt>(size);
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(out.size());
    deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

struct Document {
    std::vector<Bytes> chunks; // the gzip members of one layer, used by every layer
    Bytes file;
};

// The object graph the runtime's formatter wrote for this document (tests/data/dotnet/pdn-bench.bin),
// then the layers, every one holding the same photo-like pixels.
const Document &BenchDocument()
{
    static const Document document = [] {
        Document d;
        const Bytes pixels = MakePhotoPixels(Width, Height, 4);
        for (size_t start = 0; start < pixels.size(); start += ChunkSize)
            d.chunks.push_back(GzipMember(pixels.data() + start, std::min<size_t>(ChunkSize, pixels.size() - start)));
        const std::string xml = "<pdnImage />";
        d.file = {'P', 'D', 'N', '3', static_cast<uint8_t>(xml.size()), 0, 0};
        d.file.insert(d.file.end(), xml.begin(), xml.end());
        d.file.insert(d.file.end(), {0, 1});
        std::ifstream graph(FEROLUX_DOTNET_GRAPHS "/pdn-bench.bin", std::ios::binary);
        d.file.insert(d.file.end(), std::istreambuf_iterator<char>(graph), std::istreambuf_iterator<char>());
        for (int layer = 0; layer < LayerCount; ++layer) {
            d.file.push_back(0);
            PutU32BE(d.file, ChunkSize);
            for (size_t k = 0; k < d.chunks.size(); ++k) {
                PutU32BE(d.file, static_cast<uint32_t>(k));
                PutU32BE(d.file, static_cast<uint32_t>(d.chunks[k].size()));
                d.file.insert(d.file.end(), d.chunks[k].begin(), d.chunks[k].end());
            }
        }
        return d;
    }();
    return document;
}

void BM_PaintNetLoadOurs(benchmark::State &state)
{
    TMemoryStream stream = MemoryStreamOf(BenchDocument().file);
    for (auto _ : state) {
        stream.SetPosition(0);
        TPaintDotNetFile document;
        document.LoadFromStream(stream);
        benchmark::DoNotOptimize(document.LayerData.back().data());
    }
}

// The whole read of the viewer: load, then flatten the eight layers.
void BM_PaintNetReadOurs(benchmark::State &state)
{
    DecodeWithOurReader<TFPReaderPaintDotNet>(state, BenchDocument().file);
}

void BM_PaintNetZlib(benchmark::State &state)
{
    const Document &d = BenchDocument();
    Bytes layer(size_t{Width} * Height * 4);
    for (auto _ : state) {
        for (int i = 0; i < LayerCount; ++i) {
            size_t offset = 0;
            for (const Bytes &chunk : d.chunks) {
                z_stream z{};
                inflateInit2(&z, 15 + 16);
                z.next_in = const_cast<Bytef *>(chunk.data());
                z.avail_in = static_cast<uInt>(chunk.size());
                z.next_out = layer.data() + offset;
                z.avail_out = static_cast<uInt>(std::min<size_t>(ChunkSize, layer.size() - offset));
                inflate(&z, Z_FINISH);
                offset += z.total_out;
                inflateEnd(&z);
            }
        }
        benchmark::DoNotOptimize(layer.data());
    }
}

} // namespace

BENCHMARK(BM_PaintNetLoadOurs)->Name("pdn-4000x3000x8/ours-load")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PaintNetReadOurs)->Name("pdn-4000x3000x8/ours-read")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PaintNetZlib)->Name("pdn-4000x3000x8/zlib")->Unit(benchmark::kMillisecond);
