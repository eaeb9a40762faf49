/*
 * Tests the icon and cursor reader by building icon files byte by byte, decoding them, and
 * checking which directory entry became the bitmap. DibEntry makes one headerless bitmap entry of
 * a single colour whose blue byte is a tag. IconFile puts such entries behind a directory. Read
 * decodes the result with an optional preferred size and returns the chosen width and tag. Further
 * tests cover the header probe, entries running past the data, a pixel comparison with icotool, a
 * size limit checked before decoding, and a directory whose entries all share one block of bytes.
 */
#include "BGRABitmap.h"
#include "BGRAReadIco.h"
#include "BmpBuilder.h"
#include "Exceptions.h"
#include "RegisterFormats.h"
#include "TestSupport.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// A headerless DIB entry of one solid colour (blue byte = tag) with an empty AND mask.
std::vector<uint8_t> DibEntry(int size, int bits, uint8_t tag)
{
    // The 40-byte info header gives twice the size as height, because an icon entry stores the
    // colour rows and then the mask rows. The fields after the bit count stay zero, so compression
    // is none.
    std::vector<uint8_t> dib;
    PutU32(dib, 40);
    PutU32(dib, static_cast<uint32_t>(size));
    PutU32(dib, static_cast<uint32_t>(size * 2));
    PutU16(dib, 1);
    PutU16(dib, static_cast<uint16_t>(bits));
    dib.resize(40, 0);
    // Depths up to 8 get a full palette of 2^bits entries in blue, green, red, reserved order,
    // each with the tag as blue. A 4-bit entry therefore has 16 of them, and any index shows the
    // tag.
    const int paletteSize = bits <= 8 ? 1 << bits : 0;
    for (int i = 0; i < paletteSize; ++i)
        dib.insert(dib.end(), {tag, 0, 0, 0});
    // Rows are padded to whole 32-bit words, so 48 pixels at 4 bits take (192 + 31) / 32 * 4 = 24
    // bytes. Paletted entries get index bytes of 0. Deeper entries repeat the tag in every byte,
    // except that at 32 bits every fourth byte is alpha 255, making the pixel opaque.
    const size_t rowSize = (static_cast<size_t>(size) * bits + 31) / 32 * 4;
    for (int y = 0; y < size; ++y)
        for (size_t i = 0; i < rowSize; ++i)
            dib.push_back(bits > 8 ? (bits == 32 && i % 4 == 3 ? 255 : tag) : 0);
    // The mask has one bit per pixel with rows padded to 4 bytes, which is 4 bytes a row for 16
    // pixels, and all bits zero so no pixel is masked out.
    dib.resize(dib.size() + static_cast<size_t>(size) * ((static_cast<size_t>(size) + 31) / 32 * 4), 0);
    return dib;
}

// Writes the 6-byte header (reserved 0, type, count) and one 16-byte directory record per entry,
// followed by the entry bytes in the same order. sizes must hold at least as many values as
// entries.
std::vector<uint8_t> IconFile(uint16_t type, const std::vector<std::vector<uint8_t>> &entries,
                              const std::vector<int> &sizes)
{
    std::vector<uint8_t> out;
    PutU16(out, 0);
    PutU16(out, type);
    PutU16(out, static_cast<uint16_t>(entries.size()));
    // Entry data starts right after the directory. With four entries the first sits at 6 + 64 =
    // 70, and each later one follows the previous one's length.
    uint32_t offset = static_cast<uint32_t>(6 + 16 * entries.size());
    for (size_t i = 0; i < entries.size(); ++i) {
        // The width and height bytes keep only the low 8 bits, so a size of 256 is written as 0.
        out.push_back(static_cast<uint8_t>(sizes[i] & 255));
        out.push_back(static_cast<uint8_t>(sizes[i] & 255));
        // Colour count, reserved, planes and bit count stay zero, so the depth the tests rely on
        // comes only from the bitmap headers.
        out.insert(out.end(), 6, 0);
        PutU32(out, static_cast<uint32_t>(entries[i].size()));
        PutU32(out, offset);
        offset += static_cast<uint32_t>(entries[i].size());
    }
    for (const auto &entry : entries)
        out.insert(out.end(), entry.begin(), entry.end());
    return out;
}

struct Choice {
    int width;
    uint8_t tag;
};

// Decodes file with both preferred dimensions set to preferred, where 0 means no preference.
// Returns the decoded width and the blue of the top-left pixel, which for DibEntry pictures is the
// chosen entry's tag.
Choice Read(const std::vector<uint8_t> &file, int preferred = 0)
{
    TMemoryStream stream(file);
    TBGRAReaderIco reader;
    reader.PreferredWidth = reader.PreferredHeight = preferred;
    TBGRABitmap bitmap;
    reader.ReadImage(&stream, &bitmap);
    return {bitmap.Width(), bitmap.GetPixelAt(0, 0).blue};
}

} // namespace

TEST(IcoReader, ChoosesTheClosestSizeAndTheDeeperOfTwoEqualSizes)
{
    // Tags 1 to 4 tell the entries apart. The two 32-pixel entries differ only in depth, 8 against
    // 32 bits.
    const auto file = IconFile(1, {DibEntry(16, 32, 1), DibEntry(32, 8, 2), DibEntry(32, 32, 3), DibEntry(48, 4, 4)},
                               {16, 32, 32, 48});
    // With no preference the largest entry, 48 pixels, is taken.
    const Choice largest = Read(file);
    EXPECT_EQ(largest.width, 48);
    EXPECT_EQ(largest.tag, 4);
    // Preferring 32 leaves two exact matches, and the 32-bit one, tag 3, must win over the 8-bit
    // one.
    const Choice preferred = Read(file, 32);
    EXPECT_EQ(preferred.width, 32);
    EXPECT_EQ(preferred.tag, 3);

    // 30 and 34 are both 2 away from 32, and the test expects the 30-pixel entry, tag 5, to win
    // the tie.
    const auto equalDistance = IconFile(1, {DibEntry(30, 8, 5), DibEntry(34, 8, 6)}, {30, 34});
    EXPECT_EQ(Read(equalDistance, 32).tag, 5);
}

TEST(IcoReader, ContentChecks)
{
    struct Case {
        const char *name;
        std::vector<uint8_t> header;
        bool ico;
        bool cur;
    };
    // Each header is the reserved word, type and entry count, little-endian. The icon reader is
    // expected to accept a cursor header too, while the cursor reader accepts only type 2.
    const std::vector<Case> cases{
        {"icon", {0, 0, 1, 0, 1, 0}, true, false},
        {"cursor", {0, 0, 2, 0, 1, 0}, true, true},
        {"no entries", {0, 0, 1, 0, 0, 0}, false, false},
        {"reserved word set", {1, 0, 1, 0, 1, 0}, false, false},
        {"type high byte", {0, 0, 1, 1, 1, 0}, false, false},
        {"short", {0, 0, 1, 0, 1}, false, false},
    };
    for (const Case &c : cases) {
        TMemoryStream stream(c.header);
        EXPECT_EQ(TBGRAReaderIco().CheckStream(&stream), c.ico) << c.name;
        // The probe must leave the stream at 0, because the cursor probe on the next line reads
        // the same stream from wherever this one stopped.
        EXPECT_EQ(stream.Position(), 0) << c.name;
        EXPECT_EQ(TBGRAReaderCur().CheckStream(&stream), c.cur) << c.name;
    }
}

TEST(IcoReader, DirectoryEntriesOutsideTheFileAreRefused)
{
    // Cutting 10 bytes off leaves the single entry's recorded length running past the end of the
    // data, which must raise an exception rather than decode.
    auto file = IconFile(1, {DibEntry(16, 24, 1)}, {16});
    file.resize(file.size() - 10);
    EXPECT_THROW(Read(file), Exception);
    // The header announces 3 entries, but only 2 bytes of the first directory record follow.
    TMemoryStream truncatedDirectory(std::vector<uint8_t>{0, 0, 1, 0, 3, 0, 16, 16});
    TBGRABitmap bitmap;
    EXPECT_THROW(TBGRAReaderIco().ReadImage(&truncatedDirectory, &bitmap), Exception);
}

// Icons assembled by icotool (DIB entries of 1, 4, 8 and 32 bits with AND masks, a 256-pixel PNG entry)
// decode to the pixels icotool extracts.
TEST(IcoReader, MatchesIcotool)
{
    RegisterImageFormats();
    QTemporaryDir dir;
    struct Picture {
        int size;
        QStringList convertArguments;
    };
    const std::vector<Picture> pictures{
        {8, {"pattern:checkerboard", "-monochrome"}},
        {16, {"-seed", "3", "plasma:", "-colors", "12"}},
        {24, {"-seed", "3", "plasma:", "-colors", "200"}},
        {32,
         {"xc:red", "-fill", "blue", "-draw", "rectangle 0,0 15,31", "-alpha", "set", "-channel", "A", "-fx", "j<8?0:1",
          "+channel"}},
        {48, {"-seed", "7", "plasma:", "-alpha", "set", "-channel", "A", "-fx", "i/w", "+channel"}},
        {256, {"-seed", "9", "plasma:", "-depth", "8"}},
    };
    // Only the 256-pixel picture is preceded by -r, so icotool stores it as PNG data while the
    // smaller pictures become bitmap entries.
    QStringList icotoolArguments{"-c", "-o", dir.filePath("icon.ico")};
    for (const Picture &p : pictures) {
        const QString png = dir.filePath(QString("p%1.png").arg(p.size));
        QStringList arguments{"-size", QString("%1x%1").arg(p.size)};
        ASSERT_EQ(testsupport::RunProgram("/usr/bin/convert", arguments + p.convertArguments + QStringList{png}), 0);
        if (p.size == 256)
            icotoolArguments << "-r";
        icotoolArguments << png;
    }
    ASSERT_EQ(testsupport::RunProgram("icotool", icotoolArguments), 0);
    const auto icon = testsupport::ReadFileBytes(dir.filePath("icon.ico").toStdString());

    // Each size is read with a preference equal to it. The result is compared with icotool's
    // extraction of the entry of that width, dumped by ImageMagick as raw 8-bit RGBA.
    for (const Picture &p : pictures) {
        TMemoryStream stream(icon);
        TBGRAReaderIco reader;
        reader.PreferredWidth = reader.PreferredHeight = p.size;
        TBGRABitmap bitmap;
        reader.ReadImage(&stream, &bitmap);
        ASSERT_EQ(bitmap.Width(), p.size);

        const QString extracted = dir.filePath(QString("x%1.png").arg(p.size));
        ASSERT_EQ(testsupport::RunProgram(
                      "icotool", {"-x", "-w", QString::number(p.size), "-o", extracted, dir.filePath("icon.ico")}),
                  0);
        QByteArray expected;
        ASSERT_EQ(testsupport::RunProgram("/usr/bin/convert", {extracted, "-depth", "8", "RGBA:-"}, &expected), 0);
        // The dump must hold exactly 4 bytes per decoded pixel before the pixels are compared one
        // by one.
        ASSERT_EQ(static_cast<size_t>(expected.size()), bitmap.PixelCount() * 4);
        for (size_t i = 0; i < bitmap.PixelCount(); ++i) {
            const TBGRAPixel px = bitmap.Data()[i];
            const auto *e = reinterpret_cast<const uint8_t *>(expected.constData()) + 4 * i;
            ASSERT_EQ(px.alpha, e[3]) << p.size << " pixel " << i;
            // Alpha is compared for every pixel, but colour only where alpha is not zero, so fully
            // transparent pixels may differ in colour.
            if (px.alpha != 0) {
                ASSERT_EQ((std::vector<int>{px.red, px.green, px.blue}), (std::vector<int>{e[0], e[1], e[2]}))
                    << p.size << " pixel " << i;
            }
        }
    }
    TMemoryStream stream(icon);
    TBGRABitmap largest;
    TBGRAReaderIco().ReadImage(&stream, &largest);
    EXPECT_EQ(largest.Width(), 256) << "no preference takes the largest";
}

// An entry's bitmap header may announce a picture far beyond what its bytes hold.
TEST(IcoReader, EntriesPastTheProcessLimitAreRefusedBeforeDecoding)
{
    BmpBuilder rle4;
    rle4.width = 2097279;
    rle4.height = 128; // colour rows and mask rows
    rle4.bits = 4;
    // Compression 2 is 4-bit run-length encoding, and its 16-entry palette follows the header.
    rle4.compression = 2;
    rle4.afterHeader.resize(16 * 4, 0);
    rle4.pixels = {4, 0x12, 0, 0, 0, 1};
    std::vector<uint8_t> dib = rle4.Build();
    // Dropping the first 14 bytes removes the file header, leaving the headerless bitmap that an
    // icon entry holds.
    dib.erase(dib.begin(), dib.begin() + 14);
    // The limit of 2^24 = 16,777,216 pixels is far below 2097279 x 128 = 268,451,712, so the
    // refusal must come from the header's dimensions and not from running out of the few run
    // bytes.
    const testsupport::PictureLimit limit(uint64_t{1} << 24);
    TMemoryStream stream(IconFile(1, {dib}, {0}));
    TBGRAReaderIco reader;
    TBGRABitmap bitmap;
    try {
        reader.ReadImage(&stream, &bitmap);
        ADD_FAILURE() << "no error";
    } catch (const Exception &e) {
        // The message gives the dimensions exactly as the bitmap header states them.
        EXPECT_STREQ(e.what(), "Image too large: 2097279 x 128");
    }
}

// Every directory entry may point at the same bytes; the container keeps the file's bytes once
// instead of a copy per entry, and the entry chosen still decodes from them.
TEST(IcoReader, EntriesSharingTheirBytesAreHeldOnce)
{
    const std::vector<uint8_t> dib = DibEntry(64, 32, 7);
    constexpr uint32_t EntryCount = 2000;
    // Entry data starts right after 2000 directory records, at 6 + 16 * 2000 = 32006, and every
    // record points there.
    const uint32_t dataOffset = 6 + 16 * EntryCount;
    std::vector<uint8_t> file;
    PutU16(file, 0);
    PutU16(file, 1);
    PutU16(file, EntryCount);
    for (uint32_t i = 0; i < EntryCount; ++i) {
        file.insert(file.end(), {64, 64, 0, 0, 0, 0, 0, 0});
        PutU32(file, static_cast<uint32_t>(dib.size()));
        PutU32(file, dataOffset);
    }
    ASSERT_EQ(file.size(), dataOffset);
    file.insert(file.end(), dib.begin(), dib.end());

    TMemoryStream stream(file);
    TIconContainer container;
    container.LoadFromStream(stream);
    ASSERT_EQ(container.Count(), static_cast<int>(EntryCount));
    // Bytes held equal the file size, so the one bitmap is counted once rather than 2000 times.
    EXPECT_EQ(container.DataBytesHeld(), file.size());
    // Decoding through the reader still yields a 64-pixel picture carrying tag 7.
    const Choice choice = Read(file);
    EXPECT_EQ(choice.width, 64);
    EXPECT_EQ(choice.tag, 7);
}
