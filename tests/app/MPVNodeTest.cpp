/*
 * Tests TMPVNode, a tree value that holds text, flags, integers, doubles, byte arrays, arrays or
 * maps and converts to and from libmpv's mpv_node records. The helpers build nodes and read them
 * back as dump lines or raw bytes. EveryFormat builds one tree with each format, which several
 * tests compare before and after a conversion or a copy. Every record a node fills is given back
 * through TMPVNode::FreeMpvNode.
 */
#include "MPVNode.h"

#include "TestSupport.h"

#include <QTemporaryDir>
#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>

namespace {

using Lines = std::vector<std::string>;

// An empty indent, so top-level lines start at column zero and only children are indented.
Lines Dump(const TMPVNode &node)
{
    Lines lines;
    node.DumpLines(lines, "");
    return lines;
}

std::vector<uint8_t> BytesOf(const TMPVNode &node)
{
    // Copies ByteCount bytes from Bytes(), so the vector stays valid after the node changes or
    // goes away.
    return {node.Bytes(), node.Bytes() + node.ByteCount()};
}

std::unique_ptr<TMPVNode> TextNode(const std::string &text)
{
    auto node = std::make_unique<TMPVNode>();
    node->SetText(text);
    return node;
}

std::unique_ptr<TMPVNode> Int64Node(int64_t value)
{
    auto node = std::make_unique<TMPVNode>();
    node->SetInt64(value);
    return node;
}

// A tree holding every format a node can carry, nested maps and arrays included.
std::unique_ptr<TMPVNode> EveryFormat()
{
    // Eight children in this order: text, empty, flag, int, double, array, bytes, none; later
    // tests rely on it, with the array at index 5, the bytes at 6, and the map dumping as
    // nodes[8].
    auto root = std::make_unique<TMPVNode>();
    root->AddChild("text", TextNode("grüße"));
    root->AddChild("empty", TextNode(""));
    auto flag = std::make_unique<TMPVNode>();
    flag->SetFlag(true);
    root->AddChild("flag", std::move(flag));
    // Larger in magnitude than 2^53, so a round trip through a double would not keep it exactly.
    root->AddChild("int", Int64Node(-9007199254740993));
    auto real = std::make_unique<TMPVNode>();
    real->SetDouble(2.5);
    root->AddChild("double", std::move(real));
    // Its children have empty keys, so it becomes an array; its second item is itself a map.
    auto array = std::make_unique<TMPVNode>();
    array->AddChild("", Int64Node(1));
    auto inner = std::make_unique<TMPVNode>();
    inner->AddChild("deep", TextNode("x"));
    array->AddChild("", std::move(inner));
    root->AddChild("array", std::move(array));
    auto bytes = std::make_unique<TMPVNode>();
    const uint8_t data[] = {0, 1, 2, 255};
    bytes->SetBytes(data, sizeof data, false);
    root->AddChild("bytes", std::move(bytes));
    // A node with nothing set keeps the no-value format.
    root->AddChild("none", std::make_unique<TMPVNode>());
    return root;
}

} // namespace

TEST(MPVNode, DumpLinesOfAMapGivesTheCountEachKeyAndTheIndentedValues)
{
    TMPVNode map;
    map.AddChild("a", Int64Node(1));
    map.AddChild("b", TextNode("x"));
    // Each child gives a node[i]:key line, and its value follows, indented by four spaces.
    EXPECT_EQ(Dump(map), (Lines{"nodes[2]", "node[0]:a", "    int64:1", "node[1]:b", "    str:x"}));
}

TEST(MPVNode, DumpLinesOfEachFormat)
{
    TMPVNode flag, real, bytes, emptyMap, none;
    flag.SetFlag(false);
    real.SetDouble(1.5);
    const uint8_t data[3] = {};
    bytes.SetBytes(data, 3, false);
    emptyMap.GetChildren();
    // A key with no node makes this a map; after clearing, the empty map dumps no lines, just like
    // a node with no value.
    emptyMap.AddChild("k", nullptr);
    emptyMap.GetChildren().Clear();
    EXPECT_EQ(Dump(flag), Lines{"flag:0"});
    // Doubles dump with two decimals.
    EXPECT_EQ(Dump(real), Lines{"double:1.50"});
    EXPECT_EQ(Dump(bytes), Lines{"bytes[3]"});
    EXPECT_EQ(Dump(emptyMap), Lines{});
    EXPECT_EQ(Dump(none), Lines{});
    Lines indented;
    // The given indent goes in front of every line.
    real.DumpLines(indented, "> ");
    EXPECT_EQ(indented, Lines{"> double:1.50"});
}

TEST(MPVNode, FillMpvNodeOfAnEmptyTextAndAnEmptyMap)
{
    TMPVNode text;
    text.SetText("");
    mpv_node record;
    text.FillMpvNode(record);
    // An empty text is still filled as a real empty C string, not as a null pointer.
    ASSERT_EQ(record.format, MPV_FORMAT_STRING);
    ASSERT_NE(record.u.string, nullptr);
    EXPECT_EQ(record.u.string[0], '\0');
    TMPVNode::FreeMpvNode(&record, true);
    // After freeing, the record reads as the no-value format.
    EXPECT_EQ(record.format, MPV_FORMAT_NONE);

    TMPVNode map;
    map.AddChild("gone", nullptr);
    map.GetChildren().Clear();
    // A map with no children still gets a list, with a count of zero.
    map.FillMpvNode(record);
    ASSERT_EQ(record.format, MPV_FORMAT_NODE_MAP);
    ASSERT_NE(record.u.list, nullptr);
    EXPECT_EQ(record.u.list->num, 0);
    TMPVNode::FreeMpvNode(&record, true);
}

TEST(MPVNode, ToVariantOfEachFormat)
{
    TMPVNode set, cleared, integer, real, text, none, bytes;
    set.SetFlag(true);
    cleared.SetFlag(false);
    integer.SetInt64(1LL << 40);
    real.SetDouble(0.25);
    text.SetText("a b");
    const uint8_t data[5] = {};
    bytes.SetBytes(data, 5, false);
    const std::unique_ptr<TMPVNode> tree = EveryFormat();
    // Flags come out as int 1 or 0, not as bool; a node without a value gives an empty QString
    // rather than an invalid variant, and bytes and maps give summary text with their size or
    // child count.
    EXPECT_EQ(set.ToVariant(), QVariant(1));
    EXPECT_EQ(cleared.ToVariant(), QVariant(0));
    EXPECT_EQ(set.ToVariant().typeId(), QMetaType::Int);
    EXPECT_EQ(integer.ToVariant(), QVariant(qlonglong(1LL << 40)));
    EXPECT_EQ(real.ToVariant(), QVariant(0.25));
    EXPECT_EQ(text.ToVariant(), QVariant(QString("a b")));
    EXPECT_EQ(none.ToVariant(), QVariant(QString()));
    EXPECT_EQ(bytes.ToVariant(), QVariant(QString("bytes[5]")));
    EXPECT_EQ(tree->ToVariant(), QVariant(QString("nodes[8]")));
}

// What goes out as libmpv records comes back as it was, with our own allocations freed by our
// own routine.
TEST(MPVNode, FillThenLoadGivesBackEveryFormat)
{
    const std::unique_ptr<TMPVNode> tree = EveryFormat();
    // The loaded tree is compared only after this record is freed, so it must keep nothing that
    // points into the record.
    mpv_node *record = tree->ToMpvNode();
    ASSERT_NE(record, nullptr);
    TMPVNode loaded;
    ASSERT_TRUE(loaded.LoadFromMpvNode(record, false));
    TMPVNode::FreeMpvNode(record, false);

    EXPECT_EQ(Dump(loaded), Dump(*tree));
    EXPECT_EQ(loaded.Format(), MPV_FORMAT_NODE_MAP);
    EXPECT_EQ(loaded.GetChildren().NodeByKey("int")->GetInt64(), -9007199254740993);
    EXPECT_EQ(loaded.GetChildren().NodeByKey("text")->GetText(), "grüße");
    EXPECT_EQ(BytesOf(*loaded.GetChildren().NodeByKey("bytes")), (std::vector<uint8_t>{0, 1, 2, 255}));
    EXPECT_EQ(loaded.GetChildren().NodeByKey("none")->Format(), MPV_FORMAT_NONE);
    const TMPVNode *array = loaded.GetChildren().NodeByKey("array");
    EXPECT_EQ(array->Format(), MPV_FORMAT_NODE_ARRAY);
    EXPECT_EQ(array->Children()->NodeAt(1)->Format(), MPV_FORMAT_NODE_MAP);
    // A null record is refused and leaves the tree loaded before in place.
    EXPECT_FALSE(loaded.LoadFromMpvNode(nullptr, false));
    EXPECT_EQ(loaded.Format(), MPV_FORMAT_NODE_MAP);
}

TEST(MPVNode, RecordsCarryUtf8TextsKeysAndByteArraysWithASpareByte)
{
    const std::unique_ptr<TMPVNode> tree = EveryFormat();
    mpv_node record;
    tree->FillMpvNode(record);
    const mpv_node_list *list = record.u.list;
    // Children keep their insertion order: index 0 is "text", 5 is the array and 6 is the bytes.
    ASSERT_EQ(list->num, 8);
    EXPECT_STREQ(list->keys[0], "text");
    EXPECT_STREQ(list->values[0].u.string, "grüße");
    // Array items carry keys too (empty ones).
    const mpv_node_list *array = list->values[5].u.list;
    ASSERT_NE(array->keys, nullptr);
    EXPECT_STREQ(array->keys[0], "");
    const mpv_byte_array *bytes = list->values[6].u.ba;
    ASSERT_EQ(bytes->size, 4u);
    // memcmp also checks the leading zero byte, where a C string comparison would stop.
    EXPECT_EQ(std::memcmp(bytes->data, "\0\1\2\377", 4), 0);
    TMPVNode::FreeMpvNode(&record, true);
}

TEST(MPVNode, AssignAndAddChildCopyCopyDeeply)
{
    std::unique_ptr<TMPVNode> source = EveryFormat();
    TMPVNode copy;
    // Both copies are taken before the source is changed and destroyed, so only deep copies can
    // still dump as before.
    copy.Assign(*source);
    TMPVNode parent;
    parent.AddChildCopy("tree", *source);
    const Lines before = Dump(*source);

    // Changes a text two levels down inside the array and replaces the byte buffer, then frees the
    // whole source.
    source->GetChildren().NodeByKey("array")->GetChildren().NodeAt(1)->GetChildren().NodeAt(0)->SetText("changed");
    source->GetChildren().NodeByKey("bytes")->AllocBytes(2);
    source.reset();

    EXPECT_EQ(Dump(copy), before);
    EXPECT_EQ(parent.Format(), MPV_FORMAT_NODE_MAP);
    // AddChildCopy on a node without children makes it a map, with the copy as child 0.
    EXPECT_EQ(Dump(*parent.GetChildren().NodeAt(0)), before);
    EXPECT_EQ(BytesOf(*copy.GetChildren().NodeByKey("bytes")), (std::vector<uint8_t>{0, 1, 2, 255}));
}

TEST(MPVNode, AssigningANodeOrAListToItselfChangesNothing)
{
    std::unique_ptr<TMPVNode> tree = EveryFormat();
    const Lines before = Dump(*tree);
    // A node and a child list assigned to themselves must both keep every child.
    tree->Assign(*tree);
    EXPECT_EQ(Dump(*tree), before);
    tree->GetChildren().Assign(tree->GetChildren());
    EXPECT_EQ(Dump(*tree), before);
}

// Where the allocator puts a grown buffer is its own choice: it may hand back the block just freed.
TEST(MPVNode, AllocBytesReusesALargeEnoughBufferAndZeroFillsIt)
{
    // 8 and 3 fit the existing 8-byte buffer, which is kept; 9 does not, so for 9 only the
    // pointer's agreement with Bytes() is checked.
    for (const int64_t size : {8, 3, 9}) {
        TMPVNode node;
        const uint8_t data[8] = {1, 2, 3, 4, 5, 6, 7, 8};
        node.SetBytes(data, 8, false);
        const uint8_t *old = node.Bytes();
        uint8_t *buffer = node.AllocBytes(size);
        ASSERT_NE(buffer, nullptr) << size;
        EXPECT_EQ(buffer, node.Bytes()) << size;
        if (size <= 8) {
            EXPECT_EQ(buffer, old) << size;
        }
        // Whichever buffer is used, all the requested bytes are zero, including those of a reused
        // buffer.
        EXPECT_EQ(BytesOf(node), std::vector<uint8_t>(static_cast<size_t>(size), 0)) << size;
    }
    TMPVNode node;
    node.SetInt64(5);
    // A size of zero returns null and leaves the int64 value and its format alone.
    EXPECT_EQ(node.AllocBytes(0), nullptr);
    EXPECT_EQ(node.Format(), MPV_FORMAT_INT64);
}

// The bytes handed over may be the node's own: they are kept, not freed or zeroed first.
TEST(MPVNode, SetBytesWithTheNodesOwnBytes)
{
    struct Case {
        const char *name;
        int64_t offset, size;
        bool takeOver;
        std::vector<uint8_t> expected;
    };
    // Each case points into the node's own 6-byte buffer: offset 2 with size 3 keeps 12, 13 and
    // 14, and taking over a shorter span keeps the leading bytes.
    const Case cases[] = {
        {"whole buffer", 0, 6, false, {10, 11, 12, 13, 14, 15}}, {"a part inside", 2, 3, false, {12, 13, 14}},
        {"the start, shorter", 0, 2, false, {10, 11}},           {"taken over", 0, 6, true, {10, 11, 12, 13, 14, 15}},
        {"taken over, shorter", 0, 4, true, {10, 11, 12, 13}},
    };
    for (const Case &c : cases) {
        TMPVNode node;
        const uint8_t data[] = {10, 11, 12, 13, 14, 15};
        node.SetBytes(data, 6, false);
        // The source lies inside the buffer the node holds, so its bytes must survive while the
        // node replaces or keeps that buffer.
        node.SetBytes(node.Bytes() + c.offset, c.size, c.takeOver);
        EXPECT_EQ(BytesOf(node), c.expected) << c.name;
    }
}

TEST(MPVNode, SetBytesCopiesOrTakesOverOtherBuffers)
{
    TMPVNode node;
    const uint8_t first[] = {1, 2, 3};
    node.SetBytes(first, 3, false);
    // Without takeOver the bytes are copied into a buffer of the node's own.
    EXPECT_NE(node.Bytes(), first);
    EXPECT_EQ(BytesOf(node), (std::vector<uint8_t>{1, 2, 3}));

    // With takeOver the node keeps this malloc'd pointer itself, so the test does not free it.
    auto *handed = static_cast<uint8_t *>(std::malloc(2));
    handed[0] = 7;
    handed[1] = 8;
    node.SetBytes(handed, 2, true);
    EXPECT_EQ(node.Bytes(), handed);
    EXPECT_EQ(BytesOf(node), (std::vector<uint8_t>{7, 8}));

    // Zero bytes still leave a byte-array node, with a count of zero.
    node.SetBytes(first, 0, false);
    EXPECT_EQ(node.Format(), MPV_FORMAT_BYTE_ARRAY);
    EXPECT_EQ(node.ByteCount(), 0);
}

TEST(MPVNode, ChildrenTurnANodeIntoAnArrayOrAMap)
{
    TMPVNode array, map, strings, keyed;
    // Adding an unkeyed child replaces the double and makes an array; a keyed child first makes a
    // map, and later unkeyed children leave it a map.
    array.SetDouble(1);
    array.AddChild("", Int64Node(1));
    map.AddChildCopy("Key", *Int64Node(2));
    map.AddChild("", Int64Node(3));
    // SetStrings gives an array when every string is empty and a map as soon as one is not; its
    // entries carry keys only, with no node.
    strings.SetStrings({"", ""});
    keyed.SetStrings({"", "b"});
    EXPECT_EQ(array.Format(), MPV_FORMAT_NODE_ARRAY);
    EXPECT_EQ(map.Format(), MPV_FORMAT_NODE_MAP);
    // Key lookup ignores case, and an absent key gives null.
    EXPECT_EQ(map.GetChildren().NodeByKey("kEY")->GetInt64(), 2);
    EXPECT_EQ(map.GetChildren().NodeByKey("other"), nullptr);
    EXPECT_EQ(strings.Format(), MPV_FORMAT_NODE_ARRAY);
    EXPECT_EQ(strings.GetChildren().Count(), 2);
    EXPECT_EQ(keyed.Format(), MPV_FORMAT_NODE_MAP);
    EXPECT_EQ(keyed.GetChildren().Key(1), "b");
    EXPECT_EQ(keyed.GetChildren().NodeAt(1), nullptr);
    // Entries without a node still make their slot in a record, left empty.
    mpv_node record;
    keyed.FillMpvNode(record);
    EXPECT_EQ(record.u.list->num, 2);
    // The nodeless slot comes out in the no-value format, with its key still present.
    EXPECT_EQ(record.u.list->values[1].format, MPV_FORMAT_NONE);
    EXPECT_STREQ(record.u.list->keys[1], "b");
    TMPVNode::FreeMpvNode(&record, true);
}

TEST(MPVNode, MpvValueToVariantReadsWhatLibmpvHandsOver)
{
    // Each value is passed by address, as libmpv hands values over; a string is passed as a
    // pointer to its char pointer.
    const char *text = "stereo";
    int flag = 1;
    int64_t integer = 42;
    double real = 3.5;
    TMPVNode map;
    map.AddChild("a", Int64Node(1));
    mpv_node record;
    map.FillMpvNode(record);
    struct Case {
        int format;
        const void *value;
        QVariant expected;
    };
    // A node record gives its summary text; no value, a byte array or a null value pointer gives
    // an invalid QVariant.
    const Case cases[] = {
        {MPV_FORMAT_STRING, &text, QString("stereo")},
        {MPV_FORMAT_OSD_STRING, &text, QString("stereo")},
        {MPV_FORMAT_FLAG, &flag, 1},
        {MPV_FORMAT_INT64, &integer, qlonglong(42)},
        {MPV_FORMAT_DOUBLE, &real, 3.5},
        {MPV_FORMAT_NODE, &record, QString("nodes[1]")},
        {MPV_FORMAT_NONE, &integer, QVariant()},
        {MPV_FORMAT_BYTE_ARRAY, &integer, QVariant()},
        {MPV_FORMAT_DOUBLE, nullptr, QVariant()},
    };
    for (const Case &c : cases) {
        QVariant variant;
        // The result is written into the variant passed in, which starts empty for each case.
        MpvValueToVariant(variant, c.format, c.value);
        EXPECT_EQ(variant, c.expected) << c.format;
    }
    TMPVNode::FreeMpvNode(&record, true);
}

TEST(MPVNode, DumpToFileWritesTheLines)
{
    QTemporaryDir folder;
    const std::string file = folder.filePath("dump.txt").toStdString();
    TMPVNode map;
    map.AddChild("a", Int64Node(1));
    map.DumpToFile(file);
    const std::vector<uint8_t> bytes = testsupport::ReadFileBytes(file);
    // Each dump line ends with a newline, including the last.
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "nodes[1]\nnode[0]:a\n    int64:1\n");
}
