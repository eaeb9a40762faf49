#include "ExifTestSupport.h"
#include "TagTestSupport.h"
#include "fpeExifReadWrite.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QImage>
#include <ctime>
#include <gtest/gtest.h>

namespace {

std::unique_ptr<TImgInfo> ReadTiff(const std::vector<uint8_t> &block)
{
    auto info = std::make_unique<TImgInfo>();
    LoadBytes(*info, block);
    return info;
}

std::vector<uint32_t> TagIDs(const TImgInfo &info)
{
    std::vector<uint32_t> ids;
    for (int i = 0; info.ExifData() && i < info.ExifData()->TagCount(); ++i)
        ids.push_back(info.ExifData()->TagByIndex(i)->TagID());
    return ids;
}

std::vector<uint8_t> SmallJpeg()
{
    QImage image(8, 6, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    QByteArray encoded;
    QBuffer buffer(&encoded);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG");
    return std::vector<uint8_t>(encoded.begin(), encoded.end());
}

TEST(ExifReader, HeaderDecidesByteOrder)
{
    for (bool bigEndian : {false, true}) {
        TiffBlockBuilder block(bigEndian);
        const int ifd0 = block.AddDirectory();
        block.Add(ifd0, 0x0112, ttUInt16, 1, block.U16s({6}));
        TImgInfo info;
        LoadBytes(info, JpegWith({ExifApp1(block.Build())}));
        ASSERT_TRUE(info.ContainsExif());
        EXPECT_EQ(info.ExifData()->BigEndian(), bigEndian);
        EXPECT_EQ(info.ExifData()->TagNamed("Orientation")->GetAsInteger(), 6);
    }
    TiffBlockBuilder wrongMagic(false);
    wrongMagic.Add(wrongMagic.AddDirectory(), 0x0112, ttUInt16, 1, wrongMagic.U16s({6}));
    wrongMagic.SetMagic(43);
    TImgInfo info;
    LoadBytes(info, JpegWith({ExifApp1(wrongMagic.Build())}));
    EXPECT_EQ(info.ExifData(), nullptr);
}

TEST(ExifReader, DirectoryEntryRules)
{
    TiffBlockBuilder block(false);
    const int ifd0 = block.AddDirectory();
    block.Add(ifd0, 0x010F, ttString, 4, TiffBlockBuilder::Ascii("One"));
    block.AddRaw(ifd0, 0, 0, 0, 0);                                       // twelve zero bytes: skipped
    block.Add(ifd0, 0x0110, ttString, 0, {});                             // no data: no tag
    block.Add(ifd0, 0xC000, ttUInt32, 1, block.U32s({77}));               // unknown private tag
    block.Add(ifd0, 0x010F, ttString, 4, TiffBlockBuilder::Ascii("Two")); // same tag again
    block.AddRaw(ifd0, 0, 0, 1, 0);                                       // tag 0, type 0: the end
    block.Add(ifd0, 0x0131, ttString, 4, TiffBlockBuilder::Ascii("Not"));
    const auto info = ReadTiff(block.Build());
    EXPECT_EQ(TagIDs(*info), (std::vector<uint32_t>{0x0001010F, 0x0001C000}));
    const TExifData &data = *info->ExifData();
    EXPECT_EQ(data.TagByIndex(0)->GetAsString(), "Two");
    const TTag *unknown = data.TagByIndex(1);
    EXPECT_NE(dynamic_cast<const TIntegerTag *>(unknown), nullptr);
    EXPECT_EQ(unknown->Name(), "");
    EXPECT_EQ(unknown->Group(), tgUnknown);
    EXPECT_EQ(unknown->GetAsInteger(), 77);
}

TEST(ExifReader, SubDirectoriesGiveTheirGroups)
{
    TiffBlockBuilder block(true);
    const int ifd0 = block.AddDirectory();
    const int exif = block.AddDirectory();
    const int gps = block.AddDirectory();
    const int interop = block.AddDirectory();
    block.Add(ifd0, 0x010F, ttString, 6, TiffBlockBuilder::Ascii("Maker"));
    block.AddPointer(ifd0, 0x8769, exif);
    block.AddPointer(ifd0, 0x8825, gps);
    block.Add(exif, 0x829A, ttURational, 1, block.Rationals({{1, 250}}));
    // Stored as text though the definition says ASCII; the class still comes from the definition.
    block.Add(exif, 0x9003, ttBinary, 20, TiffBlockBuilder::Ascii("2023:07:14 18:05:09"));
    block.AddPointer(exif, 0xA005, interop);
    block.Add(gps, 0x0001, ttString, 2, TiffBlockBuilder::Ascii("S"));
    block.Add(interop, 0x0001, ttString, 4, TiffBlockBuilder::Ascii("R98"));
    const auto info = ReadTiff(block.Build());
    EXPECT_EQ(TagIDs(*info), (std::vector<uint32_t>{0x0001010F, 0x00018769, 0x8769829A, 0x87699003, 0x8769A005,
                                                    0xA0050001, 0x00018825, 0x88250001}));
    const TExifData &data = *info->ExifData();
    const auto *dateTime = dynamic_cast<const TDateTimeTag *>(data.TagNamed("DateTimeOriginal"));
    ASSERT_NE(dateTime, nullptr);
    EXPECT_EQ(dateTime->TagType(), ttBinary);
    EXPECT_EQ(dateTime->GetAsString(), "2023-07-14 18:05:09");
    EXPECT_EQ(data.TagNamed("GPSLatitudeRef")->Group(), tgExifGps);
    EXPECT_EQ(data.TagNamed("InterOpIndex")->GetAsString(), "R98");
    const auto *pointer = dynamic_cast<const TSubIFDTag *>(data.TagNamed("ExifOffset"));
    ASSERT_NE(pointer, nullptr);
    EXPECT_EQ(pointer->TiffHeaderOffset(), 0);
    EXPECT_FALSE(info->HasWarnings());
}

TEST(ExifReader, EmptyPrimaryDirectoryStillLeadsToTheThumbnail)
{
    const std::vector<uint8_t> jpeg = SmallJpeg();
    for (bool bigEndian : {false, true}) {
        TiffBlockBuilder block(bigEndian);
        const int ifd0 = block.AddDirectory();
        const int ifd1 = block.AddDirectory();
        block.SetNext(ifd0, ifd1);
        block.Add(ifd1, 0x0103, ttUInt16, 1, block.U16s({6}));
        // The thumbnail follows the block: its offset is the block's size.
        std::vector<uint8_t> bytes = block.Build();
        TiffBlockBuilder sized(bigEndian);
        const int first = sized.AddDirectory();
        const int second = sized.AddDirectory();
        sized.SetNext(first, second);
        sized.Add(second, 0x0103, ttUInt16, 1, sized.U16s({6}));
        sized.Add(second, 0x0201, ttUInt32, 1, sized.U32s({static_cast<uint32_t>(bytes.size() + 24)}));
        sized.Add(second, 0x0202, ttUInt32, 1, sized.U32s({static_cast<uint32_t>(jpeg.size())}));
        bytes = sized.Build();
        bytes.insert(bytes.end(), jpeg.begin(), jpeg.end());
        const auto info = ReadTiff(bytes);
        EXPECT_EQ(TagIDs(*info), (std::vector<uint32_t>{0x00020103, 0x00020201, 0x00020202}));
        EXPECT_EQ(info->ExifData()->ThumbnailBuffer(), jpeg) << bigEndian;
        EXPECT_TRUE(info->ContainsThumbnail());
    }
}

TEST(ExifReader, ThumbnailDirectoryOfMoreThanTenEntriesIsSkipped)
{
    TiffBlockBuilder block(false);
    const int ifd0 = block.AddDirectory();
    const int ifd1 = block.AddDirectory();
    block.Add(ifd0, 0x010F, ttString, 2, TiffBlockBuilder::Ascii("M"));
    block.SetNext(ifd0, ifd1);
    for (uint16_t tag = 0x0100; tag < 0x010B; ++tag)
        block.Add(ifd1, tag, ttUInt16, 1, block.U16s({1}));
    const auto info = ReadTiff(block.Build());
    EXPECT_EQ(TagIDs(*info), (std::vector<uint32_t>{0x0001010F}));
    EXPECT_EQ(info->Warnings(), (std::vector<std::string>{"More thumbnail tags than expected."}));
}

TEST(ExifReader, ReaderMessages)
{
    const auto messageOf = [](const std::vector<uint8_t> &bytes) { return MessageOf([&] { ReadTiff(bytes); }); };
    TiffBlockBuilder wrongType(false);
    wrongType.Add(wrongType.AddDirectory(), 0x0100, 14, 1, {});
    EXPECT_EQ(messageOf(wrongType.Build()), "Incorrect tag type 14: Index=1, TagID=$0100, File:\"\"");

    // Three entries claimed, one present.
    TiffBlockBuilder cut(false);
    cut.Add(cut.AddDirectory(), 0x010F, ttString, 2, TiffBlockBuilder::Ascii("M"));
    std::vector<uint8_t> bytes = cut.Build();
    bytes[8] = 3;
    bytes.resize(8 + 2 + 12 + 6);
    EXPECT_EQ(messageOf(bytes), "Read incomplete IFD record at stream position 22.");

    // A failed read leaves no EXIF data behind.
    TImgInfo info;
    EXPECT_THROW(LoadBytes(info, bytes), EFpExifReader);
    EXPECT_EQ(info.ExifData(), nullptr);
}

// RATIONAL and LONG are unsigned, SRATIONAL signed: parts of 2^31 and more are large, not negative.
TEST(ExifReader, UnsignedValuesKeepTheirWholeRange)
{
    for (bool bigEndian : {false, true}) {
        TiffBlockBuilder block(bigEndian);
        const int ifd0 = block.AddDirectory();
        const int exif = block.AddDirectory();
        const int gps = block.AddDirectory();
        block.Add(ifd0, 0x011A, ttUInt32, 1, block.U32s({3000000000})); // XResolution stored as a LONG
        block.AddPointer(ifd0, 0x8769, exif);
        block.AddPointer(ifd0, 0x8825, gps);
        block.Add(exif, 0x829A, ttURational, 1, block.Rationals({{1000000, 4000000000}}));
        block.Add(exif, 0x829D, ttURational, 1, block.Rationals({{2800000000, 1000000000}}));
        block.Add(exif, 0x9204, ttSRational, 1, block.Rationals({{0xFFFFFFFE, 3}}));
        block.Add(exif, 0x9202, ttURational, 1, block.Rationals({{2970000000, 1000000000}}));
        block.Add(exif, 0x9206, ttURational, 1, block.Rationals({{0xFFFFFFFF, 1}}));
        block.Add(exif, 0x920A, ttURational, 1, block.Rationals({{2400000000, 100000000}}));
        block.Add(gps, 0x0002, ttURational, 3, block.Rationals({{48, 1}, {51, 1}, {2412000000, 100000000}}));
        TImgInfo info;
        LoadBytes(info, JpegWith({ExifApp1(block.Build())}));
        ASSERT_TRUE(info.ContainsExif());
        const TExifData &data = *info.ExifData();
        const std::pair<const char *, const char *> cases[] = {
            {"XResolution", "3000000000"},
            {"ExposureTime", "1/4000s"},
            {"FNumber", "2.8"},
            {"ExposureBiasValue", "-0.666666666666667"},
            {"ApertureValue", "F/2.8"},
            {"SubjectDistance", "4294967295"},
            {"FocalLength", "24.0 mm"},
            {"GPSLatitude", "48° 51' 24.120\""},
        };
        for (const auto &[name, expected] : cases)
            EXPECT_EQ(data.TagNamed(name)->GetAsString(), expected) << name;
        EXPECT_EQ(data.TagNamed("ExposureTime")->GetAsRational(), (TExifRational{1000000, 4000000000}));
        EXPECT_DOUBLE_EQ(data.TagNamed("SubjectDistance")->GetAsFloat(), 4294967295.0);
        EXPECT_NEAR(data.TagNamed("GPSLatitude")->GetAsFloat(), 48 + 51 / 60.0 + 24.12 / 3600, 1E-12);
    }
}

// Scans of old photographs carry dates before 1899-12-30, where the days of a date-time count down while its
// time of day counts up.
TEST(ExifReader, CaptureDatesOnBothSidesOf1899)
{
    for (const char *date :
         {"0001:01:01 00:00:01", "1850:06:15 10:00:00", "1899:12:29 06:00:00", "1899:12:29 23:59:59",
          "1899:12:30 06:00:00", "1900:01:01 12:00:00", "2100:02:28 18:30:00", "9999:12:31 23:59:59"}) {
        TiffBlockBuilder block(false);
        const int ifd0 = block.AddDirectory();
        const int exif = block.AddDirectory();
        block.AddPointer(ifd0, 0x8769, exif);
        block.Add(exif, 0x9003, ttString, 20, TiffBlockBuilder::Ascii(date));
        TImgInfo info;
        LoadBytes(info, JpegWith({ExifApp1(block.Build())}));
        const auto *tag = dynamic_cast<const TDateTimeTag *>(info.ExifData()->TagNamed("DateTimeOriginal"));
        ASSERT_NE(tag, nullptr);
        EXPECT_EQ(FormatDateTime("yyyy:mm:dd hh:nn:ss", tag->DateTimeValue()), date);
        std::string shown = date;
        shown[4] = shown[7] = '-';
        EXPECT_EQ(tag->GetAsString(), shown);
    }
}

// Counts what a reader asks of its stream.
class CountingStream : public TMemoryStream {
public:
    using TMemoryStream::TMemoryStream;

    int64_t Read(void *buffer, int64_t count) override
    {
        ++reads;
        if (count == 12)
            ++entryReads;
        return TMemoryStream::Read(buffer, count);
    }

    int64_t reads = 0;
    int64_t entryReads = 0;
};

std::vector<uint8_t> Concatenated(const std::vector<std::vector<uint8_t>> &parts)
{
    std::vector<uint8_t> bytes;
    for (const auto &part : parts)
        bytes.insert(bytes.end(), part.begin(), part.end());
    return bytes;
}

// A tag the program has no class for costs that tag, not the tags beside it, and is named in the warnings.
TEST(ExifReaderDrops, UnknownTagsOfTypesWithoutAClass)
{
    for (uint16_t type : {ttSingle, ttDouble, ttIFD}) {
        TiffBlockBuilder block(true);
        const int ifd0 = block.AddDirectory();
        block.Add(ifd0, 0x010F, ttString, 2, TiffBlockBuilder::Ascii("M"));
        block.Add(ifd0, 0x014A, type, 1, std::vector<uint8_t>(TagElementSize(type), 0));
        block.Add(ifd0, 0x0110, ttString, 2, TiffBlockBuilder::Ascii("X"));
        const auto info = ReadTiff(block.Build());
        EXPECT_EQ(TagIDs(*info), (std::vector<uint32_t>{0x0001010F, 0x00010110})) << type;
        EXPECT_EQ(info->Warnings(), (std::vector<std::string>{"Unknown tag $014A has invalid datatype (" +
                                                              std::to_string(type) + "); skipped."}));
    }
}

// A TIFF whose IPTC tag holds no IPTC keeps its EXIF data; only the IPTC data is dropped.
TEST(ExifReaderDrops, IptcTagThatHoldsNoIptc)
{
    TiffBlockBuilder block(false);
    const int ifd0 = block.AddDirectory();
    block.Add(ifd0, 0x010F, ttString, 2, TiffBlockBuilder::Ascii("M"));
    block.Add(ifd0, 0x83BB, ttUInt32, 2, TextBytes("no IPTC!"));
    block.Add(ifd0, 0x8298, ttString, 4, TiffBlockBuilder::Ascii("Ann"));
    const auto info = ReadTiff(block.Build());
    EXPECT_EQ(info->ExifData()->TagNamed("Make")->GetAsString(), "M");
    EXPECT_EQ(info->ExifData()->TagNamed("Copyright")->GetAsString(), "Ann");
    EXPECT_EQ(info->IptcData(), nullptr);
    EXPECT_EQ(info->Warnings(), (std::vector<std::string>{"IPTC tag skipped: No valid IPTC file"}));
}

// The thumbnail's size is probed within its own bytes: the probe used to walk the rest of the file, every
// segment after it, for each EXIF segment.
TEST(ExifReaderHostile, ThumbnailProbeStaysInTheThumbnail)
{
    const std::vector<uint8_t> jpeg = SmallJpeg();
    const auto exifWithThumbnail = [](const std::vector<uint8_t> &thumbnail) {
        TiffBlockBuilder block(false);
        const int ifd0 = block.AddDirectory();
        const int ifd1 = block.AddDirectory();
        block.SetNext(ifd0, ifd1);
        // After IFD0 with no entry and IFD1 with two.
        const uint32_t thumbnailOffset = 8 + (2 + 4) + (2 + 2 * 12 + 4);
        block.AddRaw(ifd1, 0x0201, ttUInt32, 1, thumbnailOffset);
        block.AddRaw(ifd1, 0x0202, ttUInt32, 1, static_cast<uint32_t>(thumbnail.size()));
        std::vector<uint8_t> bytes = block.Build();
        EXPECT_EQ(bytes.size(), thumbnailOffset);
        bytes.insert(bytes.end(), thumbnail.begin(), thumbnail.end());
        return ExifApp1(bytes);
    };
    constexpr int exifSegments = 20;
    constexpr int comments = 2000;
    const std::vector<uint8_t> comment = JpegSegment(0xFE, {});
    std::vector<std::vector<uint8_t>> parts{{0xFF, 0xD8}};
    for (int i = 0; i < exifSegments; ++i)
        parts.push_back(exifWithThumbnail(jpeg));
    for (int i = 0; i < comments; ++i)
        parts.push_back(comment);
    // A thumbnail that is only a start of image would have borrowed the frame header of the file after it.
    parts.push_back(exifWithThumbnail({0xFF, 0xD8}));
    parts.emplace_back(jpeg.begin() + 2, jpeg.end());
    CountingStream stream(Concatenated(parts));
    TImgInfo info;
    info.LoadFromStream(stream);
    EXPECT_LT(stream.reads, 10 * (exifSegments + comments)) << "each segment is read a few times, not per thumbnail";
    EXPECT_FALSE(info.ContainsThumbnail());
    EXPECT_EQ(info.Warnings(),
              (std::vector<std::string>{"Thumbnail skipped: Only jpeg images accepted for thumbnail."}));

    TImgInfo withThumbnail;
    LoadBytes(withThumbnail, JpegWith({exifWithThumbnail(jpeg)}));
    EXPECT_EQ(withThumbnail.ExifData()->ThumbnailBuffer(), jpeg);
}

// Directories that overlap each other make a block's entries read again and again; each block may make the
// reader look at its entries about once, and the segments of a file add up instead of each starting afresh.
TEST(ExifReaderHostile, OverlappingDirectoriesCostAboutTheirSegment)
{
    constexpr int pointers = 150;
    constexpr int regionEntries = 160;
    TiffBlockBuilder block(false);
    const int ifd0 = block.AddDirectory();
    const uint32_t regionStart = block.DirectoryOffset(0) + 2 + 12 * pointers + 4;
    for (int k = 0; k < pointers; ++k)
        block.AddRaw(ifd0, 0x8769, ttUInt32, 1, regionStart + 12 * static_cast<uint32_t>(k));
    std::vector<uint8_t> bytes = block.Build();
    ASSERT_EQ(bytes.size(), regionStart);
    // Directory k starts in the last two bytes of entry k - 1, which count the entries after it.
    bytes.insert(bytes.end(), {0, 0});
    for (int k = 0; k < regionEntries; ++k) {
        const uint16_t tag = static_cast<uint16_t>(0xC000 + k);
        const uint16_t rest = static_cast<uint16_t>(regionEntries - k - 1);
        bytes.insert(bytes.end(), {static_cast<uint8_t>(tag), static_cast<uint8_t>(tag >> 8), ttUInt16, 0, 1, 0, 0, 0,
                                   7, 0, static_cast<uint8_t>(rest), static_cast<uint8_t>(rest >> 8)});
    }
    constexpr int segments = 4;
    const std::vector<uint8_t> exif = ExifApp1(bytes);
    std::vector<std::vector<uint8_t>> parts{{0xFF, 0xD8}};
    for (int i = 0; i < segments; ++i)
        parts.push_back(exif);
    parts.push_back({0xFF, 0xD9});
    CountingStream stream(Concatenated(parts));
    TImgInfo info;
    info.LoadFromStream(stream);
    const int64_t entrySpaces = static_cast<int64_t>(bytes.size()) / 12;
    // The overlapping directories of each segment hold some 12,000 entries to read.
    EXPECT_LE(stream.entryReads, segments * (2 * entrySpaces + 16));
    EXPECT_GT(info.ExifData()->TagCount(), regionEntries / 2);
    EXPECT_EQ(info.Warnings(), (std::vector<std::string>{"Too many directory entries; the rest is not read."}));
}

// A maker-note reader with one tag of its own, for the registry and the note's group.
class TestMakerNoteReader : public TMakerNoteReader {
public:
    using TMakerNoteReader::TMakerNoteReader;
    static inline std::string seenMake, seenModel, seenVersion;

protected:
    void GetTagDefs(TStream &) override
    {
        seenMake = make_;
        seenModel = model_;
        seenVersion = exifVersion_;
        tagDefs_.AddUInt16Tag(0x927C0001, "Quality", 1, "Quality", "1:Fine,2:Normal");
    }
};

// The maker note holds a directory of its own, as many cameras write it.
std::vector<uint8_t> BlockWithMakerNote(const std::string &make, bool brokenNote)
{
    TiffBlockBuilder note(false);
    const int noteDirectory = note.AddDirectory();
    note.Add(noteDirectory, 0x0001, brokenNote ? 14 : ttUInt16, 1, note.U16s({2}));
    std::vector<uint8_t> noteBytes = note.Build();
    noteBytes.erase(noteBytes.begin(), noteBytes.begin() + 8); // the directory without a header

    TiffBlockBuilder block(false);
    const int ifd0 = block.AddDirectory();
    const int exif = block.AddDirectory();
    block.Add(ifd0, 0x010F, ttString, static_cast<uint32_t>(make.size() + 1), TiffBlockBuilder::Ascii(make));
    block.Add(ifd0, 0x0110, ttString, 5, TiffBlockBuilder::Ascii("X100"));
    block.AddPointer(ifd0, 0x8769, exif);
    block.Add(exif, 0x9000, ttBinary, 4, TextBytes("0232"));
    block.Add(exif, 0x927C, ttBinary, static_cast<uint32_t>(noteBytes.size()), noteBytes);
    std::vector<uint8_t> bytes = block.Build();
    // Offsets inside the note count from the TIFF header, as the note's tags are inline here.
    return bytes;
}

TEST(ExifReader, MakerNotesGoToTheRegisteredReader)
{
    RegisterMakerNoteReader(MakerNoteReaderClassOf<TestMakerNoteReader>(), "Testmaker;Othermaker", "");
    const auto info = ReadTiff(BlockWithMakerNote("TESTMAKER Corp.", false));
    EXPECT_EQ(TestMakerNoteReader::seenMake, "TESTMAKER Corp.");
    EXPECT_EQ(TestMakerNoteReader::seenModel, "X100");
    EXPECT_EQ(TestMakerNoteReader::seenVersion, "0232");
    const TTag *quality = info->ExifData()->TagWithId(0x927C0001);
    ASSERT_NE(quality, nullptr);
    EXPECT_EQ(quality->Group(), tgExifMakerNote);
    EXPECT_EQ(quality->GetAsString(), "Normal");

    // Its errors are warnings; the rest of the block stays.
    const auto broken = ReadTiff(BlockWithMakerNote("Othermaker", true));
    EXPECT_EQ(broken->Warnings(), (std::vector<std::string>{"Incorrect tag type 14: Index=1, TagID=$0001, File:\"\""}));
    EXPECT_NE(broken->ExifData()->TagNamed("MakerNote"), nullptr);

    // Unregistered makes and the setting without maker notes read no note.
    const auto other = ReadTiff(BlockWithMakerNote("Nobody", false));
    EXPECT_EQ(other->ExifData()->TagWithId(0x927C0001), nullptr);
    TImgInfo without;
    without.SetMetadataKinds({mdkExif, mdkExifNoMakerNotes});
    LoadBytes(without, BlockWithMakerNote("Testmaker", false));
    EXPECT_EQ(without.ExifData()->TagWithId(0x927C0001), nullptr);
}

TEST(ExifReader, MakerNoteRegistryMatching)
{
    RegisterMakerNoteReader(MakerNoteReaderClassOf<TestMakerNoteReader>(), "Alpha;Beta", "");
    RegisterMakerNoteReader(MakerNoteReaderClassOf<TestMakerNoteReader>(), "Gamma", "G1");
    const int alpha = FindMakerNoteReader("Alpha;Beta", "");
    const int gamma = FindMakerNoteReader("Gamma", "G1");
    ASSERT_GE(alpha, 0);
    ASSERT_GE(gamma, 0);
    const struct {
        const char *make;
        const char *model;
        int index;
    } cases[] = {
        {"BETA Photo", "", alpha}, {"alpha", "any", alpha}, {"GAMMA", "g1", gamma},
        {"Gamma", "", gamma},      {"Gamma", "G2", -1},     {"Delta", "", -1},
    };
    for (const auto &c : cases)
        EXPECT_EQ(FindMakerNoteReader(c.make, c.model), c.index) << c.make << "/" << c.model;
    // Registering the same makers again updates the entry.
    RegisterMakerNoteReader(MakerNoteReaderClassOf<TMakerNoteReader>(), "Alpha;Beta", "");
    EXPECT_EQ(FindMakerNoteReader("Beta", ""), alpha);
    EXPECT_EQ(GetMakerNoteReaderClass("Beta", ""), MakerNoteReaderClassOf<TMakerNoteReader>());
}

// Each hostile block must end with what could be read and a warning or a message; a walk that
// went round a loop would never end, and the test run's time limit ends it.
TEST(ExifReaderHostile, SelfReferencingDirectories)
{
    TiffBlockBuilder block(false);
    const int ifd0 = block.AddDirectory();
    const int exif = block.AddDirectory();
    block.AddPointer(ifd0, 0x8769, exif);
    block.AddPointer(ifd0, 0x8825, ifd0); // GPS directory is IFD0 itself
    block.AddPointer(exif, 0xA005, exif); // interoperability directory is the EXIF one
    block.SetNext(ifd0, ifd0);
    const auto info = ReadTiff(block.Build());
    EXPECT_TRUE(info->ContainsExif());
    const std::string exifAgain =
        "Directory at stream position " + std::to_string(block.DirectoryOffset(exif)) + " was read before; skipped.";
    const std::string ifd0Again = "Directory at stream position 8 was read before; skipped.";
    EXPECT_EQ(info->Warnings(), (std::vector<std::string>{exifAgain, ifd0Again, ifd0Again}));
}

TEST(ExifReaderHostile, LongChainOfDirectories)
{
    // IFD0 -> EXIF -> interoperability, whose InterOpIndex stored as a directory entry leads
    // to a new primary directory, and so on: every directory is new, the nesting grows.
    TiffBlockBuilder block(true);
    int current = block.AddDirectory();
    for (int round = 0; round < 30; ++round) {
        const int exif = block.AddDirectory();
        const int interop = block.AddDirectory();
        const int next = block.AddDirectory();
        block.AddPointer(current, 0x8769, exif);
        block.AddPointer(exif, 0xA005, interop);
        block.AddPointer(interop, 0x0001, next, ttIFD);
        current = next;
    }
    const std::vector<uint8_t> bytes = block.Build();
    const auto info = ReadTiff(bytes);
    ASSERT_EQ(info->Warnings().size(), 1u);
    EXPECT_NE(info->Warnings()[0].find("is nested too deeply; skipped."), std::string::npos);
    EXPECT_NE(info->ExifData()->TagNamed("InterOpIndex"), nullptr);
}

TEST(ExifReaderHostile, DataPastTheEndIsSkipped)
{
    TiffBlockBuilder block(false);
    const int ifd0 = block.AddDirectory();
    block.Add(ifd0, 0x010F, ttString, 6, TiffBlockBuilder::Ascii("Maker"));
    block.AddRaw(ifd0, 0x010E, ttString, 100, 0x7FFFFFF0);  // offset past the end
    block.AddRaw(ifd0, 0x0111, ttUInt32, 0xFFFFFFFF, 8);    // count wraps in 32 bits
    block.AddRaw(ifd0, 0x013E, ttURational, 0x20000000, 8); // 8 * 2^29 = 2^32 bytes
    block.AddRaw(ifd0, 0x8769, ttUInt32, 1, 0xFFFFFF00);    // sub-directory past the end
    block.Add(ifd0, 0x0110, ttString, 6, TiffBlockBuilder::Ascii("Model"));
    block.SetNextRaw(ifd0, 0xFFFFFFF0);
    const auto info = ReadTiff(block.Build());
    EXPECT_EQ(info->ExifData()->TagNamed("Make")->GetAsString(), "Maker");
    EXPECT_EQ(info->ExifData()->TagNamed("Model")->GetAsString(), "Model");
    EXPECT_EQ(info->ExifData()->TagNamed("ImageDescription"), nullptr);
    EXPECT_EQ(info->Warnings().size(), 3u);
}

TEST(ExifReaderHostile, AWarningThatCannotBeFormattedDoesNotEndTheRead)
{
    TiffBlockBuilder block(false);
    const int ifd0 = block.AddDirectory();
    block.Add(ifd0, 0x0110, ttString, 6, TiffBlockBuilder::Ascii("Model"));
    block.AddRaw(ifd0, 0x010E, ttString, 100, 0x7FFFFFF0);
    // Installed without the catalogue's checks, it writes %s where the message takes a number.
    OneMetadataTranslation translation("Data of tag", "Daten des Tags %s laufen über das Ende hinaus");
    QCoreApplication::installTranslator(&translation);
    TImgInfo info;
    EXPECT_NO_THROW(LoadBytes(info, JpegWith({ExifApp1(block.Build())})));
    QCoreApplication::removeTranslator(&translation);
    ASSERT_TRUE(info.ContainsExif());
    EXPECT_EQ(info.ExifData()->TagNamed("Model")->GetAsString(), "Model");
    EXPECT_EQ(info.Warnings(), (std::vector<std::string>{"Daten des Tags %s laufen über das Ende hinaus"}));
}

TEST(ExifReaderHostile, DirectoryOf65535Entries)
{
    TiffBlockBuilder block(false);
    const int ifd0 = block.AddDirectory();
    // The IPTC tag ($83BB) goes to the IPTC reader: a zero there is an empty dataset sequence.
    for (uint32_t i = 0; i < 65535; ++i)
        block.Add(ifd0, static_cast<uint16_t>(i + 1), ttUInt16, 1,
                  block.U16s({static_cast<uint16_t>(i + 1 == 0x83BB ? 0 : i)}));
    const std::vector<uint8_t> bytes = block.Build();
    const auto info = ReadTiff(bytes);
    EXPECT_EQ(info->ExifData()->TagCount(), 65535);
    EXPECT_EQ(info->ExifData()->TagWithId(0x0001FFFF)->GetAsInteger(), 65534);
}

TEST(ExifReaderHostile, OverlappingDirectoriesStayWithinTheBudget)
{
    // Many pointers to directories that overlap each other, each claiming thousands of entries.
    TiffBlockBuilder block(false);
    const int ifd0 = block.AddDirectory();
    for (int i = 0; i < 4000; ++i)
        block.AddRaw(ifd0, 0x8825, ttUInt32, 1, static_cast<uint32_t>(10 + 2 * i));
    // The first directory pointed to claims more entries than the block holds: the read ends there, quickly.
    try {
        ReadTiff(block.Build());
        ADD_FAILURE() << "no error";
    } catch (const EFpExif &e) {
        EXPECT_STREQ(e.what(), "Read incomplete IFD record at stream position 48012.");
    }
}

} // namespace

namespace {

TEST(ExifReaderHostile, RepeatedDataStaysWithinTheBudget)
{
    // A thousand private tags share one 4 KiB run of data: more than the block could hold.
    constexpr int sharing = 1000;
    TiffBlockBuilder block(false);
    const int ifd0 = block.AddDirectory();
    block.Add(ifd0, 0x9C9C, ttBinary, 4096, std::vector<uint8_t>(4096, 'x'));
    const uint32_t dataOffset = 8 + 2 + 12 * (sharing + 1) + 4;
    for (int i = 0; i < sharing; ++i)
        block.AddRaw(ifd0, static_cast<uint16_t>(0xC000 + i), ttUInt8, 4096, dataOffset);
    const std::vector<uint8_t> bytes = block.Build();
    const auto info = ReadTiff(bytes);
    EXPECT_EQ(info->Warnings(),
              (std::vector<std::string>{"More tag data than the block holds; the rest is not read."}));
    EXPECT_GT(info->ExifData()->TagCount(), 200);
    EXPECT_LT(info->ExifData()->TagCount(), sharing);
    EXPECT_EQ(info->ExifData()->TagWithId(0x0001C000)->RawData(), std::vector<uint8_t>(4096, 'x'));
}

} // namespace
