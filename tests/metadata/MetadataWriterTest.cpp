/*
 * Tests the EXIF and IPTC writers at the byte level. Each test fills a TImgInfo and writes one
 * JPEG segment into a memory stream. It then either compares the segment with bytes built by hand,
 * or walks it with WrittenTiffBlock to check directory order, offsets, alignment and what the
 * writer leaves out. Most tests also load the written segment with the library's own reader and
 * check that the values come back. Other cases cover the segment length field, IPTC dataset size
 * encodings, and the error messages for unsupported formats and oversized data.
 */
#include "ExifTestSupport.h"
#include "IptcTestSupport.h"
#include "TagTestSupport.h"
#include "fpeExifReadWrite.h"
#include "fpeIptcReadWrite.h"

#include <gtest/gtest.h>
#include <map>

namespace {

using Bytes = iptctest::Bytes;
using iptctest::Dataset;
using iptctest::operator+;
using iptctest::PhotoshopSignature;
using iptctest::Text;
using iptctest::U16BE;
using iptctest::U32BE;

// ---------------------------------------------------------------------------- reading back what was written

struct WrittenEntry {
    // One 12-byte directory entry as stored: tag, type, count, and the value-or-offset field read
    // as a 32-bit number in the block's byte order.
    uint16_t tag = 0;
    uint16_t type = 0;
    uint32_t count = 0;
    // Holds the value itself when it fits in four bytes, and otherwise its offset from the start
    // of the TIFF header.
    uint32_t value = 0;
};

struct WrittenDirectory {
    std::vector<WrittenEntry> entries;
    // Offset of the next directory in the chain. 0 ends the chain.
    uint32_t next = 0;

    // Returns the first entry with the tag, or nullptr when the directory has none.
    const WrittenEntry *Find(uint16_t tag) const
    {
        for (const WrittenEntry &entry : entries)
            if (entry.tag == tag)
                return &entry;
        return nullptr;
    }
    std::vector<uint16_t> Tags() const
    {
        std::vector<uint16_t> tags;
        for (const WrittenEntry &entry : entries)
            tags.push_back(entry.tag);
        return tags;
    }
};

// The TIFF block of an EXIF APP1 segment, walked the plain way.
class WrittenTiffBlock {
public:
    // The first 10 bytes are skipped: 2 marker bytes, 2 length bytes and the six-byte "Exif"
    // header with its two zeros. Indices into block_ are then relative to the TIFF header, as the
    // stored offsets are.
    explicit WrittenTiffBlock(const Bytes &segment) : block_(segment.begin() + 10, segment.end())
    {
        // Only the first byte is checked: 'M' means big-endian, and anything else is read as
        // little-endian.
        bigEndian_ = block_.at(0) == 'M';
    }

    bool BigEndian() const { return bigEndian_; }
    uint16_t U16(size_t offset) const
    {
        // at() throws std::out_of_range for an offset past the block, and gtest reports the
        // exception as a failure.
        return bigEndian_ ? static_cast<uint16_t>(block_.at(offset) << 8 | block_.at(offset + 1))
                          : static_cast<uint16_t>(block_.at(offset + 1) << 8 | block_.at(offset));
    }
    uint32_t U32(size_t offset) const
    {
        // The value is built from two 16-bit halves. For the bytes 01 02 03 04, big-endian gives
        // 0x01020304 and little-endian gives 0x04030201.
        return bigEndian_ ? static_cast<uint32_t>(U16(offset)) << 16 | U16(offset + 2)
                          : static_cast<uint32_t>(U16(offset + 2)) << 16 | U16(offset);
    }
    WrittenDirectory DirectoryAt(uint32_t offset) const
    {
        WrittenDirectory directory;
        // A directory is a 2-byte count, then count entries of 12 bytes, then a 4-byte next
        // offset. Four entries at offset 8 put the next offset at 8 + 2 + 48 = 58.
        const uint16_t count = U16(offset);
        for (uint16_t i = 0; i < count; ++i) {
            const size_t at = offset + 2 + 12u * i;
            directory.entries.push_back({U16(at), U16(at + 2), U32(at + 4), U32(at + 8)});
        }
        directory.next = U32(offset + 2 + 12u * count);
        return directory;
    }
    Bytes BytesAt(uint32_t offset, size_t size) const
    {
        return Bytes(block_.begin() + offset, block_.begin() + static_cast<std::ptrdiff_t>(offset + size));
    }
    size_t Size() const { return block_.size(); }

private:
    Bytes block_;
    bool bigEndian_ = false;
};

// Returns the whole segment as written, with its marker and length field, and not just the TIFF
// block.
Bytes WrittenExif(TImgInfo &info, bool bigEndian)
{
    TExifWriter writer(info);
    writer.SetBigEndian(bigEndian);
    TMemoryStream stream;
    writer.WriteToStream(stream, TImgFormat::ifJpeg);
    return stream.Bytes();
}

Bytes WrittenIptc(TImgInfo &info)
{
    TMemoryStream stream;
    TIPTCWriter(info).WriteToStream(stream, TImgFormat::ifJpeg);
    return stream.Bytes();
}

// A JPEG the thumbnail loader accepts; of odd size, so that what follows it must be realigned.
const Bytes Thumbnail{0xFF, 0xD8, 0xFF, 0xC0, 0x00, 0x0B, 0x08, 0x00, 0x06,
                      0x00, 0x08, 0x01, 0x01, 0x11, 0x00, 0xFF, 0xD9};

// ---------------------------------------------------------------------------- EXIF writer

TEST(ExifWriter, PrimaryDirectoryBytes)
{
    // The same two tags are written in both byte orders, and the expected bytes are built in the
    // matching order.
    for (const bool bigEndian : {false, true}) {
        SCOPED_TRACE(bigEndian);
        TImgInfo info;
        TExifData &data = *info.CreateExifData(bigEndian);
        // Added out of order: entries are sorted by tag number.
        data.TagNamedOrNew("Model")->SetAsString("EOS");
        data.TagNamedOrNew("Make")->SetAsString("Canon");
        const Bytes written = WrittenExif(info, bigEndian);

        TiffBlockBuilder order(bigEndian);
        // IFD0 at 8 holds two entries and a zero next offset, so its data area starts at 8 + 2 + 2
        // × 12 + 4 = 38. The first entry's 6-byte text does not fit in four bytes and lies at 38.
        // The second's "EOS" plus its terminator is exactly 4 bytes and sits inline in the value
        // field.
        const Bytes tiff = Text(bigEndian ? "MM" : "II") + order.U16s({42}) + order.U32s({8}) + order.U16s({2}) +
                           order.U16s({0x010F, ttString}) + order.U32s({6, 38}) + order.U16s({0x0110, ttString}) +
                           order.U32s({4}) + Text("EOS") + Bytes{0} + order.U32s({0}) + Text("Canon") + Bytes{0};
        // The payload is the six-byte EXIF header followed by the TIFF block, and JpegSegment adds
        // the marker and length.
        const Bytes payload = Text("Exif") + Bytes{0, 0} + tiff;
        EXPECT_EQ(written, JpegSegment(0xE1, payload));
    }
}

TEST(ExifWriter, DirectoriesThumbnailAndPointers)
{
    TImgInfo info;
    TExifData &data = *info.CreateExifData(false);
    data.TagNamedOrNew("Make")->SetAsString("Maker");
    data.TagNamedOrNew("DateTimeOriginal")->SetAsString("2023-07-14 18:05:09");
    data.SetGPSPosition(ctLatitude, 48.5);
    data.TagNamedOrNew("InterOpIndex")->SetAsString("R98");
    TMemoryStream thumbnail(Thumbnail);
    data.LoadThumbnailFromStream(thumbnail, -1, true);
    // A short odd value in the primary directory's data area, so the next one must be realigned.
    data.TagNamedOrNew("Software")->SetAsString("Tool");
    const Bytes written = WrittenExif(info, false);
    const WrittenTiffBlock block(written);
    EXPECT_EQ(block.Size() + 10, written.size());

    const WrittenDirectory ifd0 = block.DirectoryAt(8);
    // Of these, 0x8769 and 0x8825 are the pointers to the EXIF and GPS directories, which the
    // writer adds itself. The test only set the make and the software text here.
    EXPECT_EQ(ifd0.Tags(), (std::vector<uint16_t>{0x010F, 0x0131, 0x8769, 0x8825}));
    ASSERT_NE(ifd0.next, 0u);
    const WrittenDirectory ifd1 = block.DirectoryAt(ifd0.next);
    // IFD0 has four entries. Its data area holds the 6-byte make text and the 5-byte software text
    // padded to 6, so IFD1 starts at 8 + 2 + 48 + 4 + 6 + 6 = 74.
    EXPECT_EQ(ifd0.next, 8 + 2 + 12 * 4 + 4 + 6 + 6) << "IFD1 follows IFD0 and its padded data";
    const uint32_t thumbnailOffset = ifd1.Find(0x0201)->value;
    // The thumbnail comes directly after IFD1's entries and its 4-byte next pointer.
    EXPECT_EQ(thumbnailOffset, ifd0.next + 2 + 12 * ifd1.entries.size() + 4) << "the thumbnail opens IFD1's data";
    EXPECT_EQ(block.BytesAt(thumbnailOffset, Thumbnail.size()), Thumbnail);
    EXPECT_EQ(ifd1.Find(0x0202)->value, Thumbnail.size());
    EXPECT_EQ(ifd1.next, 0u);

    // Breadth first: the EXIF and GPS directories, then the interoperability one the EXIF directory points to.
    const uint32_t exifOffset = ifd0.Find(0x8769)->value;
    const uint32_t gpsOffset = ifd0.Find(0x8825)->value;
    const WrittenDirectory exif = block.DirectoryAt(exifOffset);
    const uint32_t interopOffset = exif.Find(0xA005)->value;
    // The EXIF directory comes after the thumbnail bytes, so all of IFD1's data is written before
    // any sub-directory.
    EXPECT_GT(exifOffset, thumbnailOffset + Thumbnail.size());
    EXPECT_LT(exifOffset, gpsOffset);
    EXPECT_LT(gpsOffset, interopOffset);
    EXPECT_EQ(block.DirectoryAt(gpsOffset).Tags(), (std::vector<uint16_t>{0x0001, 0x0002}));
    EXPECT_EQ(block.DirectoryAt(interopOffset).Tags(), (std::vector<uint16_t>{0x0001}));
    EXPECT_EQ(block.DirectoryAt(interopOffset).Find(0x0001)->value, 0x00383952u) << "R98 in the value field";
    // Every directory start and every out-of-line value must begin at an even offset. The 17-byte
    // thumbnail and the 5-byte software text would otherwise leave the next items at odd offsets.
    for (const uint32_t offset : {ifd0.next, thumbnailOffset, exifOffset, gpsOffset, interopOffset,
                                  ifd0.Find(0x010F)->value, exif.Find(0x9003)->value})
        EXPECT_EQ(offset % 2, 0u) << offset;

    // Our reader finds every tag and the thumbnail again.
    TImgInfo again;
    LoadBytes(again, JpegWith({written}));
    ASSERT_TRUE(again.ContainsExif());
    EXPECT_EQ(again.ExifData()->TagCount(), data.TagCount());
    for (int i = 0; i < data.TagCount(); ++i) {
        const TTag *tag = data.TagByIndex(i);
        const TTag *read = again.ExifData()->TagWithId(tag->TagID());
        ASSERT_NE(read, nullptr) << tag->Name();
        // Pointers of the container keep their values; the written ones were checked above.
        if (!dynamic_cast<const TSubIFDTag *>(tag)) {
            EXPECT_EQ(read->GetAsString(), tag->GetAsString()) << tag->Name();
        }
    }
    // The reader must find exactly the thumbnail bytes at the offset and length that IFD1 gives.
    EXPECT_EQ(again.ExifData()->ThumbnailBuffer(), Thumbnail);
}

TEST(ExifWriter, TagsLeftOut)
{
    TImgInfo info;
    TExifData &data = *info.CreateExifData(true);
    data.TagNamedOrNew("Make")->SetAsString("Maker");
    // This tag is created but never given a value, so it is empty and the writer leaves it out.
    data.TagNamedOrNew("Artist");
    const TTagDef *derived = FindExifTagDef(0x8769A405);
    // toVolatile marks the tag so that the writer skips it, which leaves the maker note as the
    // EXIF directory's only entry.
    std::unique_ptr<TTag> volatileTag = derived->TagClass->Create(*derived, TTagOptions{toBigEndian, toVolatile});
    volatileTag->SetAsInteger(35);
    data.AddOrReplaceTag(std::move(volatileTag));
    // 7 bytes do not fit in the 4-byte value field, so the note's bytes go out of line at
    // note.value, followed by one pad byte.
    data.TagNamedOrNew("MakerNote")->SetRawData({'N', 'o', 't', 'e', 0, 1, 2});
    // This adds a tag inside the maker note. The writer must still emit only the note's raw bytes
    // and no directory for it.
    data.AddMakerNoteStringTag(0, 0x927C0001, "Inner", {'x', 0}, 2, "");

    const Bytes written = WrittenExif(info, true);
    const WrittenTiffBlock block(written);
    const WrittenDirectory ifd0 = block.DirectoryAt(8);
    EXPECT_EQ(ifd0.Tags(), (std::vector<uint16_t>{0x010F, 0x8769})) << "the empty Artist is left out";
    EXPECT_EQ(ifd0.next, 0u) << "no thumbnail, no IFD1";
    const WrittenDirectory exif = block.DirectoryAt(ifd0.Find(0x8769)->value);
    ASSERT_EQ(exif.Tags(), (std::vector<uint16_t>{0x927C})) << "the volatile tag is left out";
    const WrittenEntry &note = exif.entries[0];
    EXPECT_EQ(note.type, ttBinary);
    EXPECT_EQ(note.count, 7u);
    EXPECT_EQ(block.BytesAt(note.value, 7), (Bytes{'N', 'o', 't', 'e', 0, 1, 2}));
    // Nothing is written after the maker note's bytes and their pad byte: no maker-note directory.
    EXPECT_EQ(block.Size(), note.value + 8u);
}

TEST(ExifWriter, NumbersTurnedToTheWrittenByteOrder)
{
    TImgInfo info;
    TExifData &data = *info.CreateExifData(false);
    const TTagDef *iso = FindExifTagDef(0x87698827);
    // The tag is created big-endian in little-endian EXIF data. The writer must turn its stored
    // bytes into the block's order, or the reader would get a different number than 400.
    std::unique_ptr<TTag> bigEndianTag = iso->TagClass->Create(*iso, TTagOptions{toBigEndian});
    bigEndianTag->SetAsInteger(400);
    data.AddOrReplaceTag(std::move(bigEndianTag));
    TImgInfo again;
    LoadBytes(again, JpegWith({WrittenExif(info, false)}));
    EXPECT_EQ(again.ExifData()->TagNamed("ISO")->GetAsInteger(), 400);
}

TEST(ExifWriter, Errors)
{
    TImgInfo info;
    info.CreateExifData(false)->TagNamedOrNew("Make")->SetAsString("Maker");
    TMemoryStream stream;
    EXPECT_EQ(MessageOf([&] { TExifWriter(info).WriteToStream(stream, TImgFormat::ifTiff); }),
              "Image format not supported.");
    // When the format is rejected, nothing reaches the stream.
    EXPECT_EQ(stream.Size(), 0);

    // 65600 bytes of comment are more than a JPEG segment's 16-bit length field can cover, so the
    // writer must refuse.
    info.ExifData()->TagNamedOrNew("UserComment")->SetRawData(Bytes(65600, 'c'));
    // try/catch instead of MessageOf, so that the exception's type is checked as well as its text.
    try {
        TExifWriter(info).WriteToStream(stream, TImgFormat::ifJpeg);
        ADD_FAILURE() << "nothing raised";
    } catch (const EFpExifWriter &e) {
        EXPECT_STREQ(e.what(), "Data size too large.");
    }
}

// ---------------------------------------------------------------------------- segment length

TEST(MetadataWriter, UpdateSegmentSize)
{
    struct Case {
        int64_t start;
        int64_t end;
        Bytes lengthField;
    };
    // start is where the segment's marker lies. The field at start + 2 receives end - start - 2,
    // which counts the field itself but not the marker: 10 - 0 - 2 = 8, and 4 + 2 + 0xFFFF gives
    // exactly 0xFFFF. A negative start leaves every byte alone.
    const Case cases[] = {
        {-1, 10, {0xAA, 0xAA}},
        {0, 10, {0x00, 0x08}},
        {4, 4 + 2 + 0xFFFF, {0xFF, 0xFF}},
    };
    TImgInfo info;
    const TBasicMetadataWriter writer(info);
    for (const Case &c : cases) {
        TMemoryStream stream(Bytes(static_cast<size_t>(c.end), 0xAA));
        stream.SetPosition(c.end);
        writer.UpdateSegmentSize(stream, c.start);
        // The method returns the stream to the segment's end after writing the field, so writing
        // can go on from there.
        EXPECT_EQ(stream.Position(), c.end);
        const size_t field = c.start < 0 ? 2 : static_cast<size_t>(c.start) + 2;
        EXPECT_EQ(Bytes(stream.Bytes().begin() + field, stream.Bytes().begin() + field + 2), c.lengthField);
    }
    // A start of 0 here gives 0x10003 - 0 - 2 = 0x10001, which is one more than 16 bits can hold.
    TMemoryStream tooLong(Bytes(2 + 2 + 0xFFFF, 0xAA));
    tooLong.SetPosition(tooLong.Size());
    EXPECT_EQ(MessageOf([&] { writer.UpdateSegmentSize(tooLong, 0); }), "Data size too large.");
    EXPECT_EQ(tooLong.Bytes()[2], 0xAA) << "the length field is left as it was";
}

// ---------------------------------------------------------------------------- IPTC writer

TIptcMultiStringTag &Keywords(TIptcData &data)
{
    // dynamic_cast to a reference throws std::bad_cast if the keywords tag is of another class,
    // which fails the test.
    return dynamic_cast<TIptcMultiStringTag &>(*data.TagNamedOrNew("KeyWords"));
}

Bytes IptcSegment(const Bytes &blocks)
{
    return JpegSegment(0xED, PhotoshopSignature() + blocks);
}

Bytes Block(uint16_t id, const Bytes &nameField, const Bytes &data)
{
    // Layout: signature, 2-byte resource ID, the name field as given (callers pass it already
    // padded), the 4-byte unpadded data size, then the data. One zero byte follows when the size
    // is odd.
    Bytes block = Text("8BIM") + U16BE(id) + nameField + U32BE(static_cast<uint32_t>(data.size())) + data;
    if (data.size() % 2 == 1)
        block.push_back(0);
    return block;
}

// An empty name is a zero length byte plus one pad byte, which keeps the field even.
const Bytes NoName{0, 0};

TEST(IptcWriter, SegmentBytes)
{
    struct Case {
        const char *what;
        std::function<void(TIptcData &)> fill;
        Bytes blocks;
    };
    const Case cases[] = {
        {"one keyword and no blocks", [](TIptcData &data) { Keywords(data).AddString("abc"); },
         Block(0x0404, NoName, Dataset(2, 25, "abc"))},
        {"an odd-length caption: true sizes, one pad byte after the block",
         [](TIptcData &data) {
             // The empty 0x0404 block receives the datasets. The caption's dataset is 5 header
             // bytes + 3 = 8 and the version dataset is 7, so 15 data bytes are written, and 15 is
             // odd, so one pad byte follows.
             data.AddImageResourceBlock(0x0404, "", {});
             data.TagNamedOrNew("ImageCaption")->SetAsString("odd");
             data.TagNamedOrNew("RecordVersion")->SetAsInteger(4);
         },
         Block(0x0404, NoName, Dataset(2, 120, "odd") + Bytes{0x1C, 2, 0, 0, 2, 0, 4})},
        {"other blocks keep their place and bytes",
         [](TIptcData &data) {
             // The 0x0404 block sits between two other blocks, and the output keeps that order.
             data.AddImageResourceBlock(0x03ED, "", {1, 2, 3});
             data.AddImageResourceBlock(0x0404, "", {});
             data.AddImageResourceBlock(0x0425, "", Bytes(16, 7));
             Keywords(data).AddString("k");
         },
         Block(0x03ED, NoName, {1, 2, 3}) + Block(0x0404, NoName, Dataset(2, 25, "k")) +
             Block(0x0425, NoName, Bytes(16, 7))},
        {"datasets without an IPTC block get one after the others",
         [](TIptcData &data) {
             // No 0x0404 block exists, so the writer appends one after the block that is there.
             data.AddImageResourceBlock(0x03ED, "", {1, 2});
             Keywords(data).AddString("k");
         },
         Block(0x03ED, NoName, {1, 2}) + Block(0x0404, NoName, Dataset(2, 25, "k"))},
        {"blocks without datasets", [](TIptcData &data) { data.AddImageResourceBlock(0x03ED, "", {9}); },
         Block(0x03ED, NoName, {9})},
        {"repeated values, one holding the separator text, one dataset each",
         [](TIptcData &data) {
             // The comma inside the second keyword is not split: each added string becomes its own
             // 2:25 dataset.
             Keywords(data).AddString("alpha");
             Keywords(data).AddString("beta, gamma");
         },
         Block(0x0404, NoName, Dataset(2, 25, "alpha") + Dataset(2, 25, "beta, gamma"))},
        {"a second IPTC block does not repeat the datasets",
         [](TIptcData &data) {
             // Only one 0x0404 block comes out, holding the datasets once. The second block is not
             // written.
             data.AddImageResourceBlock(0x0404, "", {});
             data.AddImageResourceBlock(0x0404, "", {});
             Keywords(data).AddString("k");
         },
         Block(0x0404, NoName, Dataset(2, 25, "k"))},
        {"resource names fill an even number of bytes",
         [](TIptcData &data) {
             // "name" takes a length byte plus 4 = 5 bytes and gets a pad byte. "abc" takes 1 + 3
             // = 4 bytes and gets none.
             data.AddImageResourceBlock(0x03ED, "name", {5, 6});
             data.AddImageResourceBlock(0x03EE, "abc", {7, 8});
         },
         Block(0x03ED, Bytes{5} + Text("name") + Bytes{0}, {5, 6}) + Block(0x03EE, Bytes{3} + Text("abc"), {7, 8})},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        TImgInfo info;
        c.fill(*info.CreateIptcData());
        const Bytes written = WrittenIptc(info);
        EXPECT_EQ(written, IptcSegment(c.blocks));

        // Read back, the blocks and the values are those written.
        TImgInfo again;
        LoadBytes(again, JpegWith({written}));
        ASSERT_NE(again.IptcData(), nullptr);
        EXPECT_FALSE(again.HasWarnings());
        // Writing the reread data gives the same bytes, so reading loses nothing the writer needs.
        EXPECT_EQ(WrittenIptc(again), written);
    }
}

TEST(IptcWriter, AnnouncesUtf8WhenATextNeedsIt)
{
    struct Case {
        const char *what;
        const char *caption;
        const char *characterSet;
        Bytes datasets;
    };
    // The envelope record's version 4 closes it.
    const Bytes envelope = Dataset(1, 0, Bytes{0, 4});
    // A text that needs UTF-8 gets this character-set dataset (1:90) followed by the version-4
    // envelope dataset.
    const Bytes utf8 = Dataset(1, 90, "\x1B%G") + envelope;
    const Case cases[] = {
        {"plain ASCII needs nothing", "plain", nullptr, Dataset(2, 120, "plain")},
        {"plain ASCII keeps a set the file had", "plain", "\x1B(B",
         Dataset(1, 90, "\x1B(B") + envelope + Dataset(2, 120, "plain")},
        {"UTF-8 text", "caf\u00e9", nullptr, utf8 + Dataset(2, 120, "caf\u00e9")},
        {"UTF-8 text replaces another set", "caf\u00e9", "\x1B(B", utf8 + Dataset(2, 120, "caf\u00e9")},
        {"UTF-8 text keeps its announcement once", "caf\u00e9", "\x1B%G", utf8 + Dataset(2, 120, "caf\u00e9")},
    };
    // Plain ASCII writes no envelope unless a set was given, and then keeps it. Non-ASCII text
    // always leads with utf8, replacing another set and never repeating an existing one.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        TImgInfo info;
        TIptcData &data = *info.CreateIptcData();
        data.TagNamedOrNew("ImageCaption")->SetAsString(c.caption);
        if (c.characterSet)
            static_cast<TIptcStringTag *>(data.TagNamedOrNew("CodedCharacterSet"))->SetAsWritten(c.characterSet);
        EXPECT_EQ(WrittenIptc(info), IptcSegment(Block(0x0404, NoName, c.datasets)));
    }
}

TEST(IptcWriter, DatasetSizes)
{
    struct Case {
        size_t size;
        Bytes sizeField;
    };
    // Sizes up to 32767 fit the 2-byte field. From 32768 on, the field has its top bit set and its
    // low bits give how many length bytes follow: 0x8002 with two bytes up to 65535, and 0x8004
    // with four bytes beyond that.
    const Case cases[] = {
        {0, U16BE(0)},
        {32767, U16BE(32767)},
        {32768, U16BE(0x8002) + U16BE(32768)},
        {40000, U16BE(0x8002) + U16BE(40000)},
        {65535, U16BE(0x8002) + U16BE(65535)},
        {70000, U16BE(0x8004) + U32BE(70000)},
    };
    TImgInfo info;
    TIPTCWriter writer(info);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.size);
        const Bytes value(c.size, 'v');
        TMemoryStream stream;
        // The prefix is the dataset tag byte, then record 2 and dataset number 45, which the
        // reader maps to RefService.
        writer.WriteDataset(stream, {0x1C, 2, 45}, value);
        EXPECT_EQ(stream.Bytes(), (Bytes{0x1C, 2, 45} + c.sizeField + value));

        TIptcData &data = *info.CreateIptcData();
        // Reading back a 70000-byte value keeps min(70000, 65535) = 65535 characters.
        TIPTCReader(info).ReadIPTCData(stream.Bytes());
        // The tag keeps at most its longest value.
        EXPECT_EQ(data.TagNamed("RefService")->GetAsString(), std::string(std::min<size_t>(c.size, 65535), 'v'));
    }
}

TEST(IptcWriter, Errors)
{
    TImgInfo info;
    TIptcData &data = *info.CreateIptcData();
    const std::string longName(300, 'n');
    data.AddImageResourceBlock(0x03ED, longName, {1, 2});
    const Bytes written = WrittenIptc(info);
    EXPECT_EQ(info.GetWarnings(), "Image resource name \"" + longName + "\" too long.\n");
    // The name is cut to 255 characters. The length byte plus 255 is 256 bytes, which is even, so
    // no pad follows.
    EXPECT_EQ(written, IptcSegment(Block(0x03ED, Bytes{255} + Text(std::string(255, 'n')), {1, 2})));

    TMemoryStream stream;
    EXPECT_EQ(MessageOf([&] { TIPTCWriter(info).WriteToStream(stream, TImgFormat::ifTiff); }),
              "Image format not supported.");

    // A 32-bit integer tag in IPTC data has no dataset form here, so writing stops with an error.
    TTagDef wide = DefinitionWithID(IptcTagID(2, 200), "Wide", ttUInt32);
    wide.TagClass = TagClassOf<TIntegerTag>();
    data.AddTagFromDef(&wide)->SetAsInteger(1);
    EXPECT_EQ(MessageOf([&] { WrittenIptc(info); }), "Tag \"Wide\" has an unsupported type.");

    TIptcData &big = *info.CreateIptcData();
    // A single dataset could carry this value with a 4-byte length, as shown above, but the
    // segment holding it would overflow its 16-bit length field.
    big.TagNamedOrNew("RefService")->SetAsString(std::string(65600, 'r'));
    EXPECT_EQ(MessageOf([&] { WrittenIptc(info); }), "Data size too large.");
}

} // namespace
