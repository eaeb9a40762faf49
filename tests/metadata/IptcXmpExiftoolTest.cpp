/*
 * Compares the IPTC and XMP readers with exiftool. Each test makes a 16x16 gray image with
 * /usr/bin/convert and has exiftool write tags into it. It then parses exiftool's JSON listing of
 * the IPTC and XMP-dc groups and checks it against what the container reads, once from the raw
 * APP13 payload or $83BB tag bytes and once through a full LoadMetadataFile. JpegSegments,
 * SegmentStartingWith and TiffIptcBytes pull those raw bytes out of the files. ExpectSameIptc maps
 * exiftool's tag names onto the container's names and compares each value in the way its row asks.
 */
#include "ByteReader.h"
#include "IptcTestSupport.h"
#include "TestSupport.h"
#include "fpeIptcReadWrite.h"
#include "fpeXMPReadWrite.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>
#include <gtest/gtest.h>

using namespace testsupport;
using iptctest::Bytes;

namespace {

// A marker segment's marker byte and its payload, which excludes the two length bytes.
struct Segment {
    uint8_t marker;
    Bytes payload;
};

// The segments before the scan data of a JPEG.
std::vector<Segment> JpegSegments(const Bytes &file)
{
    // Each segment's length counts its own two bytes, so the payload is the length less 2. For
    // example, a length of 0x0010 gives 14 payload bytes. The walk stops at SOS ($DA) or EOI ($D9)
    // because entropy-coded data follows SOS and carries no length.
    ByteReader reader(file);
    EXPECT_EQ(reader.readU16BE(), 0xFFD8);
    std::vector<Segment> segments;
    while (reader.Remaining() >= 4) {
        EXPECT_EQ(reader.readU8(), 0xFF);
        const uint8_t marker = reader.readU8();
        if (marker == 0xDA || marker == 0xD9)
            break;
        const auto payload = reader.readBytes(reader.readU16BE() - 2u);
        segments.push_back({marker, Bytes(payload.begin(), payload.end())});
    }
    return segments;
}

// Returns the payload of the first segment with this marker whose payload begins with the
// signature. Otherwise it records a failure and returns an empty payload, so later checks fail too
// instead of crashing.
Bytes SegmentStartingWith(const Bytes &file, uint8_t marker, const std::string &signature)
{
    for (const Segment &segment : JpegSegments(file))
        if (segment.marker == marker &&
            std::string(segment.payload.begin(), segment.payload.end()).starts_with(signature))
            return segment.payload;
    ADD_FAILURE() << "no segment starting with " << signature;
    return {};
}

// The bytes of the IPTC tag ($83BB) of a TIFF file's first directory.
Bytes TiffIptcBytes(const Bytes &file)
{
    // The first two bytes pick the byte order: "MM" (0x4D4D) reads big endian and anything else
    // reads little endian. The next u16() skips the magic number, and the following u32() is the
    // first directory's offset.
    ByteReader reader(file);
    const bool bigEndian = reader.readU16BE() == 0x4D4D;
    const auto u16 = [&] { return bigEndian ? reader.readU16BE() : reader.readU16LE(); };
    const auto u32 = [&] { return bigEndian ? reader.readU32BE() : reader.readU32LE(); };
    u16();
    reader.Seek(u32());
    const int entries = u16();
    // Each 12-byte entry holds tag, type, count and a value-or-offset. Type 4 counts 4-byte units
    // and every other type is counted in bytes. Example: type 4 with count 3 gives 12 bytes read
    // at the offset. When the size is 4 or less the value sits inline in the entry, so the reader
    // steps back 4 bytes to where the offset was read.
    for (int i = 0; i < entries; ++i) {
        const uint16_t tag = u16();
        const uint16_t type = u16();
        const uint32_t count = u32();
        const uint32_t offset = u32();
        if (tag != 0x83BB)
            continue;
        const uint32_t size = count * (type == 4 ? 4 : 1);
        reader.Seek(size <= 4 ? reader.Position() - 4 : offset);
        const auto bytes = reader.readBytes(size);
        return Bytes(bytes.begin(), bytes.end());
    }
    ADD_FAILURE() << "no IPTC tag";
    return {};
}

// Keeps only the digits, so exiftool's "2023:07:14" and a shown "20230714" or "2023-07-14" compare
// equal.
std::string Digits(const std::string &text)
{
    std::string digits;
    for (char c : text)
        if (c >= '0' && c <= '9')
            digits += c;
    return digits;
}

// exiftool lists a repeated tag as a JSON array and a single one as a scalar. Going through
// QVariant turns numbers into text as well, so a version of 4 becomes "4".
std::vector<std::string> JsonValues(const QJsonValue &value)
{
    std::vector<std::string> values;
    if (value.isArray()) {
        for (const QJsonValue &item : value.toArray())
            values.push_back(item.toVariant().toString().toStdString());
    } else {
        values.push_back(value.toVariant().toString().toStdString());
    }
    return values;
}

// The values of a tag: each dataset of a repeatable one, else the shown text.
std::vector<std::string> OurValues(const TTag &tag)
{
    // Only multi-string tags are split. Trailing NULs are dropped first, then the text is cut at
    // each ValueSeparator. Example: "alpha", separator, "beta, gamma", NUL gives {"alpha", "beta,
    // gamma"}. Starting with one empty element means an empty value still yields one entry.
    if (!dynamic_cast<const TIptcMultiStringTag *>(&tag))
        return {tag.GetAsString()};
    std::string stored(tag.RawData().begin(), tag.RawData().end());
    while (!stored.empty() && stored.back() == '\0')
        stored.pop_back();
    std::vector<std::string> values(1);
    for (char c : stored) {
        if (c == TIptcMultiStringTag::ValueSeparator)
            values.emplace_back();
        else
            values.back() += c;
    }
    return values;
}

class IptcXmpAgainstExiftool : public ::testing::Test {
protected:
    // An ASSERT failing in SetUp ends the test before its body runs, so a missing tool fails the
    // test rather than skipping it.
    void SetUp() override
    {
        ASSERT_TRUE(HaveProgram("exiftool"));
        ASSERT_TRUE(HaveProgram("/usr/bin/convert"));
        ASSERT_TRUE(dir.isValid());
    }

    // convert picks the image format from the file extension. exiftool then rewrites the file in
    // place without keeping a backup copy.
    std::string MakeTagged(const QString &name, const QStringList &tags)
    {
        const QString path = dir.filePath(name);
        EXPECT_EQ(RunProgram("/usr/bin/convert", {"-size", "16x16", "xc:gray", path}), 0);
        EXPECT_EQ(RunProgram("exiftool", QStringList{"-q", "-overwrite_original"} + tags + QStringList{path}), 0);
        return path.toStdString();
    }

    // -G1 prefixes each key with its group, as in "IPTC:Keywords" or "XMP-dc:Title". The top level
    // is an array with one object per file, hence at(0).
    QJsonObject Exiftool(const std::string &path)
    {
        QByteArray output;
        EXPECT_EQ(
            RunProgram("exiftool", {"-j", "-G1", "-IPTC:all", "-XMP-dc:all", QString::fromStdString(path)}, &output),
            0);
        return QJsonDocument::fromJson(output).array().at(0).toObject();
    }

    // Every IPTC tag exiftool lists holds the same values in our container.
    void ExpectSameIptc(const QJsonObject &oracle, const TIptcData &data)
    {
        // Same compares the value lists, Date and Time compare only digits, and NotDefined names a
        // tag the container has no counterpart for.
        enum Kind { Same, Date, Time, NotDefined };
        struct Row {
            const char *exiftoolName;
            const char *ourName;
            Kind kind;
        };
        const Row rows[] = {
            {"CodedCharacterSet", "CodedCharacterSet", Same},
            {"EnvelopeRecordVersion", "", NotDefined},
            {"ApplicationRecordVersion", "RecordVersion", Same},
            {"Keywords", "KeyWords", Same},
            {"Caption-Abstract", "ImageCaption", Same},
            {"By-line", "ByLine", Same},
            {"DateCreated", "DateCreated", Date},
            {"TimeCreated", "TimeCreated", Time},
        };
        int compared = 0;
        // Every IPTC key exiftool reports must have a row. An unmapped one stops the comparison
        // through the ASSERT, so an unexpected dataset cannot pass unnoticed.
        for (auto it = oracle.begin(); it != oracle.end(); ++it) {
            const QString key = it.key();
            if (!key.startsWith("IPTC:"))
                continue;
            const std::string name = key.mid(5).toStdString();
            const Row *row = nullptr;
            for (const Row &candidate : rows)
                if (name == candidate.exiftoolName)
                    row = &candidate;
            ASSERT_NE(row, nullptr) << "exiftool lists " << name;
            if (row->kind == NotDefined)
                continue;
            const TTag *tag = data.TagNamed(row->ourName);
            ASSERT_NE(tag, nullptr) << row->ourName;
            const std::vector<std::string> expected = JsonValues(it.value());
            const std::vector<std::string> ours = OurValues(*tag);
            ++compared;
            switch (row->kind) {
            case Same:
                EXPECT_EQ(ours, expected) << name;
                break;
            case Date:
                EXPECT_EQ(Digits(tag->GetAsString()), Digits(expected.at(0))) << name;
                break;
            case Time: {
                // exiftool shows "18:05:09+02:00", whose digits are "1805090200". The shown value
                // carries no zone, so only the first six digits, "180509", are compared. The
                // stored bytes must be exiftool's text with its colons removed, "180509+0200",
                // followed by a NUL.
                EXPECT_EQ(Digits(tag->GetAsString()), Digits(expected.at(0)).substr(0, 6)) << name;
                std::string written = expected.at(0);
                std::erase(written, ':');
                EXPECT_EQ(std::string(tag->RawData().begin(), tag->RawData().end()), written + '\0') << name;
                break;
            }
            case NotDefined:
                break;
            }
        }
        // Guards against a listing with no IPTC keys, which would otherwise pass without comparing
        // anything.
        EXPECT_GT(compared, 0);
    }

    // The second keyword contains ", " so the test shows that values are split only at the
    // separator and not at commas. CodedCharacterSet announces UTF-8 for the accented and
    // euro-sign texts.
    const QStringList utf8Tags{"-IPTC:CodedCharacterSet=UTF8",
                               "-IPTC:Keywords=alpha",
                               "-IPTC:Keywords=beta, gamma",
                               "-IPTC:Keywords=d\u00e9lta",
                               "-IPTC:Caption-Abstract=\u00dcn\u00efcode caption \u20ac",
                               "-IPTC:By-line=Jane Doe",
                               "-IPTC:DateCreated=2023:07:14",
                               "-IPTC:TimeCreated=18:05:09+02:00",
                               "-XMP-dc:Title=My title",
                               "-XMP-dc:Subject=one",
                               "-XMP-dc:Subject=two"};
    // The stored time is the file's, whatever zone this machine is in.
    iptctest::ScopedTimeZone zone{"UTC+5"};
    // Removed with its files when the fixture is destroyed.
    QTemporaryDir dir;
};

TEST_F(IptcXmpAgainstExiftool, JpegIptcAndXmp)
{
    const std::string path = MakeTagged("tagged.jpg", utf8Tags);
    const Bytes file = ReadFileBytes(path);
    const QJsonObject oracle = Exiftool(path);

    TImgInfo info;
    TIptcData &data = *info.CreateIptcData();
    // The APP13 payload still begins with "Photoshop 3.0", so ReadFromStream receives the whole
    // resource structure and not bare datasets.
    TMemoryStream app13(SegmentStartingWith(file, 0xED, "Photoshop 3.0"));
    TIPTCReader(info).ReadFromStream(app13, TImgFormat::ifJpeg);
    EXPECT_FALSE(info.HasWarnings());
    ExpectSameIptc(oracle, data);
    EXPECT_EQ(OurValues(*data.TagNamed("KeyWords")).size(), 3u);

    TMemoryStream app1(SegmentStartingWith(file, 0xE1, "http://ns.adobe.com/xap/1.0/"));
    ASSERT_TRUE(CheckXmpSignature(app1, app1.Size()));
    TXMPData xmp;
    // The length passed is the payload size less XmpSignatureSize.
    xmp.ReadFromStream(app1, static_cast<uint32_t>(app1.Size() - XmpSignatureSize));

    // The same through the container's walk of the whole file.
    TImgInfo loaded;
    loaded.LoadMetadataFile(path);
    ASSERT_TRUE(loaded.ContainsIptc());
    ExpectSameIptc(oracle, *loaded.IptcData());
    ASSERT_TRUE(loaded.ContainsXmp());
    EXPECT_EQ(loaded.XmpData()->Properties(), xmp.Properties());

    QByteArray listing;
    ASSERT_EQ(RunProgram(FEROLUX_BINARY_DIR "/tools/metadump", {QString::fromStdString(path)}, &listing), 0);
    // metadump joins keywords with ", " and runs the XMP subjects together as "onetwo", and it
    // shows the time without its zone.
    for (const char *line : {"*** IPTC ***\n", "Keywords: alpha, beta, gamma, d\u00e9lta\n", "Time created: 18:05:09\n",
                             "*** XMP ***\n", "dc:title: My title\n", "dc:subject: onetwo\n"})
        EXPECT_TRUE(listing.contains(line)) << line << listing.toStdString();
    EXPECT_EQ(xmp.GetValue("dc:title"), oracle["XMP-dc:Title"].toString().toStdString());
    // The subjects are concatenated in exiftool's order to match how GetValue returns a bag of
    // values.
    std::string subjects;
    for (const std::string &subject : JsonValues(oracle["XMP-dc:Subject"]))
        subjects += subject;
    EXPECT_EQ(subjects, "onetwo");
    EXPECT_EQ(xmp.GetValue("dc:subject"), subjects);
}

TEST_F(IptcXmpAgainstExiftool, TiffIptcTag)
{
    const std::string path = MakeTagged("tagged.tif", utf8Tags);
    TImgInfo info;
    TIptcData &data = *info.CreateIptcData();
    // Here the tag's bytes go straight to ReadIPTCData rather than through ReadFromStream with a
    // format.
    TIPTCReader(info).ReadIPTCData(TiffIptcBytes(ReadFileBytes(path)));
    const QJsonObject oracle = Exiftool(path);
    ExpectSameIptc(oracle, data);

    // The EXIF reader hands the tag's bytes over while it reads the file.
    TImgInfo loaded;
    loaded.LoadMetadataFile(path);
    ASSERT_TRUE(loaded.ContainsIptc());
    ExpectSameIptc(oracle, *loaded.IptcData());
    EXPECT_FALSE(loaded.ContainsXmp());
}

TEST_F(IptcXmpAgainstExiftool, Latin1Caption)
{
    // No CodedCharacterSet is written, so the reader has to decode the caption as Latin-1 and
    // return it as UTF-8 text.
    const std::string path = MakeTagged("latin1.jpg", {"-IPTC:Caption-Abstract=Caf\u00e9 cr\u00e8me"});
    const Bytes app13 = SegmentStartingWith(ReadFileBytes(path), 0xED, "Photoshop 3.0");
    // exiftool writes Latin-1 when no character set is announced.
    ASSERT_NE(std::find(app13.begin(), app13.end(), 0xE9), app13.end());
    TImgInfo info;
    TIptcData &data = *info.CreateIptcData();
    TMemoryStream stream(app13);
    TIPTCReader(info).ReadFromStream(stream, TImgFormat::ifJpeg);
    ExpectSameIptc(Exiftool(path), data);
    EXPECT_EQ(data.TagNamed("ImageCaption")->GetAsString(), "Caf\u00e9 cr\u00e8me");
}

} // namespace
