/*
 * Tests the tag value classes for integer, rational, string and binary tags. Each tag is built
 * either from raw bytes with TagWithData, from a definition and options, or empty and then filled
 * through the setters. Values are read back through the GetAs* family, checking byte order,
 * conversions between types, formatted and looked-up text, truncation, range checks and the exact
 * error messages thrown. Every test is a TEST_P of the TagValues fixture, instantiated through
 * RUN_IN_EVERY_LOCALE, and the expected texts are fixed strings, so each must come out the same
 * for every parameter.
 */
#include "Exceptions.h"
#include "PerLocale.h"
#include "TagTestSupport.h"
#include "fpeTags.h"
#include "fpestrconsts.h"

#include <cmath>

namespace {

// Empty fixture; everything it provides comes from LocaleIndependent, and its own name only groups
// the tests below.
class TagValues : public LocaleIndependent {};
// Instantiates every TEST_P of TagValues; without it the parameterized tests below would not run.
RUN_IN_EVERY_LOCALE(TagValues);

// Default options read little-endian. For 0x01,0x2C, big-endian gives 0x012C = 300 and
// little-endian gives 0x2C01 = 11265. The unsigned 32-bit all-0xFF value 4294967295 comes back as
// int32_t -1, while unsigned 8-bit 0x80 stays 128 and signed 0x80 is -128.
TEST_P(TagValues, IntegersReadInTheTagsByteOrder)
{
    // The type sets the element width and signedness, and expected is what GetAsInteger returns as
    // int32_t.
    struct Case {
        TTagType type;
        std::vector<uint8_t> bytes;
        bool bigEndian;
        int32_t expected;
    };
    const Case cases[] = {
        {ttUInt16, {0x01, 0x2C}, true, 300},
        {ttUInt16, {0x01, 0x2C}, false, 11265},
        {ttSInt32, {0xFF, 0xFF, 0xFF, 0xFF}, false, -1},
        {ttUInt32, {0xFF, 0xFF, 0xFF, 0xFF}, true, -1},
        {ttUInt32, {0x00, 0x00, 0x01, 0x02}, true, 0x0102},
        {ttSInt16, {0xFE, 0xFF}, false, -2},
        {ttSInt8, {0x80}, false, -128},
        {ttUInt8, {0x80}, false, 128},
        {ttIFD, {0x08, 0x00, 0x00, 0x00}, false, 8},
    };
    for (const Case &c : cases) {
        // TTagOptions{} is the empty set, so only cases marked bigEndian get toBigEndian.
        const TTagOptions options = c.bigEndian ? TTagOptions{toBigEndian} : TTagOptions{};
        const auto tag = TagWithData<TIntegerTag>(Definition("T", c.type), c.bytes, options);
        // The streamed type number tells which case failed.
        EXPECT_EQ(tag->GetAsInteger(), c.expected) << int(c.type);
        // With no format or lookup, the text of a single element is its plain decimal.
        EXPECT_EQ(tag->GetAsString(), std::to_string(c.expected));
    }
}

TEST_P(TagValues, IntegerConversions)
{
    // Two little-endian uint32 elements: 01 00 00 01 is 0x01000001 = 16777217, and 7 0 0 0 is 7.
    const auto tag = TagWithData<TIntegerTag>(Definition("T", ttUInt32), {0x01, 0x00, 0x00, 0x01, 7, 0, 0, 0});
    EXPECT_EQ(tag->GetAsIntegerArray(), (TExifIntegerArray{16777217, 7}));
    // Through single precision, as for a 4-byte float.
    EXPECT_EQ(tag->GetAsFloat(), 16777216.0);
    EXPECT_EQ(tag->GetAsFloatArray(), (TExifDoubleArray{16777216.0, 7.0}));
    // Integers become rationals with denominator 1, and the scalar getter takes the first element.
    EXPECT_EQ(tag->GetAsRational(), (TExifRational{16777217, 1}));
    EXPECT_EQ(tag->GetAsRationalArray(), (TExifRationalArray{{16777217, 1}, {7, 1}}));

    // A tag constructed without data gives -1 as an integer, NaN as a float and 1/0 as a rational.
    const auto empty = std::make_unique<TIntegerTag>(Definition("T", ttUInt16), TTagOptions{});
    EXPECT_EQ(empty->GetAsInteger(), -1);
    EXPECT_TRUE(std::isnan(empty->GetAsFloat()));
    EXPECT_EQ(empty->GetAsRational(), (TExifRational{1, 0}));

    // For non-integer types, TIntegerTag gives -1 and empty text instead of throwing, even with
    // eight bytes present.
    for (TTagType type : {ttURational, ttDouble, ttString}) {
        const auto noInteger = TagWithData<TIntegerTag>(Definition("T", type), {1, 2, 3, 4, 5, 6, 7, 8});
        EXPECT_EQ(noInteger->GetAsInteger(), -1);
        EXPECT_EQ(noInteger->GetAsString(), "");
    }

    // A count that claims more elements than the data holds lists nothing.
    auto shortData = TagWithData<TIntegerTag>(Definition("T", ttUInt16), {1, 0, 2, 0});
    // Three two-byte elements need 6 bytes but only 4 are present, so the result is empty, not the
    // two that fit.
    shortData->SetCount(3);
    EXPECT_EQ(shortData->GetAsString(), "");
    EXPECT_TRUE(shortData->GetAsIntegerArray().empty());
}

TEST_P(TagValues, IntegerTextsUseFormatsAndLookups)
{
    // The fourth argument of Definition is a format and the fifth a lookup. "%d mm" shapes only
    // the first of two elements: 35 and 50 give "35 mm,50".
    const auto twoFormats = TagWithData<TIntegerTag>(Definition("F", ttUInt16, 2, "%d mm"), {35, 0, 50, 0});
    EXPECT_EQ(twoFormats->GetAsString(), "35 mm,50");
    // Lookup entries are value:text pairs separated by either "|" or ",", and each element is
    // looked up on its own: 1 gives One, 3 gives Three.
    const auto perElement =
        TagWithData<TIntegerTag>(Definition("F", ttUInt16, 2, "", "1:One|2:Two,3:Three"), {1, 0, 3, 0});
    EXPECT_EQ(perElement->GetAsString(), "One,Three");
    const auto flash =
        TagWithData<TIntegerTag>(Definition("Flash", ttUInt16, 1, "", fpestrconsts::rsflashlkup()), {48, 0});
    EXPECT_EQ(flash->GetAsString(), "Off, no flash function");
}

TEST_P(TagValues, LongIntegerListsAreTruncatedOnRequest)
{
    std::vector<uint8_t> twelve;
    for (uint8_t i = 1; i <= 12; ++i)
        twelve.push_back(i);
    // Twelve one-byte elements, values 1 to 12.
    const TTagDef definition = Definition("T", ttUInt8, 12);
    // With toTruncateBinary, twelve elements show the first eleven followed by " [...]". Without
    // the option all twelve appear.
    EXPECT_EQ(TagWithData<TIntegerTag>(definition, twelve, {toTruncateBinary})->GetAsString(),
              "1,2,3,4,5,6,7,8,9,10,11 [...]");
    EXPECT_EQ(TagWithData<TIntegerTag>(definition, twelve)->GetAsString(), "1,2,3,4,5,6,7,8,9,10,11,12");
    // With exactly eleven elements nothing is cut, so truncation starts only above eleven.
    twelve.pop_back();
    EXPECT_EQ(TagWithData<TIntegerTag>(definition, twelve, {toTruncateBinary})->GetAsString(),
              "1,2,3,4,5,6,7,8,9,10,11");
}

TEST_P(TagValues, IntegerSetters)
{
    TIntegerTag tag(Definition("Flash", ttUInt16, 1, "", "0:No flash,1:Fired"), {toBigEndian});
    // 300 = 0x012C is stored high byte first because of toBigEndian, and Count becomes 1.
    tag.SetAsInteger(300);
    EXPECT_EQ(tag.RawData(), (std::vector<uint8_t>{0x01, 0x2C}));
    EXPECT_EQ(tag.Count(), 1);

    // The trailing comma leaves an empty item, which becomes 0, so "1,2," gives three elements.
    tag.SetAsString("1,2,");
    EXPECT_EQ(tag.GetAsIntegerArray(), (TExifIntegerArray{1, 2, 0}));
    // Items are matched against the lookup's texts ignoring case and surrounding spaces: "fired"
    // becomes 1, and " 7", absent from the lookup, is parsed as a number.
    tag.SetAsString("fired, 7");
    EXPECT_EQ(tag.GetAsIntegerArray(), (TExifIntegerArray{1, 7}));
    // "x" is neither a lookup text nor a number, so the setter throws, naming the tag in the
    // message.
    EXPECT_EQ(MessageOf([&] { tag.SetAsString("1,x"); }), "Unknown value in tag \"Flash\"");
    // An empty string removes the data, yet Count stays 2 instead of falling to zero, unlike
    // TStringTag below.
    tag.SetAsString("");
    EXPECT_FALSE(tag.HasData());
    EXPECT_EQ(tag.Count(), 2);

    // Each row is a type, a value and whether it fits; both ends of each range are probed. The
    // int32 minimum is written as -2147483647 - 1 because the literal 2147483648 does not fit an
    // int.
    const std::tuple<TTagType, int32_t, bool> ranges[] = {
        {ttUInt8, 255, true},
        {ttUInt8, 256, false},
        {ttUInt8, -1, false},
        {ttUInt16, 65535, true},
        {ttUInt16, 65536, false},
        {ttUInt32, -1, false},
        {ttSInt8, -128, true},
        {ttSInt8, 128, false},
        {ttSInt16, -32768, true},
        {ttSInt16, 32768, false},
        {ttSInt32, -2147483647 - 1, true},
    };
    for (const auto &[type, value, fits] : ranges) {
        TIntegerTag ranged(Definition("R", type), {});
        if (fits) {
            ranged.SetAsInteger(value);
            EXPECT_EQ(ranged.GetAsInteger(), value);
        } else {
            // The value is copied into v for the lambda. The message carries the rejected value in
            // decimal and the tag's quoted name.
            EXPECT_EQ(MessageOf([&ranged, v = value] { ranged.SetAsInteger(v); }),
                      "Value " + std::to_string(value) + " out of range for tag \"R\"");
        }
    }
    // Setting an integer on a rational type throws, although reading one only gave -1 above.
    TIntegerTag wrongType(Definition("W", ttURational), {});
    EXPECT_EQ(MessageOf([&] { wrongType.SetAsInteger(1); }), "TagType not allowed for TIntegerTag");
}

TEST_P(TagValues, RationalTexts)
{
    struct Case {
        TExifRational value;
        std::string format;
        std::string expected;
    };
    // Without a format, 1/3 prints fifteen significant digits, whole values print no decimals, 0/0
    // is "undef", and a negative denominator moves the sign (5/-1 is -5, -6/-2 is 3). In a format,
    // %0 is the numerator, %1 the denominator and %2 the quotient, and "%2:f" gives two decimals.
    const Case cases[] = {
        {{1, 3}, "", "0.333333333333333"},
        {{72, 1}, "", "72"},
        {{0, 0}, "", "undef"},
        {{0, 5}, "", "0"},
        {{5, -1}, "", "-5"},
        {{-6, -2}, "", "3"},
        {{20000001, 10000000}, "", "2"},
        {{1, 100000}, "", "1E-5"},
        {{56, 10}, "F/%2:.1f", "F/5.6"},
        {{35, 1}, "%2:.1f mm", "35.0 mm"},
        {{72, 1}, "%2:f", "72.00"},
        {{3, 8}, "%0:d/%1:d = %2:g", "3/8 = 0.375"},
    };
    for (const Case &c : cases) {
        // A fresh one-element signed-rational tag per case, so negative values are allowed.
        TFloatTag tag(Definition("R", ttSRational, 1, c.format), {});
        tag.SetAsRational(c.value);
        EXPECT_EQ(tag.GetAsString(), c.expected) << c.value.Numerator << "/" << c.value.Denominator;
    }

    // Each rational is 8 bytes, numerator then denominator. Big-endian, byte 3 is therefore the
    // low byte of the first numerator, 1.
    TFloatTag list(Definition("L", ttURational, 3), {toBigEndian});
    list.SetAsRationalArray({{1, 2}, {3, 1}, {1, 4}});
    EXPECT_EQ(list.GetAsString(), "0.5,3,0.25");
    EXPECT_EQ(list.RawData()[3], 1);
}

TEST_P(TagValues, RationalConversions)
{
    TFloatTag tag(Definition("R", ttURational, 2), {});
    // 5/2 = 2.5 and 10/2 = 5, and the scalar float getter takes the first element.
    tag.SetAsRationalArray({{5, 2}, {10, 2}});
    EXPECT_EQ(tag.GetAsFloat(), 2.5);
    EXPECT_EQ(tag.GetAsFloatArray(), (TExifDoubleArray{2.5, 5}));
    // 5/2 is not whole, so the scalar getter throws, and so does the array getter even though 10/2
    // is whole. The two messages differ.
    EXPECT_EQ(MessageOf([&] { tag.GetAsInteger(); }), "Tag \"R\" has a non-integer value.");
    EXPECT_EQ(MessageOf([&] { tag.GetAsIntegerArray(); }), "Tag \"R\" contains non-integer values.");
    // Integers are stored as n/1, so the integer getters succeed afterwards.
    tag.SetAsIntegerArray({4, 6});
    EXPECT_EQ(tag.GetAsInteger(), 4);
    EXPECT_EQ(tag.GetAsIntegerArray(), (TExifIntegerArray{4, 6}));
    EXPECT_EQ(tag.GetAsRationalArray(), (TExifRationalArray{{4, 1}, {6, 1}}));

    // Arrays follow the data, not the count.
    tag.SetCount(5);
    // Two rationals are still listed under a count of 5, whereas TIntegerTag returned an empty
    // list when its count exceeded the data.
    EXPECT_EQ(tag.GetAsFloatArray().size(), 2u);

    TFloatTag empty(Definition("E", ttURational), {});
    EXPECT_TRUE(std::isnan(empty.GetAsFloat()));
    EXPECT_EQ(empty.GetAsRational().Denominator, 0);
    EXPECT_TRUE(empty.GetAsFloatArray().empty());

    // A UInt32 type reads through TFloatTag as 9/1. A UInt16 type is refused, and this message,
    // unlike the setter's, omits the tag name.
    const auto asInteger = TagWithData<TFloatTag>(Definition("I", ttUInt32), {9, 0, 0, 0});
    EXPECT_EQ(asInteger->GetAsRational(), (TExifRational{9, 1}));
    const auto wrongType = TagWithData<TFloatTag>(Definition("W", ttUInt16), {9, 0});
    EXPECT_EQ(MessageOf([&] { wrongType->GetAsString(); }), "TagType not allowed for TFloatTag");
}

TEST_P(TagValues, RationalSetters)
{
    TFloatTag unsignedTag(Definition("U", ttURational), {});
    EXPECT_EQ(MessageOf([&] { unsignedTag.SetAsFloat(-1.5); }), "No negative values for unsigned-rational tags.");
    TFloatTag signedTag(Definition("S", ttSRational), {toBigEndian});
    // -1.5 is stored as -3/2. Big-endian, the numerator -3 in two's complement is FF FF FF FD and
    // the denominator is 0 0 0 2.
    signedTag.SetAsFloat(-1.5);
    EXPECT_EQ(signedTag.GetAsRational(), (TExifRational{-3, 2}));
    EXPECT_EQ(signedTag.RawData(), (std::vector<uint8_t>{0xFF, 0xFF, 0xFF, 0xFD, 0, 0, 0, 2}));
    signedTag.SetAsInteger(7);
    EXPECT_EQ(signedTag.GetAsRational(), (TExifRational{7, 1}));

    // "1/3" stays a fraction, decimals become fractions (2.5 is 5/2, 1e-3 is 1/1000), an empty
    // item is 0/1, and -7 is accepted because the type is signed.
    signedTag.SetAsString("1/3,2.5,,1e-3,-7");
    EXPECT_EQ(signedTag.GetAsRationalArray(), (TExifRationalArray{{1, 3}, {5, 2}, {0, 1}, {1, 1000}, {-7, 1}}));
    // Text after the number is dropped, leaving 12/1, and the trailing comma adds a 0/1 element.
    signedTag.SetAsString("12 mm,");
    EXPECT_EQ(signedTag.GetAsRationalArray(), (TExifRationalArray{{12, 1}, {0, 1}}));
    // A non-numeric denominator raises EConvertError instead of a tag message.
    EXPECT_THROW(signedTag.SetAsString("1/x"), EConvertError);
    signedTag.SetAsString("");
    EXPECT_FALSE(signedTag.HasData());

    TFloatTag integerTyped(Definition("I", ttUInt32), {});
    // The float setter refuses integer types, quoting the tag name.
    EXPECT_EQ(MessageOf([&] { integerTyped.SetAsFloat(1); }), "TagType not allowed for TFloatTag \"I\"");
}

TEST_P(TagValues, StringTags)
{
    // Trailing NUL padding is stripped, but an inner NUL stays. The expected value is built with
    // length 3 because a plain literal would end at its NUL.
    const auto padded = TagWithData<TStringTag>(Definition("Make", ttString), {'A', 'B', 'C', 0, 0, 0});
    EXPECT_EQ(padded->GetAsString(), "ABC");
    const auto inner = TagWithData<TStringTag>(Definition("Make", ttString), {'A', 0, 'B', 0});
    EXPECT_EQ(inner->GetAsString(), std::string("A\0B", 3));

    TStringTag tag(Definition("Make", ttString), {});
    // One terminating zero is appended and counted, so "ABC" has Count 4.
    tag.SetAsString("ABC");
    EXPECT_EQ(tag.RawData(), (std::vector<uint8_t>{'A', 'B', 'C', 0}));
    EXPECT_EQ(tag.Count(), 4);
    tag.SetAsString("");
    EXPECT_FALSE(tag.HasData());
    EXPECT_EQ(tag.Count(), 0);

    // The lookup applies only after SetDecodeValue(true); until then the stored letter is
    // returned.
    TStringTag reference(Definition("GPSLatitudeRef", ttString, 2, "", "N:North,S:South"), {});
    reference.SetAsString("S");
    EXPECT_EQ(reference.GetAsString(), "S");
    reference.SetDecodeValue(true);
    EXPECT_EQ(reference.GetAsString(), "South");
}

TEST_P(TagValues, BinaryTags)
{
    const TTagDef definition = Definition("B", ttBinary);
    // With toBinaryAsASCII, bytes print as characters and the non-printable 0 as '.'. Otherwise
    // they print as a decimal list, and no data gives empty text.
    EXPECT_EQ(TagWithData<TBinaryTag>(definition, {0x41, 0x42, 0x00}, {toBinaryAsASCII})->GetAsString(), "AB.");
    EXPECT_EQ(TagWithData<TBinaryTag>(definition, {0x41, 0x42, 0x00})->GetAsString(), "65,66,0");
    EXPECT_EQ(TagWithData<TBinaryTag>(definition, {})->GetAsString(), "");

    std::vector<uint8_t> twelve;
    for (uint8_t i = 0; i < 12; ++i)
        twelve.push_back(static_cast<uint8_t>('A' + i));
    // Binary truncation keeps ten bytes followed by ", [...]", while the integer tags above kept
    // eleven followed by " [...]".
    EXPECT_EQ(TagWithData<TBinaryTag>(definition, twelve, {toTruncateBinary})->GetAsString(),
              "65,66,67,68,69,70,71,72,73,74, [...]");
    EXPECT_EQ(TagWithData<TBinaryTag>(definition, twelve, {toTruncateBinary, toBinaryAsASCII})->GetAsString(),
              "ABCDEFGHIJ, [...]");

    const TTagDef fileSource = Definition("FileSource", ttBinary, 1, "", fpestrconsts::rsfilesourcelkup());
    EXPECT_EQ(TagWithData<TBinaryTag>(fileSource, {3})->GetAsString(), "3");
    // The lookup turns 3 into its text only with toDecodeValue.
    EXPECT_EQ(TagWithData<TBinaryTag>(fileSource, {3}, {toDecodeValue})->GetAsString(), "Digital camera");

    TBinaryTag tag(definition, {});
    // Spaces around items are ignored, and Count equals the number of bytes.
    tag.SetAsString(" 1, 2 ,3");
    EXPECT_EQ(tag.RawData(), (std::vector<uint8_t>{1, 2, 3}));
    EXPECT_EQ(tag.Count(), 3);
    // 300 does not fit a byte; instead of throwing, the whole assignment leaves no data and Count
    // 0.
    tag.SetAsString("1,300,2");
    EXPECT_FALSE(tag.HasData());
    EXPECT_EQ(tag.Count(), 0);
    // Codes below 32 print as '.', while 127 is returned unchanged.
    EXPECT_EQ(TBinaryTag::PrintableChar(31), '.');
    EXPECT_EQ(TBinaryTag::PrintableChar(127), '\x7F');
}

} // namespace
