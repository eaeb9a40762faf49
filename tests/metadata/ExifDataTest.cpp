/*
 * Tests the EXIF tag container, whose tag IDs carry a directory in the high 16 bits (0x0001 for
 * the primary one here, 0x8769 for the EXIF one, as the exported "[$8769 9209]" shows) and the tag
 * number in the low 16. Most checks go through NamesInOrder, since the container keeps tags in
 * insertion order and creates any missing pointer tag before the tag that needs it. JpegBytes
 * builds a real JPEG with Qt, optionally padded to an exact size, so thumbnail loading can be
 * tested right at its size limit. Other tests cover lookup, replacement, GPS conversion, export
 * text, option propagation, the nested reading bracket and the value derived when reading ends.
 */
#include "Streams.h"
#include "TagTestSupport.h"
#include "fpeExifData.h"

#include <QBuffer>
#include <QImage>
#include <cmath>
#include <gtest/gtest.h>

namespace {

// Tag names by index, so a test can assert both which tags exist and the order they were placed
// in.
std::vector<std::string> NamesInOrder(const TExifData &data)
{
    std::vector<std::string> names;
    for (int i = 0; i < data.TagCount(); ++i)
        names.push_back(data.TagByIndex(i)->Name());
    return names;
}

// A small JPEG of the given size, padded with a comment segment to `totalSize` bytes when given.
std::vector<uint8_t> JpegBytes(int width, int height, size_t totalSize = 0)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::gray);
    QByteArray encoded;
    QBuffer buffer(&encoded);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG");
    std::vector<uint8_t> bytes(encoded.begin(), encoded.end());
    // No padding is added when the encoded image already reaches totalSize, so the default of 0
    // leaves it as Qt wrote it.
    if (totalSize > bytes.size()) {
        // Comment segments of at most 65533 payload bytes right after the start marker.
        size_t missing = totalSize - bytes.size();
        std::vector<uint8_t> padding;
        while (missing > 0) {
            // The length field counts its own two bytes, so 65533 payload bytes give 65535, the
            // largest 16-bit length; e.g. 70000 missing bytes become a 65533-byte segment (65537
            // with marker and length) and then one with 4459 bytes, whose length 4461 is written
            // as 0x11 0x6D.
            const size_t payload = std::min<size_t>(missing - 4, 65533);
            padding.insert(padding.end(),
                           {0xFF, 0xFE, static_cast<uint8_t>((payload + 2) >> 8), static_cast<uint8_t>(payload + 2)});
            padding.insert(padding.end(), payload, 'x');
            missing -= payload + 4;
        }
        // Offset 2 puts the segments after the two-byte start-of-image marker, so the result still
        // opens as a JPEG and its size is exactly totalSize.
        bytes.insert(bytes.begin() + 2, padding.begin(), padding.end());
    }
    return bytes;
}

TEST(ExifData, TagNamedFindsByPlainOrGroupName)
{
    TExifData data(false);
    data.TagWithIdOrNew(0x0001010F)->SetAsString("Maker");
    data.TagWithIdOrNew(0x00010110)->SetAsString("ModelX");
    data.TagWithIdOrNew(0x87690100)->SetAsInteger(640);
    data.TagWithIdOrNew(0x00010132)->SetAsString("2023-07-14 18:05:09");
    const std::pair<const char *, uint32_t> found[] = {
        {"model", 0x00010110},         {"EXIF.ImageWidth", 0x87690100},
        {"ImageWidth", 0x87690100},    {"Primary.DateTime", 0x00010132},
        {"IFD0.DateTime", 0x00010132}, {"ifd0.make", 0x0001010F},
    };
    // Lookup ignores case ("model", "ifd0.make"), and "EXIF", "Primary" and "IFD0" all work as
    // group prefixes.
    for (const auto &[name, tagID] : found) {
        ASSERT_NE(data.TagNamed(name), nullptr) << name;
        EXPECT_EQ(data.TagNamed(name)->TagID(), tagID) << name;
    }
    // A group that does not hold the tag, an empty group or an unknown name gives null instead of
    // a tag from another directory.
    for (const char *name : {"Primary.ImageWidth", "GPS.Model", ".Model", "Nothing"})
        EXPECT_EQ(data.TagNamed(name), nullptr) << name;
}

TEST(ExifData, MissingParentsAreInsertedFirst)
{
    const struct {
        const char *name;
        std::vector<std::string> order;
    } cases[] = {
        {"GPSLatitude", {"GPSInfo", "GPSLatitude"}},
        {"InterOpIndex", {"ExifOffset", "InterOperabilityOffset", "InterOpIndex"}},
        {"ExposureTime", {"ExifOffset", "ExposureTime"}},
        {"Make", {"Make"}},
        {"Thumbnail.ThumbnailWidth", {"ThumbnailWidth"}},
    };
    for (const auto &c : cases) {
        // Passing true makes new tags big-endian, which is checked on the first tag, the pointer
        // tag where there is one.
        TExifData data(true);
        // An InterOp tag needs two pointers, EXIF and then InterOperability, and thumbnail tags
        // need none.
        ASSERT_NE(data.TagNamedOrNew(c.name), nullptr) << c.name;
        EXPECT_EQ(NamesInOrder(data), c.order) << c.name;
        EXPECT_TRUE(data.TagByIndex(0)->BigEndian());
    }
    TExifData data(false);
    data.TagNamedOrNew("GPSLatitude");
    // The second GPS tag reuses the GPSInfo pointer created for the first, so only one pointer is
    // added.
    data.TagNamedOrNew("GPSLongitude");
    EXPECT_EQ(NamesInOrder(data), (std::vector<std::string>{"GPSInfo", "GPSLatitude", "GPSLongitude"}));
    EXPECT_TRUE(data.TagNamed("GPSInfo")->ReadOnly());
    EXPECT_EQ(data.TagNamedOrNew("NoSuchTag"), nullptr);
    // Tag number 1 has no definition in the primary directory, so nothing is created.
    EXPECT_EQ(data.TagWithIdOrNew(0x00010001), nullptr);
}

TEST(ExifData, TagsThatCannotBePlacedAreRefused)
{
    TExifData data(false);
    // No definition has the tag number 0x1234, so no pointer leads to that directory.
    EXPECT_EQ(
        data.AddOrReplaceTag(std::make_unique<TIntegerTag>(DefinitionWithID(0x12340001, "", ttUInt16), TTagOptions{})),
        -1);
    EXPECT_EQ(data.TagCount(), 0);
}

TEST(ExifData, ReplacedTagKeepsItsPosition)
{
    TExifData data(false);
    data.TagNamedOrNew("Make")->SetAsString("First");
    data.TagNamedOrNew("Model")->SetAsString("Model");
    auto replacement = TTag::CreateFromDef(*FindExifTagDefByName("Make"), false);
    replacement->SetAsString("Second");
    // The return value is the index, 0, where the old Make stood.
    EXPECT_EQ(data.AddOrReplaceTag(std::move(replacement)), 0);
    EXPECT_EQ(NamesInOrder(data), (std::vector<std::string>{"Make", "Model"}));
    EXPECT_EQ(data.TagNamed("Make")->GetAsString(), "Second");
}

TEST(ExifData, ReplaceRefusesReadOnlyTags)
{
    TExifData data(false);
    data.TagNamedOrNew("ExposureTime")->SetAsFloat(0.5);
    // The EXIF pointer is read-only: it can neither be replaced nor deleted.
    data.ReplaceTagNamed("ExifOffset", nullptr);
    EXPECT_NE(data.TagNamed("ExifOffset"), nullptr);
    // A read-only new tag is not placed.
    data.ReplaceTagWithId(0x87699101, TTag::CreateFromDef(*FindExifTagDef(0x87699101), false));
    EXPECT_EQ(data.TagWithId(0x87699101), nullptr);

    auto model = TTag::CreateFromDef(*FindExifTagDefByName("Model"), false);
    model->SetAsString("Added");
    // An absent tag is appended, so Model lands after ExposureTime even though it belongs to the
    // primary directory.
    data.ReplaceTagNamed("Model", std::move(model));
    EXPECT_EQ(data.TagNamed("Model")->GetAsString(), "Added");
    auto exposure = TTag::CreateFromDef(*FindExifTagDefByName("ExposureTime"), false);
    exposure->SetAsFloat(0.25);
    // Replacing an existing tag by ID keeps its place between ExifOffset and Model.
    data.ReplaceTagWithId(0x8769829A, std::move(exposure));
    EXPECT_DOUBLE_EQ(data.TagNamed("ExposureTime")->GetAsFloat(), 0.25);
    EXPECT_EQ(NamesInOrder(data), (std::vector<std::string>{"ExifOffset", "ExposureTime", "Model"}));
    data.ReplaceTagNamed("ExposureTime", nullptr);
    EXPECT_EQ(NamesInOrder(data), (std::vector<std::string>{"ExifOffset", "Model"}));
    EXPECT_EQ(data.TagWithId(0x8769829A), nullptr);
    // After the deletion, indices shift down: Model moves from 2 to 1.
    EXPECT_EQ(data.TagWithId(0x00010110), data.TagByIndex(1));
}

TEST(ExifData, ImageSizeAndOrientation)
{
    TExifData data(false);
    EXPECT_EQ(data.ImageWidth(), 0);
    EXPECT_EQ(data.Orientation(), eoUnknown);
    data.TagNamedOrNew("Exif.ExifImageWidth")->SetAsInteger(800);
    data.TagNamedOrNew("Exif.ExifImageHeight")->SetAsInteger(600);
    EXPECT_EQ(data.ImageWidth(), 800);
    EXPECT_EQ(data.ImageHeight(), 600);
    // The primary ImageWidth, once present, takes precedence over ExifImageWidth: 800 becomes
    // 1024.
    data.TagWithIdOrNew(0x00010100)->SetAsInteger(1024);
    EXPECT_EQ(data.ImageWidth(), 1024);
    data.TagNamedOrNew("Orientation")->SetAsInteger(6);
    EXPECT_EQ(data.Orientation(), eoRotate90);
}

TEST(ExifData, GpsPosition)
{
    const struct {
        const char *reference;
        bool decode;
        double expected;
    } cases[] = {
        {"S", true, -48.8567}, {"s", true, -48.8567}, {"s", false, 48.8567}, {"N", true, 48.8567}, {"", true, 48.8567},
    };
    for (const auto &c : cases) {
        TExifData data(false);
        // 48 + 51/60 + 24.12/3600 = 48 + 0.85 + 0.0067 ≈ 48.8567.
        data.TagNamedOrNew("GPSLatitude")->SetAsFloatArray({48, 51, 24.12});
        data.TagNamedOrNew("GPSLatitudeRef")->SetAsString(c.reference);
        // With decoding on, "S" in either case makes the value negative; with the options cleared,
        // "s" leaves it positive, and an empty or "N" reference always does.
        data.SetExportOptions(c.decode ? TExportOptions{eoDecodeValue} : TExportOptions{});
        EXPECT_NEAR(data.GetGPSPosition(ctLatitude), c.expected, 1e-4) << c.reference << c.decode;
    }
    TExifData empty(false);
    // Without any longitude tags the result is NaN, not 0.
    EXPECT_TRUE(std::isnan(empty.GetGPSPosition(ctLongitude)));

    TExifData altitude(false);
    // A negative altitude is stored as its magnitude with reference 1, and GPSInfo comes first.
    altitude.SetGPSPosition(ctAltitude, -12.5);
    EXPECT_EQ(NamesInOrder(altitude), (std::vector<std::string>{"GPSInfo", "GPSAltitude", "GPSAltitudeRef"}));
    EXPECT_DOUBLE_EQ(altitude.TagNamed("GPSAltitude")->GetAsFloat(), 12.5);
    EXPECT_EQ(altitude.TagNamed("GPSAltitudeRef")->GetAsInteger(), 1);
    EXPECT_DOUBLE_EQ(altitude.GetGPSPosition(ctAltitude), -12.5);

    TExifData longitude(true);
    longitude.SetGPSPosition(ctLongitude, -2.3508);
    // The reference is stored as "W" plus a terminating zero byte, two bytes in all.
    EXPECT_EQ(longitude.TagNamed("GPSLongitudeRef")->RawData(), Bytes(std::string("W\0", 2)));
    EXPECT_NEAR(longitude.GetGPSPosition(ctLongitude), -2.3508, 1e-6);
    longitude.SetGPSPosition(ctLongitude, 2.3508);
    EXPECT_NEAR(longitude.GetGPSPosition(ctLongitude), 2.3508, 1e-6);
}

TEST(ExifData, ThumbnailLimits)
{
    // 65000 bytes is the largest thumbnail accepted; one more byte is refused.
    for (const auto &[size, accepted] : {std::pair<size_t, bool>{65000, true}, {65001, false}}) {
        TExifData data(false);
        TMemoryStream stream(JpegBytes(8, 4, size));
        ASSERT_EQ(stream.Size(), static_cast<int64_t>(size));
        if (accepted) {
            // A size of -1 takes the whole stream here, as the 65000-byte ThumbnailSize shows.
            data.LoadThumbnailFromStream(stream, -1, true);
            EXPECT_EQ(data.ThumbnailSize(), 65000);
        } else {
            EXPECT_EQ(MessageOf([&] { data.LoadThumbnailFromStream(stream, -1, true); }), "Thumbnail too large.");
            // A refused load leaves no thumbnail behind.
            EXPECT_FALSE(data.HasThumbnail());
        }
    }
}

TEST(ExifData, ThumbnailLoadSaveAndRemove)
{
    const std::vector<uint8_t> jpeg = JpegBytes(16, 12);
    TExifData data(false);
    data.TagNamedOrNew("Thumbnail.ThumbnailXResolution")->SetAsInteger(72);
    TMemoryStream source(jpeg);
    data.LoadThumbnailFromStream(source, static_cast<int64_t>(jpeg.size()), true);
    EXPECT_EQ(data.ThumbnailBuffer(), jpeg);
    // The earlier ThumbnailXResolution tag is gone: loading leaves only the five tags written from
    // the image itself.
    EXPECT_EQ(NamesInOrder(data), (std::vector<std::string>{"ThumbnailCompression", "ThumbnailWidth", "ThumbnailHeight",
                                                            "ThumbnailOffset", "ThumbnailSize"}));
    EXPECT_EQ(data.TagNamed("ThumbnailWidth")->GetAsInteger(), 16);
    EXPECT_EQ(data.TagNamed("ThumbnailHeight")->GetAsInteger(), 12);
    EXPECT_EQ(data.TagNamed("ThumbnailSize")->GetAsInteger(), static_cast<int32_t>(jpeg.size()));
    TMemoryStream saved;
    data.SaveThumbnailToStream(saved);
    EXPECT_EQ(saved.Bytes(), jpeg);
    data.RemoveThumbnail();
    EXPECT_FALSE(data.HasThumbnail());
    // Removing the thumbnail deletes its tags too, leaving the container empty.
    EXPECT_EQ(data.TagCount(), 0);

    TMemoryStream notJpeg(Bytes("not a jpeg at all"));
    EXPECT_EQ(MessageOf([&] { data.LoadThumbnailFromStream(notJpeg, 10, false); }),
              "Only jpeg images accepted for thumbnail.");
    TMemoryStream shortJpeg(jpeg);
    // Asking for one byte more than the stream holds fails instead of returning a short image.
    EXPECT_EQ(MessageOf([&] { data.LoadThumbnailFromStream(shortJpeg, static_cast<int64_t>(jpeg.size()) + 1, false); }),
              "Could not read thumbnail image.");
}

TEST(ExifData, ExportListsGroupsWithHeadings)
{
    TExifData data(false);
    data.TagNamedOrNew("Make")->SetAsString("Maker");
    data.TagNamedOrNew("Flash")->SetAsInteger(25);
    data.TagNamedOrNew("FocalLength")->SetAsFloat(35);
    data.TagNamedOrNew("Artist");
    std::vector<std::string> lines;
    data.ExportToStrings(lines, ": ");
    // Each group gets a heading with a blank line between groups; the untouched Artist tag is not
    // listed, while the EXIF pointer created for Flash shows as offset 0.
    EXPECT_EQ(lines, (std::vector<std::string>{"*** Primary ***", "Make: Maker", "EXIF offset: 0", "", "*** EXIF ***",
                                               "Flash: Auto; fired", "Focal length: 35.0 mm"}));

    // Decimal or hex alone puts the directory and tag numbers in brackets, but both together show
    // no ID at all.
    const std::pair<TExportOptions, std::vector<std::string>> identified[] = {
        {{eoShowDecimalTagID, eoDecodeValue}, {"*** EXIF ***", "[34665 37385] Flash=Auto; fired"}},
        {{eoShowHexTagID}, {"*** EXIF ***", "[$8769 9209] Flash=Auto; fired"}},
        {{eoShowHexTagID, eoShowDecimalTagID}, {"*** EXIF ***", "Flash=Auto; fired"}},
    };
    TExifData flash(false);
    flash.TagNamedOrNew("Flash")->SetAsInteger(25);
    for (const auto &[options, expected] : identified) {
        flash.SetExportOptions(options);
        std::vector<std::string> exported;
        // tgExifSub restricts the export to the EXIF group, so only its heading and Flash appear.
        flash.ExportToStrings(exported, "=", tgExifSub);
        EXPECT_EQ(exported, expected);
    }
}

TEST(ExifData, ExportOptionsReachTagsOldAndNew)
{
    TExifData data(false);
    EXPECT_EQ(data.ExportOptions(), (TExportOptions{eoShowTagName, eoDecodeValue, eoTruncateBinary}));
    TTag *before = data.TagNamedOrNew("Flash");
    EXPECT_TRUE(before->DecodeValue());
    EXPECT_TRUE(before->TruncateBinary());
    // The new set replaces the defaults and reaches tags that already exist.
    data.SetExportOptions({eoBinaryAsASCII});
    EXPECT_FALSE(before->DecodeValue());
    EXPECT_FALSE(before->TruncateBinary());
    EXPECT_TRUE(before->BinaryAsASCII());
    // Tags created after the change get the matching tag option.
    EXPECT_EQ(data.TagNamedOrNew("Make")->Options(), (TTagOptions{toBinaryAsASCII}));
}

TEST(ExifData, ReadingBracketNotifiesAtOutermostLevel)
{
    TExifData data(false);
    int begins = 0;
    int ends = 0;
    data.OnBeginReading = [&] { ++begins; };
    data.OnEndReading = [&] { ++ends; };
    // Calls nest: only the first BeginReading and the matching last EndReading fire the callbacks.
    data.BeginReading();
    data.BeginReading();
    EXPECT_TRUE(data.IsReading());
    data.EndReading();
    EXPECT_EQ(ends, 0);
    data.EndReading();
    EXPECT_FALSE(data.IsReading());
    EXPECT_EQ(begins, 1);
    EXPECT_EQ(ends, 1);
}

// Full-frame geometry: 36 x 24 mm at 3000 x 2000 pixels.
void AddSensorTags(TExifData &data, int unit, double resolution)
{
    data.TagNamedOrNew("FocalLength")->SetAsFloat(35);
    data.TagNamedOrNew("FocalPlaneResolutionUnit")->SetAsInteger(unit);
    data.TagNamedOrNew("FocalPlaneXResolution")->SetAsFloat(resolution);
    data.TagNamedOrNew("FocalPlaneYResolution")->SetAsFloat(resolution);
    data.TagNamedOrNew("ExifImageWidth")->SetAsInteger(3000);
    data.TagNamedOrNew("ExifImageHeight")->SetAsInteger(2000);
}

TEST(ExifData, FocalLengthIn35mmFilmDerivedAtEndOfReading)
{
    const struct {
        int unit;
        double resolution;
        const char *shown;
    } cases[] = {
        {2, 3000 / (36 / 25.4), "35 mm"}, // inches
        {3, 3000 / 3.6, "35 mm"},         // centimetres
        {4, 3000 / 54.0, "23 mm"},        // millimetres: a sensor of 54 x 36 mm
        {1, 100, nullptr},                // no unit: no value
    };
    for (const auto &c : cases) {
        TExifData data(false);
        AddSensorTags(data, c.unit, c.resolution);
        data.BeginReading();
        // The value is derived only when reading ends, which is why an empty Begin/End pair is
        // needed.
        data.EndReading();
        const TTag *derived = data.TagNamed("FocalLengthIn35mmFilm");
        if (!c.shown) {
            EXPECT_EQ(derived, nullptr);
            continue;
        }
        ASSERT_NE(derived, nullptr) << c.unit;
        EXPECT_EQ(derived->GetAsString(), c.shown);
        // The derived tag is read-only and volatile, unlike stored tags.
        EXPECT_TRUE(derived->ReadOnly());
        EXPECT_TRUE(derived->Volatile());
    }
    TExifData stored(false);
    AddSensorTags(stored, 3, 3000 / 3.6);
    stored.TagNamedOrNew("FocalLengthIn35mmFilm")->SetAsInteger(50);
    stored.BeginReading();
    stored.EndReading();
    // A stored value, 50, wins over the 35 mm that would be derived.
    EXPECT_EQ(stored.TagNamed("FocalLengthIn35mmFilm")->GetAsString(), "50 mm");
}

TEST(ExifData, MakerNoteTagsAreAppendedWithoutParents)
{
    TExifData data(true);
    // Maker note tags are added at the given index with no pointer tag, so the indices returned
    // are simply 0, 1 and 2.
    EXPECT_EQ(data.AddMakerNoteStringTag(0, 0x927C0001, "Firmware", Bytes("1.0"), 4, ""), 0);
    EXPECT_EQ(data.AddMakerNoteIntegerTag(1, 0x927C0002, "Mode", 2, "1:One,2:Two", "", ttUInt16), 1);
    EXPECT_EQ(data.AddMakerNoteFloatTag(2, 0x927C0003, "Gain", "", ttURational, 1.5), 2);
    EXPECT_EQ(NamesInOrder(data), (std::vector<std::string>{"Firmware", "Mode", "Gain"}));
    // The "value:text" list turns the stored 2 into "Two".
    EXPECT_EQ(data.TagNamed("Mode")->GetAsString(), "Two");
    EXPECT_TRUE(data.TagNamed("Gain")->BigEndian());
    std::vector<std::string> lines;
    data.ExportToStrings(lines, ": ");
    EXPECT_EQ(lines.front(), "*** Maker Notes ***");
}

} // namespace
