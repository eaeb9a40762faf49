/*
 * Tests the tag model on its own, without image files. It covers tags built from definitions, the
 * conversions each tag class accepts or refuses with an EFpExif message, TTagDefList's choice of
 * tag class, and lookups by name, ID, tag number and group. Going by the GroupsOfTagIDs cases, the
 * high 16 bits of a tag ID select its directory. A high half that equals the low half of another
 * tag's ID makes that tag its parent, and the child takes the parent's group.
 */
#include "TagTestSupport.h"
#include "fpeExifData.h"
#include "fpeTags.h"

#include <functional>
#include <gtest/gtest.h>

namespace {

TEST(TagModel, PlainTagRaisesForEveryConversion)
{
    // A plain TTag has no typed conversion, so every getter and setter raises a message that names
    // the tag.
    TTag tag(DefinitionWithID(0x8769A001, "ColorSpace", ttUInt16), {});
    const std::pair<std::function<void()>, std::string> cases[] = {
        {[&] { tag.GetAsFloat(); }, "Tag \"ColorSpace\" does not return a float value"},
        {[&] { tag.GetAsFloatArray(); }, "Tag \"ColorSpace\" does not return a float array."},
        {[&] { tag.GetAsInteger(); }, "Tag \"ColorSpace\" does not return an integer"},
        {[&] { tag.GetAsIntegerArray(); }, "Tag \"ColorSpace\" does not return an integer array."},
        {[&] { tag.GetAsRational(); }, "Tag \"ColorSpace\" does not return a rational value"},
        {[&] { tag.GetAsRationalArray(); }, "Tag \"ColorSpace\" does not return a rational array."},
        {[&] { tag.SetAsFloat(1); }, "Cannot assign a float value to tag \"ColorSpace\"."},
        {[&] { tag.SetAsFloatArray({1}); }, "Cannot assign a float array to tag \"ColorSpace\"."},
        {[&] { tag.SetAsInteger(1); }, "Cannot assign an integer value to tag \"ColorSpace\"."},
        {[&] { tag.SetAsIntegerArray({1}); }, "Cannot assign an integer array to tag \"ColorSpace\"."},
        {[&] {
             tag.SetAsRational({1, 1});
         },
         "Cannot assign an rational value to tag \"ColorSpace\"."},
        {[&] {
             tag.SetAsRationalArray({{1, 1}});
         },
         "Cannot assign a rational array to tag \"ColorSpace\"."},
    };
    // Each case runs separately, so one raising call does not hide the others.
    for (const auto &[action, message] : cases)
        EXPECT_EQ(MessageOf(action), message);

    tag.SetRawData({1, 0});
    // A plain TTag accepts raw bytes but ignores a string assignment: the bytes stay {1, 0}, and
    // reading them as a string gives empty text.
    tag.SetAsString("5");
    EXPECT_EQ(tag.RawData(), (std::vector<uint8_t>{1, 0}));
    EXPECT_EQ(tag.GetAsString(), "");
}

TEST(TagModel, StringTagIsNoInteger)
{
    // A string tag still refuses integer reads.
    TStringTag tag(DefinitionWithID(0x0001010F, "Make", ttString), {});
    EXPECT_EQ(MessageOf([&] { tag.GetAsInteger(); }), "Tag \"Make\" does not return an integer");
}

TEST(TagModel, ConstructionCopiesTheDefinition)
{
    // Sets the group, lookup, format, class and ReadOnly so that each one can be seen copied into
    // the tag.
    TTagDef definition = DefinitionWithID(0x8769A403, "WhiteBalance", ttUInt16, 1);
    definition.Group = tgExifSub;
    definition.LookupList = "0:Auto,1:Manual";
    definition.FormatString = "%d";
    definition.TagClass = TagClassOf<TIntegerTag>();
    definition.ReadOnly = true;

    // The argument true adds toBigEndian to the options, and ReadOnly in the definition adds
    // toReadOnly.
    const std::unique_ptr<TTag> tag = TTag::CreateFromDef(definition, true);
    // CreateFromDef builds the class named in TagClass, here TIntegerTag.
    ASSERT_NE(dynamic_cast<TIntegerTag *>(tag.get()), nullptr);
    EXPECT_EQ(tag->TagID(), 0x8769A403u);
    EXPECT_EQ(tag->Group(), tgExifSub);
    EXPECT_EQ(tag->Name(), "WhiteBalance");
    EXPECT_EQ(tag->TagType(), ttUInt16);
    EXPECT_EQ(tag->Count(), 1);
    EXPECT_EQ(tag->LookupList(), "0:Auto,1:Manual");
    EXPECT_EQ(tag->FormatString(), "%d");
    EXPECT_EQ(tag->ListSeparator(), ',');
    // A new tag has no data until bytes are set.
    EXPECT_FALSE(tag->HasData());
    EXPECT_EQ(tag->Options(), (TTagOptions{toBigEndian, toReadOnly}));

    definition.ReadOnly = false;
    // With the argument false and ReadOnly off, the options are empty.
    EXPECT_EQ(TTag::CreateFromDef(definition, false)->Options(), TTagOptions{});

    // These flags are set after construction; turning DecodeValue off leaves BigEndian and
    // ReadOnly as they were.
    tag->SetDecodeValue(true);
    tag->SetTruncateBinary(true);
    tag->SetBinaryAsASCII(true);
    EXPECT_TRUE(tag->DecodeValue() && tag->TruncateBinary() && tag->BinaryAsASCII());
    tag->SetDecodeValue(false);
    EXPECT_FALSE(tag->DecodeValue());
    EXPECT_TRUE(tag->BigEndian() && tag->ReadOnly() && !tag->Volatile());
}

TEST(TagModel, DescriptionFallsBackToTheNameInWords)
{
    TTagDef definition = DefinitionWithID(0x8769A403, "WhiteBalance", ttUInt16);
    // With no Description, the name is split into words, so "WhiteBalance" becomes "White
    // Balance".
    EXPECT_EQ(TIntegerTag(definition, {}).GetDescription(), "White Balance");
    definition.Description = "White balance";
    EXPECT_EQ(TIntegerTag(definition, {}).GetDescription(), "White balance");
    // An empty name with no description gives "Unknown".
    EXPECT_EQ(TIntegerTag(DefinitionWithID(0, "", ttUInt16), {}).GetDescription(), "Unknown");
}

TEST(TagModel, RawDataSetsTheCount)
{
    TIntegerTag tag(DefinitionWithID(0x00010102, "BitsPerSample", ttUInt16, 3), {});
    // Five bytes of 16-bit values give a count of 5 / 2 = 2, replacing the definition's 3. Each
    // {8, 0} pair reads as 8, and the leftover fifth byte is not shown.
    tag.SetRawData({8, 0, 8, 0, 8});
    EXPECT_EQ(tag.Count(), 2);
    EXPECT_TRUE(tag.HasData());
    EXPECT_EQ(tag.GetAsString(), "8,8");
}

TEST(TagModel, NewSubDirectoryPointerIsReadOnlyZero)
{
    // The definition says count 7 and the options do not include read-only, yet a new pointer
    // holds a single 4-byte zero and is read-only; the toBigEndian option still applies.
    TSubIFDTag tag(DefinitionWithID(0x00018769, "ExifOffset", ttUInt32, 7), {toBigEndian});
    EXPECT_EQ(tag.Count(), 1);
    EXPECT_EQ(tag.GetAsInteger(), 0);
    EXPECT_EQ(tag.RawData().size(), 4u);
    EXPECT_TRUE(tag.ReadOnly());
    EXPECT_TRUE(tag.BigEndian());
}

TEST(TagDefinitions, AddTagChoosesTheClassFromTheType)
{
    TTagDefList list;
    // Integer types map to TIntegerTag and rationals to TFloatTag; ttSingle and ttDouble have no
    // class of their own.
    const std::pair<TTagType, TTagClass> cases[] = {
        {ttUInt8, TagClassOf<TIntegerTag>()},   {ttUInt16, TagClassOf<TIntegerTag>()},
        {ttUInt32, TagClassOf<TIntegerTag>()},  {ttSInt8, TagClassOf<TIntegerTag>()},
        {ttSInt16, TagClassOf<TIntegerTag>()},  {ttSInt32, TagClassOf<TIntegerTag>()},
        {ttString, TagClassOf<TStringTag>()},   {ttURational, TagClassOf<TFloatTag>()},
        {ttSRational, TagClassOf<TFloatTag>()}, {ttBinary, TagClassOf<TBinaryTag>()},
        {ttIFD, TagClassOf<TSubIFDTag>()},
    };
    for (const auto &[type, tagClass] : cases) {
        // Every call reuses the same ID, and each call still adds a new definition.
        const TTagDef *definition = list.AddTag(0x00010001, "T", type, 1, "", "", "", nullptr, false);
        EXPECT_EQ(definition->TagClass, tagClass) << int(type);
        // Also compares class names, so a mismatch is readable in the failure output.
        EXPECT_STREQ(definition->TagClass->ClassName, tagClass->ClassName);
    }
    for (TTagType type : {ttSingle, ttDouble}) {
        EXPECT_EQ(MessageOf([&] { list.AddTag(0x00010002, "F", type, 1, "", "", "", nullptr, false); }),
                  "[TTagDefList.AddTag] TagType not supported.");
    }
    // The failed ttSingle and ttDouble adds add nothing, so only the 11 accepted types are
    // counted.
    EXPECT_EQ(list.Count(), 11);
    // A named class is kept whatever the type.
    EXPECT_EQ(list.AddTag(0x00010003, "D", ttDouble, 1, "", "", "", TagClassOf<TBinaryTag>(), false)->TagClass,
              TagClassOf<TBinaryTag>());
}

TEST(TagDefinitions, TypedShortcutsFillTheDefinition)
{
    TTagDefList list;
    // Count, description, lookup and format are passed through, while the group comes from the
    // 0x8769 high half of the ID.
    const TTagDef *flash = list.AddUInt16Tag(0x87699209, "Flash", 1, "Flash", "0:No flash", "%d");
    EXPECT_EQ(flash->TagType, ttUInt16);
    EXPECT_EQ(flash->Group, tgExifSub);
    EXPECT_EQ(flash->Description, "Flash");
    EXPECT_EQ(flash->LookupList, "0:No flash");
    EXPECT_EQ(flash->FormatString, "%d");
    EXPECT_FALSE(flash->ReadOnly);

    // Each shortcut sets its own type. AddSInt32Tag is given true as its last argument, and
    // AddIFDTag takes no count.
    const std::pair<const TTagDef *, TTagType> typed[] = {
        {list.AddUInt8Tag(0x88250005, "GPSAltitudeRef"), ttUInt8},
        {list.AddUInt32Tag(0x00010100, "ImageWidth"), ttUInt32},
        {list.AddSInt16Tag(0x00010200, "S16"), ttSInt16},
        {list.AddSInt32Tag(0x8769EA1D, "OffsetSchema", 1, "", "", "", nullptr, true), ttSInt32},
        {list.AddURationalTag(0x8769829A, "ExposureTime", 1, "", "", "", TagClassOf<TExposureTimeTag>()), ttURational},
        {list.AddSRationalTag(0x87699201, "ShutterSpeedValue"), ttSRational},
        {list.AddBinaryTag(0x8769A300, "FileSource"), ttBinary},
        {list.AddStringTag(0x0001010F, "Make", 1, "Make", "", nullptr, false), ttString},
        {list.AddIFDTag(0x00018769, "ExifOffset", "EXIF offset", nullptr, true), ttIFD},
    };
    for (const auto &[definition, type] : typed)
        EXPECT_EQ(definition->TagType, type) << definition->Name;
    EXPECT_TRUE(list.FindByName("OffsetSchema")->ReadOnly);
    EXPECT_EQ(list.FindByName("ExposureTime")->TagClass, TagClassOf<TExposureTimeTag>());
    // AddIFDTag always gives count 1, class TSubIFDTag and, with true passed, a read-only
    // definition.
    const TTagDef *ifd = list.FindByName("ExifOffset");
    EXPECT_EQ(ifd->Count, 1);
    EXPECT_EQ(ifd->TagClass, TagClassOf<TSubIFDTag>());
    EXPECT_TRUE(ifd->ReadOnly);
}

// Equal names in different directories, plus a maker-note pointer (0x8769927C) and a tag inside
// the maker note (0x927C0010), so that parent chains can be followed.
class TagLookups : public ::testing::Test {
protected:
    void SetUp() override
    {
        list.AddUInt32Tag(0x00010100, "ImageWidth");
        list.AddUInt32Tag(0x87690100, "ImageWidth");
        list.AddStringTag(0x0001010F, "Make");
        list.AddStringTag(0x8769010F, "Make");
        list.AddUInt16Tag(0x00010112, "Orientation");
        list.AddUInt16Tag(0x00020112, "Orientation");
        list.AddURationalTag(0x8769829A, "ExposureTime");
        list.AddUInt32Tag(0x8769927C, "MakerNote");
        list.AddUInt32Tag(0x927C0010, "MakerSubDir");
    }
    TTagDefList list;
};

TEST_F(TagLookups, FindByName)
{
    // Names match regardless of case. A prefix picks the directory (EXIF, Primary or IFD0,
    // Thumbnail or IFD1). A bare name gives the first match, here the primary entry, which was
    // added first.
    const std::pair<std::string, uint32_t> cases[] = {
        {"exif.exposuretime", 0x8769829A},     {"Primary.Make", 0x0001010F},     {"Make", 0x0001010F},
        {"EXIF.ImageWidth", 0x87690100},       {"imagewidth", 0x00010100},       {"IFD1.Orientation", 0x00020112},
        {"Thumbnail.Orientation", 0x00020112}, {"IFD0.orientation", 0x00010112},
    };
    for (const auto &[name, tagID] : cases) {
        const TTagDef *definition = list.FindByName(name);
        ASSERT_NE(definition, nullptr) << name;
        EXPECT_EQ(definition->TagID, tagID) << name;
    }
    // There is no GPS entry for Make, and neither a prefix without a name nor an empty string
    // finds anything.
    for (const char *name : {"GPS.Make", "Nothing", "EXIF.", ""})
        EXPECT_EQ(list.FindByName(name), nullptr) << name;
}

TEST_F(TagLookups, FindByIdAndNumber)
{
    EXPECT_EQ(list.FindByID(0x8769010F)->Name, "Make");
    // The exact ID is needed: no Make was added under 0x8825.
    EXPECT_EQ(list.FindByID(0x8825010F), nullptr);
    // Only the low 16 bits are compared. Of the two Orientation tags, the one added first,
    // 0x00010112, is returned.
    EXPECT_EQ(list.FindByTagNumber(0x0112)->TagID, 0x00010112u);
    EXPECT_EQ(list.FindByTagNumber(0x4242), nullptr);
    // The parent of 0x927C0001 is the tag whose low half is 0x927C: MakerNote, at index 7 in
    // SetUp's order.
    EXPECT_EQ(list.IndexOfParent(0x927C0001), 7);
    // No tag has a low half of 0x0001, so there is no parent.
    EXPECT_EQ(list.IndexOfParent(0x00010001), -1);
}

TEST_F(TagLookups, GroupsOfTagIDs)
{
    const std::pair<uint32_t, TTagGroup> cases[] = {
        {0x00000100, tgUnknown},
        {0x00010100, tgExifPrimary},
        {0x00020100, tgExifThumbnail},
        {0x87690100, tgExifSub},
        {0x88250001, tgExifGps},
        {0x927C0001, tgExifMakerNote},
        {0xA0050001, tgExifInterop},
        {0x12340001, tgUnknown},
        // A directory nested in the maker note takes its pointer's group.
        {0x00100001, tgExifMakerNote},
    };
    for (const auto &[tagID, group] : cases)
        EXPECT_EQ(list.GroupOfTagID(tagID), group) << std::hex << tagID;
    // The group is derived the same way when a definition is added: 0x927C leads to MakerNote, so
    // MakerSubDir falls in the maker note.
    EXPECT_EQ(list.FindByName("MakerSubDir")->Group, tgExifMakerNote);
}

TEST_F(TagLookups, TagIDsThatLeadBackToThemselvesEndAsUnknown)
{
    list.AddUInt32Tag(0x43214321, "Loop");
    list.AddUInt32Tag(0x55556666, "A");
    list.AddUInt32Tag(0x66665555, "B");
    // The parent of 0x43214321 is the tag whose low half is 0x4321, which is the tag itself.
    EXPECT_EQ(list.GroupOfTagID(0x43214321), tgUnknown);
    // 0x55550001 leads to B (low half 0x5555), B leads to A (low half 0x6666), and A leads back to
    // B. The cycle ends as tgUnknown instead of looping forever.
    EXPECT_EQ(list.GroupOfTagID(0x55550001), tgUnknown);

    TTagList tags;
    tags.Add(std::make_unique<TIntegerTag>(DefinitionWithID(0x43214321, "Loop", ttUInt32), TTagOptions{}));
    // TTagList applies the same check over its own tags.
    EXPECT_EQ(tags.GroupOfTagID(0x43210001), tgUnknown);
}

TEST(TagList, IndexesAndGroups)
{
    TTagList tags;
    tags.Add(std::make_unique<TStringTag>(DefinitionWithID(0x0001010F, "Make", ttString), TTagOptions{}));
    tags.Add(std::make_unique<TIntegerTag>(DefinitionWithID(0x8769927C, "MakerNote", ttUInt32), TTagOptions{}));
    tags.Add(std::make_unique<TIntegerTag>(DefinitionWithID(0x927C0020, "SubDir", ttUInt32), TTagOptions{}));
    EXPECT_EQ(tags.IndexOfTagID(0x927C0020), 2);
    EXPECT_EQ(tags.IndexOfTagID(0x927C0021), -1);
    // The parent of 0x927C0001 is MakerNote, at index 1.
    EXPECT_EQ(tags.IndexOfParent(0x927C0001), 1);
    // 0x00200001 leads to SubDir (low half 0x0020), which sits under the maker note; 0x00300001
    // has no parent.
    EXPECT_EQ(tags.GroupOfTagID(0x00200001), tgExifMakerNote);
    EXPECT_EQ(tags.GroupOfTagID(0x00300001), tgUnknown);
    // Deleting the first tag shifts the remaining indexes down by one.
    tags.Delete(0);
    EXPECT_EQ(tags.Count(), 2);
    EXPECT_EQ(tags.IndexOfTagID(0x927C0020), 1);
    // Items checks its index and throws std::out_of_range past the end.
    EXPECT_THROW(tags.Items(5), std::out_of_range);
}

} // namespace
