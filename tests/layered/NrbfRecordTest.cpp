/*
 * Tests the loader's handling of single records using streams built by hand. NrbfBuilder appends
 * record bytes, and by default it first writes a 17-byte header: one type byte and four 32-bit
 * integers, as the "record type 1" case shows. LoadedStream loads those bytes and keeps either the
 * failure text or "(no exception)". Failures are compared through LoadFailure with the position,
 * the start of the failing block, the start of the block before it, and the inner text. That
 * explains the 17 that recurs: it is where the first record after the header starts.
 */
#include "NrbfTestSupport.h"

#include "DateTime.h"

#include <gtest/gtest.h>

namespace {

using M = NrbfBuilder::Member;

// The first count bytes of the builder's output. A count of 16 is one byte short of the header.
std::vector<uint8_t> Prefix(const NrbfBuilder &builder, size_t count)
{
    return {builder.Bytes().begin(), builder.Bytes().begin() + static_cast<ptrdiff_t>(count)};
}

// Each field's value text in order. References read as "#id" and nulls as "#0".
std::vector<std::string> FieldTexts(const TCustomSerializedObject &object)
{
    std::vector<std::string> texts;
    for (uint32_t i = 0; i < object.FieldCount(); ++i)
        texts.push_back(object.FieldValueText(i));
    return texts;
}

TEST(NrbfHeader, RefusesShortAndForeignHeaders)
{
    struct Case {
        const char *name;
        std::vector<uint8_t> bytes;
        const char *message;
    };
    // Each case changes one field of the header. Size is checked before format, so the empty
    // stream and the 16-byte stream both give "Invalid header size".
    const Case cases[] = {
        {"empty", {}, "Invalid header size"},
        {"16 bytes", Prefix(NrbfBuilder(), 16), "Invalid header size"},
        {"root id 2", NrbfBuilder(false).Header(2).MessageEnd().Bytes(), "Invalid header format"},
        {"header id 0", NrbfBuilder(false).Header(1, 0).MessageEnd().Bytes(), "Invalid header format"},
        {"major version 2", NrbfBuilder(false).Header(1, -1, 2).MessageEnd().Bytes(), "Invalid header format"},
        {"minor version 1", NrbfBuilder(false).Header(1, -1, 1, 1).MessageEnd().Bytes(), "Invalid header format"},
        {"record type 1", NrbfBuilder(false).U8(1).I32(1).I32(-1).I32(1).I32(0).Bytes(), "Invalid header format"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(LoadedStream(c.bytes).message, c.message) << c.name;
}

TEST(NrbfRecords, RefusesUnknownAndRemotingRecords)
{
    // The type byte follows the header at offset 17, so the failure is at position 18. With no
    // earlier record, the previous block is also 17.
    for (int type : {0, 2, 3, 18, 19, 20, 23, 255})
        EXPECT_EQ(LoadedStream(NrbfBuilder().U8(static_cast<uint8_t>(type))).message,
                  LoadFailure(18, 17, 17, "Unknown block type (" + std::to_string(type) + ")"))
            << type;
    // Type bytes 21 and 22 get their own message instead of the unknown-type one.
    for (int type : {21, 22})
        EXPECT_EQ(LoadedStream(NrbfBuilder().U8(static_cast<uint8_t>(type))).message,
                  LoadFailure(18, 17, 17, "Method or method response not supported"))
            << type;
    // The second record names the first as the previous block.
    EXPECT_EQ(LoadedStream(NrbfBuilder().Null().U8(2)).message, LoadFailure(19, 18, 17, "Unknown block type (2)"));
}

// Each failure carries the texts of every level it passed, outermost first.
TEST(NrbfRecords, WrapsFailuresOncePerLevel)
{
    struct Case {
        const char *name;
        NrbfBuilder stream;
        size_t blockStart;
        size_t position;
        std::string inner;
    };
    std::vector<Case> cases;
    // Each stream starts with a library record at offset 17, so the previous block is always 17.
    // Every case fails on the last byte it writes, which is why the builder's final size is the
    // expected position.
    const auto add = [&](const char *name, const auto &build, const std::string &inner) {
        NrbfBuilder b;
        b.Library(2, "Lib");
        const size_t blockStart = b.Size();
        build(b);
        cases.push_back({name, b, blockStart, b.Size(), inner});
    };
    add(
        "boolean 2",
        [](NrbfBuilder &b) {
            // A boolean byte of 2 is neither 0 nor 1. The last argument, 2, is the id of the
            // library written first.
            b.ClassWithMembersAndTypes(1, "Ns.Flags", {{"on", ftPrimitiveType, ptBoolean}}, 2).U8(2);
        },
        "Error while reading values of object of type Ns.Flags. Error while reading object value. "
        "Invalid boolean value (2)");
    add(
        "element of an array member",
        [](NrbfBuilder &b) {
            // The array's single element starts with type byte 3, so the failure text passes
            // through the class, value and array levels.
            b.ClassWithMembersAndTypes(1, "Ns.Holder", {{"items", ftArrayOfObject}}, 2).ArraySingleObject(2, 1).U8(3);
        },
        "Error while reading values of object of type Ns.Holder. Error while reading object value. "
        "Error while reading array of object. Unknown block type (3)");
    add(
        "element of a general array",
        [](NrbfBuilder &b) {
            b.BinaryArray(1, 0, {1}, {}, {"", ftString}).U8(2);
        },
        "Error while reading array of object. Unknown block type (2)");
    // The length prefix announces 10 bytes, but the stream ends after it.
    add(
        "string of a primitive array", [](NrbfBuilder &b) { b.ArraySinglePrimitive(1, 1, ptString).U8(10); },
        "Error while reading array of primitive values. Error while reading object value. String length error");
    add(
        "boxed time span", [](NrbfBuilder &b) { b.Boxed(static_cast<TPrimitiveType>(12)); },
        "Error while reading boxed primitive values. Unknown primitive type (12)");
    // Written byte by byte: record type 5, id 1, the class name, one member named "x", and then a
    // member type tag of 9.
    add(
        "member category 9", [](NrbfBuilder &b) { b.U8(5).I32(1).String("Ns.C").I32(1).String("x").U8(9); },
        "Error while reading object type definition. Unknown field type tag (9)");
    add(
        "member primitive 17",
        [](NrbfBuilder &b) {
            b.SystemClassWithMembersAndTypes(1, "Ns.C", {{"x", ftPrimitiveType, static_cast<TPrimitiveType>(17)}});
        },
        "Error while reading object type definition. Unknown primitive type (17)");
    add(
        "char member 0xFF",
        [](NrbfBuilder &b) {
            // 0xFF cannot start a UTF-8 sequence.
            b.ClassWithMembersAndTypes(1, "Ns.C", {{"c", ftPrimitiveType, ptChar}}, 2).U8(0xFF);
        },
        "Error while reading values of object of type Ns.C. Error while reading object value. Invalid UTF8 char");
    add(
        "Int32 member cut short",
        [](NrbfBuilder &b) {
            // Only two bytes follow where the Int32 needs four.
            b.ClassWithMembersAndTypes(1, "Ns.C", {{"n", ftPrimitiveType, ptInt32}}, 2).Raw("ab");
        },
        "Error while reading values of object of type Ns.C. Error while reading object value. Stream read error");
    // A member count of -1 makes the definition read fail with a stream error.
    add(
        "negative member count", [](NrbfBuilder &b) { b.U8(5).I32(1).String("Ns.C").I32(-1); },
        "Error while reading object type definition. Stream read error");
    add(
        "class of an unknown id", [](NrbfBuilder &b) { b.ClassWithId(3, 7); },
        "GetTypeOfClassObject: Object not found");

    for (const Case &c : cases)
        EXPECT_EQ(LoadedStream(c.stream).message, LoadFailure(c.position, c.blockStart, 17, c.inner)) << c.name;
}

TEST(NrbfRecords, FailureNamesTheRecordAndTheOneBefore)
{
    // "x" is announced as 12 bytes: the text is refused right after its length prefix.
    NrbfBuilder text;
    text.ObjectString(1, "ok");
    const size_t previous = text.Size();
    text.ObjectString(2, "");
    const size_t blockStart = text.Size();
    // Record type 6 with id 3 and a one-byte length prefix of 12. The failure position is taken
    // just after that prefix, before "x" is written.
    text.U8(6).I32(3).U8(12);
    const size_t position = text.Size();
    text.Raw("x");
    EXPECT_EQ(LoadedStream(text).message, LoadFailure(position, blockStart, previous, "String length error"));

    NrbfBuilder classOfString;
    // Id 7 belongs to a string, so the class record that points to it is refused once the whole
    // record has been read.
    classOfString.ObjectString(7, "s");
    const size_t classStart = classOfString.Size();
    classOfString.ClassWithId(3, 7);
    EXPECT_EQ(LoadedStream(classOfString).message,
              LoadFailure(classOfString.Size(), classStart, 17,
                          "GetTypeOfClassObject: Specified object is not of class type"));
}

TEST(NrbfRecords, StreamWithoutMessageEndIsAcceptedAndLaterBytesAreNeverRead)
{
    // With no message-end record the load still succeeds, but EndReached stays false.
    LoadedStream withoutEnd(NrbfBuilder().ObjectString(1, "a"));
    EXPECT_EQ(withoutEnd.message, "(no exception)");
    EXPECT_FALSE(withoutEnd->EndReached());
    ASSERT_EQ(withoutEnd->Objects().size(), 1u);

    NrbfBuilder b;
    b.ObjectString(1, "a").MessageEnd();
    const size_t end = b.Size();
    // Bytes written after the message end are never parsed. If type byte 2 were read, it would be
    // refused as unknown, as RefusesUnknownAndRemotingRecords shows. The stream position stays at
    // the end of the message.
    b.Raw("\x02\xFF\xFFlayer data");
    LoadedStream withTrailer(b);
    EXPECT_EQ(withTrailer.message, "(no exception)");
    EXPECT_TRUE(withTrailer->EndReached());
    EXPECT_EQ(withTrailer.stream.Position(), static_cast<int64_t>(end));
}

TEST(NrbfRecords, LengthPrefixEndsAfterFourBytes)
{
    // 0x81 0x80 0x80 0x80 is length 1 with every continuation bit set; "A" is the text, not a fifth prefix byte.
    LoadedStream s(NrbfBuilder()
                       .U8(6)
                       .I32(1)
                       .Raw("\x81\x80\x80\x80"
                            "A")
                       .MessageEnd());
    ASSERT_EQ(s.message, "(no exception)");
    // Id 1 is the string record from the hand-written bytes, which loads as a TSerializedValue.
    auto *value = dynamic_cast<TSerializedValue *>(s->FindObjectById(1));
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(value->ValueText(), "A");
    EXPECT_TRUE(s->EndReached());
}

TEST(NrbfRecords, NullRunsCoverTheElementThatAnnouncedThem)
{
    struct Case {
        const char *name;
        NrbfBuilder stream;
        std::vector<std::string> elements;
    };
    // A run of n nulls fills n elements, but a run of 0 still fills the one element it stands in.
    // A run longer than the space left in the array ends at the array's end, and the record after
    // it is read as a new top-level record.
    const Case cases[] = {
        {"run of 2 inside 5",
         NrbfBuilder()
             .ArraySingleObject(1, 5)
             .ObjectString(2, "a")
             .ObjectString(3, "b")
             .NullMultiple256(2)
             .ObjectString(4, "e")
             .MessageEnd(),
         {"#2", "#3", "#0", "#0", "#4"}},
        {"run of 0",
         NrbfBuilder()
             .ArraySingleObject(1, 3)
             .ObjectString(2, "a")
             .NullMultiple256(0)
             .ObjectString(3, "c")
             .MessageEnd(),
         {"#2", "#0", "#3"}},
        {"run of 300 as int32",
         NrbfBuilder().ArraySingleString(1, 301).NullMultiple(300).ObjectString(2, "z").MessageEnd(),
         [] {
             std::vector<std::string> e(300, "#0");
             e.push_back("#2");
             return e;
         }()},
        {"run past the end",
         NrbfBuilder().ArraySingleObject(1, 2).Null().NullMultiple(7).ObjectString(2, "next").MessageEnd(),
         {"#0", "#0"}},
    };
    for (const Case &c : cases) {
        LoadedStream s(c.stream);
        ASSERT_EQ(s.message, "(no exception)") << c.name;
        EXPECT_TRUE(s->EndReached()) << c.name;
        // No nulls left over from a run are carried forward after the load.
        EXPECT_EQ(s->PendingNullCount(), 0u) << c.name;
        EXPECT_EQ(FieldTexts(*s->FindObjectById(1)), c.elements) << c.name;
    }
}

TEST(NrbfRecords, GeneralArraysWithLowerBoundsSkipThem)
{
    const M int32Item{"", ftPrimitiveType, ptInt32};
    struct Case {
        const char *name;
        NrbfBuilder stream;
        std::string typeText;
        std::vector<std::string> elements;
    };
    // Lower bounds of 5 or 1 change neither the type text nor the element values. Rank 0 gives
    // "Int32[]" with no elements.
    const Case cases[] = {
        {"single with offset",
         NrbfBuilder().BinaryArray(1, 3, {2}, {5}, int32Item).I32(7).I32(-8).MessageEnd(),
         "Int32[]",
         {"7", "-8"}},
        {"jagged with offset",
         NrbfBuilder().BinaryArray(1, 4, {1}, {1}, {"", ftObjectType}).ObjectString(2, "s").MessageEnd(),
         "Object[]",
         {"#2"}},
        {"rectangular with offset",
         NrbfBuilder().BinaryArray(1, 5, {2, 1}, {1, 1}, int32Item).I32(3).I32(4).MessageEnd(),
         "Int32[,]",
         {"3", "4"}},
        {"rank 0", NrbfBuilder().BinaryArray(1, 2, {}, {}, int32Item).MessageEnd(), "Int32[]", {}},
    };
    for (const Case &c : cases) {
        LoadedStream s(c.stream);
        ASSERT_EQ(s.message, "(no exception)") << c.name;
        EXPECT_TRUE(s->EndReached()) << c.name;
        EXPECT_EQ(s->FindObjectById(1)->TypeText(), c.typeText) << c.name;
        EXPECT_EQ(FieldTexts(*s->FindObjectById(1)), c.elements) << c.name;
    }
}

TEST(NrbfRecords, BoxedValuesGetAnonymousIds)
{
    NrbfBuilder b;
    b.ClassWithMembersAndTypes(1, "Ns.Box", {{"value", ftObjectType}, {"other", ftObjectType}}, 2);
    // The raw bits after Boxed(ptDouble) are read as a double, and the test checks that they give
    // "1.5".
    b.Boxed(ptInt32).I32(42).Boxed(ptDouble).I64(0x3FF8000000000000).MessageEnd();
    LoadedStream s(b);
    ASSERT_EQ(s.message, "(no exception)");
    TSerializedClass *box = s->FindClass("Box");
    // The two boxed records have no ids of their own, so the fields refer to anonymous ids
    // 2147483650 and 2147483651.
    EXPECT_EQ(box->FieldValueText(0), "#2147483650");
    EXPECT_EQ(box->FieldValueText(1), "#2147483651");
    EXPECT_EQ(s->GetFieldValueText(*box, "value"), "42");
    EXPECT_EQ(s->GetFieldValueText(*box, "other"), "1.5");
    // -2147483645 read as an unsigned 32-bit value is 2147483651, so the counter holds the last
    // anonymous id handed out.
    EXPECT_EQ(s->AnonymousIdCounter(), -2147483645);
    EXPECT_EQ(s->FindObjectById(2147483650u)->TypeText(), "Int32");
}

TEST(NrbfRecords, ReferencedStringGivesItsTextAndCountsTheReference)
{
    NrbfBuilder b;
    b.ClassWithMembersAndTypes(1, "Ns.Pair", {{"first", ftString}, {"second", ftString}, {"missing", ftString}}, 2);
    // Reference(99) points to an id that is never defined, and the load still succeeds.
    b.ObjectString(2, "shared").Reference(2).Reference(99).MessageEnd();
    LoadedStream s(b);
    ASSERT_EQ(s.message, "(no exception)");
    TSerializedClass *pair = s->FindClass("Ns.Pair");
    // GetFieldValueText follows the reference to the string text, while FieldValueText gives the
    // raw "#2". The missing reference reads as empty text.
    EXPECT_EQ(s->GetFieldValueText(*pair, "second"), "shared");
    EXPECT_EQ(pair->FieldValueText(1), "#2");
    EXPECT_EQ(s->FindObjectById(2)->RefCount, 1);
    EXPECT_EQ(s->GetFieldValueText(*pair, "missing"), "");
}

TEST(NrbfRecords, DateTimeKindBitsDoNotChangeTheText)
{
    const int64_t ticks = 636242007678900000; // 2017-03-04 05:06:07.890
    NrbfBuilder b;
    b.SystemClassWithMembersAndTypes(1, "Times",
                                     {{"unspecified", ftPrimitiveType, ptDateTime},
                                      {"utc", ftPrimitiveType, ptDateTime},
                                      {"local", ftPrimitiveType, ptDateTime},
                                      {"both", ftPrimitiveType, ptDateTime}});
    // The top two bits carry kinds 1, 2 and 3. Kinds 2 and 3 are shifted as unsigned values
    // because 2 << 62 is beyond the signed 64-bit range.
    b.I64(ticks)
        .I64(ticks | (int64_t{1} << 62))
        .I64(static_cast<int64_t>(static_cast<uint64_t>(ticks) | (uint64_t{2} << 62)));
    b.I64(static_cast<int64_t>(static_cast<uint64_t>(ticks) | (uint64_t{3} << 62))).MessageEnd();
    LoadedStream s(b);
    ASSERT_EQ(s.message, "(no exception)");
    const std::string expected = DateTimeToStr(EncodeDate(2017, 3, 4) + EncodeTime(5, 6, 7, 890));
    EXPECT_EQ(FieldTexts(*s->FindClass("Times")), std::vector<std::string>(4, expected));
}

TEST(NrbfRecords, ClassWithIdSharesTheDefinition)
{
    NrbfBuilder b;
    b.Library(2, "Lib, Version=1.0.0.0");
    b.ClassWithMembersAndTypes(1, "Ns.Point", {{"x", ftPrimitiveType, ptInt32}, {"name", ftString}}, 2)
        .I32(3)
        .ObjectString(3, "p");
    // Object 4 reuses object 1's definition, so its fields are an Int32 and a string. Its null
    // string reads as "#0".
    b.ClassWithId(4, 1).I32(-5).Null().MessageEnd();
    LoadedStream s(b);
    ASSERT_EQ(s.message, "(no exception)");
    // The shared definition is stored once, so GetTypeOfClassObject(4) gives index 0 into Types.
    ASSERT_EQ(s->Types().size(), 1u);
    EXPECT_EQ(s->Types()[0].AssemblyId, 2u);
    ASSERT_EQ(s->Assemblies().size(), 1u);
    EXPECT_EQ(s->Assemblies()[0].Name, "Lib, Version=1.0.0.0");
    auto *second = dynamic_cast<TSerializedClass *>(s->FindObjectById(4));
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->TypeText(), "Ns.Point");
    EXPECT_EQ(second->FieldName(1), "name");
    EXPECT_EQ(second->FieldTypeText(1), "String");
    EXPECT_EQ(FieldTexts(*second), (std::vector<std::string>{"-5", "#0"}));
    EXPECT_EQ(s->GetTypeOfClassObject(4), 0);
}

TEST(NrbfRecords, NestingUpTo1000LevelsLoads)
{
    // Builds count arrays, each holding the next array as its single element, with a null
    // innermost.
    const auto nestedArrays = [](int count) {
        NrbfBuilder b;
        for (int i = 1; i <= count; ++i)
            b.ArraySingleObject(i, 1);
        b.Null().MessageEnd();
        return LoadedStream(b).message;
    };
    // The innermost null is one level below the last array.
    EXPECT_EQ(nestedArrays(999), "(no exception)");
    // Past a few levels the message names the outermost and the innermost and counts those between.
    const std::string message = nestedArrays(1000);
    // With 1000 arrays the innermost null would be level 1001 and is refused. Of the 1000 array
    // levels, only the outermost and innermost are printed, and the 998 between them are counted.
    EXPECT_TRUE(message.ends_with("). Error while reading array of object. (998 levels between) Error while reading "
                                  "array of object. Serialized data nested too deeply"))
        << message.substr(0, 400);
}

} // namespace
