/*
 * Exercises TIPTCReader on APP13 payloads, which are a Photoshop signature followed by 8BIM image
 * resource blocks, and on bare IPTC datasets. The fixture ties the reader, the TIptcData and the
 * warning list to one TImgInfo. ReadSegment and ReadDatasets turn a reader error into its message,
 * and Value, Stored, BlockIDs and BlockData read back what was collected. A block of ID 0x0404 has
 * its datasets turned into tags while its own data is kept empty, and other blocks are kept byte
 * for byte. Layout problems in the segment end the walk with at most a warning.
 */
#include "IptcTestSupport.h"
#include "fpeIptcReadWrite.h"

#include <gtest/gtest.h>

using namespace iptctest;

namespace {

class IptcReader : public ::testing::Test {
protected:
    // Reads an APP13 payload; the message of the EFpExifReader raised, or "".
    std::string ReadSegment(const Bytes &payload)
    {
        TMemoryStream stream(payload);
        // ReadFromStream is called with ifJpeg, as for an APP13 segment.
        return Read([&] { reader.ReadFromStream(stream, TImgFormat::ifJpeg); });
    }
    std::string ReadDatasets(const Bytes &bytes)
    {
        return Read([&] { reader.ReadIPTCData(bytes); });
    }
    std::string Value(const std::string &name) const
    {
        const TTag *tag = data.TagNamed(name);
        // "(none)" marks an absent tag, so a missing tag and an empty value compare differently.
        return tag ? tag->GetAsString() : "(none)";
    }
    std::string Stored(const std::string &name) const
    {
        const TTag *tag = data.TagNamed(name);
        // The raw bytes include the trailing zero the tags store.
        return tag ? std::string(tag->RawData().begin(), tag->RawData().end()) : "(none)";
    }
    std::vector<uint16_t> BlockIDs() const
    {
        std::vector<uint16_t> ids;
        for (int i = 0; i < data.ImageResourceBlockCount(); ++i) {
            uint16_t id = 0;
            std::string name;
            Bytes bytes;
            data.GetImageResourceBlock(i, id, name, bytes);
            ids.push_back(id);
        }
        return ids;
    }
    Bytes BlockData(int index, std::string *name = nullptr) const
    {
        uint16_t id = 0;
        std::string blockName;
        Bytes bytes;
        data.GetImageResourceBlock(index, id, blockName, bytes);
        if (name)
            *name = blockName;
        return bytes;
    }

    // Members are built in the order declared: info first, then the IPTC data it creates, a
    // reference to its warning list, and the reader that works on it. Declaring data or reader
    // above info would use info before it exists.
    TImgInfo info;
    TIptcData &data = *info.CreateIptcData();
    const std::vector<std::string> &warnings = info.Warnings();
    TIPTCReader reader{info};

private:
    // Only EFpExifReader becomes a message; any other exception still reaches the test.
    template <typename F> static std::string Read(F read)
    {
        try {
            read();
        } catch (const EFpExifReader &e) {
            return e.what();
        }
        return "";
    }
};

TEST_F(IptcReader, KeywordBlockFollowedByTheNextJpegMarker)
{
    // The block's size 10 is the 5-byte dataset header plus "alpha"; the two bytes after it, 0xFF
    // 0xD9, lie outside every block.
    const Bytes payload = PhotoshopSignature() + Text("8BIM") + U16BE(0x0404) + Bytes{0, 0} + U32BE(10) +
                          Dataset(2, 25, "alpha") + Bytes{0xFF, 0xD9};
    TMemoryStream stream(payload);
    reader.ReadFromStream(stream, TImgFormat::ifJpeg);
    EXPECT_EQ(Value("KeyWords"), "alpha");
    EXPECT_EQ(BlockIDs(), (std::vector<uint16_t>{0x0404}));
    EXPECT_TRUE(BlockData(0).empty());
    // The walk stops in front of those two bytes and leaves the stream there, so the caller can go
    // on reading JPEG markers.
    EXPECT_EQ(stream.Position(), static_cast<int64_t>(payload.size()) - 2);
    EXPECT_EQ(reader.ImgFormat(), TImgFormat::ifJpeg);
    EXPECT_TRUE(warnings.empty());
}

TEST_F(IptcReader, EveryBlockIsKept)
{
    // Blocks other than 0x0404 are stored with their data, in the order read; the IPTC block is
    // stored with empty data because its datasets became tags.
    const Bytes printFlags{1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    const Bytes digest(16, 0xAB);
    ASSERT_EQ(ReadSegment(PhotoshopSignature() + ResourceBlock(0x03ED, "", printFlags) +
                          ResourceBlock(0x0404, "", Dataset(2, 5, "name")) + ResourceBlock(0x0425, "", digest)),
              "");
    EXPECT_EQ(BlockIDs(), (std::vector<uint16_t>{0x03ED, 0x0404, 0x0425}));
    EXPECT_EQ(BlockData(0), printFlags);
    EXPECT_TRUE(BlockData(1).empty());
    EXPECT_EQ(BlockData(2), digest);
    EXPECT_EQ(Value("ObjectName"), "name");
}

TEST_F(IptcReader, PaddingBytesAreSkipped)
{
    // Datasets of 9 bytes: an odd-sized IPTC block with its pad byte, then the digest.
    const Bytes odd = Dataset(2, 25, "abcd");
    // A dataset of 5 header bytes plus four letters is 9 bytes, so ResourceBlock adds a pad byte
    // that the reader must step over to reach the digest.
    ASSERT_EQ(odd.size() % 2, 1u);
    const Bytes digest(16, 0x11);
    ASSERT_EQ(ReadSegment(PhotoshopSignature() + ResourceBlock(0x0404, "", odd) + ResourceBlock(0x0425, "", digest)),
              "");
    EXPECT_EQ(BlockIDs(), (std::vector<uint16_t>{0x0404, 0x0425}));
    EXPECT_EQ(BlockData(1), digest);
    EXPECT_EQ(Value("KeyWords"), "abcd");
}

TEST_F(IptcReader, NamesInBothLayouts)
{
    // Photoshop leaves the name's pad byte out of the length; some writers count it.
    const Bytes countedPad = Text("8BIM") + U16BE(0x03ED) + Bytes{5} + Text("abcd") + Bytes{0} + U32BE(2) + Bytes{7, 8};
    ASSERT_EQ(ReadSegment(PhotoshopSignature() + ResourceBlock(0x03EE, "abcd", {1, 2}) + countedPad +
                          ResourceBlock(0x03EF, "xyz", {3, 4})),
              "");
    EXPECT_EQ(BlockIDs(), (std::vector<uint16_t>{0x03EE, 0x03ED, 0x03EF}));
    std::string name;
    EXPECT_EQ(BlockData(0, &name), (Bytes{1, 2}));
    EXPECT_EQ(name, "abcd");
    EXPECT_EQ(BlockData(1, &name), (Bytes{7, 8}));
    EXPECT_EQ(name, "abcd");
    EXPECT_EQ(BlockData(2, &name), (Bytes{3, 4}));
    EXPECT_EQ(name, "xyz");
}

TEST_F(IptcReader, TheSegmentBoundsTheWalk)
{
    const Bytes first = ResourceBlock(0x03ED, "", {1, 2});
    struct Case {
        const char *what;
        Bytes tail;
        size_t warningCount;
    };
    // Each tail follows one good block and cuts the segment short in a different way; the walk
    // must stop without throwing and keep the first block. Only blocks claiming more data than
    // remains give a warning, and a foreign signature ends the walk quietly.
    const Case cases[] = {
        {"odd last block without its pad byte", ResourceBlock(0x0404, "", Dataset(2, 25, "abcd"), false), 0},
        {"three bytes of a signature", Text("8BI"), 0},
        {"a signature alone", Text("8BIM"), 0},
        {"a head cut in its name", Text("8BIM") + U16BE(0x0425) + Bytes{4, 'a'}, 0},
        {"a head cut in its size", Text("8BIM") + U16BE(0x0425) + Bytes{0, 0, 0, 0}, 0},
        {"a block claiming more than the segment", Text("8BIM") + U16BE(0x0425) + Bytes{0, 0} + U32BE(100) + Bytes{1},
         1},
        {"a block claiming 4 GiB", Text("8BIM") + U16BE(0x0425) + Bytes{0, 0} + U32BE(0xFFFFFFFF), 1},
        {"another signature", Text("MeSa") + U16BE(0x0425) + Bytes{0, 0} + U32BE(0), 0},
    };
    for (const Case &c : cases) {
        TImgInfo freshInfo;
        TIptcData &fresh = *freshInfo.CreateIptcData();
        const std::vector<std::string> &freshWarnings = freshInfo.Warnings();
        TIPTCReader freshReader(freshInfo);
        TMemoryStream stream(PhotoshopSignature() + first + c.tail);
        EXPECT_NO_THROW(freshReader.ReadFromStream(stream, TImgFormat::ifJpeg)) << c.what;
        ASSERT_GE(fresh.ImageResourceBlockCount(), 1) << c.what;
        EXPECT_EQ(freshWarnings.size(), c.warningCount) << c.what;
    }
    // GetWarnings empties the list, so the check below sees only the warning of the next read.
    info.GetWarnings();
    ReadSegment(PhotoshopSignature() + first + Text("8BIM") + U16BE(0x0425) + Bytes{0, 0} + U32BE(100));
    // 0x0425 is 1061 in decimal, the number the warning gives.
    EXPECT_EQ(warnings,
              (std::vector<std::string>{"Image resource block 1061 claims more bytes than its segment holds."}));
    // An odd last block may lack its pad byte when the segment ends with it; its keyword is still
    // read.
    ReadSegment(PhotoshopSignature() + first + ResourceBlock(0x0404, "", Dataset(2, 25, "abcd"), false));
    EXPECT_EQ(Value("KeyWords"), "abcd");
}

TEST_F(IptcReader, SignatureMessages)
{
    // The signature text alone and an empty payload are refused as wrong structure, while another
    // version string followed by a zero gives the signature message.
    EXPECT_EQ(ReadSegment(Text("Photoshop 3.0")), "Incorrect file structure");
    EXPECT_EQ(ReadSegment({}), "Incorrect file structure");
    EXPECT_EQ(ReadSegment(Text("Photoshop 2.5") + Bytes{0} + ResourceBlock(0x0404, "", Dataset(2, 25, "a"))),
              "No valid IPTC signature");
    // A valid signature with no blocks is not an error and records no block.
    EXPECT_EQ(ReadSegment(PhotoshopSignature()), "");
    EXPECT_EQ(data.ImageResourceBlockCount(), 0);
}

TEST_F(IptcReader, CheckSignatureKeepsThePosition)
{
    TMemoryStream photoshop(Bytes{0xAA} + PhotoshopSignature() + ResourceBlock(0x0404, "", {}));
    photoshop.SetPosition(1);
    // CheckSignature reads from the current position, here after the leading 0xAA, and restores
    // that position whether it matches or not.
    EXPECT_TRUE(TIPTCReader::CheckSignature(photoshop));
    EXPECT_EQ(photoshop.Position(), 1);
    for (const Bytes &other : {Text("Adobe_CM") + Bytes(8, 0), Text("Photoshop 3.0"), Bytes{}}) {
        TMemoryStream stream(other);
        EXPECT_FALSE(TIPTCReader::CheckSignature(stream));
        EXPECT_EQ(stream.Position(), 0);
    }
}

TEST_F(IptcReader, Datasets)
{
    struct Case {
        const char *what;
        Bytes bytes;
        const char *name;
        std::string value;
    };
    // A dataset is 0x1C, the record, the dataset and a 2-byte size; with its top bit set, as in
    // 0x80 0x04, the size gives how many following bytes, 4 or 2, hold the real size. Repeated
    // keywords add values, while a repeated caption replaces the first. A zero byte where 0x1C
    // belongs ends the data. A Latin-1 byte such as 0xE9 becomes UTF-8. A dataset running past the
    // end is dropped, and earlier ones stay.
    const Case cases[] = {
        {"coded character set", Dataset(1, 90, "\x1B%G"), "CodedCharacterSet", "UTF8"},
        {"record version", Dataset(2, 0, Bytes{0, 4}), "RecordVersion", "4"},
        {"record 3 skipped", Dataset(3, 25, "x") + Dataset(2, 25, "y"), "KeyWords", "y"},
        {"undefined dataset skipped", Dataset(2, 200, "x") + Dataset(2, 5, "y"), "ObjectName", "y"},
        {"extended size in 4 bytes", Bytes{0x1C, 2, 120, 0x80, 0x04} + U32BE(5) + Text("hello") + Dataset(2, 5, "n"),
         "ImageCaption", "hello"},
        {"extended size in 2 bytes", Bytes{0x1C, 2, 120, 0x80, 0x02} + U16BE(3) + Text("abc"), "ImageCaption", "abc"},
        {"two keywords", Dataset(2, 25, "a") + Dataset(2, 25, "b"), "KeyWords", "a, b"},
        {"the later caption", Dataset(2, 120, "first") + Dataset(2, 120, "second"), "ImageCaption", "second"},
        {"a zero byte ends", Dataset(2, 5, "n") + Bytes{0} + Text("garbage"), "ObjectName", "n"},
        {"Latin-1 text", Dataset(2, 120, Bytes{'C', 'a', 'f', 0xE9}), "ImageCaption", "Caf\xC3\xA9"},
        {"UTF-8 text", Dataset(2, 120, "Caf\xC3\xA9"), "ImageCaption", "Caf\xC3\xA9"},
        {"a date", Dataset(2, 55, "20230714"), "DateCreated", "2023-07-14"},
        {"an unknown month", Dataset(2, 55, "20230014"), "DateCreated", "20230014"},
        {"a time with its zone", Dataset(2, 60, "180509+0200"), "TimeCreated", "18:05:09"},
        {"data past the end", Dataset(2, 5, "n") + Bytes{0x1C, 2, 120, 0, 50} + Text("short"), "ImageCaption",
         "(none)"},
        {"a header past the end", Dataset(2, 5, "n") + Bytes{0x1C, 2, 120}, "ObjectName", "n"},
        {"an extended size past the end", Dataset(2, 5, "n") + Bytes{0x1C, 2, 120, 0x80, 0x04, 0}, "ObjectName", "n"},
    };
    for (const Case &c : cases) {
        TImgInfo freshInfo;
        TIptcData &fresh = *freshInfo.CreateIptcData();
        TIPTCReader freshReader(freshInfo);
        EXPECT_NO_THROW(freshReader.ReadIPTCData(c.bytes)) << c.what;
        const TTag *tag = fresh.TagNamed(c.name);
        EXPECT_EQ(tag ? tag->GetAsString() : "(none)", c.value) << c.what;
    }
}

TEST_F(IptcReader, ValuesAreKeptAsWritten)
{
    ASSERT_EQ(ReadDatasets(Dataset(2, 25, "alpha") + Dataset(2, 25, "beta, gamma") + Dataset(2, 60, "180509+0200") +
                           Dataset(2, 63, "070809") + Dataset(2, 55, "20230000")),
              "");
    // Values are stored as read, with a zero byte at the end: repeated keywords are joined by 0x01
    // without splitting "beta, gamma", a time keeps or lacks its zone as written, and a date with
    // month 00 is kept.
    EXPECT_EQ(Stored("KeyWords"), std::string("alpha\x01") + "beta, gamma" + '\0');
    EXPECT_EQ(Stored("TimeCreated"), std::string("180509+0200") + '\0');
    EXPECT_EQ(Stored("DigitizeTime"), std::string("070809") + '\0');
    EXPECT_EQ(Stored("DateCreated"), std::string("20230000") + '\0');
}

// Each repeat of a keyword used to copy every keyword before it: thousands of repeats cost the square of their
// number. The bytes written into the stored texts now stay about what the keywords hold.
TEST_F(IptcReader, RepeatedKeywordsAreAppendedInPlace)
{
    constexpr int repeats = 5000;
    Bytes datasets;
    for (int i = 0; i < repeats; ++i) {
        const Bytes keyword = Dataset(2, 25, std::string(1, static_cast<char>('a' + i % 26)));
        datasets.insert(datasets.end(), keyword.begin(), keyword.end());
    }
    // TextBytesWritten counts bytes written into stored texts across all tags, so the difference
    // measures this read alone.
    const int64_t before = TIptcStringTag::TextBytesWritten();
    ASSERT_EQ(ReadDatasets(datasets), "");
    // 5000 one-letter keywords store one letter and one separator or terminator each, 10000 bytes
    // in all; a limit of 3 bytes written per keyword means earlier keywords are not copied again
    // on each append.
    EXPECT_LE(TIptcStringTag::TextBytesWritten() - before, 3 * repeats);
    const std::string stored = Stored("KeyWords");
    EXPECT_EQ(stored.size(), 2u * repeats);
    EXPECT_EQ(stored.substr(0, 6), "a\x01"
                                   "b\x01"
                                   "c\x01");
    EXPECT_EQ(Value("KeyWords").substr(0, 7), "a, b, c");
}

TEST_F(IptcReader, DatasetMessages)
{
    // After a good dataset, a byte that is neither 0x1C nor zero raises an error, unlike the zero
    // byte that ends reading quietly.
    EXPECT_EQ(ReadDatasets(Dataset(2, 5, "n") + Bytes{0x1D, 2, 5, 0, 0}), "No valid IPTC file");
    // An extended size must use 4 or 2 bytes; 3 is refused with a message naming it.
    EXPECT_EQ(ReadDatasets(Bytes{0x1C, 2, 120, 0x80, 0x03, 0, 0, 5} + Text("hello")),
              "Data size 3 not supported for an IPTC extended dataset.");
}

TEST_F(IptcReader, DatasetsReplaceTheTagsButNotTheBlocks)
{
    data.AddImageResourceBlock(0x03ED, "", {1});
    // Each ReadIPTCData replaces the tags from earlier reads, yet the resource block added
    // beforehand stays.
    ReadDatasets(Dataset(2, 5, "old"));
    ReadDatasets(Dataset(2, 25, "new"));
    EXPECT_EQ(data.TagCount(), 1);
    EXPECT_EQ(Value("KeyWords"), "new");
    EXPECT_EQ(data.ImageResourceBlockCount(), 1);
}

TEST_F(IptcReader, ReadIptcDatasetMovesThePosition)
{
    const Bytes bytes = Dataset(3, 1, "skip") + Dataset(2, 5, "name");
    // position points just after a dataset's 0x1C marker, here 1 for the first dataset. Reading
    // moves it past the record, dataset, 2-byte size and four data bytes to 9, the second
    // dataset's marker, even though record 3 yields no tag.
    size_t position = 1;
    EXPECT_EQ(reader.ReadIptcDataset(bytes, position), nullptr);
    EXPECT_EQ(position, 9u);
    // Starting after the second marker yields the ObjectName tag and moves position to the end of
    // the bytes.
    position = 10;
    const std::unique_ptr<TTag> tag = reader.ReadIptcDataset(bytes, position);
    ASSERT_NE(tag, nullptr);
    EXPECT_EQ(tag->Name(), "ObjectName");
    EXPECT_EQ(position, bytes.size());
}

} // namespace
