// TIFF files whose directories or chunks name the same bytes many times over. Run also under an allocation limit.
#include "BGRABitmap.h"
#include "BGRAReadTiff.h"
#include "CraftedStreams.h"
#include "LittleEndianBytes.h"
#include "Streams.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <zlib.h>

#if defined(__SANITIZE_ADDRESS__)
#define HEAP_COUNTED_BY_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define HEAP_COUNTED_BY_SANITIZER 1
#endif
#endif
#ifdef HEAP_COUNTED_BY_SANITIZER
#include <sanitizer/allocator_interface.h>
#else
#include <malloc.h>
#endif

namespace {

constexpr uint16_t SHORT = 3, LONG = 4, ASCII = 2;

struct Entry {
    uint16_t tag, type;
    uint32_t count, value;
};

// A little-endian TIFF: a block of shared bytes right after the header (at offset 8), then directories laid
// one after another, each pointing at the next.
class SharedBytesTiff {
public:
    explicit SharedBytesTiff(const std::vector<uint8_t> &shared) : bytes_{'I', 'I', 42, 0, 0, 0, 0, 0}
    {
        bytes_.insert(bytes_.end(), shared.begin(), shared.end());
    }

    static constexpr uint32_t SharedAt = 8;

    SharedBytesTiff &Directory(std::vector<Entry> entries)
    {
        // The header's offset of the first directory, or the previous directory's offset of the next.
        PatchU32(lastNext_ != 0 ? lastNext_ : 4, static_cast<uint32_t>(bytes_.size()));
        std::sort(entries.begin(), entries.end(), [](const Entry &a, const Entry &b) { return a.tag < b.tag; });
        PutU16(bytes_, static_cast<uint32_t>(entries.size()));
        for (const Entry &e : entries) {
            PutU16(bytes_, e.tag);
            PutU16(bytes_, e.type);
            PutU32(bytes_, e.count);
            PutU32(bytes_, e.value);
        }
        lastNext_ = bytes_.size();
        PutU32(bytes_, 0);
        return *this;
    }

    // The directory's own tables of chunk offsets and byte counts, `count` chunks all naming the shared bytes.
    std::pair<Entry, Entry> ChunksOverSharedBytes(uint16_t offsetsTag, uint16_t countsTag, uint32_t count)
    {
        const uint32_t size = static_cast<uint32_t>(bytes_.size()) - SharedAt;
        // One value lies in the entry itself.
        if (count == 1)
            return {{offsetsTag, LONG, 1, SharedAt}, {countsTag, LONG, 1, size}};
        const uint32_t offsetsAt = static_cast<uint32_t>(bytes_.size());
        for (uint32_t i = 0; i < count; ++i)
            PutU32(bytes_, SharedAt);
        const uint32_t countsAt = static_cast<uint32_t>(bytes_.size());
        for (uint32_t i = 0; i < count; ++i)
            PutU32(bytes_, size);
        return {{offsetsTag, LONG, count, offsetsAt}, {countsTag, LONG, count, countsAt}};
    }

    const std::vector<uint8_t> &Bytes() const { return bytes_; }

private:
    void PatchU32(size_t at, uint32_t value)
    {
        for (int i = 0; i < 4; ++i)
            bytes_[at + i] = static_cast<uint8_t>(value >> (8 * i));
    }

    std::vector<uint8_t> bytes_;
    size_t lastNext_ = 0;
};

// Heap bytes in use.
size_t HeapInUse()
{
#ifdef HEAP_COUNTED_BY_SANITIZER
    return __sanitizer_get_current_allocated_bytes();
#else
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
#endif
}

struct ReadOutcome {
    std::string failure;
    size_t directories = 0;
    // Heap bytes the reader still holds after the read, beyond the file itself.
    size_t held = 0;
    uint64_t walked = 0;
};

ReadOutcome Read(const std::vector<uint8_t> &file)
{
    TMemoryStream stream(file);
    TBGRABitmap bitmap;
    ReadOutcome outcome;
    const size_t before = HeapInUse();
    TBGRAReaderTiff reader;
    try {
        reader.ReadImage(&stream, &bitmap);
    } catch (const std::exception &e) {
        outcome.failure = e.what();
    }
    const size_t after = HeapInUse();
    outcome.held = after > before ? after - before : 0;
    outcome.directories = reader.Directories().size();
    outcome.walked = reader.ChunkBytesWalked();
    return outcome;
}

std::vector<Entry> GreyPicture(uint32_t width, uint32_t height, uint16_t compression)
{
    return {{256, LONG, 1, width},        {257, LONG, 1, height}, {258, SHORT, 1, 8},
            {259, SHORT, 1, compression}, {262, SHORT, 1, 1},     {277, SHORT, 1, 1}};
}

// An empty zlib stream of `blocks` empty fixed-Huffman blocks, ten bits each.
std::vector<uint8_t> EmptyDeflateBlocks(uint32_t blocks)
{
    std::vector<uint8_t> stream = {0x78, 0x01};
    std::vector<uint8_t> bits((10 * uint64_t{blocks} + 10 + 7) / 8);
    const auto set = [&](uint64_t at) { bits[at >> 3] |= static_cast<uint8_t>(1 << (at & 7)); };
    for (uint64_t block = 0; block < blocks; ++block)
        set(10 * block + 1);
    set(10 * uint64_t{blocks});
    set(10 * uint64_t{blocks} + 1);
    stream.insert(stream.end(), bits.begin(), bits.end());
    for (uint8_t byte : {0, 0, 0, 1})
        stream.push_back(byte);
    return stream;
}

} // namespace

// Directories used to keep every value they named, so that many directories naming one large array or text
// held a copy each; only the decoded directory keeps its values now.
TEST(TiffHostile, DirectoriesNamingTheSameValuesKeepNoCopies)
{
    constexpr uint32_t values = 50'000;
    std::vector<uint8_t> shared;
    for (uint32_t i = 0; i < values; ++i)
        PutU16(shared, 8);
    shared.push_back(0);
    SharedBytesTiff file(shared);
    constexpr uint32_t directories = 200;
    for (uint32_t d = 0; d < directories; ++d) {
        std::vector<Entry> entries = {{258, SHORT, values, SharedBytesTiff::SharedAt}};
        for (uint16_t tag : {269, 270, 271, 272, 285, 305, 306, 315, 316, 33432})
            entries.push_back({tag, ASCII, 2 * values + 1, SharedBytesTiff::SharedAt});
        file.Directory(entries);
    }
    // The picture decoded: one grey pixel, the first shared byte.
    std::vector<Entry> picture = GreyPicture(1, 1, 1);
    picture.push_back({273, LONG, 1, SharedBytesTiff::SharedAt});
    picture.push_back({279, LONG, 1, 1});
    file.Directory(picture);
    const ReadOutcome outcome = Read(file.Bytes());
    EXPECT_EQ(outcome.failure, "");
    EXPECT_EQ(outcome.directories, directories + 1);
    // Each directory's copies took 1.1 MB: 220 MB together.
    EXPECT_LT(outcome.held, file.Bytes().size());
}

TEST(TiffHostile, EmptyDirectoriesCostAFewBytesEach)
{
    SharedBytesTiff file({});
    constexpr uint32_t directories = 100'000;
    for (uint32_t d = 0; d < directories; ++d)
        file.Directory({});
    const ReadOutcome outcome = Read(file.Bytes());
    EXPECT_EQ(outcome.failure, "");
    EXPECT_EQ(outcome.directories, directories);
    // A whole directory record each came to 100 times the file.
    EXPECT_LT(outcome.held, 3 * file.Bytes().size());
}

// Directories laid over each other, each announcing entries up to the same far end, read those entries once each.
TEST(TiffHostile, OverlappingDirectoriesAreRefused)
{
    constexpr uint32_t directories = 1000, entries = 4000;
    // Tags read from the four-byte groups below are 0xFFFF or the low half of a next offset, all above the
    // tags the reader interprets and checks for order: hence the start.
    constexpr uint32_t start = 33'436;
    std::vector<uint8_t> file = {'I', 'I', 42, 0};
    PutU32(file, start);
    file.resize(start);
    for (uint32_t d = 0; d < directories; ++d) {
        PutU16(file, entries);
        PutU16(file, 0xFFFF);
    }
    file.resize(start + 2 + 12 * entries, 0xFF);
    for (uint32_t d = 0; d < directories; ++d)
        PutU32(file, d + 1 < directories ? start + 4 * (d + 1) : 0);
    // Read one after another, they walked four million entries over 60 KB.
    const ReadOutcome outcome = Read(file);
    EXPECT_EQ(outcome.failure.rfind("Directories overlap one another at position ", 0), 0u) << outcome.failure;
}

// Chunks that all name the same compressed bytes, or tiles far wider than the picture, cost the whole data again
// for each chunk. What the chunks read and produce together stays within a few times the file and the picture.
TEST(TiffHostile, ChunksNamingTheSameBytesWalkWithinABudget)
{
    struct Case {
        const char *name;
        std::vector<uint8_t> block;
        uint32_t width, height, chunks;
        uint16_t compression;
        uint32_t tileWidth, tileLength; // 0: one-row strips
        std::string failure;
    };
    const Case cases[] = {
        // A thousand one-row strips over 64 KB of PackBits no-ops walked 64 MB and drew nothing.
        {"packbits no-ops", std::vector<uint8_t>(64 << 10, 0x80), 1, 1000, 1000, 32773, 0, 0,
         "Strips hold far more data than the picture needs"},
        {"empty deflate blocks", EmptyDeflateBlocks(50'000), 1, 1000, 1000, 8, 0, 0,
         "Strips hold far more data than the picture needs"},
        // Tiles of 2^20 x 128 pixels over one stream of 128 MiB: each tile inflated into a buffer of that size.
        {"wide tiles", ZerosInZlib(128), 1, 128 * 20, 20, 8, 1 << 20, 128,
         "Tiles hold far more data than the picture needs"},
        // A small picture in one large tile, and strips of one row sharing their bytes, as writers make them.
        {"small picture in a large tile", ZerosInZlib(4), 1, 1, 1, 8, 2048, 2048, ""},
        {"strips sharing their bytes", std::vector<uint8_t>{0xC1, 7}, 2, 1000, 1000, 32773, 0, 0, ""},
    };
    for (const Case &c : cases) {
        SharedBytesTiff file(c.block);
        std::vector<Entry> entries = GreyPicture(c.width, c.height, c.compression);
        const auto [offsets, counts] = c.tileWidth ? file.ChunksOverSharedBytes(324, 325, c.chunks)
                                                   : file.ChunksOverSharedBytes(273, 279, c.chunks);
        entries.push_back(offsets);
        entries.push_back(counts);
        if (c.tileWidth) {
            entries.push_back({322, LONG, 1, c.tileWidth});
            entries.push_back({323, LONG, 1, c.tileLength});
        } else {
            entries.push_back({278, LONG, 1, 1});
        }
        file.Directory(entries);
        const ReadOutcome outcome = Read(file.Bytes());
        if (c.failure.empty()) {
            EXPECT_EQ(outcome.failure, "") << c.name;
            continue;
        }
        EXPECT_EQ(outcome.failure.rfind(c.failure + " at position ", 0), 0u) << c.name << ": " << outcome.failure;
        const uint64_t pictureBytes = uint64_t{c.width} * c.height;
        EXPECT_LE(outcome.walked, 4 * (file.Bytes().size() + pictureBytes) + (16 << 20)) << c.name;
    }
}
