/*
 * Checks the IPTC side of the metadata library: the table of dataset definitions that
 * FindIptcTagDef and FindIptcTagDefByName search, the tag classes those definitions create, and
 * the TIptcData container that holds tags and image resource blocks. IptcTag builds a tag straight
 * from a definition, optionally with bytes as a file holds them, and Stored reads those bytes
 * back. Most tests therefore compare what SetAsString stores with what GetAsString shows. The
 * IptcContainer fixture gives each test an empty TIptcData, and the date and time tests run once
 * per locale.
 */
#include "IptcTestSupport.h"
#include "PerLocale.h"
#include "fpeIptcData.h"
#include "fpestrconsts.h"

#include <gtest/gtest.h>
#include <set>

using namespace fpestrconsts;

using iptctest::ScopedTimeZone;

namespace {

// A tag of the definition with the given name, its stored bytes set as a file holds them.
template <typename T = TTag> std::unique_ptr<T> IptcTag(const std::string &name, const std::string &stored = "")
{
    const TTagDef *definition = FindIptcTagDefByName(name);
    EXPECT_NE(definition, nullptr) << name;
    std::unique_ptr<TTag> tag = TTag::CreateFromDef(*definition, true);
    // An empty stored string leaves the tag as CreateFromDef made it, with no data.
    if (!stored.empty())
        tag->SetRawData(std::vector<uint8_t>(stored.begin(), stored.end()));
    // CreateFromDef returns the base type, so the tag is cast to the class the test expects.
    // Ownership moves by releasing the base pointer and wrapping the same object in the typed one,
    // which leaves one owner.
    auto *typed = dynamic_cast<T *>(tag.get());
    EXPECT_NE(typed, nullptr) << name << " is a " << tag->Name();
    tag.release();
    return std::unique_ptr<T>(typed);
}

std::string Stored(const TTag &tag)
{
    // The stored bytes include the trailing zero that SetAsString writes, so expected values
    // append '\0'.
    return std::string(tag.RawData().begin(), tag.RawData().end());
}

TEST(IptcDefinitions, TableOfFortyNineDatasets)
{
    FillIptcTagDefinitions();
    std::set<uint32_t> ids;
    std::set<std::string> names;
    uint32_t previous = 0;
    int count = 0;
    // Records 1 and 2 are scanned in order with every dataset number from 0 to 255; the check that
    // TagID strictly grows shows that IptcTagID orders by record first, then by dataset.
    for (int record : {1, 2})
        for (int dataset = 0; dataset < 256; ++dataset)
            if (const TTagDef *definition = FindIptcTagDef(IptcTagID(record, dataset))) {
                ++count;
                EXPECT_GT(definition->TagID, previous) << definition->Name;
                previous = definition->TagID;
                names.insert(definition->Name);
                EXPECT_FALSE(definition->Description.empty()) << definition->Name;
            }
    // Finding 49 definitions and 49 distinct names means no name is shared by two datasets.
    EXPECT_EQ(count, 49);
    EXPECT_EQ(names.size(), 49u);

    // maxLength is compared with the definition's Count, which holds the longest allowed value in
    // bytes, for example 65535 for RefService and 2000 for ImageCaption.
    struct Row {
        int record, dataset;
        const char *name;
        TTagType type;
        int maxLength;
        const char *className;
        std::string description;
    };
    const Row rows[] = {
        {1, 90, "CodedCharacterSet", ttString, 32, "TIptcCodedCharacterSetTag", "Coded character set"},
        {2, 0, "RecordVersion", ttUInt16, 1, "TIntegerTag", "Record version"},
        {2, 4, "ObjectAttr", ttString, 68, "TIptcObjectAttrTag", "Object attribute reference"},
        {2, 10, "Urgency", ttString, 1, "TIptcUrgencyTag", "Urgency"},
        {2, 25, "KeyWords", ttString, 64, "TIptcMultiStringTag", "Keywords"},
        {2, 35, "ReleaseTime", ttString, 11, "TIptcTimeTag", "Release time"},
        {2, 37, "ExpireDate", ttString, 8, "TIptcStringTag", "Expiration date"},
        {2, 45, "RefService", ttString, 65535, "TIptcMultiStringTag", "Reference service"},
        {2, 55, "DateCreated", ttString, 8, "TIptcDateTag", "Date created"},
        {2, 95, "State", ttString, 32, "TIptcStringTag", "Province/State"},
        {2, 120, "ImageCaption", ttString, 2000, "TIptcStringTag", "Image caption"},
        {2, 135, "LangID", ttString, 3, "TIptcStringTag", "Language ID"},
    };
    for (const Row &row : rows) {
        const TTagDef *definition = FindIptcTagDef(IptcTagID(row.record, row.dataset));
        ASSERT_NE(definition, nullptr) << row.name;
        EXPECT_EQ(definition->Name, row.name);
        EXPECT_EQ(definition->TagType, row.type) << row.name;
        EXPECT_EQ(definition->Count, row.maxLength) << row.name;
        EXPECT_STREQ(definition->TagClass->ClassName, row.className) << row.name;
        EXPECT_EQ(definition->Description, row.description);
        EXPECT_EQ(FindIptcTagDefByName(row.name), definition);
    }
    // IptcTagID(2, 25) puts the record in the second byte and the dataset in the low byte: 0x02
    // and 0x19 = 25, under the high half 0x83BB.
    EXPECT_EQ(FindIptcTagDef(IptcTagID(2, 25))->TagID, 0x83BB0219u);
    EXPECT_EQ(FindIptcTagDefByName("Urgency")->LookupList, rsurgencylkup());
    // Lookup lists are comma-separated code:label pairs.
    EXPECT_EQ(FindIptcTagDefByName("ObjectCycle")->LookupList, "a:morning,p:evening,b:both");
    EXPECT_EQ(FindIptcTagDefByName("Orientation")->LookupList, "P:Portrait,L:Landscape,S:Square");
    // Record 3 has no definitions, and an unknown name gives null rather than throwing.
    EXPECT_EQ(FindIptcTagDef(IptcTagID(3, 25)), nullptr);
    EXPECT_EQ(FindIptcTagDefByName("Nothing"), nullptr);
}

TEST(IptcDefinitions, FilledOnFirstUseAfterBeingFreed)
{
    // After the table is freed, the next lookup fills it again; the name search ignores case, so
    // "keywords" finds KeyWords.
    FreeIptcTagDefs();
    ASSERT_NE(FindIptcTagDefByName("keywords"), nullptr);
    EXPECT_EQ(FindIptcTagDefByName("keywords")->Name, "KeyWords");
}

TEST(IptcStringTag, MaxLengthFromTheDefinitionAndCountOne)
{
    auto tag = IptcTag<TIptcStringTag>("ImageCaption");
    // MaxLength comes from the definition's Count, while Count() of the tag itself is 1.
    EXPECT_EQ(tag->MaxLength(), 2000);
    EXPECT_EQ(tag->Count(), 1);
}

TEST(IptcMultiStringTag, ValuesAreAddedCutAndJoined)
{
    auto keywords = IptcTag<TIptcMultiStringTag>("KeyWords");
    for (const char *word : {"alpha", "beta", "gamma"})
        keywords->AddString(word);
    // Shown values are joined with ", ".
    EXPECT_EQ(keywords->GetAsString(), "alpha, beta, gamma");

    keywords->SetAsString("one, two words, three");
    // SetAsString splits at ", " and stores the parts separated by 0x01 and ended by a zero byte;
    // a plain space does not split, so "two words" stays whole.
    EXPECT_EQ(Stored(*keywords), std::string("one\x01two words\x01three") + '\0');

    struct Case {
        std::string value;
        std::string kept;
    };
    const std::string sixtyThree(63, 'k');
    // Each AddString value is cut to the 64 bytes KeyWords allows without splitting a UTF-8
    // sequence. The 3-byte € after 63 bytes is dropped whole, like é, while 62 bytes plus é make
    // exactly 64 and are kept.
    const Case cases[] = {
        {std::string(70, 'x'), std::string(64, 'x')},
        // "é" takes the bytes 64 and 65: the cut falls before it, not inside it.
        {sixtyThree + "\xC3\xA9z", sixtyThree},
        {sixtyThree + "\xE2\x82\xAC", sixtyThree},
        {std::string(62, 'k') + "\xC3\xA9", std::string(62, 'k') + "\xC3\xA9"},
    };
    for (const Case &c : cases) {
        auto tag = IptcTag<TIptcMultiStringTag>("KeyWords");
        tag->AddString(c.value);
        EXPECT_EQ(tag->GetAsString(), c.kept);
    }

    // An empty string clears every value.
    keywords->SetAsString("");
    EXPECT_EQ(keywords->GetAsString(), "");
}

TEST(IptcCodedCharacterSetTag, ShowsUtf8OrTheCharacters)
{
    // The escape sequence ESC % G shows as UTF8; other sequences show as "ESC" followed by their
    // characters separated by spaces.
    EXPECT_EQ(IptcTag("CodedCharacterSet", "\x1B%G")->GetAsString(), "UTF8");
    EXPECT_EQ(IptcTag("CodedCharacterSet", "\x1B(B")->GetAsString(), "ESC ( B");
    auto tag = IptcTag("CodedCharacterSet");
    // The lower-case name utf8 is accepted and stored as the escape sequence with a zero byte.
    tag->SetAsString("utf8");
    EXPECT_EQ(Stored(*tag), std::string("\x1B%G") + '\0');
    tag->SetAsString("\x1B%/I");
    EXPECT_EQ(tag->GetAsString(), "ESC % / I");
}

TEST(IptcUrgencyTag, OneDigitOrNothing)
{
    auto tag = IptcTag("Urgency");
    tag->SetAsString("5");
    EXPECT_EQ(tag->GetAsString(), "5");
    // Two digits, a letter and a sign are each refused with an EFpExif naming the tag, and the
    // previous value stays.
    for (const char *bad : {"10", "x", "-1"}) {
        try {
            tag->SetAsString(bad);
            ADD_FAILURE() << bad << " was accepted";
        } catch (const EFpExif &e) {
            EXPECT_STREQ(e.what(), "Tag \"Urgency\" can only contain one numeric character 0..9");
        }
    }
    EXPECT_EQ(tag->GetAsString(), "5");
    // An empty string removes the data rather than storing an empty digit.
    tag->SetAsString("");
    EXPECT_FALSE(tag->HasData());
}

class IptcDateAndTime : public LocaleIndependent {};
// RUN_IN_EVERY_LOCALE instantiates the TEST_P cases below for each locale it supplies, so the date
// and time text must come out the same under all of them.
RUN_IN_EVERY_LOCALE(IptcDateAndTime);

TEST_P(IptcDateAndTime, ShownFromTheStoredText)
{
    struct Case {
        const char *name;
        std::string stored;
        std::string shown;
    };
    // A CCYYMMDD date shows as CCYY-MM-DD, and an HHMMSS time, with or without its zone, shows as
    // HH:MM:SS. Text that is not a real date or time is shown as stored: month and day 00, 29
    // February 2023, second 60, or a year alone.
    const Case cases[] = {
        {"DateCreated", "20230714", "2023-07-14"},
        {"ReleaseDate", "20240229", "2024-02-29"},
        // The IIM writes 00 for an unknown month or day.
        {"DateCreated", "20230000", "20230000"},
        {"DateCreated", "20230229", "20230229"},
        {"DigitizeDate", "2023", "2023"},
        {"TimeCreated", "180509+0200", "18:05:09"},
        {"TimeCreated", "180509", "18:05:09"},
        {"DigitizeTime", "235960", "235960"},
        {"ReleaseTime", "", ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(IptcTag(c.name, c.stored)->GetAsString(), c.shown) << c.name << " " << c.stored;
}

TEST_P(IptcDateAndTime, SetAsStringStoresTheIptcForms)
{
    // The POSIX zone UTC-2 lies two hours east of UTC, so a time set without a zone is stored with
    // the offset +0200.
    ScopedTimeZone zone("UTC-2");
    auto date = IptcTag("DateCreated");
    date->SetAsString("2023-07-14");
    EXPECT_EQ(Stored(*date), std::string("20230714") + '\0');
    auto time = IptcTag("TimeCreated");
    time->SetAsString("18:05:09");
    EXPECT_EQ(Stored(*time), std::string("180509+0200") + '\0');
    EXPECT_EQ(time->GetAsString(), "18:05:09");

    // A copy of the definition with another FormatString changes how text is read: with yyyymmdd
    // and hhnnss the compact IPTC forms are accepted, and the date is also shown that way.
    TTagDef iptcForms = *FindIptcTagDefByName("DateCreated");
    iptcForms.FormatString = "yyyymmdd";
    TIptcDateTag compactDate(iptcForms, {toBigEndian});
    compactDate.SetAsString("20240229");
    EXPECT_EQ(compactDate.GetAsString(), "20240229");
    iptcForms = *FindIptcTagDefByName("TimeCreated");
    iptcForms.FormatString = "hhnnss";
    TIptcTimeTag compactTime(iptcForms, {toBigEndian});
    compactTime.SetAsString("070809");
    // The zone offset is still appended when the input follows the custom format.
    EXPECT_EQ(Stored(compactTime), std::string("070809+0200") + '\0');

    // A dotted date does not fit the default form and raises EConvertError.
    EXPECT_THROW(date->SetAsString("14.07.2023"), EConvertError);
}

class IptcContainer : public ::testing::Test {
protected:
    TIptcData data;
};

TEST_F(IptcContainer, TagsByNameAndNumber)
{
    // TagNamedOrNew creates the tag on first use and returns the same one afterwards; names match
    // regardless of case, and the tag is also found by its ID.
    TTag *keywords = data.TagNamedOrNew("KeyWords");
    ASSERT_NE(keywords, nullptr);
    EXPECT_EQ(data.TagNamed("keywords"), keywords);
    EXPECT_EQ(data.TagNamedOrNew("KEYWORDS"), keywords);
    EXPECT_EQ(data.TagWithId(IptcTagID(2, 25)), keywords);
    // IPTC tags are big-endian.
    EXPECT_TRUE(keywords->BigEndian());
    // An unknown name, a null definition and a null tag are each refused without adding anything,
    // so one tag remains.
    EXPECT_EQ(data.TagNamedOrNew("NoSuchDataset"), nullptr);
    EXPECT_EQ(data.AddTagFromDef(nullptr), nullptr);
    EXPECT_EQ(data.AddOrReplaceTag(nullptr), -1);
    EXPECT_EQ(data.TagCount(), 1);
}

TEST_F(IptcContainer, ReplacementsKeepThePosition)
{
    data.TagNamedOrNew("ObjectName")->SetAsString("first");
    data.TagNamedOrNew("City")->SetAsString("Paris");
    data.TagNamedOrNew("Source")->SetAsString("me");

    auto city = IptcTag("City");
    city->SetAsString("Rome");
    // A replacement keeps the old position: City was the second tag, so AddOrReplaceTag returns
    // index 1.
    EXPECT_EQ(data.AddOrReplaceTag(std::move(city)), 1);
    EXPECT_EQ(data.TagByIndex(1)->GetAsString(), "Rome");

    auto name = IptcTag("ObjectName");
    name->SetAsString("second");
    // ReplaceTagNamed matches the name regardless of case and also keeps position 0.
    data.ReplaceTagNamed("objectname", std::move(name));
    EXPECT_EQ(data.TagByIndex(0)->GetAsString(), "second");

    // A null replacement removes the tag with that ID, here City, dataset 90.
    data.ReplaceTagWithId(IptcTagID(2, 90), nullptr);
    EXPECT_EQ(data.TagCount(), 2);
    EXPECT_EQ(data.TagNamed("City"), nullptr);

    // An ID that is not present yet is added instead.
    data.ReplaceTagWithId(IptcTagID(2, 116), IptcTag("Copyright"));
    EXPECT_EQ(data.TagCount(), 3);

    TTagDef lockedDefinition = *FindIptcTagDefByName("Source");
    lockedDefinition.ReadOnly = true;
    // A replacement built from a read-only definition leaves the existing Source and its value in
    // place.
    data.ReplaceTagNamed("Source", TTag::CreateFromDef(lockedDefinition, true));
    EXPECT_EQ(data.TagNamed("Source")->GetAsString(), "me");

    // A name that is not present is added as well.
    data.ReplaceTagNamed("Contact", IptcTag("Contact"));
    EXPECT_NE(data.TagNamed("Contact"), nullptr);
}

TEST_F(IptcContainer, ReadOnlyTagsStay)
{
    TTagDef lockedDefinition = *FindIptcTagDefByName("Source");
    lockedDefinition.ReadOnly = true;
    std::unique_ptr<TTag> locked = TTag::CreateFromDef(lockedDefinition, true);
    locked->SetAsString("locked");
    // Here the stored tag is the read-only one: neither a named replacement nor a removal by ID
    // touches it.
    data.AddOrReplaceTag(std::move(locked));
    data.ReplaceTagNamed("Source", IptcTag("Source", "other"));
    data.ReplaceTagWithId(IptcTagID(2, 115), nullptr);
    ASSERT_NE(data.TagNamed("Source"), nullptr);
    EXPECT_EQ(data.TagNamed("Source")->GetAsString(), "locked");
}

TEST_F(IptcContainer, AppendToMultiStringTagOnlyForRepeatableDatasets)
{
    TTag *keywords = data.TagNamedOrNew("KeyWords");
    keywords->SetAsString("a");
    // The other tag's stored bytes are added as one more value after a 0x01 separator, so "b, c"
    // is not split into two.
    data.AppendToMultiStringTag(keywords, *IptcTag("KeyWords", "b, c"));
    EXPECT_EQ(Stored(*keywords), std::string("a\x01") + "b, c" + '\0');

    TTag *caption = data.TagNamedOrNew("ImageCaption");
    caption->SetAsString("one");
    // ImageCaption is not repeatable, so the call leaves it unchanged.
    data.AppendToMultiStringTag(caption, *IptcTag("ImageCaption", "two"));
    EXPECT_EQ(caption->GetAsString(), "one");
}

TEST_F(IptcContainer, ImageResourceBlocksAreCopies)
{
    std::vector<uint8_t> bytes{1, 2, 3};
    // The block keeps its own copy: changing bytes afterwards does not reach it, as the read below
    // shows.
    data.AddImageResourceBlock(0x03ED, "res", bytes);
    // An empty name and empty data are accepted.
    data.AddImageResourceBlock(0x0404, "", {});
    bytes[0] = 9;
    ASSERT_EQ(data.ImageResourceBlockCount(), 2);
    uint16_t id = 0;
    std::string name;
    std::vector<uint8_t> read;
    data.GetImageResourceBlock(0, id, name, read);
    EXPECT_EQ(id, 0x03ED);
    EXPECT_EQ(name, "res");
    EXPECT_EQ(read, (std::vector<uint8_t>{1, 2, 3}));
    data.GetImageResourceBlock(1, id, name, read);
    EXPECT_EQ(id, 0x0404);
    EXPECT_TRUE(read.empty());

    data.TagNamedOrNew("City");
    // Clear empties both the tags and the resource blocks.
    data.Clear();
    EXPECT_EQ(data.ImageResourceBlockCount(), 0);
    EXPECT_EQ(data.TagCount(), 0);
}

TEST_F(IptcContainer, ExportToStrings)
{
    std::vector<std::string> list;
    // With no tags the list gets nothing, not even the heading.
    data.ExportToStrings(list, {}, ": ");
    EXPECT_TRUE(list.empty());

    data.TagNamedOrNew("KeyWords")->SetAsString("a, b");
    // City has no data and is left out of every export.
    data.TagNamedOrNew("City");
    data.TagNamedOrNew("DateCreated")->SetAsString("2023-07-14");
    struct Case {
        TExportOptions options;
        std::vector<std::string> lines;
    };
    // Lines use each definition's description, not the tag name. The decimal ID is the hex one
    // read as a signed 32-bit number: 0x83BB0219 is 2210071065, minus 2^32 gives -2084896231. With
    // both options set, no ID is shown.
    const Case cases[] = {
        {{}, {"*** IPTC ***", "Keywords: a, b", "Date created: 2023-07-14"}},
        {{eoShowDecimalTagID},
         {"*** IPTC ***", "[-2084896231] Keywords: a, b", "[-2084896201] Date created: 2023-07-14"}},
        {{eoShowHexTagID}, {"*** IPTC ***", "[$83BB0219] Keywords: a, b", "[$83BB0237] Date created: 2023-07-14"}},
        {{eoShowDecimalTagID, eoShowHexTagID}, {"*** IPTC ***", "Keywords: a, b", "Date created: 2023-07-14"}},
    };
    for (const Case &c : cases) {
        list.clear();
        data.ExportToStrings(list, c.options, ": ");
        EXPECT_EQ(list, c.lines);
    }
    // A list that already holds lines gets an empty line before the heading.
    list = {"before"};
    data.ExportToStrings(list, {}, "=");
    EXPECT_EQ(list,
              (std::vector<std::string>{"before", "", "*** IPTC ***", "Keywords=a, b", "Date created=2023-07-14"}));
}

} // namespace
