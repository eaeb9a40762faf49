// RGB TIFF pictures in every common compression, in strips and in tiles, and 16-bit ones with LZW and the
// predictor, decoded to RGBA by the program's reader, by libtiff's RGBA interface and by libtiff's plain chunk reads
// plus a conversion (libtiff's RGBA interface does work of its own on top of decompressing).
#include "BGRAReadTiff.h"
#include "BenchSupport.h"
#include "CraftedStreams.h"
#include "LittleEndianBytes.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <tiffio.h>
#include <unistd.h>
#include <zlib.h>

namespace {

// A 3840 × 2160 frame in 256-pixel tiles: 15 tiles across exactly, and 9 tile rows down, the last
// holding only 2160 - 2048 = 112 picture rows.
constexpr int Width = 3840;
constexpr int Height = 2160;
constexpr int TileSide = 256;

// `bitsPerSample` defaults to 8; only the two 16-bit cases set it.
struct TiffCase {
    const char *name;
    uint16_t compression;
    uint16_t predictor;
    bool tiled;
    int bitsPerSample = 8;
};

// The order here is the index used by `Picture`; index 0, `tiff_lzw_predictor`, is also the
// picture of the `ours-loader` benchmark.
constexpr TiffCase Cases[] = {
    {"tiff_lzw_predictor", COMPRESSION_LZW, PREDICTOR_HORIZONTAL, false},
    {"tiff_lzw_predictor_tiles", COMPRESSION_LZW, PREDICTOR_HORIZONTAL, true},
    {"tiff_deflate", COMPRESSION_ADOBE_DEFLATE, PREDICTOR_NONE, false},
    {"tiff_deflate_tiles", COMPRESSION_ADOBE_DEFLATE, PREDICTOR_NONE, true},
    {"tiff_packbits", COMPRESSION_PACKBITS, PREDICTOR_NONE, false},
    {"tiff_packbits_tiles", COMPRESSION_PACKBITS, PREDICTOR_NONE, true},
    {"tiff_none", COMPRESSION_NONE, PREDICTOR_NONE, false},
    {"tiff_none_tiles", COMPRESSION_NONE, PREDICTOR_NONE, true},
    {"tiff16_lzw_predictor", COMPRESSION_LZW, PREDICTOR_HORIZONTAL, false, 16},
    {"tiff16_lzw_predictor_tiles", COMPRESSION_LZW, PREDICTOR_HORIZONTAL, true, 16},
};
constexpr int CaseCount = static_cast<int>(std::size(Cases));

// Copies each tile out of the packed picture into a zeroed buffer and encodes it; rows past the
// bottom edge stay zero, so the last row of tiles carries 112 picture rows and 144 rows of
// padding.
void WriteTiles(TIFF *tiff, const Bytes &pixels, size_t pixelBytes)
{
    Bytes tile(static_cast<size_t>(TileSide) * TileSide * pixelBytes);
    for (int ty = 0; ty < Height; ty += TileSide)
        for (int tx = 0; tx < Width; tx += TileSide) {
            // Clearing before each tile keeps the padding of a partial tile from holding rows left
            // over from the tile before.
            std::fill(tile.begin(), tile.end(), 0);
            for (int y = 0; y < TileSide && ty + y < Height; ++y) {
                // The picture width divides evenly into tiles, so `columns` is always 256 here;
                // the minimum still holds if the width changes.
                const int columns = std::min(TileSide, Width - tx);
                std::memcpy(tile.data() + static_cast<size_t>(y) * TileSide * pixelBytes,
                            pixels.data() + (static_cast<size_t>(ty + y) * Width + tx) * pixelBytes,
                            static_cast<size_t>(columns) * pixelBytes);
            }
            // `TIFFComputeTile` turns the tile's top-left pixel into libtiff's tile number.
            TIFFWriteEncodedTile(tiff, TIFFComputeTile(tiff, tx, ty, 0, 0), tile.data(),
                                 static_cast<tmsize_t>(tile.size()));
        }
}

// The photo at 16 bits per sample, in the machine's byte order as libtiff takes it. The low bytes are noise,
// as in a camera's raw development, so the LZW strings stay short.
Bytes SixteenBitPixels(const Bytes &eightBit)
{
    Bytes wide(eightBit.size() * 2);
    uint32_t state = 2463534242u;
    // Each 8-bit sample becomes the high byte of its 16-bit sample and one byte of the
    // shift-and-xor generator becomes the low byte.
    for (size_t i = 0; i < eightBit.size(); ++i) {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        // For example, an 8-bit sample 0x7F and a generator byte 0x3C give the sample 0x7F3C.
        const uint16_t sample = static_cast<uint16_t>(eightBit[i] << 8 | (state & 0xFF));
        std::memcpy(wide.data() + 2 * i, &sample, 2);
    }
    return wide;
}

// libtiff writes to a file; the bytes are read back into memory and the file removed.
Bytes EncodeTiff(const TiffCase &c)
{
    // Both pixel sets are built on first use and shared by every case: 3840 × 2160 × 3 =
    // 24,883,200 bytes at 8 bits and twice that at 16.
    static const Bytes pixels8 = MakePhotoPixels(Width, Height, 3);
    static const Bytes pixels16 = SixteenBitPixels(pixels8);
    const Bytes &pixels = c.bitsPerSample == 16 ? pixels16 : pixels8;
    // Three samples per pixel: 3 bytes at 8 bits, 6 at 16.
    const size_t pixelBytes = static_cast<size_t>(c.bitsPerSample / 8) * 3;
    // `mkstemp` replaces the six X's and creates the file; the descriptor is closed at once
    // because `TIFFOpen` opens the file again by name.
    char path[] = "/tmp/tiffbenchXXXXXX";
    const int descriptor = mkstemp(path);
    if (descriptor < 0)
        throw std::runtime_error("no temporary file");
    close(descriptor);
    TIFF *tiff = TIFFOpen(path, "w");
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, Width);
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, Height);
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 3);
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, c.bitsPerSample);
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tiff, TIFFTAG_COMPRESSION, c.compression);
    // The predictor tag is written only when one is used.
    if (c.predictor != PREDICTOR_NONE)
        TIFFSetField(tiff, TIFFTAG_PREDICTOR, c.predictor);
    if (c.tiled) {
        TIFFSetField(tiff, TIFFTAG_TILEWIDTH, TileSide);
        TIFFSetField(tiff, TIFFTAG_TILELENGTH, TileSide);
        WriteTiles(tiff, pixels, pixelBytes);
    } else {
        // Letting libtiff pick the rows per strip; the tag has to be set before the first scanline
        // is written.
        TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, TIFFDefaultStripSize(tiff, 0));
        // Scanlines go in order from the top; `TIFFWriteScanline` takes a non-const buffer, hence
        // the cast.
        for (int y = 0; y < Height; ++y)
            TIFFWriteScanline(tiff, const_cast<uint8_t *>(pixels.data()) + static_cast<size_t>(y) * Width * pixelBytes,
                              static_cast<uint32_t>(y), 0);
    }
    // Closing writes the directory and flushes the data, so it must come before the file is read
    // back.
    TIFFClose(tiff);
    std::ifstream in(path, std::ios::binary);
    Bytes file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::remove(path);
    return file;
}

const Bytes &Picture(int index)
{
    // The first call encodes all ten cases; later calls return the stored files.
    static std::vector<Bytes> pictures;
    if (pictures.empty())
        for (const TiffCase &c : Cases)
            pictures.push_back(EncodeTiff(c));
    return pictures[static_cast<size_t>(index)];
}

// libtiff reading from memory.
struct MemoryFile {
    const Bytes *bytes;
    toff_t position = 0;
};

TIFF *OpenInMemory(MemoryFile &file)
{
    const auto handle = static_cast<thandle_t>(&file);
    // Mode "rm" opens for reading without memory mapping; the map callback returns 0 in any case.
    return TIFFClientOpen(
        "memory", "rm", handle,
        [](thandle_t h, void *data, tmsize_t size) -> tmsize_t {
            auto *f = static_cast<MemoryFile *>(h);
            // The count is clamped to what remains after the position: with 100 bytes and position
            // 90, a request for 20 gives 10, and a position at or past the end gives 0.
            const auto count = static_cast<tmsize_t>(std::min<toff_t>(
                static_cast<toff_t>(size), f->bytes->size() - std::min<toff_t>(f->position, f->bytes->size())));
            std::memcpy(data, f->bytes->data() + f->position, static_cast<size_t>(count));
            f->position += static_cast<toff_t>(count);
            return count;
        },
        [](thandle_t, void *, tmsize_t) -> tmsize_t { return 0; },
        [](thandle_t h, toff_t offset, int whence) -> toff_t {
            auto *f = static_cast<MemoryFile *>(h);
            // `SEEK_SET` and `SEEK_CUR` move as usual; any other `whence` is counted from the end
            // of the buffer.
            if (whence == SEEK_SET)
                f->position = offset;
            else if (whence == SEEK_CUR)
                f->position += offset;
            else
                f->position = f->bytes->size() + offset;
            return f->position;
        },
        [](thandle_t) { return 0; }, [](thandle_t h) -> toff_t { return static_cast<MemoryFile *>(h)->bytes->size(); },
        [](thandle_t, void **, toff_t *) { return 0; }, [](thandle_t, void *, toff_t) {});
}

// Each timed decode opens the file from memory and has libtiff's RGBA interface fill a 3840 × 2160
// raster of 32-bit pixels, failing with an exception if libtiff reports an error.
void DecodeWithLibtiffRgba(benchmark::State &state, int index)
{
    const Bytes &file = Picture(index);
    TimeDecodes(state, [&] {
        MemoryFile memory{&file};
        TIFF *tiff = OpenInMemory(memory);
        std::vector<uint32_t> raster(static_cast<size_t>(Width) * Height);
        // `ORIENTATION_TOPLEFT` asks for the first row at the top, as the other decoders lay out
        // their output.
        if (!TIFFReadRGBAImageOriented(tiff, Width, Height, raster.data(), ORIENTATION_TOPLEFT, 0))
            throw std::runtime_error("libtiff failed");
        TIFFClose(tiff);
        benchmark::DoNotOptimize(raster.data());
    });
}

// Copies three 8-bit samples per pixel and adds an opaque alpha of 255.
void ExpandRgbRow(const uint8_t *in, uint8_t *out, int count)
{
    for (int x = 0; x < count; ++x, in += 3, out += 4) {
        out[0] = in[0];
        out[1] = in[1];
        out[2] = in[2];
        out[3] = 255;
    }
}

// libtiff hands 16-bit samples over in the machine's byte order; the high bytes make the pixel.
void ExpandRgb16Row(const uint8_t *in, uint8_t *out, int count)
{
    for (int x = 0; x < count; ++x, in += 6, out += 4) {
        uint16_t samples[3];
        // Copying the six bytes into an array reads the samples without assuming the input is
        // aligned; keeping the high byte turns 0x7F3C into 0x7F.
        std::memcpy(samples, in, 6);
        out[0] = static_cast<uint8_t>(samples[0] >> 8);
        out[1] = static_cast<uint8_t>(samples[1] >> 8);
        out[2] = static_cast<uint8_t>(samples[2] >> 8);
        out[3] = 255;
    }
}

// libtiff decompresses (and undoes the predictor); the conversion to RGBA is a plain row loop.
void DecodeWithLibtiffChunks(benchmark::State &state, int index)
{
    const Bytes &file = Picture(index);
    const bool sixteenBit = Cases[index].bitsPerSample == 16;
    const auto expand = sixteenBit ? ExpandRgb16Row : ExpandRgbRow;
    const size_t pixelBytes = sixteenBit ? 6 : 3;
    TimeDecodes(state, [&] {
        MemoryFile memory{&file};
        TIFF *tiff = OpenInMemory(memory);
        Bytes rgba(static_cast<size_t>(Width) * Height * 4);
        // A tile read always fills a whole 256 × 256 tile; only `columns` pixels of each row and
        // only rows above the picture's bottom are converted, so the padding is dropped.
        if (TIFFIsTiled(tiff)) {
            Bytes tile(static_cast<size_t>(TIFFTileSize(tiff)));
            for (int ty = 0; ty < Height; ty += TileSide)
                for (int tx = 0; tx < Width; tx += TileSide) {
                    TIFFReadEncodedTile(tiff, TIFFComputeTile(tiff, tx, ty, 0, 0), tile.data(),
                                        static_cast<tmsize_t>(tile.size()));
                    const int columns = std::min(TileSide, Width - tx);
                    for (int y = 0; y < TileSide && ty + y < Height; ++y)
                        expand(tile.data() + static_cast<size_t>(y) * TileSide * pixelBytes,
                               rgba.data() + (static_cast<size_t>(ty + y) * Width + tx) * 4, columns);
                }
        } else {
            // Strip s starts at picture row s × `rowsPerStrip`, which places each converted strip.
            uint32_t rowsPerStrip = 0;
            TIFFGetFieldDefaulted(tiff, TIFFTAG_ROWSPERSTRIP, &rowsPerStrip);
            Bytes strip(static_cast<size_t>(TIFFStripSize(tiff)));
            for (uint32_t s = 0; s < TIFFNumberOfStrips(tiff); ++s) {
                const tmsize_t size = TIFFReadEncodedStrip(tiff, s, strip.data(), static_cast<tmsize_t>(strip.size()));
                // The row count comes from the bytes actually decoded, so a shorter last strip
                // converts only its own rows; an 8-bit row is 3840 × 3 = 11,520 bytes, so 23,040
                // bytes give 2 rows.
                const int rows = static_cast<int>(size / (Width * pixelBytes));
                for (int y = 0; y < rows; ++y)
                    expand(strip.data() + static_cast<size_t>(y) * Width * pixelBytes,
                           rgba.data() + (static_cast<size_t>(s * rowsPerStrip + y) * Width) * 4, Width);
            }
        }
        TIFFClose(tiff);
        benchmark::DoNotOptimize(rgba.data());
    });
}

// Files made to cost far more than their size: many directories naming one BitsPerSample array, one-row strips
// all naming one chunk of PackBits no-ops, and tiles far wider than their one-pixel-wide picture, all naming one
// zlib stream of 1 GiB of zeros.
struct HostileEntry {
    uint16_t tag, type;
    uint32_t count, value;
};

// A little-endian file: the shared block at offset 8, then `copies` directories of the same entries in a chain.
// Entries naming offset 0 of a table of `tableCount` LONGs get one table of offsets (all 8) and one of byte counts.
Bytes HostileTiff(const Bytes &shared, std::vector<HostileEntry> entries, uint32_t copies, uint32_t tableCount = 0,
                  uint16_t offsetsTag = 0)
{
    // Little-endian header with a zero first-directory offset, filled in once the directories'
    // start is known.
    Bytes file = {'I', 'I', 42, 0};
    PutU32(file, 0);
    file.insert(file.end(), shared.begin(), shared.end());
    if (tableCount != 0) {
        // The offsets entry points at the table about to be written, whose offset is the file's
        // size before it.
        entries.push_back({offsetsTag, TIFF_LONG, tableCount, static_cast<uint32_t>(file.size())});
        for (uint32_t i = 0; i < tableCount; ++i)
            PutU32(file, 8);
        entries.push_back({static_cast<uint16_t>(offsetsTag == TIFFTAG_STRIPOFFSETS ? TIFFTAG_STRIPBYTECOUNTS
                                                                                    : TIFFTAG_TILEBYTECOUNTS),
                           TIFF_LONG, tableCount, static_cast<uint32_t>(file.size())});
        for (uint32_t i = 0; i < tableCount; ++i)
            PutU32(file, static_cast<uint32_t>(shared.size()));
    }
    // Directory entries must be in ascending tag order, so the added table entries are sorted in
    // with the rest.
    std::sort(entries.begin(), entries.end(), [](const auto &a, const auto &b) { return a.tag < b.tag; });
    const uint32_t start = static_cast<uint32_t>(file.size());
    std::memcpy(file.data() + 4, &start, 4);
    // A directory is a 2-byte count, 12 bytes per entry and a 4-byte link to the next; one entry
    // gives 18 bytes.
    const uint32_t directorySize = 2 + 12 * static_cast<uint32_t>(entries.size()) + 4;
    for (uint32_t d = 0; d < copies; ++d) {
        PutU16(file, static_cast<uint32_t>(entries.size()));
        for (const HostileEntry &e : entries) {
            PutU16(file, e.tag);
            PutU16(file, e.type);
            PutU32(file, e.count);
            PutU32(file, e.value);
        }
        // Each directory links to the next at a fixed stride, and the last links to 0 to end the
        // chain.
        PutU32(file, d + 1 < copies ? start + (d + 1) * directorySize : 0);
    }
    return file;
}

// The tags of a one-pixel-wide picture of one 8-bit sample per pixel, `height` rows tall, in the
// given compression.
std::vector<HostileEntry> OnePixelWideGrey(uint32_t height, uint16_t compression)
{
    return {{TIFFTAG_IMAGEWIDTH, TIFF_LONG, 1, 1},     {TIFFTAG_IMAGELENGTH, TIFF_LONG, 1, height},
            {TIFFTAG_BITSPERSAMPLE, TIFF_SHORT, 1, 8}, {TIFFTAG_COMPRESSION, TIFF_SHORT, 1, compression},
            {TIFFTAG_PHOTOMETRIC, TIFF_SHORT, 1, 1},   {TIFFTAG_SAMPLESPERPIXEL, TIFF_SHORT, 1, 1}};
}

struct HostileCase {
    const char *name;
    Bytes (*make)();
};

const HostileCase HostileCases[] = {
    {"tiff_hostile_directories_sharing_bitspersample",
     [] {
         // 500,000 SHORTs fill 1,000,000 bytes, too many for the entry itself, so the entry's
         // value 8 is the offset of the shared block, and all 1000 directories name it.
         const Bytes values(2 * 500'000, 0);
         return HostileTiff(values, {{TIFFTAG_BITSPERSAMPLE, TIFF_SHORT, 500'000, 8}}, 1000);
     }},
    {"tiff_hostile_strips_over_packbits_noops",
     [] {
         // One row per strip gives 100,000 strips, each naming the whole 1,000,000-byte block of
         // 0x80 bytes, which PackBits treats as no-ops, for one byte of picture per strip.
         std::vector<HostileEntry> entries = OnePixelWideGrey(100'000, COMPRESSION_PACKBITS);
         entries.push_back({TIFFTAG_ROWSPERSTRIP, TIFF_LONG, 1, 1});
         return HostileTiff(Bytes(1'000'000, 0x80), entries, 1, 100'000, TIFFTAG_STRIPOFFSETS);
     }},
    {"tiff_hostile_wide_tiles_over_one_stream",
     [] {
         // 1024 × 200 rows in tiles 1024 rows tall give 200 tiles, one across; each tile of 2^20 ×
         // 1024 one-byte pixels would be 1 GiB, and each names the same zlib stream.
         std::vector<HostileEntry> entries = OnePixelWideGrey(1024 * 200, COMPRESSION_ADOBE_DEFLATE);
         entries.push_back({TIFFTAG_TILEWIDTH, TIFF_LONG, 1, 1 << 20});
         entries.push_back({TIFFTAG_TILELENGTH, TIFF_LONG, 1, 1024});
         return HostileTiff(ZerosInZlib(1024), entries, 1, 200, TIFFTAG_TILEOFFSETS);
     }},
};
constexpr int HostileCaseCount = static_cast<int>(std::size(HostileCases));

const Bytes &HostileFile(int index)
{
    // Each file is built on its first use; an empty buffer marks one not yet built.
    static std::vector<Bytes> files(HostileCaseCount);
    Bytes &file = files[static_cast<size_t>(index)];
    if (file.empty())
        file = HostileCases[index].make();
    return file;
}

// Ours ends with a picture or with its message; either is a finished read.
void ReadHostileWithOurReader(benchmark::State &state, int index)
{
    // The stream is built once, outside the timed work, and each decode rewinds it to the start.
    TMemoryStream stream = MemoryStreamOf(HostileFile(index));
    TimeDecodes(state, [&] {
        stream.SetPosition(0);
        TBGRABitmap bitmap;
        // A rejected file counts as a finished read, so the reader's exception is dropped.
        try {
            TBGRAReaderTiff().ReadImage(&stream, &bitmap);
        } catch (const std::exception &) {
        }
        benchmark::DoNotOptimize(bitmap.Data());
    });
}

// libtiff walks every directory, then decodes each chunk of the last one as far as a chunk of the picture's own
// width needs (a whole 2^20-pixel-wide tile would take 1 GiB a tile).
void ReadHostileWithLibtiff(benchmark::State &state, int index)
{
    const Bytes &file = HostileFile(index);
    TimeDecodes(state, [&] {
        MemoryFile memory{&file};
        TIFF *tiff = OpenInMemory(memory);
        // When libtiff refuses to open the file, the decode ends there and still counts.
        if (!tiff)
            return;
        // Walks to the last directory in the chain, 1000 of them for the first hostile file.
        while (TIFFReadDirectory(tiff)) {
        }
        uint32_t width = 0, rows = 0;
        TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &width);
        const bool tiled = TIFFIsTiled(tiff);
        TIFFGetFieldDefaulted(tiff, tiled ? TIFFTAG_TILELENGTH : TIFFTAG_ROWSPERSTRIP, &rows);
        // A chunk of the picture's own width: 1 × 1024 bytes for the wide tiles and 1 × 1 for the
        // one-row strips, capped at 64 MiB; a zero width or row count leaves it empty and skips
        // the reads.
        Bytes chunk(std::min<size_t>(size_t{width} * rows, 64 << 20));
        const uint32_t chunks = tiled ? TIFFNumberOfTiles(tiff) : TIFFNumberOfStrips(tiff);
        for (uint32_t k = 0; k < chunks && !chunk.empty(); ++k) {
            const tmsize_t size = static_cast<tmsize_t>(chunk.size());
            // Each read decodes only as many bytes as `chunk` holds; passing its result to
            // `DoNotOptimize` keeps the call from being dropped.
            benchmark::DoNotOptimize(tiled ? TIFFReadEncodedTile(tiff, k, chunk.data(), size)
                                           : TIFFReadEncodedStrip(tiff, k, chunk.data(), size));
        }
        TIFFClose(tiff);
    });
}

} // namespace

void RegisterTiffBenchmarks()
{
    // Silences libtiff's warnings before any benchmark reads a file.
    TIFFSetWarningHandler(nullptr);
    for (int index = 0; index < CaseCount; ++index) {
        const std::string name = Cases[index].name;
        benchmark::RegisterBenchmark((name + "/ours").c_str(), [index](benchmark::State &state) {
            DecodeWithOurReader<TBGRAReaderTiff>(state, Picture(index));
        })->Unit(benchmark::kMillisecond);
        // The extra `index` argument is passed on to the decode function each time the benchmark
        // runs.
        benchmark::RegisterBenchmark((name + "/libtiff-rgba").c_str(), DecodeWithLibtiffRgba, index)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark((name + "/libtiff-chunks").c_str(), DecodeWithLibtiffChunks, index)
            ->Unit(benchmark::kMillisecond);
    }
    benchmark::RegisterBenchmark("tiff_lzw_predictor/ours-loader", [](benchmark::State &state) {
        // Index 0 is `tiff_lzw_predictor`, so this depends on the order of `Cases`.
        LoadThroughUniversalDrawer(state, Picture(0));
    })->Unit(benchmark::kMillisecond);
    // Silences libtiff's error messages, which the hostile files bring out in large numbers.
    TIFFSetErrorHandler(nullptr);
    for (int index = 0; index < HostileCaseCount; ++index) {
        const std::string name = HostileCases[index].name;
        benchmark::RegisterBenchmark((name + "/ours").c_str(), ReadHostileWithOurReader, index)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark((name + "/libtiff").c_str(), ReadHostileWithLibtiff, index)
            ->Unit(benchmark::kMillisecond);
    }
}
