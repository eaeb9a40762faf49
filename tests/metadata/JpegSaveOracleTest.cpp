/*
 * Checks the JPEG metadata writer against exiftool, which serves as an outside judge. The fixture
 * makes a small JPEG with convert, tags it with exiftool, loads it into TImgInfo and saves it,
 * both to a new path and in place. Each saved file is then compared four ways: exiftool's full tag
 * dump, exiftool's validation warnings (the save may add none), the bytes from the first scan
 * onward, and what our own reader finds again. SetUp asserts that both programs and the temporary
 * directory exist, so a machine without them fails every test instead of skipping it. A second
 * test checks that an IPTC caption tagged without any coded character set reads back the same
 * through exiftool.
 */
#include "ExifTestSupport.h"
#include "IptcTestSupport.h"
#include "TestSupport.h"
#include "fpeMetadata.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace testsupport;

namespace {

using Bytes = iptctest::Bytes;
using iptctest::operator+;
using iptctest::Text;
using iptctest::U16BE;
using iptctest::U32BE;

// A small display profile: the 128-byte header and one copyright text.
Bytes SmallIccProfile()
{
    // The first field is the profile's total size. 128 header bytes, a 4-byte tag count and one
    // 12-byte tag entry end at 144, which is the offset the entry gives. The 16-byte text element
    // there ("text", 4 zero bytes, a 7-letter string and its terminator) brings the total to 160.
    Bytes profile = U32BE(160) + Text("none") + U32BE(0x02100000) + Text("mntrRGB XYZ ") + U16BE(2023) + U16BE(7) +
                    U16BE(14) + U16BE(18) + U16BE(5) + U16BE(9) + Text("acspAPPL") + Bytes(24, 0) + U32BE(0x0000F6D6) +
                    U32BE(0x00010000) + U32BE(0x0000D32D);
    // The fields above fill only 80 bytes. resize zero-fills the rest of the fixed 128-byte
    // header, so the tag table starts at 128 as the offsets above assume.
    profile.resize(128, 0);
    return profile + U32BE(1) + Text("cprt") + U32BE(144) + U32BE(16) + Text("text") + Bytes(4, 0) + Text("Ferolux") +
           Bytes{0};
}

// The picture's own part of the file: the first scan to the end.
Bytes FromScanOn(const std::string &path)
{
    // Comparing this slice between source and saved file shows that the writer left the compressed
    // picture untouched while it rewrote the segments before it.
    return JpegSegmentsOf(ReadFileBytes(path)).back();
}

class JpegSaveAgainstExiftool : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp keeps the test body from running, so a missing tool is reported
        // as a failure and never as a pass.
        ASSERT_TRUE(HaveProgram("exiftool"));
        ASSERT_TRUE(HaveProgram("/usr/bin/convert"));
        ASSERT_TRUE(dir.isValid());
    }

    std::string Path(const QString &name) const { return dir.filePath(name).toStdString(); }

    std::string MakeTagged(const QString &name, const QStringList &tags)
    {
        const QString path = dir.filePath(name);
        // EXPECT and not ASSERT, because gtest's ASSERT cannot be used in a function that returns
        // a value. A failed run lets the test go on, and it then fails on the missing or untagged
        // file.
        EXPECT_EQ(RunProgram("/usr/bin/convert", {"-size", "40x30", "gradient:navy-orange", "-quality", "85", path}),
                  0);
        // -overwrite_original makes exiftool edit the file in place without leaving a backup
        // beside it, so the directory holds only the files the tests name.
        EXPECT_EQ(RunProgram("exiftool", QStringList{"-q", "-overwrite_original"} + tags + QStringList{path}), 0);
        return path.toStdString();
    }

    // Every tag exiftool finds; file-system values, the tool's own and where the thumbnail lies aside.
    QJsonObject ExiftoolTags(const std::string &path)
    {
        QByteArray output;
        // -j prints JSON, -a keeps duplicate tags, -G1 prefixes each key with its group (such as
        // IFD1: or XMP-dc:), and -n prints raw numbers instead of formatted text, so values
        // compare exactly.
        EXPECT_EQ(RunProgram("exiftool", {"-j", "-a", "-G1", "-n", QString::fromStdString(path)}, &output), 0);
        QJsonObject tags = QJsonDocument::fromJson(output).array().at(0).toObject();
        // keys() returns a separate list, so removing entries inside the loop does not disturb the
        // iteration. The removed values are expected to differ between any two files: the path,
        // file-system data, the tool's own data, and the thumbnail's position in a relaid TIFF
        // block.
        for (const QString &key : tags.keys())
            if (key == "SourceFile" || key.startsWith("System:") || key.startsWith("ExifTool:") ||
                key == "IFD1:ThumbnailOffset")
                tags.remove(key);
        return tags;
    }

    QStringList ExiftoolWarnings(const std::string &path)
    {
        QByteArray output;
        // The exit status is not checked. Each non-empty line of output counts as one warning,
        // trimmed so that the comparison ignores indentation.
        RunProgram("exiftool", {"-validate", "-warning", "-a", "-s", QString::fromStdString(path)}, &output);
        QStringList warnings;
        for (const QString &line : QString::fromUtf8(output).split('\n', Qt::SkipEmptyParts))
            warnings << line.trimmed();
        return warnings;
    }

    // The check runs in both directions: every expected key must carry the same JSON value, and
    // any key found only in the saved file is reported as a new tag. The save may therefore
    // neither lose nor gain a tag.
    void ExpectSameTags(const QJsonObject &expected, const QJsonObject &actual)
    {
        for (const QString &key : expected.keys())
            EXPECT_EQ(actual.value(key), expected.value(key)) << key.toStdString();
        for (const QString &key : actual.keys())
            EXPECT_TRUE(expected.contains(key)) << "new tag " << key.toStdString();
    }

    // The check runs one way only: the saved file may have fewer warnings than the source, but
    // none that the source lacked.
    void ExpectSameWarnings(const std::string &source, const std::string &saved)
    {
        const QStringList before = ExiftoolWarnings(source);
        for (const QString &warning : ExiftoolWarnings(saved))
            EXPECT_TRUE(before.contains(warning)) << warning.toStdString();
    }

    // Our reader finds in the saved file what it found in the source.
    void ExpectSameMetadata(const TImgInfo &source, const std::string &saved)
    {
        TImgInfo again;
        again.LoadMetadataFile(saved);
        EXPECT_FALSE(again.HasWarnings());
        ASSERT_TRUE(again.ContainsExif());
        const TExifData &expected = *source.ExifData();
        const TExifData &actual = *again.ExifData();
        EXPECT_EQ(actual.TagCount(), expected.TagCount());
        // The loop walks the source's tags and looks each one up by ID in the reread data, so tag
        // order in the saved file does not matter.
        for (int i = 0; i < expected.TagCount(); ++i) {
            const TTag *tag = expected.TagByIndex(i);
            const TTag *read = actual.TagWithId(tag->TagID());
            ASSERT_NE(read, nullptr) << tag->Name();
            // Offset tags are skipped because their raw values are positions inside the TIFF
            // block, which move when the writer lays the block out again. Only their presence is
            // checked.
            if (!dynamic_cast<const TOffsetTag *>(tag)) {
                EXPECT_EQ(read->RawData(), tag->RawData()) << tag->Name();
            }
        }
        // The thumbnail is compared byte for byte, which shows that the writer carried the
        // embedded JPEG over whole.
        EXPECT_EQ(actual.ThumbnailBuffer(), expected.ThumbnailBuffer());
        ASSERT_TRUE(again.ContainsIptc());
        ASSERT_EQ(again.IptcData()->TagCount(), source.IptcData()->TagCount());
        for (int i = 0; i < source.IptcData()->TagCount(); ++i) {
            const TTag *tag = source.IptcData()->TagByIndex(i);
            EXPECT_EQ(again.IptcData()->TagWithId(tag->TagID())->RawData(), tag->RawData()) << tag->Name();
        }
        ASSERT_TRUE(again.ContainsXmp());
        // XMP is compared as the packet's text and not tag by tag.
        EXPECT_EQ(again.XmpData()->PacketText(), source.XmpData()->PacketText());
        EXPECT_EQ(again.GetComment(), source.GetComment());
        EXPECT_EQ(again.JFIFSegment(), source.JFIFSegment());
    }

    // Each fixture instance has its own temporary directory. By QTemporaryDir's default, the
    // directory is removed when the fixture is destroyed.
    QTemporaryDir dir;
};

TEST_F(JpegSaveAgainstExiftool, RoundTrips)
{
    const QString thumbnail = dir.filePath("thumb.jpg");
    ASSERT_EQ(RunProgram("/usr/bin/convert", {"-size", "8x6", "xc:teal", thumbnail}), 0);
    const QString profile = dir.filePath("display.icc");
    WriteFileBytes(profile.toStdString(), SmallIccProfile());
    const QString caption = "\u00dcn\u00efcode caption \u20ac";
    // The caption's UTF-8 form is 21 bytes: two 2-byte letters, one 3-byte euro sign and 14 ASCII
    // characters. This assertion keeps that count odd if the text is edited.
    ASSERT_EQ(caption.toUtf8().size() % 2, 1) << "the caption's length must be odd";

    // The list covers every kind of segment the writer rewrites: EXIF with GPS, interoperability
    // and an IFD1 thumbnail; an ICC profile; XMP; IPTC in UTF-8 with repeated keywords (one of
    // them holding a comma); and a JPEG comment.
    const std::string source = MakeTagged("source.jpg", {"-Make=Ferolux",
                                                         "-Model=Test Cam",
                                                         "-Artist=Jane Doe",
                                                         "-DateTimeOriginal=2023:07:14 18:05:09",
                                                         "-ExposureTime=0.004",
                                                         "-FNumber=2.8",
                                                         "-ISO=200",
                                                         "-UserComment=A user comment",
                                                         "-GPSLatitude=48.8566",
                                                         "-GPSLatitudeRef=N",
                                                         "-GPSLongitude=2.3522",
                                                         "-GPSLongitudeRef=W",
                                                         "-GPSAltitude=35",
                                                         "-GPSAltitudeRef=0",
                                                         "-InteropIndex=R98",
                                                         "-ThumbnailImage<=" + thumbnail,
                                                         "-ICC_Profile<=" + profile,
                                                         "-XMP-dc:Title=My title",
                                                         "-XMP-dc:Subject=one",
                                                         "-XMP-dc:Subject=two",
                                                         "-IPTC:CodedCharacterSet=UTF8",
                                                         "-IPTC:Keywords=alpha",
                                                         "-IPTC:Keywords=beta, gamma",
                                                         "-IPTC:Keywords=d\u00e9lta",
                                                         "-IPTC:Caption-Abstract=" + caption,
                                                         "-IPTC:By-line=Jane Doe",
                                                         "-Comment=A comment"});
    const QJsonObject sourceTags = ExiftoolTags(source);
    // This guards the oracle itself. If exiftool had not stored one of these tags, the comparisons
    // below would pass without ever testing that segment.
    for (const char *key : {"IFD1:ThumbnailImage", "GPS:GPSLatitude", "InteropIFD:InteropIndex",
                            "ICC-header:ProfileClass", "XMP-dc:Title", "IPTC:Keywords", "File:Comment"})
        ASSERT_TRUE(sourceTags.contains(key)) << key;

    TImgInfo info;
    info.LoadMetadataFile(source);
    ASSERT_FALSE(info.HasWarnings());

    const std::string copy = Path("copy.jpg");
    // SaveToFile writes the metadata loaded from source into a new file.
    info.SaveToFile(copy);
    const std::string inPlace = Path("in-place.jpg");
    // The in-place save works on a copy, so the source stays unchanged as the reference for every
    // comparison.
    ASSERT_TRUE(QFile::copy(QString::fromStdString(source), QString::fromStdString(inPlace)));
    TImgInfo inPlaceInfo;
    inPlaceInfo.LoadMetadataFile(inPlace);
    // Save rewrites the file that inPlaceInfo was loaded from.
    inPlaceInfo.Save();

    for (const std::string &saved : {copy, inPlace}) {
        SCOPED_TRACE(saved);
        ExpectSameTags(sourceTags, ExiftoolTags(saved));
        ExpectSameWarnings(source, saved);
        EXPECT_EQ(FromScanOn(saved), FromScanOn(source));
        // Both saved files are checked against info, the metadata read from the source, and not
        // against each other's reader state.
        ExpectSameMetadata(info, saved);
    }
    // Both save paths must produce identical files.
    EXPECT_EQ(ReadFileBytes(inPlace), ReadFileBytes(copy));
}

TEST_F(JpegSaveAgainstExiftool, Latin1CaptionReadsTheSame)
{
    // Unlike the round-trip test, this command sets no IPTC:CodedCharacterSet, so the caption's
    // accented letters are tagged without a UTF-8 declaration.
    const std::string source = MakeTagged("latin1.jpg", {"-IPTC:Caption-Abstract=Caf\u00e9 cr\u00e8me"});
    TImgInfo info;
    info.LoadMetadataFile(source);
    const std::string saved = Path("saved.jpg");
    info.SaveToFile(saved);

    const QJsonObject before = ExiftoolTags(source);
    const QJsonObject after = ExiftoolTags(saved);
    // The caption is checked against the literal text and also against exiftool's reading of the
    // source. The saved caption must therefore neither change nor decode differently.
    EXPECT_EQ(after.value("IPTC:Caption-Abstract").toString(), "Caf\u00e9 cr\u00e8me");
    EXPECT_EQ(after.value("IPTC:Caption-Abstract"), before.value("IPTC:Caption-Abstract"));
    ExpectSameWarnings(source, saved);
    EXPECT_EQ(FromScanOn(saved), FromScanOn(source));
}

} // namespace
