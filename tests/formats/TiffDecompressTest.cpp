#include "TiffDecompress.h"
#include "Exceptions.h"
#include "TiffTestSupport.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <map>
#include <random>
#include <tiffio.h>
#include <zlib.h>

using namespace tifftest;

namespace {

// Packs LZW codes of the given widths in either bit order.
std::vector<uint8_t> PackCodes(const std::vector<std::pair<unsigned, unsigned>> &codes, bool msbFirst)
{
    std::vector<uint8_t> out;
    uint64_t buffer = 0;
    unsigned held = 0;
    for (auto [code, width] : codes) {
        if (msbFirst) {
            buffer = (buffer << width) | code;
            held += width;
            while (held >= 8) {
                out.push_back(static_cast<uint8_t>(buffer >> (held - 8)));
                held -= 8;
            }
        } else {
            buffer |= uint64_t{code} << held;
            held += width;
            while (held >= 8) {
                out.push_back(static_cast<uint8_t>(buffer));
                buffer >>= 8;
                held -= 8;
            }
        }
    }
    if (held > 0)
        out.push_back(static_cast<uint8_t>(msbFirst ? buffer << (8 - held) : buffer));
    return out;
}

// An LZW encoder. The old variant writes least significant bit first and grows the width once a code that
// needs it has been assigned; the new one writes most significant bit first and grows one code earlier.
// Writers clear the table when it is full; one that does not goes on with the codes it has.
std::vector<uint8_t> EncodeLzw(const std::vector<uint8_t> &data, bool msbFirst, bool clearWhenFull)
{
    std::vector<std::pair<unsigned, unsigned>> codes;
    std::map<std::pair<unsigned, uint8_t>, unsigned> table;
    const unsigned early = msbFirst ? 1 : 0;
    unsigned width = 9, next = 258;
    codes.push_back({256, width});
    unsigned prefix = data[0];
    for (size_t i = 1; i < data.size(); ++i) {
        const auto found = table.find({prefix, data[i]});
        if (found != table.end()) {
            prefix = found->second;
            continue;
        }
        codes.push_back({prefix, width});
        if (next < 4096) {
            table[{prefix, data[i]}] = next++;
            if (next + early == 513 || next + early == 1025 || next + early == 2049)
                ++width;
        }
        if (next == 4094 && clearWhenFull) {
            codes.push_back({256, width});
            table.clear();
            next = 258;
            width = 9;
        }
        prefix = data[i];
    }
    codes.push_back({prefix, width});
    codes.push_back({257, width});
    return PackCodes(codes, msbFirst);
}

std::vector<uint8_t> OldStyleLzw(const std::vector<uint8_t> &data)
{
    return EncodeLzw(data, false, true);
}

std::vector<uint8_t> LowEntropyBytes(size_t count, unsigned seed)
{
    std::mt19937 random(seed);
    std::vector<uint8_t> data(count);
    for (auto &byte : data)
        byte = static_cast<uint8_t>(random() % 6 * 40);
    return data;
}

std::vector<uint8_t> Deflated(const std::vector<uint8_t> &data)
{
    uLongf size = compressBound(data.size());
    std::vector<uint8_t> out(size);
    compress(out.data(), &size, data.data(), data.size());
    out.resize(size);
    return out;
}

std::vector<uint8_t> Lzw(const std::vector<uint8_t> &input, size_t outputLimit = SIZE_MAX)
{
    std::vector<uint8_t> buffer;
    const std::span<const uint8_t> bytes = DecodeLzwChunk(input, buffer, outputLimit);
    return {bytes.begin(), bytes.end()};
}

std::string LzwFailure(const std::vector<uint8_t> &input)
{
    try {
        Lzw(input);
    } catch (const Exception &e) {
        return e.what();
    }
    return "";
}

} // namespace

TEST(TiffLzw, CodeJustBeingDefinedInBothBitOrders)
{
    for (bool msb : {true, false}) {
        const auto packed = PackCodes({{256, 9}, {65, 9}, {258, 9}, {257, 9}}, msb);
        EXPECT_EQ(packed[0] == 0x80, msb);
        EXPECT_EQ(Lzw(packed), (std::vector<uint8_t>{65, 65, 65})) << msb;
    }
}

TEST(TiffLzw, EndsCleanlyWithoutEndOfInformation)
{
    EXPECT_EQ(Lzw(PackCodes({{256, 9}, {1, 9}, {2, 9}, {258, 9}}, true)), (std::vector<uint8_t>{1, 2, 1, 2}));
    EXPECT_TRUE(Lzw({}).empty());
}

TEST(TiffLzw, BadCodesAreOutOfBounds)
{
    EXPECT_EQ(LzwFailure(PackCodes({{256, 9}, {256, 9}}, true)), "LZW code out of bounds");
    EXPECT_EQ(LzwFailure(PackCodes({{256, 9}, {1, 9}, {300, 9}}, true)), "LZW code out of bounds");
    EXPECT_EQ(LzwFailure(PackCodes({{256, 9}, {258, 9}}, true)), "LZW code out of bounds");
}

TEST(TiffLzw, StopsAtTheOutputLimit)
{
    const auto data = LowEntropyBytes(5000, 3);
    EXPECT_EQ(Lzw(OldStyleLzw(data), 100), std::vector<uint8_t>(data.begin(), data.begin() + 100));
}

TEST(TiffLzw, OldStyleStripGrowsAtExactPowersOfTwo)
{
    // Enough codes to pass 512, 1024 and 2048 and to fill the table twice.
    const std::vector<uint8_t> data = LowEntropyBytes(60000, 1);
    const std::vector<uint8_t> packed = OldStyleLzw(data);
    ASSERT_NE(packed[0], 0x80);
    EXPECT_EQ(Lzw(packed), data);

    TiffBuilder b;
    b.Basic(300, 200, {8}, 1).Short(259, 5).Short(277, 1).Chunks({packed});
    const TBGRABitmap bitmap = DecodeTiff(b.Build());
    EXPECT_EQ(bitmap.GetPixelAt(299, 199), BGRA(data[59999], data[59999], data[59999]));
    EXPECT_EQ(bitmap.GetPixelAt(17, 100), BGRA(data[30017], data[30017], data[30017]));
}

TEST(TiffLzw, FullTableWithoutClearGoesOnWithItsCodes)
{
    // Enough codes to fill the table and go on for as long again at twelve bits, in both variants.
    const std::vector<uint8_t> data = LowEntropyBytes(120000, 5);
    for (bool msb : {true, false}) {
        const std::vector<uint8_t> packed = EncodeLzw(data, msb, false);
        ASSERT_EQ(packed[0] == 0x80, msb);
        EXPECT_EQ(Lzw(packed), data) << msb;
    }
}

TEST(TiffLzw, ChunksSharingOneBufferEachGetExactlyTheirBytes)
{
    // One value throughout makes strings hundreds of bytes long, most of them codes just being defined;
    // the short chunk after it must not show the longer one's bytes.
    const std::vector<uint8_t> constant(200000, 7);
    const std::vector<uint8_t> mixed = LowEntropyBytes(3001, 4);
    std::vector<uint8_t> buffer;
    for (const std::vector<uint8_t> *data : {&constant, &mixed, &constant}) {
        const std::span<const uint8_t> bytes = DecodeLzwChunk(OldStyleLzw(*data), buffer);
        EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), data->begin(), data->end())) << data->size();
    }
}

TEST(TiffLzw, EveryStripLengthWrittenByLibtiffDecodesExactly)
{
    // The writer's last code may fall just before the width grows; lengths around every growth point.
    QTemporaryDir dir;
    const std::string path = dir.filePath("lzw.tif").toStdString();
    const std::vector<uint8_t> data = LowEntropyBytes(14000, 2);
    for (uint32_t length = 1; length < data.size(); length += length < 600 ? 7 : 97) {
        TIFF *tif = TIFFOpen(path.c_str(), "w");
        ASSERT_NE(tif, nullptr);
        TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, length);
        TIFFSetField(tif, TIFFTAG_IMAGELENGTH, 1);
        TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
        TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 1);
        TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
        TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_LZW);
        TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, 1);
        TIFFWriteEncodedStrip(tif, 0, const_cast<uint8_t *>(data.data()), length);
        TIFFClose(tif);
        tif = TIFFOpen(path.c_str(), "r");
        std::vector<uint8_t> raw(static_cast<size_t>(TIFFRawStripSize(tif, 0)));
        TIFFReadRawStrip(tif, 0, raw.data(), static_cast<tmsize_t>(raw.size()));
        TIFFClose(tif);
        ASSERT_EQ(raw[0], 0x80);
        EXPECT_EQ(Lzw(raw), std::vector<uint8_t>(data.begin(), data.begin() + length)) << length;
    }
}

TEST(TiffPackBits, RunsLiteralsAndNoOps)
{
    EXPECT_EQ(DecodePackBitsChunk(std::vector<uint8_t>{0xFE, 0x41, 0x02, 0x61, 0x62, 0x63, 0x80}),
              (std::vector<uint8_t>{0x41, 0x41, 0x41, 0x61, 0x62, 0x63}));
    EXPECT_TRUE(DecodePackBitsChunk({}).empty());
    EXPECT_TRUE(DecodePackBitsChunk(std::vector<uint8_t>{0x80, 0x80}).empty());
}

TEST(TiffPackBits, RunsPastTheChunkEndAreFilledWithZero)
{
    EXPECT_EQ(DecodePackBitsChunk(std::vector<uint8_t>{0x03, 0x61, 0x62}), (std::vector<uint8_t>{0x61, 0x62, 0, 0}));
    EXPECT_EQ(DecodePackBitsChunk(std::vector<uint8_t>{0x00, 0x61, 0xFD}), (std::vector<uint8_t>{0x61, 0, 0, 0, 0}));
}

// Runs of every length, far enough from the chunk's ends to be moved as whole blocks, each leaving its bytes
// and no more.
TEST(TiffPackBits, LongChunkOfMixedRuns)
{
    std::vector<uint8_t> packed, expected;
    for (int length = 1; length <= 128; ++length) {
        packed.push_back(static_cast<uint8_t>(length - 1));
        for (int i = 0; i < length; ++i) {
            packed.push_back(static_cast<uint8_t>(length + i));
            expected.push_back(static_cast<uint8_t>(length + i));
        }
        if (length >= 2) {
            packed.insert(packed.end(), {static_cast<uint8_t>(1 - length), static_cast<uint8_t>(0xFF - length)});
            expected.insert(expected.end(), static_cast<size_t>(length), static_cast<uint8_t>(0xFF - length));
        }
        packed.push_back(0x80);
    }
    EXPECT_EQ(DecodePackBitsChunk(packed), expected);
}

// Two bytes can announce 128: a small chunk of runs must not grow past what the chunk can use.
TEST(TiffPackBits, StopsAtTheLimit)
{
    std::vector<uint8_t> runs;
    for (int i = 0; i < 100; ++i)
        runs.insert(runs.end(), {0x81, 0x07});
    EXPECT_EQ(DecodePackBitsChunk(runs).size(), 12800u);
    EXPECT_EQ(DecodePackBitsChunk(runs, 300), std::vector<uint8_t>(300, 0x07));
    EXPECT_EQ(DecodePackBitsChunk(std::vector<uint8_t>{0x03, 0x61, 0x62, 0x63, 0x64}, 2),
              (std::vector<uint8_t>{0x61, 0x62}));
}

TEST(TiffInflate, GrowsPastTheGuessAndStopsAtTheLimit)
{
    const std::vector<uint8_t> data = LowEntropyBytes(50000, 4);
    const std::vector<uint8_t> packed = Deflated(data);
    const TInflateResult grown = InflateChunk(packed, 10);
    EXPECT_TRUE(grown.Success);
    EXPECT_EQ(grown.Bytes, data);
    const TInflateResult limited = InflateChunk(packed, 1 << 20, 1000);
    EXPECT_TRUE(limited.Success);
    EXPECT_EQ(limited.Bytes, std::vector<uint8_t>(data.begin(), data.begin() + 1000));
}

TEST(TiffInflate, Failures)
{
    const std::vector<uint8_t> packed = Deflated(LowEntropyBytes(5000, 5));
    const TInflateResult truncated = InflateChunk(std::span(packed).first(packed.size() / 2), 0);
    EXPECT_FALSE(truncated.Success);
    EXPECT_EQ(truncated.Message, "inflate finish failed");
    EXPECT_EQ(InflateChunk(std::vector<uint8_t>{1, 2, 3, 4}, 0).Message, "inflate finish failed");
    const TInflateResult empty = InflateChunk({}, 100);
    EXPECT_FALSE(empty.Success);
    EXPECT_EQ(empty.Message, "");

    TiffBuilder b;
    b.Basic(100, 50, {8}, 1)
        .Short(259, 8)
        .Short(277, 1)
        .Chunks({std::vector<uint8_t>(packed.begin(), packed.end() - 40)});
    EXPECT_EQ(DecodeFailure(b.Build()).rfind("inflate finish failed at position ", 0), 0u);
}

// The one-call road answers only for whole, sound data that fits its room, giving what the streaming road
// gives; anything else is left to the streaming road and its messages.
TEST(TiffWholeChunkInflate, AnswersOnlyForWholeDataThatFits)
{
    const std::vector<uint8_t> data = LowEntropyBytes(50000, 6);
    std::vector<uint8_t> packed = Deflated(data);
    WholeChunkInflater inflater;
    std::vector<uint8_t> buffer;
    const auto bytesOf = [](std::optional<std::span<const uint8_t>> result) {
        return std::vector<uint8_t>(result->begin(), result->end());
    };
    EXPECT_EQ(bytesOf(inflater.Inflate(packed, data.size(), SIZE_MAX, buffer)), data);
    // A bottom tile stored whole: the room holds it all, the caller uses its first rows.
    EXPECT_EQ(bytesOf(inflater.Inflate(packed, data.size(), 1000, buffer)),
              std::vector<uint8_t>(data.begin(), data.begin() + 1000));
    packed.push_back(0x55);
    EXPECT_EQ(bytesOf(inflater.Inflate(packed, data.size(), SIZE_MAX, buffer)), data) << "bytes after the stream";
    packed.pop_back();

    EXPECT_FALSE(inflater.Inflate(packed, data.size() - 1, SIZE_MAX, buffer)) << "more than the room";
    EXPECT_FALSE(inflater.Inflate(std::span(packed).first(packed.size() / 2), data.size(), SIZE_MAX, buffer));
    packed[packed.size() - 1] ^= 1;
    EXPECT_FALSE(inflater.Inflate(packed, data.size(), SIZE_MAX, buffer)) << "checksum";
    EXPECT_FALSE(inflater.Inflate({}, 100, SIZE_MAX, buffer));
}

// Fill order 2 reverses the bits of every stored byte, compressed data included; decompressed, the samples
// read most significant bit first.
TEST(TiffFillOrder, ReversesTheStoredBytesBeforeDecompressing)
{
    const auto reversed = [](std::vector<uint8_t> bytes) {
        for (uint8_t &byte : bytes) {
            uint8_t bits = 0;
            for (int i = 0; i < 8; ++i)
                bits = static_cast<uint8_t>(bits | ((byte >> i) & 1) << (7 - i));
            byte = bits;
        }
        return bytes;
    };
    // 12 x 2 pixels of one bit: 1011 0000 1111, then 0000 1111 0000.
    const std::vector<uint8_t> oneBitRows{0xB0, 0xF0, 0x0F, 0x00};
    const TBGRAPixel w = BGRA(255, 255, 255), b = BGRA(0, 0, 0);
    const std::vector<TBGRAPixel> oneBitPicture{w, b, w, w, b, b, b, b, w, w, w, w, b, b, b, b, w, w, w, w, b, b, b, b};
    const std::vector<uint8_t> greyRows{0x01, 0x80, 0x03, 0xFE};
    const std::vector<TBGRAPixel> greyPicture{BGRA(0x01, 0x01, 0x01), BGRA(0x80, 0x80, 0x80), BGRA(0x03, 0x03, 0x03),
                                              BGRA(0xFE, 0xFE, 0xFE)};
    struct Case {
        const char *name;
        uint32_t compression;
        uint32_t width, height, bits;
        std::vector<uint8_t> compressed; // in the usual bit order
        std::vector<TBGRAPixel> expected;
    };
    const Case cases[] = {
        {"1-bit uncompressed", 1, 12, 2, 1, oneBitRows, oneBitPicture},
        {"1-bit LZW", 5, 12, 2, 1, EncodeLzw(oneBitRows, true, true), oneBitPicture},
        {"1-bit Deflate", 8, 12, 2, 1, Deflated(oneBitRows), oneBitPicture},
        {"1-bit PackBits", 32773, 12, 2, 1, {1, 0xB0, 0xF0, 0, 0x0F, 0, 0x00}, oneBitPicture},
        {"8-bit grey LZW", 5, 2, 2, 8, EncodeLzw(greyRows, true, true), greyPicture},
    };
    for (const Case &c : cases) {
        TiffBuilder builder;
        builder.Basic(c.width, c.height, {c.bits}, 1).Short(259, c.compression).Short(266, 2).Short(277, 1);
        builder.Chunks({reversed(c.compressed)});
        const TBGRABitmap bitmap = DecodeTiff(builder.Build());
        EXPECT_EQ(std::vector<TBGRAPixel>(bitmap.Data(), bitmap.Data() + bitmap.PixelCount()), c.expected) << c.name;
    }
}
