/*
 * Tests for the EXIF tag definition table and the lookups built on it. The table is filled by
 * `FillExifTagDefinitions` or on first lookup, emptied by `FreeExifTagDefs`, and asked for again
 * by every `TExifData` and `TIptcData` container. Each `TagID` keeps the group's directory in its
 * upper 16 bits and the tag number in its lower 16, so 0x8769A405 is tag A405 in the Exif
 * sub-directory. The tests check the table's size and order, lookups by ID, by optionally prefixed
 * name and by bare tag number, the descriptions, and the display texts of tags made from
 * definitions. They also check that the tables are rebuilt only when the installed translation
 * changes.
 */
#include "fpeExifData.h"
#include "fpeExifTagDefs.h"
#include "fpeIptcData.h"

#include <QCoreApplication>
#include <QTranslator>
#include <gtest/gtest.h>
#include <map>

namespace {

TEST(ExifTagDefs, TableHoldsEveryGroupInItsSize)
{
    FillExifTagDefinitions();
    const TTagDefList &list = ExifTagDefinitions();
    // The group counts below add up to this total: 65 + 13 + 103 + 32 + 5 = 218.
    ASSERT_EQ(list.Count(), 218);
    std::map<uint32_t, int> perGroup;
    int readOnly = 0;
    for (int i = 0; i < list.Count(); ++i) {
        // The upper 16 bits select the group: 0x0001 is primary, 0x0002 the thumbnail, 0x8769
        // Exif, 0x8825 GPS and 0xA005 interoperability.
        ++perGroup[list.Items(i)->TagID >> 16];
        readOnly += list.Items(i)->ReadOnly ? 1 : 0;
        EXPECT_NE(list.Items(i)->TagClass, nullptr);
    }
    EXPECT_EQ(perGroup,
              (std::map<uint32_t, int>{{0x0001, 65}, {0x0002, 13}, {0x8769, 103}, {0x8825, 32}, {0xA005, 5}}));
    EXPECT_EQ(readOnly, 10);
    EXPECT_EQ(list.Items(0)->Name, "InterOpIndex");
    EXPECT_EQ(list.Items(217)->Name, "GPSHPositioningError");
}

TEST(ExifTagDefs, FindByID)
{
    const struct {
        uint32_t tagID;
        const char *name;
        TTagType type;
        TTagGroup group;
    } cases[] = {
        {0x00010101, "ImageHeight", ttUInt32, tgExifPrimary},
        {0x00020101, "ThumbnailHeight", ttUInt32, tgExifThumbnail},
        {0x000183BB, "IPTC/NAA", ttUInt32, tgExifPrimary},
        {0x8769A405, "FocalLengthIn35mmFilm", ttUInt16, tgExifSub},
        {0x88250002, "GPSLatitude", ttURational, tgExifGps},
        {0xA0050001, "InterOpIndex", ttString, tgExifInterop},
    };
    for (const auto &c : cases) {
        const TTagDef *definition = FindExifTagDef(c.tagID);
        ASSERT_NE(definition, nullptr) << c.name;
        EXPECT_EQ(definition->Name, c.name);
        EXPECT_EQ(definition->TagType, c.type) << c.name;
        EXPECT_EQ(definition->Group, c.group) << c.name;
    }
    // Tag number 1 has no definition in the primary group, and maker-note IDs are not in this
    // table.
    EXPECT_EQ(FindExifTagDef(0x00010001), nullptr);
    EXPECT_EQ(FindExifTagDef(0x927C0001), nullptr);
}

TEST(ExifTagDefs, FindByName)
{
    // Names match regardless of case. A bare name finds its primary entry first, and a prefix such
    // as "EXIF.", "Thumbnail.", "IFD1." or "GPS." picks the group.
    const std::pair<const char *, uint32_t> cases[] = {
        {"ImageWidth", 0x00010100},
        {"imagewidth", 0x00010100},
        {"EXIF.ImageWidth", 0x87690100},
        {"Thumbnail.Orientation", 0x00020112},
        {"IFD1.Orientation", 0x00020112},
        {"ImageNumber", 0x87699211},
        {"IPTC", 0x000183BB},
        {"gps.gpslatitude", 0x88250002},
        {"Primary.Make", 0x0001010F},
    };
    for (const auto &[name, tagID] : cases) {
        const TTagDef *definition = FindExifTagDefByName(name);
        ASSERT_NE(definition, nullptr) << name;
        EXPECT_EQ(definition->TagID, tagID) << name;
    }
    // Lookup by the name "IPTC" gives a binary-typed entry, while lookup by its ID gives the
    // `ttUInt32` entry.
    EXPECT_EQ(FindExifTagDefByName("IPTC")->TagType, ttBinary);
    EXPECT_EQ(FindExifTagDefByName("ImageNumber")->TagType, ttUInt32);
    // The prefix restricts the search to its group, and GPS has no Make.
    EXPECT_EQ(FindExifTagDefByName("GPS.Make"), nullptr);
    EXPECT_EQ(FindExifTagDefByName("NoSuchTag"), nullptr);
}

TEST(ExifTagDefs, FindPointerOfDirectory)
{
    // Only the bare tag number is searched across groups: a directory number finds the tag that
    // points to it, and 0 finds GPS tag 0.
    const std::pair<uint16_t, const char *> cases[] = {
        {0x8769, "ExifOffset"}, {0x8825, "GPSInfo"}, {0xA005, "InterOperabilityOffset"}, {0x0000, "GPSVersionID"}};
    for (const auto &[number, name] : cases)
        EXPECT_EQ(FindExifTagDefWithoutParent(number)->Name, name);
    EXPECT_EQ(FindExifTagDefWithoutParent(0x927D), nullptr);
}

TEST(ExifTagDefs, FilledOnFirstLookupAndRefilledByEveryContainer)
{
    // After the table is freed, the lookup itself has to fill it again.
    FreeExifTagDefs();
    ASSERT_NE(FindExifTagDef(0x0001010F), nullptr);
    EXPECT_EQ(ExifTagDefinitions().Count(), 218);
    std::vector<std::string> names;
    for (int i = 0; i < ExifTagDefinitions().Count(); ++i)
        names.push_back(ExifTagDefinitions().Items(i)->Name);
    // Constructing containers must leave the same 218 rows in the same order as the lazy fill.
    TExifData first(false);
    TExifData second(true);
    ASSERT_EQ(ExifTagDefinitions().Count(), 218);
    for (int i = 0; i < ExifTagDefinitions().Count(); ++i)
        EXPECT_EQ(ExifTagDefinitions().Items(i)->Name, names[static_cast<size_t>(i)]);
}

TEST(ExifTagDefs, DescriptionsFollowTheRuleWithItsExceptions)
{
    // Most descriptions split the name at capitals into lowercase words; the other cases are
    // exceptions the table keeps, including empty descriptions.
    const std::pair<const char *, const char *> cases[] = {
        {"BitsPerSample", "Bits per sample"},
        {"XResolution", "X resolution"},
        {"GPSSpeed", "GPS speed"},
        {"FocalPlaneResolutionUnit", "Focal plane resolution unit"},
        {"InterOpIndex", "Interoperabiliy index"},
        {"ImageLength", "Image height"},
        {"Thumbnail.ThumbnailCompression", "Compression"},
        {"RatingPercent", "Rating (%)"},
        {"IPTC", "IPTC/NAA"},
        {"ISOSpeedLatitudeYYY", "ISO latitude yyy"},
        {"OffsetTimeOriginal", "Time zone for date/time original"},
        {"GPSDOP", "GPS DOP"},
        {"GPSHPositioningError", "GPS H positioning error"},
        {"FNumber", "F number"},
        {"SubfileType", ""},
        {"OffsetSchema", ""},
    };
    for (const auto &[name, description] : cases)
        EXPECT_EQ(FindExifTagDefByName(name)->Description, description) << name;
    // The Exif-group entry with tag number 0x0132 has a description other than the one derived
    // from its name.
    EXPECT_EQ(FindExifTagDef(0x87690132)->Description, "Date/time");
}

// What a tag made from a definition shows: lookup texts and the definitions' formats.
TEST(ExifTagDefs, DisplayTexts)
{
    const struct {
        const char *name;
        int32_t value;
        const char *text;
    } integers[] = {
        {"Flash", 25, "Auto; fired"},
        {"Flash", 29, "Auto; fired; return not detected"},
        {"ExposureProgram", 8, "Landscape"},
        {"ExposureProgram", 9, "Bulb"},
        {"SensitivityType", 1, "Standard Output Sensitivity"},
        {"SensitivityType", 2, "Recommended exposure index"},
        {"SensitivityType", 7, "Standard output sensitivity, recommended exposure index and ISO speed"},
        {"FocalLengthIn35mmFilm", 52, "52 mm"},
        {"Flash", 3, "3"},
    };
    for (const auto &c : integers) {
        // `SetDecodeValue(true)` makes integers show through the definition's lookup list. A value
        // missing from the list, like Flash 3, shows as its number.
        auto tag = TTag::CreateFromDef(*FindExifTagDefByName(c.name), false);
        tag->SetDecodeValue(true);
        tag->SetAsInteger(c.value);
        EXPECT_EQ(tag->GetAsString(), c.text) << c.name << " " << c.value;
    }
    auto focalLength = TTag::CreateFromDef(*FindExifTagDefByName("FocalLength"), false);
    focalLength->SetAsFloat(35);
    EXPECT_EQ(focalLength->GetAsString(), "35.0 mm");
    auto aperture = TTag::CreateFromDef(*FindExifTagDefByName("ApertureValue"), false);
    aperture->SetAsFloat(5.6);
    EXPECT_EQ(aperture->GetAsString(), "F/5.6");
    auto latitude = TTag::CreateFromDef(*FindExifTagDefByName("GPSLatitude"), false);
    latitude->SetAsFloatArray({48, 51, 24.12});
    EXPECT_EQ(latitude->GetAsString(), "48\u00B0 51' 24.120\"");
    auto reference = TTag::CreateFromDef(*FindExifTagDefByName("GPSLatitudeRef"), false);
    reference->SetDecodeValue(true);
    reference->SetAsString("S");
    EXPECT_EQ(reference->GetAsString(), "South");
}

// A translation that knows the description of Make and of the IPTC keywords.
class MakeInGerman : public QTranslator {
public:
    // An empty `QString` leaves the source text in place, so only these two texts change, and only
    // in the `fpestrconsts` context.
    QString translate(const char *context, const char *sourceText, const char *, int) const override
    {
        if (QLatin1String(context) != QLatin1String("fpestrconsts"))
            return {};
        if (QLatin1String(sourceText) == QLatin1String("Make"))
            return "Hersteller";
        if (QLatin1String(sourceText) == QLatin1String("Keywords"))
            return "Stichwörter";
        return {};
    }
    // The translator loads no file, so it reports itself as non-empty to have Qt use it.
    bool isEmpty() const override { return false; }
};

// Every container asks for a fresh table, and used to get one built again, each row's description found by
// a search through all descriptions: a file of many tiny EXIF or IPTC segments paid that for every segment.
// A container still sees what a fresh fill would give, the installed translation included.
TEST(TagDefinitionTables, BuiltAgainOnlyForANewTranslation)
{
    // The first constructions fill any table still missing, so that the counters read next count
    // only later refills.
    TExifData{false};
    TIptcData{};
    const int64_t exifFills = ExifTagDefinitionFills();
    const int64_t iptcFills = IptcTagDefinitionFills();
    // A thousand more containers with an unchanged translation must not trigger a single refill.
    for (int i = 0; i < 1000; ++i) {
        TExifData exif(i % 2 == 0);
        TIptcData iptc;
    }
    EXPECT_EQ(ExifTagDefinitionFills(), exifFills);
    EXPECT_EQ(IptcTagDefinitionFills(), iptcFills);
    EXPECT_EQ(FindExifTagDef(0x0001010F)->Description, "Make");

    MakeInGerman german;
    QCoreApplication::installTranslator(&german);
    // A new translation triggers one refill of each table. Removing it triggers another, which
    // gives the +2 checked at the end.
    TExifData{false};
    TIptcData{};
    EXPECT_EQ(FindExifTagDef(0x0001010F)->Description, "Hersteller");
    EXPECT_EQ(FindIptcTagDefByName("KeyWords")->Description, "Stichwörter");
    QCoreApplication::removeTranslator(&german);
    TExifData{false};
    TIptcData{};
    EXPECT_EQ(FindExifTagDef(0x0001010F)->Description, "Make");
    EXPECT_EQ(FindIptcTagDefByName("KeyWords")->Description, "Keywords");
    EXPECT_EQ(ExifTagDefinitionFills(), exifFills + 2);
    EXPECT_EQ(IptcTagDefinitionFills(), iptcFills + 2);
}

TEST(ExifTagDefs, ReadOnlyDefinitionsMakeReadOnlyTags)
{
    // The read-only flag of a definition carries over to the tag created from it.
    EXPECT_TRUE(TTag::CreateFromDef(*FindExifTagDefByName("MakerNote"), false)->ReadOnly());
    EXPECT_TRUE(TTag::CreateFromDef(*FindExifTagDefByName("GPSInfo"), false)->ReadOnly());
    EXPECT_FALSE(TTag::CreateFromDef(*FindExifTagDefByName("Make"), false)->ReadOnly());
}

} // namespace
