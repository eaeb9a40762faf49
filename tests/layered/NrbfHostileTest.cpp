// Streams made to cost time, memory or stack: each must end with its message before any large
// buffer is made.
#include "NrbfTestSupport.h"
#include "ObjectIdIndex.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

namespace {

using M = NrbfBuilder::Member;

// Largest resident size of the process so far, in MiB.
long PeakResidentMiB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024;
}

struct Hostile {
    const char *name;
    NrbfBuilder stream;
    std::string endOfMessage; // empty: the stream loads
};

std::vector<Hostile> HostileStreams()
{
    std::vector<Hostile> cases;

    NrbfBuilder nested;
    for (int i = 1; i <= 100000; ++i)
        nested.ArraySingleObject(i, 1);
    cases.push_back({"100,000 nested object arrays", nested,
                     "Error while reading array of object. Serialized data nested too deeply"});

    cases.push_back({"object array of 2^31 elements", NrbfBuilder().ArraySingleObject(1, INT32_MIN).Null(),
                     "Error while reading array of object. Array too large (2147483648 elements)"});
    cases.push_back({"string array of 2^24 + 1 elements", NrbfBuilder().ArraySingleString(1, (1 << 24) + 1).Null(),
                     "Error while reading array of object. Array too large (16777217 elements)"});
    cases.push_back({"Int64 array of 2^30 elements", NrbfBuilder().ArraySinglePrimitive(1, 1 << 30, ptInt64).I64(0),
                     "Error while reading array of primitive values. Array too large (1073741824 elements)"});
    cases.push_back({"String primitives, more than bytes",
                     NrbfBuilder().ArraySinglePrimitive(1, 100, ptString).Raw(std::string(99, '\0')),
                     "Error while reading array of primitive values. Array too large (100 elements)"});

    NrbfBuilder strings;
    for (int i = 1; i <= 100000; ++i)
        strings.ObjectString(i, "s");
    for (int i = 1; i <= 100000; ++i)
        strings.Reference(100001 - i);
    cases.push_back({"100,000 strings and 100,000 references", strings.MessageEnd(), ""});

    cases.push_back({"string of 2^28 - 1 bytes with 10 present",
                     NrbfBuilder().U8(6).I32(1).Raw("\xFF\xFF\xFF\x7F").Raw("0123456789"), "String length error"});

    const int32_t maxInt = INT32_MAX;
    cases.push_back({"member count 2^31 - 1", NrbfBuilder().U8(5).I32(1).String("C").I32(maxInt).Raw("ab"),
                     "Error while reading object type definition. Stream read error"});
    cases.push_back({"member count -2", NrbfBuilder().U8(4).I32(1).String("C").I32(-2),
                     "Error while reading object type definition. Stream read error"});
    cases.push_back({"rank 2^31 - 1", NrbfBuilder().U8(7).I32(1).U8(2).I32(maxInt).I32(1), "Stream read error"});
    cases.push_back({"rank -1", NrbfBuilder().U8(7).I32(1).U8(2).I32(-1), "Stream read error"});
    const M int32Item{"", ftPrimitiveType, ptInt32};
    cases.push_back({"negative length", NrbfBuilder().BinaryArray(1, 2, {2, -1}, {}, int32Item),
                     "Error while reading array of object. Array too large (4294967295 elements)"});
    cases.push_back({"three lengths of 2^31 - 1",
                     NrbfBuilder().BinaryArray(1, 2, {maxInt, maxInt, maxInt}, {}, {"", ftObjectType}),
                     "Error while reading array of object. Array too large (18446744073709551615 elements)"});
    cases.push_back({"two lengths of 2^31 - 1", NrbfBuilder().BinaryArray(1, 2, {maxInt, maxInt}, {}, int32Item),
                     "Error while reading array of object. Array too large (4611686014132420609 elements)"});

    // 14 bytes each: the first takes the whole budget of record elements.
    NrbfBuilder nullArrays;
    for (int i = 1; i <= 1000; ++i)
        nullArrays.ArraySingleObject(i, 1 << 24).NullMultiple(1 << 24);
    cases.push_back({"a thousand arrays of 2^24 nulls", nullArrays,
                     "Error while reading array of object. Array too large (16777216 elements)"});

    // Instances share the definition's names, so short ones stay short.
    std::vector<M> members;
    for (int i = 0; i < 100; ++i)
        members.push_back(
            {std::string(60000, static_cast<char>('A' + i % 26)) + std::to_string(i), ftPrimitiveType, ptBoolean});
    NrbfBuilder wide;
    wide.SystemClassWithMembersAndTypes(1, "Wide", members).Raw(std::string(100, '\1'));
    // Were the names copied into every instance, these 2000 would need 12 GB.
    for (int i = 2; i < 2002; ++i)
        wide.ClassWithId(i, 1).Raw(std::string(100, '\0'));
    cases.push_back({"2000 instances of 100 names of 60 KB", wide.MessageEnd(), ""});
    return cases;
}

TEST(NrbfHostile, StreamsEndWithTheirMessageInBoundedMemory)
{
    for (const Hostile &c : HostileStreams()) {
        TMemoryStream stream(c.stream.Bytes());
        TDotNetDeserialization container;
        const long residentBefore = PeakResidentMiB();
        const std::string message = MessageOf([&] { container.LoadFromStream(stream); });
        if (c.endOfMessage.empty())
            EXPECT_EQ(message, "(no exception)") << c.name;
        else
            EXPECT_TRUE(message.starts_with("Error while loading serialized data at position ") &&
                        message.ends_with(c.endOfMessage))
                << c.name << ": " << message.substr(0, 300);
        EXPECT_LT(PeakResidentMiB() - residentBefore, 512) << c.name;
    }
}

TEST(NrbfHostile, BudgetHoldsAcrossLoadsIntoOneContainer)
{
    TDotNetDeserialization container;
    TMemoryStream first(NrbfBuilder().ArraySingleObject(1, 1 << 23).NullMultiple(1 << 23).MessageEnd().Bytes());
    EXPECT_EQ(MessageOf([&] { container.LoadFromStream(first); }), "(no exception)");
    TMemoryStream second(
        NrbfBuilder().ArraySingleObject(2, (1 << 23) + 1).NullMultiple((1 << 23) + 1).MessageEnd().Bytes());
    EXPECT_TRUE(MessageOf([&] { container.LoadFromStream(second); }).ends_with("Array too large (8388609 elements)"));
}

// Ids that a fixed multiplicative hash sends to one slot of every table up to 8192 slots; the index
// must look at a few slots per id whatever the ids are.
TEST(NrbfHostile, ChosenObjectIdsCostFewProbes)
{
    constexpr size_t count = 4096;
    std::vector<uint32_t> ids;
    for (uint32_t id = 1; ids.size() < count; ++id)
        if (((uint64_t{id} * 0x9E3779B97F4A7C15u) >> 32 & 8191) == 0)
            ids.push_back(id);
    ObjectIdIndex index;
    for (size_t i = 0; i < count; ++i)
        index.Add(ids[i], i);
    index.Add(ids[0], count);
    for (size_t i = 0; i < count; ++i)
        ASSERT_EQ(index.Find(ids[i]), static_cast<int64_t>(i));
    EXPECT_EQ(index.Find(ids.back() + 1), -1);
    EXPECT_LT(index.Probes(), count * 16);
}

TEST(NrbfHostile, LongReferenceChainDumpsInBoundedText)
{
    // Each object refers to the next top-level one, so the graph nests 100,000 deep without
    // nesting any record.
    const int count = 100000;
    NrbfBuilder b;
    b.SystemClassWithMembersAndTypes(1, "Link", {{"next", ftObjectType}}).Reference(2);
    for (int id = 2; id < count; ++id)
        b.ClassWithId(id, 1).Reference(id + 1);
    b.ClassWithId(count, 1).Null().MessageEnd();
    LoadedStream s(b);
    ASSERT_EQ(s.message, "(no exception)");

    const std::string text = s->ToDebugText();
    // References to objects not yet read count nothing, so no id is shown before the nested objects.
    EXPECT_TRUE(
        text.starts_with("\nObject #1 As Link = {\n  next As Object = (Link) {\n    next As Object = (Link) {\n"))
        << text.substr(0, 200);
    // Past the nesting bound an object is named, and dumped at top level in its turn.
    EXPECT_NE(text.find("next As Object = #33\n"), std::string::npos);
    EXPECT_NE(text.find("\nObject #33 As Link = {\n"), std::string::npos);
    EXPECT_NE(text.find("next As Object = null\n"), std::string::npos);
    EXPECT_LT(text.size(), size_t{64} << 20);
}

} // namespace
