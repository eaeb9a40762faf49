/*
 * Tests the lookups and texts that sit on top of a loaded serialization stream. It covers the
 * names and storage sizes of primitive types and categories, and value texts. It covers array
 * element names and index parsing. It covers finding members by name and by backslash path through
 * references, boxed values and id resolution, and finding objects by type name. It also checks the
 * cost of member search, which of two objects with one id wins, and the debug dump of the object
 * graph. Streams are built with NrbfBuilder and loaded through LoadedStream, whose message holds
 * the exception text or "(no exception)".
 */
#include "NrbfTestSupport.h"

#include "DateTime.h"
#include "NumberText.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using M = NrbfBuilder::Member;

// The raw bytes of a value, in host byte order, as the stored form that FieldValueToText reads.
std::string Bytes(const void *value, size_t size)
{
    return std::string(static_cast<const char *>(value), size);
}

template <class T> std::string Bytes(T value)
{
    return Bytes(&value, sizeof value);
}

// A primitive field type; the remaining two fields are 0 and empty.
TFieldType Primitive(TPrimitiveType type)
{
    return TFieldType{ftPrimitiveType, type, 0, {}};
}

TEST(NrbfTypes, PrimitiveAndCategoryTexts)
{
    const std::pair<TPrimitiveType, const char *> names[] = {
        {ptBoolean, "Boolean"}, {ptByte, "Byte"},     {ptChar, "Char"},         {ptDecimal, "Decimal"},
        {ptDouble, "Double"},   {ptInt16, "Int16"},   {ptInt32, "Int32"},       {ptInt64, "Int64"},
        {ptSByte, "SByte"},     {ptSingle, "Single"}, {ptDateTime, "DateTime"}, {ptUInt16, "UInt16"},
        {ptUInt32, "UInt32"},   {ptUInt64, "UInt64"}, {ptString, "String"},
    };
    for (const auto &[type, name] : names)
        EXPECT_EQ(PrimitiveTypeName(type), name);
    // Codes that name no primitive type are refused with their number in the message.
    for (int refused : {0, 4, 12, 17, 19, 255})
        EXPECT_EQ(MessageOf([&] { PrimitiveTypeName(static_cast<TPrimitiveType>(refused)); }),
                  "Unknown primitive type (" + std::to_string(refused) + ")");

    const char *categories[] = {"Int32",       "String",   "Object",   "RuntimeType",
                                "GenericType", "Object[]", "String[]", "PrimitiveType[]"};
    // The category alone picks the text. The "ignored" class name never appears, and only category
    // 0 shows the primitive's name.
    for (int category = 0; category < 8; ++category)
        EXPECT_EQ(FieldTypeToText({static_cast<TTypeCategory>(category), ptInt32, 0, "ignored"}), categories[category]);
    EXPECT_EQ(MessageOf([] {
                  FieldTypeToText({static_cast<TTypeCategory>(8), ptNone, 0, {}});
              }),
              "Unknown field type (8)");
}

TEST(NrbfTypes, ElementStorage)
{
    const std::pair<TPrimitiveType, uint32_t> sizes[] = {
        {ptBoolean, 1}, {ptByte, 1},   {ptSByte, 1}, {ptInt16, 2},  {ptUInt16, 2}, {ptInt32, 4},
        {ptUInt32, 4},  {ptSingle, 4}, {ptInt64, 8}, {ptUInt64, 8}, {ptDouble, 8}, {ptDateTime, 8},
    };
    for (const auto &[type, size] : sizes) {
        EXPECT_EQ(FieldTypeStorageSize(Primitive(type)), size) << PrimitiveTypeName(type);
        EXPECT_FALSE(IsStoredAsText(Primitive(type))) << PrimitiveTypeName(type);
    }
    for (TPrimitiveType text : {ptChar, ptDecimal, ptString})
        EXPECT_TRUE(IsStoredAsText(Primitive(text)));
    // A String-category member is a reference to a string object, so it is stored in 4 bytes like
    // the other non-primitive categories, not as text.
    EXPECT_FALSE(IsStoredAsText({ftString, ptNone, 0, "String"}));
    for (int category = 1; category < 8; ++category)
        EXPECT_EQ(FieldTypeStorageSize({static_cast<TTypeCategory>(category), ptNone, 0, {}}), 4u);
}

TEST(NrbfTypes, ValueTexts)
{
    struct Case {
        TFieldType type;
        std::string stored;
        std::string text;
    };
    const uint64_t ticks = 630874655999990000; // 2000-02-29 23:59:59.999
    // The DateTime case with bit 63 set expects the same text as without it. The last DateTime
    // case expects the text of DateTimeToStr(0).
    const Case cases[] = {
        {Primitive(ptBoolean), Bytes<uint8_t>(0), "False"},
        {Primitive(ptBoolean), Bytes<uint8_t>(1), "True"},
        {Primitive(ptByte), Bytes<uint8_t>(200), "200"},
        {Primitive(ptSByte), Bytes<int8_t>(-100), "-100"},
        {Primitive(ptInt16), Bytes<int16_t>(-30000), "-30000"},
        {Primitive(ptUInt16), Bytes<uint16_t>(60000), "60000"},
        {Primitive(ptInt32), Bytes<int32_t>(INT32_MIN), "-2147483648"},
        {Primitive(ptUInt32), Bytes<uint32_t>(4000000000u), "4000000000"},
        {Primitive(ptInt64), Bytes<int64_t>(INT64_MIN), "-9223372036854775808"},
        {Primitive(ptUInt64), Bytes<uint64_t>(UINT64_MAX), "18446744073709551615"},
        {Primitive(ptSingle), Bytes<float>(0.1f), FloatToStr(static_cast<double>(0.1f))},
        {Primitive(ptDouble), Bytes<double>(1.0 / 3.0), "0.333333333333333"},
        {Primitive(ptDateTime), Bytes<uint64_t>(ticks),
         DateTimeToStr(EncodeDate(2000, 2, 29) + EncodeTime(23, 59, 59, 999))},
        {Primitive(ptDateTime), Bytes<uint64_t>(ticks | (uint64_t{1} << 63)),
         DateTimeToStr(EncodeDate(2000, 2, 29) + EncodeTime(23, 59, 59, 999))},
        {Primitive(ptDateTime), Bytes<uint64_t>(599264352000000000), DateTimeToStr(0)},
        {Primitive(ptString),
         "Gr\xC3\xBC\xC3\x9F"
         "e",
         "Gr\xC3\xBC\xC3\x9F"
         "e"},
        {Primitive(ptDecimal), "-0.5", "-0.5"},
        {{ftObjectType, ptNone, 0, "Object"}, Bytes<uint32_t>(2147483650u), "#2147483650"},
        {{ftArrayOfPrimitiveType, ptInt32, 0, "Int32[]"}, Bytes<uint32_t>(0), "#0"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(FieldValueToText(c.type, c.stored), c.text) << FieldTypeToText(c.type);
    // Only 0 and 1 are valid booleans; any other byte raises its value in the message.
    EXPECT_EQ(MessageOf([&] { FieldValueToText(Primitive(ptBoolean), Bytes<uint8_t>(2)); }),
              "Invalid boolean value (2)");
    EXPECT_EQ(MessageOf([&] { FieldValueToText(Primitive(ptBoolean), Bytes<uint8_t>(255)); }),
              "Invalid boolean value (255)");
}

TEST(NrbfArrays, ConstructorsRefuseTypesWithoutStorage)
{
    TDotNetDeserialization container;
    // The array constructors refuse unknown primitive types and categories with the same messages
    // as the text helpers.
    EXPECT_EQ(MessageOf([&] {
                  TSerializedArray::CreateSingleDimension(container, 1, Primitive(static_cast<TPrimitiveType>(12)));
              }),
              "Unknown primitive type (12)");
    EXPECT_EQ(MessageOf([&] {
                  TSerializedArray::CreateWithDimensions(container, gatMultidimensional, {2, 2},
                                                         {static_cast<TTypeCategory>(9), ptNone, 0, {}});
              }),
              "Unknown field type (9)");
}

TEST(NrbfArrays, NamesTypeTextsAndBounds)
{
    TDotNetDeserialization container;
    // A 2 by 3 grid holds 6 Int32 items of 4 bytes each, all 0 until set.
    auto grid = TSerializedArray::CreateWithDimensions(container, gatMultidimensional, {2, 3}, Primitive(ptInt32));
    EXPECT_EQ(grid->TypeText(), "Int32[,]");
    EXPECT_EQ(grid->ItemCount, 6u);
    EXPECT_EQ(grid->ItemSize, 4u);
    // The first index varies fastest: item i is [i % 2, i / 2], so item 3 is [1,1].
    const char *names[] = {"[0,0]", "[1,0]", "[0,1]", "[1,1]", "[0,2]", "[1,2]"};
    for (uint32_t i = 0; i < 6; ++i) {
        EXPECT_EQ(grid->FieldName(i), names[i]);
        EXPECT_EQ(grid->FieldIndexOf(names[i]), static_cast<int32_t>(i));
        EXPECT_EQ(grid->FieldTypeText(i), "Int32");
        EXPECT_EQ(grid->FieldValueText(i), "0");
    }
    // Lookup accepts only in-range indices written as plain decimals, with the exact count of
    // indices inside brackets; leading zeros, signs, spaces or empty parts give -1.
    for (const char *notAnElement :
         {"[2,0]", "[0,3]", "[01,0]", "[0]", "[0,0,0]", "[+1,0]", "[ 1,0]", "1,0", "[1,0", "[,]", ""})
        EXPECT_EQ(grid->FieldIndexOf(notAnElement), -1) << notAnElement;
    // Index 6 equals ItemCount, so it is out of bounds.
    EXPECT_EQ(MessageOf([&] { grid->FieldValueText(6); }), "Index out of bounds");
    EXPECT_EQ(MessageOf([&] { grid->FieldName(6); }), "Index out of bounds");

    auto strings = TSerializedArray::CreateWithDimensions(container, gatMultidimensional, {1, 2, 1},
                                                          {ftString, ptNone, 0, "String"});
    EXPECT_EQ(strings->TypeText(), "String[,,]");
    EXPECT_EQ(strings->FieldName(1), "[0,1,0]");
    // String elements are stored as references, so an unset element reads "#0".
    EXPECT_EQ(strings->FieldValueText(1), "#0");
    EXPECT_TRUE(strings->FieldIsReference(0));

    auto jagged =
        TSerializedArray::CreateSingleDimension(container, 2, {ftArrayOfPrimitiveType, ptInt32, 0, "Int32[]"});
    // A jagged array's type text is its element category's text plus "[]".
    EXPECT_EQ(jagged->TypeText(), "PrimitiveType[][]");
    EXPECT_EQ(jagged->FieldTypeText(0), "PrimitiveType[]");

    // An array without elements has no buffer, and its value texts are empty.
    auto empty = TSerializedArray::CreateSingleDimension(container, 0, Primitive(ptInt64));
    // With no elements, value texts are empty for any index and no name is found.
    EXPECT_EQ(empty->FieldValueText(0), "");
    EXPECT_EQ(empty->FieldIndexOf("[0]"), -1);
    // No dimensions at all gives zero items and a single-rank type text.
    auto noDimensions = TSerializedArray::CreateWithDimensions(container, gatMultidimensional, {}, Primitive(ptInt32));
    EXPECT_EQ(noDimensions->ItemCount, 0u);
    EXPECT_EQ(noDimensions->TypeText(), "Int32[]");
}

TEST(NrbfArrays, ValuesHoldOneElement)
{
    TDotNetDeserialization container;
    TSerializedValue text(container, {ftPrimitiveType, ptString, 0, "String"});
    // Text types are set through ItemText; fixed-size types are set through ItemBytes.
    text.ItemText(0) = "hello";
    EXPECT_EQ(text.TypeText(), "String");
    EXPECT_EQ(text.ValueText(), "hello");
    EXPECT_FALSE(text.ValueIsReference());
    TSerializedValue number(container, Primitive(ptInt16));
    // The bytes FF FF read as Int16 give -1.
    std::memcpy(number.ItemBytes(0), "\xFF\xFF", 2);
    EXPECT_EQ(number.TypeText(), "Int16");
    EXPECT_EQ(number.ValueText(), "-1");
    EXPECT_EQ(number.FieldName(0), "[0]");
}

// Members as the layered documents of a paint program name them: a class's own field and
// fields of its base classes named after them.
class NrbfMembers : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Layer (id 1) gets its values in member order: strings 3 "base" and 4 "own", the ints 1
        // and 2, a boxed Int32 42, an inline Ns.Surface 5 whose scan0 is an inline Ns.Block 6 with
        // length64 12288, null for "nothing", and 7 for "path\like".
        NrbfBuilder b;
        b.Library(2, "Lib");
        b.ClassWithMembersAndTypes(1, "Ns.Layer",
                                   {{"Layer+properties", ftString},
                                    {"PROPERTIES", ftString},
                                    {"Base+Count", ftPrimitiveType, ptInt32},
                                    {"other+count", ftPrimitiveType, ptInt32},
                                    {"boxed", ftObjectType},
                                    {"surface", ftGenericType, ptNone, "Ns.Surface", 2},
                                    {"nothing", ftObjectType},
                                    {"path\\like", ftPrimitiveType, ptInt32}},
                                   2);
        b.ObjectString(3, "base").ObjectString(4, "own").I32(1).I32(2).Boxed(ptInt32).I32(42);
        b.ClassWithMembersAndTypes(5, "Ns.Surface", {{"scan0", ftGenericType, ptNone, "Ns.Block", 2}}, 2);
        b.ClassWithMembersAndTypes(6, "Ns.Block", {{"length64", ftPrimitiveType, ptInt64}}, 2).I64(12288);
        b.Null().I32(7).MessageEnd();
        loaded = std::make_unique<LoadedStream>(b);
        ASSERT_EQ(loaded->message, "(no exception)");
        // Found by the short name "Layer" although the class is named Ns.Layer.
        layer = (*loaded)->FindClass("Layer");
    }

    TDotNetDeserialization &Container() { return **loaded; }

    std::unique_ptr<LoadedStream> loaded;
    TSerializedClass *layer = nullptr;
};

TEST_F(NrbfMembers, FieldIndexOfRunsFourPasses)
{
    // The passes run in order: exact name, name without case, the part after '+' exactly, and the
    // part after '+' without case. Within a pass the lowest index wins. A name with nothing before
    // or after the '+' never matches.
    const std::pair<const char *, int32_t> cases[] = {
        {"Layer+properties", 0}, // exact
        {"properties", 1},       // without case, before the qualified name
        {"Count", 2},            // qualified, exact
        {"count", 3},            // qualified exact wins over the earlier qualified without case
        {"COUNT", 2},            // qualified without case: the first in index order
        {"+Count", -1},
        {"Base+", -1},
        {"", -1},
        {"missing", -1},
    };
    for (const auto &[name, index] : cases)
        EXPECT_EQ(layer->FieldIndexOf(name), index) << name;
    // A name that is not found gives an empty text rather than an error.
    EXPECT_EQ(layer->FieldValueTextByName("count"), "2");
    EXPECT_EQ(layer->FieldValueTextByName("missing"), "");
}

TEST_F(NrbfMembers, PathsFollowReferences)
{
    TDotNetDeserialization &c = Container();
    // Each backslash step follows a reference into the object it names. A null or missing step
    // gives an empty text. Ending on a reference gives its "#id", and ending on a boxed value
    // gives the value itself.
    const std::pair<const char *, const char *> texts[] = {
        {"properties", "own"},    {"Layer+properties", "base"},
        {"boxed", "42"},          {"surface\\scan0\\length64", "12288"},
        {"surface\\scan0", "#6"}, {"nothing", ""},
        {"nothing\\x", ""},       {"surface\\missing", ""},
        {"missing\\scan0", ""},   {"path\\like", "7"}, // a member whose name holds the separator is found whole first
        {"Count", "1"},
    };
    for (const auto &[path, text] : texts)
        EXPECT_EQ(c.GetFieldValueText(*layer, path), text) << path;
    // GetObjectField returns the object a path ends on, nullptr for a null or missing member, and
    // throws when the last member is not a reference. Index 5 is "surface".
    EXPECT_EQ(c.GetObjectField(*layer, "surface\\scan0")->TypeText(), "Ns.Block");
    EXPECT_EQ(c.GetObjectField(*layer, "nothing"), nullptr);
    EXPECT_EQ(c.GetObjectField(*layer, "nothing\\deeper"), nullptr);
    EXPECT_EQ(c.GetObjectField(*layer, "missing"), nullptr);
    EXPECT_EQ(c.GetObjectField(*layer, 5)->TypeText(), "Ns.Surface");
    EXPECT_EQ(MessageOf([&] { c.GetObjectField(*layer, "Count"); }), "GetObjectField: Not a reference type");
    EXPECT_EQ(MessageOf([&] { c.GetObjectField(*layer, "surface\\scan0\\length64"); }),
              "GetObjectField: Not a reference type");
}

TEST_F(NrbfMembers, BoxedValuesAndReferences)
{
    TDotNetDeserialization &c = Container();
    // Boxed values, strings and null count as boxed references; a class object or a member that is
    // not a reference does not.
    EXPECT_TRUE(c.RefersToBoxedValue(*layer, 4));
    EXPECT_TRUE(c.RefersToBoxedValue(*layer, 0));  // a string
    EXPECT_TRUE(c.RefersToBoxedValue(*layer, 6));  // null
    EXPECT_FALSE(c.RefersToBoxedValue(*layer, 5)); // a class
    EXPECT_FALSE(c.RefersToBoxedValue(*layer, 2)); // not a reference
    // A null boxed reference gives an empty text. A non-reference member and a reference to a
    // class each raise their own message.
    EXPECT_EQ(c.GetBoxedValue(*layer, 4), "42");
    EXPECT_EQ(c.GetBoxedValue(*layer, 6), "");
    EXPECT_EQ(MessageOf([&] { c.GetBoxedValue(*layer, 2); }), "GetBoxedValue: Not a reference type");
    EXPECT_EQ(MessageOf([&] { c.GetBoxedValue(*layer, 5); }), "GetBoxedValue: Not a primitive type");

    // The '#' is optional. 4294967301 is 2^32 + 5, and only its low 32 bits are used, so it
    // resolves to object 5. An unknown id gives nullptr, and text that is not an integer throws.
    EXPECT_EQ(c.ResolveReference("#5")->TypeText(), "Ns.Surface");
    EXPECT_EQ(c.ResolveReference("6")->TypeText(), "Ns.Block");
    EXPECT_EQ(c.ResolveReference("#4294967301")->TypeText(), "Ns.Surface"); // low 32 bits
    // The test expects the id 2147483650 to resolve to the Int32 object.
    EXPECT_EQ(c.ResolveReference("#2147483650")->TypeText(), "Int32");
    EXPECT_EQ(c.ResolveReference("#77"), nullptr);
    EXPECT_EQ(MessageOf([&] { c.ResolveReference("#abc"); }), "\"abc\" is not a valid integer value");
    EXPECT_EQ(MessageOf([&] { c.ResolveReference(""); }), "\"\" is not a valid integer value");

    // Object 6 is the Ns.Block instance. Object 3 is a string, so it is refused as not of class
    // type.
    EXPECT_EQ(c.GetTypeOfClassObject(6), 2);
    EXPECT_EQ(MessageOf([&] { c.GetTypeOfClassObject(77); }), "GetTypeOfClassObject: Object not found");
    EXPECT_EQ(MessageOf([&] { c.GetTypeOfClassObject(3); }),
              "GetTypeOfClassObject: Specified object is not of class type");
}

TEST(NrbfFind, ClassByTypeName)
{
    // Builds one system class without members per name, with ids 1, 2, ... in the order given.
    const auto classes = [](std::vector<std::string> names) {
        NrbfBuilder b;
        int32_t id = 1;
        for (const std::string &name : names)
            b.SystemClassWithMembersAndTypes(id++, name, {});
        return LoadedStream(b.MessageEnd());
    };
    LoadedStream lookalike = classes({"PaintDotNetDocument", "My.XDocument"});
    // A name matches only the whole type name or the part after a dot, so "Document" finds neither
    // PaintDotNetDocument nor My.XDocument. FindClass raises "not a class" even when nothing was
    // found.
    EXPECT_EQ(lookalike->FindObject("Document"), nullptr);
    EXPECT_EQ(MessageOf([&] { lookalike->FindClass("Document"); }), "FindClass: found object is not a class");

    LoadedStream named = classes({"PaintDotNetDocument", "PaintDotNet.Document", "Document"});
    // Matching goes in stream order and is case-sensitive: id 2, PaintDotNet.Document, is found
    // before id 3, Document.
    EXPECT_EQ(named->FindClass("Document")->RefId, 2u);
    EXPECT_EQ(named->FindClass("PaintDotNet.Document")->RefId, 2u);
    EXPECT_EQ(named->FindObject("document"), nullptr);
    EXPECT_EQ(named->FindObject(".Document"), nullptr);

    LoadedStream notAClass(NrbfBuilder().ArraySinglePrimitive(1, 0, ptInt32).MessageEnd());
    // An array is found by its type text, but FindClass refuses it because it is not a class.
    EXPECT_EQ(notAClass->FindObject("Int32[]")->RefId, 1u);
    EXPECT_EQ(MessageOf([&] { notAClass->FindClass("Int32[]"); }), "FindClass: found object is not a class");
}

// Many instances of a class of many members: a member's name is searched once per class, not once
// per instance.
TEST(NrbfFind, MemberNamesAreSearchedOncePerClass)
{
    // The class has 2001 members with "target" last, and every byte is 0 except 7 for target.
    // There are 501 objects in all: the definition's own instance plus 500 more.
    constexpr int fillers = 2000, instances = 500;
    std::vector<M> members;
    for (int i = 0; i < fillers; ++i)
        members.push_back({"filler" + std::to_string(i), ftPrimitiveType, ptByte});
    members.push_back({"target", ftPrimitiveType, ptByte});
    NrbfBuilder b;
    b.Library(2, "Lib").ClassWithMembersAndTypes(1, "Ns.Wide", members, 2);
    for (int i = 0; i <= fillers; ++i)
        b.U8(static_cast<uint8_t>(i == fillers ? 7 : 0));
    for (int id = 3; id < 3 + instances; ++id) {
        b.ClassWithId(id, 1);
        for (int i = 0; i <= fillers; ++i)
            b.U8(static_cast<uint8_t>(i == fillers ? 7 : 0));
    }
    LoadedStream s(b.MessageEnd());
    ASSERT_EQ(s.message, "(no exception)");
    for (const auto &object : s->Objects()) {
        EXPECT_EQ(object->FieldIndexOf("target"), fillers);
        EXPECT_EQ(object->FieldValueTextByName("target"), "7");
        EXPECT_EQ(object->FieldIndexOf("missing"), -1);
    }
    // "target" is met at the end of the first pass, "missing" after all four.
    EXPECT_EQ(s->FieldNamesCompared(), uint64_t{fillers + 1} * 5);
}

TEST(NrbfFind, FirstObjectOfAnIdWins)
{
    NrbfBuilder b;
    // Two strings share id 5, and the reference is counted on the first one only.
    b.ObjectString(5, "first").ObjectString(5, "second").Reference(5).MessageEnd();
    LoadedStream s(b);
    ASSERT_EQ(s.message, "(no exception)");
    auto *found = dynamic_cast<TSerializedValue *>(s->FindObjectById(5));
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->ValueText(), "first");
    EXPECT_EQ(found->RefCount, 1);
    // The second object with id 5 stays in the list but is never referred to.
    EXPECT_EQ(s->Objects()[1]->RefCount, 0);
}

TEST(NrbfDebugText, DumpsTheGraphOnceWithReferences)
{
    NrbfBuilder b;
    b.Library(2, "Lib");
    b.ClassWithMembersAndTypes(1, "Ns.Node",
                               {{"label", ftString},
                                {"count", ftPrimitiveType, ptInt32},
                                {"peer", ftGenericType, ptNone, "Ns.Node", 2},
                                {"values", ftArrayOfPrimitiveType, ptInt32},
                                {"ratio", ftPrimitiveType, ptDouble},
                                {"flag", ftPrimitiveType, ptBoolean},
                                {"gone", ftObjectType}},
                               2);
    b.ObjectString(2, "a").I32(5);
    // The second node (id 3) is inline as peer. Its label refers to string 2, its peer refers back
    // to 1, values and gone are null, ratio is the I64(0) double, and flag is 1.
    b.ClassWithId(3, 1).Reference(2).I32(6).Reference(1).Null().I64(0).U8(1).Null();
    b.ArraySinglePrimitive(4, 2, ptInt32).I32(7).I32(8);
    // The root's remaining members: ratio holds the bits of 1.5, flag is 0, and gone refers to id
    // 9, which no record defines and so shows as "(Not found) #9".
    b.I64(0x3FF8000000000000).U8(0).Reference(9);
    b.MessageEnd();
    LoadedStream s(b);
    ASSERT_EQ(s.message, "(no exception)");
    // Each object is written once. A string's first use shows its id and value ("#2 = a"), later
    // uses only "#2". An object already being written, such as #1 inside its peer, shows as a
    // reference. The inline node 3 gets no top-level entry of its own. The library adds the
    // "Imports Lib" line.
    EXPECT_EQ(s->ToDebugText(), "Imports Lib\n"
                                "\n"
                                "Object #1 As Ns.Node = {\n"
                                "  label As String = #2 = a\n"
                                "  count = 5\n"
                                "  peer As Ns.Node = {\n"
                                "    label As String = #2\n"
                                "    count = 6\n"
                                "    peer As Ns.Node = #1\n"
                                "    values As Int32[] = null\n"
                                "    ratio = 0\n"
                                "    flag = True\n"
                                "    gone As Object = null\n"
                                "  }\n"
                                "  values As Int32[] = {\n"
                                "    [0] = 7\n"
                                "    [1] = 8\n"
                                "  }\n"
                                "  ratio = 1.5\n"
                                "  flag = False\n"
                                "  gone As Object = (Not found) #9\n"
                                "}\n"
                                "\n");
    // A second dump starts afresh.
    EXPECT_EQ(s->ToDebugText(), s->ToDebugText());
}

TEST(NrbfDebugText, TopLevelValuesAndBoxedElements)
{
    NrbfBuilder b;
    // A boxed Int16 read from FE FF, then a reference to string 1.
    b.ObjectString(1, "text").ArraySingleObject(2, 2).Boxed(ptInt16).U8(0xFE).U8(0xFF).Reference(1).MessageEnd();
    LoadedStream s(b);
    ASSERT_EQ(s.message, "(no exception)");
    // With no library the dump starts with an empty line. A top-level string is dumped as an
    // object with a single element [0], the boxed value shows its type in parentheses as -2, and
    // string 1, already dumped, shows only as #1.
    EXPECT_EQ(s->ToDebugText(), "\n"
                                "Object #1 As String = {\n"
                                "  [0] As String = text\n"
                                "}\n"
                                "\n"
                                "Object #2 As Object[] = {\n"
                                "  [0] = (Int16) -2\n"
                                "  [1] = #1\n"
                                "}\n"
                                "\n");
}

} // namespace
