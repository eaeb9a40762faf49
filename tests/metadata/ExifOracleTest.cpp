/*
 * Checks the metadata reader against exiftool as an oracle. ImageMagick draws a small picture,
 * exiftool writes a fixed set of tags into it, and the file is then read both by TImgInfo and by
 * exiftool's JSON output. MakeFile and MakeThumbnail build their inputs in the fixture's temporary
 * directory. CompareWithExiftool walks exiftool's tags in five directories, maps each one to a tag
 * ID and hands it to ExpectSameValue, which picks a comparison by the tag's class. The tests cover
 * JPEG and TIFF in both byte orders and the texts printed by the metadump tool.
 */
#include "TestSupport.h"
#include "fpeExifData.h"
#include "fpeMetadata.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <cmath>
#include <gtest/gtest.h>

using testsupport::HaveProgram;
using testsupport::RunProgram;

namespace {

// Tags written by exiftool into every file; values as exiftool's -n takes them.
const QStringList CommonTags = {
    "-IFD0:Make=Canon",
    "-IFD0:Model=EOS 5D",
    "-IFD0:Orientation=6",
    "-IFD0:Software=Ferolux test",
    "-IFD0:Artist=Some One",
    "-IFD0:Copyright=(c) Some One",
    "-IFD0:ModifyDate=2023:07:15 10:00:00",
    "-IFD0:XPTitle=A title",
    "-IFD0:XResolution=300",
    "-IFD0:YResolution=300",
    "-IFD0:ResolutionUnit=2",
    "-ExifIFD:ExposureTime=0.004",
    "-ExifIFD:FNumber=5.6",
    "-ExifIFD:ISO=200",
    "-ExifIFD:ExposureProgram=2",
    "-ExifIFD:DateTimeOriginal=2023:07:14 18:05:09",
    "-ExifIFD:ShutterSpeedValue=0.004",
    "-ExifIFD:ApertureValue=5.6",
    "-ExifIFD:ExposureCompensation=-0.7",
    "-ExifIFD:MeteringMode=5",
    "-ExifIFD:Flash=25",
    "-ExifIFD:FocalLength=35",
    "-ExifIFD:FocalLengthIn35mmFormat=52",
    "-ExifIFD:UserComment=A comment",
    "-ExifIFD:LensModel=EF 35mm",
    "-ExifIFD:SubjectArea=10 20 30 40",
    "-ExifIFD:ExifImageWidth=64",
    "-ExifIFD:ExifImageHeight=48",
    "-ExifIFD:ColorSpace=1",
    "-GPS:GPSLatitude=48.8567",
    "-GPS:GPSLatitudeRef=S",
    "-GPS:GPSLongitude=2.3508",
    "-GPS:GPSLongitudeRef=W",
    "-GPS:GPSAltitude=12.5",
    "-GPS:GPSAltitudeRef=1",
    "-GPS:GPSTimeStamp=18:05:09",
    "-GPS:GPSDateStamp=2023:07:14",
    "-GPS:GPSMapDatum=WGS-84",
    "-InteropIFD:InteropIndex=R98",
};

// Each exiftool group is paired with the number that forms the upper 16 bits of the reader's tag
// IDs for that directory.
const std::pair<const char *, uint32_t> GroupsCompared[] = {
    {"IFD0", 0x0001}, {"IFD1", 0x0002}, {"ExifIFD", 0x8769}, {"GPS", 0x8825}, {"InteropIFD", 0xA005},
};

bool Near(double ours, double theirs)
{
    // Uses a relative tolerance of one part in a million plus a small absolute term, so values
    // near zero still match. For example, 0.004 against 0.0040000001 differ by 1e-10, which is
    // within 4e-9 + 1e-9.
    return std::fabs(ours - theirs) <= 1e-6 * std::max(std::fabs(ours), std::fabs(theirs)) + 1e-9;
}

std::string StoredText(const TTag &tag)
{
    // Copies the raw bytes and drops every trailing NUL, so "A\0\0" becomes "A" and a tag of only
    // NULs becomes empty.
    std::string text(tag.RawData().begin(), tag.RawData().end());
    while (!text.empty() && text.back() == '\0')
        text.pop_back();
    return text;
}

// exiftool's numbers in a text: "1 2 3 0", "18:05:09"; none when the text holds anything else.
std::vector<double> NumbersIn(const QString &text)
{
    // The text is used only if all of it is numbers separated by spaces or colons. "18:05:09"
    // gives {18, 5, 9}, while "R98" or "EOS 5D" gives nothing.
    static const QRegularExpression numbers("^-?[0-9.]+([ :]-?[0-9.]+)*$");
    if (!numbers.match(text).hasMatch())
        return {};
    std::vector<double> values;
    for (const QString &part : text.split(QRegularExpression("[ :]")))
        values.push_back(part.toDouble());
    return values;
}

void ExpectNumbers(const TTag &tag, const std::vector<double> &expected, const std::string &key)
{
    // For a binary tag, the expected numbers are compared with its bytes one by one, so their
    // count must equal the byte count.
    if (dynamic_cast<const TBinaryTag *>(&tag)) {
        ASSERT_EQ(tag.RawData().size(), expected.size()) << key;
        for (size_t i = 0; i < expected.size(); ++i)
            EXPECT_EQ(tag.RawData()[i], expected[i]) << key;
        return;
    }
    // A single expected number is compared with GetAsFloat and several with GetAsFloatArray, whose
    // length must match.
    const std::vector<double> ours =
        expected.size() == 1 ? std::vector<double>{tag.GetAsFloat()} : tag.GetAsFloatArray();
    ASSERT_EQ(ours.size(), expected.size()) << key;
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_TRUE(Near(ours[i], expected[i])) << key << ": " << ours[i] << " vs " << expected[i];
}

void ExpectSameValue(const TTag &tag, const QJsonValue &value, const std::string &key)
{
    const auto *offset = dynamic_cast<const TOffsetTag *>(&tag);
    // Offset tags other than sub-directory pointers store positions relative to the TIFF header.
    // Adding TiffHeaderOffset gives the file position that exiftool reports. Sub-directory
    // pointers fall through to the numeric path instead.
    if (offset && !dynamic_cast<const TSubIFDTag *>(&tag)) {
        // exiftool counts offsets from the start of the file.
        EXPECT_EQ(offset->GetAsInteger() + offset->TiffHeaderOffset(), value.toInteger()) << key;
        return;
    }
    if (value.isDouble()) {
        ExpectNumbers(tag, {value.toDouble()}, key);
        return;
    }
    const QString text = value.toString();
    const bool isText = dynamic_cast<const TStringTag *>(&tag) != nullptr;
    const std::vector<double> numbers = NumbersIn(text);
    // A tag is compared as numbers only if it is not a string tag and the text parses. A binary
    // tag also needs several numbers. Otherwise the comparison uses UserComment's text, the XP
    // text with its NUL, or the stored bytes without trailing NULs.
    if (!isText && !numbers.empty() &&
        (text.contains(' ') || text.contains(':') || !dynamic_cast<const TBinaryTag *>(&tag)))
        ExpectNumbers(tag, numbers, key);
    else if (dynamic_cast<const TUserCommentTag *>(&tag))
        EXPECT_EQ(tag.GetAsString(), text.toStdString()) << key;
    else if (dynamic_cast<const TXPTag *>(&tag)) // keeps the text's terminating NUL
        EXPECT_EQ(tag.GetAsString(), text.toStdString() + std::string(1, '\0')) << key;
    else
        EXPECT_EQ(StoredText(tag), text.toStdString()) << key;
}

class ExifOracle : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A missing tool fails the test instead of skipping it.
        ASSERT_TRUE(HaveProgram("/usr/bin/convert"));
        ASSERT_TRUE(HaveProgram("exiftool"));
        ASSERT_TRUE(dir_.isValid());
    }

    QString Path(const QString &name) const { return dir_.filePath(name); }

    // A picture made by ImageMagick and tagged by exiftool.
    std::string MakeFile(const QString &name, const QStringList &convertOptions, const QStringList &exiftoolOptions)
    {
        // The 64x48 size matches the ExifImageWidth and ExifImageHeight written from CommonTags.
        QStringList convert{"-size", "64x48", "gradient:red-blue", "-depth", "8"};
        convert << convertOptions << Path(name);
        EXPECT_EQ(RunProgram("/usr/bin/convert", convert), 0);
        // With -n, exiftool takes the values as numbers, so Orientation=6 is stored as 6.
        // -overwrite_original leaves no backup copy beside the file.
        QStringList exiftool{"-q", "-n", "-overwrite_original"};
        exiftool << CommonTags << exiftoolOptions << Path(name);
        QByteArray output;
        EXPECT_EQ(RunProgram("exiftool", exiftool, &output), 0) << output.toStdString();
        return Path(name).toStdString();
    }

    std::string MakeThumbnail()
    {
        EXPECT_EQ(RunProgram("/usr/bin/convert", {"-size", "32x24", "xc:green", Path("thumb.jpg")}), 0);
        return Path("thumb.jpg").toStdString();
    }

    // Every tag exiftool lists in the compared directories holds the same value here.
    void CompareWithExiftool(const std::string &file, const TImgInfo &info, int expectedAtLeast)
    {
        QByteArray json;
        // -D adds each tag's numeric ID, so each value becomes an object with "id" and "val". -G1
        // prefixes each key with its directory, as in "ExifIFD:FNumber".
        ASSERT_EQ(RunProgram("exiftool", {"-j", "-n", "-G1", "-D", QString::fromStdString(file)}, &json), 0);
        // exiftool returns one array element per file, and only one file is passed.
        const QJsonObject tags = QJsonDocument::fromJson(json).array().at(0).toObject();
        ASSERT_NE(info.ExifData(), nullptr);
        int compared = 0;
        for (auto it = tags.begin(); it != tags.end(); ++it) {
            const QString group = it.key().section(':', 0, 0);
            const QJsonObject entry = it.value().toObject();
            // Entries without a numeric ID carry no directory tag and are not compared.
            if (!entry.value("id").isDouble())
                continue;
            for (const auto &[name, number] : GroupsCompared) {
                if (group != name)
                    continue;
                // For example, ExifIFD (0x8769) and ExposureTime's ID 0x829A give 0x8769829A.
                const uint32_t tagID = (number << 16) | static_cast<uint32_t>(entry.value("id").toInt());
                const TTag *tag = info.ExifData()->TagWithId(tagID);
                const std::string key = it.key().toStdString();
                // Every tag exiftool lists in a compared group must exist in the reader's data.
                ASSERT_NE(tag, nullptr) << key;
                ExpectSameValue(*tag, entry.value("val"), key);
                ++compared;
            }
        }
        // The minimum count keeps a nearly empty JSON output from passing with almost nothing
        // compared.
        EXPECT_GE(compared, expectedAtLeast);
    }

    QTemporaryDir dir_;
};

TEST_F(ExifOracle, JpegInBothByteOrders)
{
    const std::string thumbnail = MakeThumbnail();
    // "II" writes little-endian data and "MM" big-endian, so BigEndian must be true only for "MM".
    for (const QString order : {"II", "MM"}) {
        const std::string file =
            MakeFile("photo-" + order + ".jpg", {},
                     {"-ExifByteOrder=" + order, "-ThumbnailImage<=" + QString::fromStdString(thumbnail)});
        TImgInfo info;
        info.LoadMetadataFile(file);
        ASSERT_TRUE(info.ContainsExif());
        EXPECT_EQ(info.ExifData()->BigEndian(), order == "MM");
        CompareWithExiftool(file, info, 40);

        QByteArray expectedThumbnail;
        ASSERT_EQ(RunProgram("exiftool", {"-b", "-ThumbnailImage", QString::fromStdString(file)}, &expectedThumbnail),
                  0);
        ASSERT_FALSE(expectedThumbnail.isEmpty());
        // The reader's thumbnail must be byte-for-byte what exiftool extracts with -b.
        EXPECT_EQ(info.ExifData()->ThumbnailBuffer(),
                  std::vector<uint8_t>(expectedThumbnail.begin(), expectedThumbnail.end()));
        // The message is streamed only when the expectation fails, so front() is reached only when
        // a warning exists.
        EXPECT_FALSE(info.HasWarnings()) << info.Warnings().front();
    }
}

TEST_F(ExifOracle, TiffInBothByteOrders)
{
    for (const QString endian : {"lsb", "msb"}) {
        // tiff:endian chooses the byte order ImageMagick writes, and exiftool keeps it when adding
        // the tags.
        const std::string file = MakeFile("picture-" + endian + ".tif", {"-define", "tiff:endian=" + endian}, {});
        TImgInfo info;
        info.LoadMetadataFile(file);
        EXPECT_EQ(info.ImgFormat(), TImgFormat::ifTiff);
        ASSERT_TRUE(info.ContainsExif());
        EXPECT_EQ(info.ExifData()->BigEndian(), endian == "msb");
        CompareWithExiftool(file, info, 45);
        EXPECT_FALSE(info.HasComment());
    }
}

// Runs the metadump tool and checks lines of its output. For example, latitude 48.8567 prints as
// 48° 51' 24.120", because 0.8567 × 60 = 51.402 and 0.402 × 60 = 24.12.
TEST_F(ExifOracle, MetadumpShowsDisplayTexts)
{
    const std::string file = MakeFile("dump.jpg", {"-set", "comment", "Made for the test"}, {});
    QByteArray output;
    ASSERT_EQ(RunProgram(FEROLUX_BINARY_DIR "/tools/metadump", {QString::fromStdString(file)}, &output), 0);
    const QString text = QString::fromUtf8(output);
    for (const char *line :
         {"*** Primary ***", "Make: Canon", "Orientation: Rotate 90 CW", "*** EXIF ***", "Flash: Auto; fired",
          "Focal length: 35.0 mm", "Date/time original: 2023-07-14 18:05:09", "Exposure time: 1/250s",
          "Aperture value: F/5.6", "Exposure program: Program AE", "Focal length in35mm film: 52 mm", "*** GPS ***",
          "GPS latitude reference: South", "GPS latitude: 48\u00B0 51' 24.120\"", "*** InterOperability ***",
          "Interoperabiliy index: R98", "*** Comment ***\nMade for the test"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(line))) << line << "\n" << text.toStdString();

    QByteArray failure;
    // A file that does not exist must make the tool exit with 1 and say "not found.".
    EXPECT_EQ(RunProgram(FEROLUX_BINARY_DIR "/tools/metadump", {Path("missing.jpg")}, &failure), 1);
    EXPECT_TRUE(failure.contains("not found.")) << failure.toStdString();
}

} // namespace
