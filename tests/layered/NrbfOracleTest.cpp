// Streams written by the runtime's binary formatter (tests/data/dotnet/NrbfOracle.cs), checked
// against the listing the same program printed of what it stored.
#include "NrbfTestSupport.h"

#include "DateTime.h"
#include "NumberText.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <regex>
#include <sstream>

namespace {

// One row of a listing file. Rows of kind Flat also use the fourth column, which holds the element
// text that EveryRecordTheFormatterWrites expects.
struct ListingLine {
    std::string kind;
    std::string path;
    std::string value;
    std::string calendar; // DateTime lines only
};

// Splits each line on tabs into kind, path, value and a fourth column. If the file cannot be
// opened, the first getline fails and the result is empty, which the checked > 0 test in
// CheckListing reports.
std::vector<ListingLine> ReadListing(const std::string &name)
{
    std::ifstream file(testsupport::DataPath("dotnet/" + name));
    std::vector<ListingLine> lines;
    std::string line;
    while (std::getline(file, line)) {
        std::vector<std::string> columns;
        std::stringstream split(line);
        std::string column;
        while (std::getline(split, column, '\t'))
            columns.push_back(column);
        // Pads short rows with empty strings and drops extra columns, so a three-column line gets
        // an empty calendar.
        columns.resize(4);
        lines.push_back({columns[0], columns[1], columns[2], columns[3]});
    }
    return lines;
}

// The text the value listed in invariant form must read as.
std::string ExpectedText(const ListingLine &line)
{
    // The listed number is parsed and formatted again with FloatToStr, so the test compares
    // against this library's own formatting. Single goes through strtof, so the value is rounded
    // to float precision as the stored field is.
    if (line.kind == "Single")
        return FloatToStr(std::strtof(line.value.c_str(), nullptr));
    if (line.kind == "Double")
        return FloatToStr(std::strtod(line.value.c_str(), nullptr));
    // Reads the calendar column as seven integers: "2017-03-04 05:06:07.890" gives second 7 and
    // millisecond 890. Checking the count of 7 makes a malformed column show up as a failure.
    if (line.kind == "DateTime") {
        int year, month, day, hour, minute, second, millisecond;
        EXPECT_EQ(std::sscanf(line.calendar.c_str(), "%d-%d-%d %d:%d:%d.%d", &year, &month, &day, &hour, &minute,
                              &second, &millisecond),
                  7);
        return DateTimeToStr(EncodeDate(year, month, day) + EncodeTime(hour, minute, second, millisecond));
    }
    return line.value; // "True"/"False", decimal integers, texts; empty for nulls
}

class NrbfOracle : public ::testing::Test {
protected:
    // A message of "(no exception)" means the stream loaded. EXPECT rather than ASSERT lets the
    // caller's own checks still run and report.
    std::unique_ptr<LoadedStream> Load(const std::string &name)
    {
        auto loaded =
            std::make_unique<LoadedStream>(testsupport::ReadFileBytes(testsupport::DataPath("dotnet/" + name)));
        EXPECT_EQ(loaded->message, "(no exception)") << name;
        return loaded;
    }

    // Every value and class the program listed, looked up by its path from the root object.
    void CheckListing(TDotNetDeserialization &c, const TCustomSerializedObject &root, const std::string &listing)
    {
        // Counts every row except Flat ones. Those are skipped here and read by
        // EveryRecordTheFormatterWrites.
        int checked = 0;
        for (const ListingLine &line : ReadListing(listing)) {
            if (line.kind == "Root") {
                EXPECT_EQ(root.TypeText(), line.value);
            } else if (line.kind == "Members") {
                // Members rows look the object up on the container by path and join its field
                // names with commas, for example "x,name".
                const TCustomSerializedObject *object = c.FindObject(line.path);
                // An ASSERT in a void helper returns from CheckListing only, so the remaining rows
                // of the listing go unchecked.
                ASSERT_NE(object, nullptr) << line.path;
                std::string names;
                for (uint32_t i = 0; i < object->FieldCount(); ++i)
                    names += (i ? "," : "") + object->FieldName(i);
                EXPECT_EQ(names, line.value) << line.path;
            } else if (line.kind == "Class") {
                const TCustomSerializedObject *object = c.GetObjectField(root, line.path);
                ASSERT_NE(object, nullptr) << line.path;
                EXPECT_EQ(object->TypeText(), line.value) << line.path;
            } else if (line.kind == "Flat") {
                continue;
            } else {
                // Every other kind is a value row, and its text is compared with the listing after
                // ExpectedText has formatted it.
                EXPECT_EQ(c.GetFieldValueText(root, line.path), ExpectedText(line)) << line.kind << " " << line.path;
            }
            ++checked;
        }
        EXPECT_GT(checked, 0) << listing << " was not read";
    }
};

TEST_F(NrbfOracle, PaintDocumentShape)
{
    auto loaded = Load("paintdotnet.bin");
    TDotNetDeserialization &c = **loaded;
    // Both checks together show that the whole file was read up to its message end, with no bytes
    // left over.
    EXPECT_TRUE(c.EndReached());
    EXPECT_EQ(loaded->stream.Position(), loaded->stream.Size());
    TSerializedClass *document = c.FindClass("Document");
    CheckListing(c, *document, "paintdotnet.txt");

    // The look-ups of the paint program's document reader, as it makes them.
    const TCustomSerializedObject *layers = c.GetObjectField(*document, "layers");
    ASSERT_NE(layers, nullptr);
    EXPECT_EQ(c.GetFieldValueText(*layers, "_size"), "2");
    // The layer list's backing array. Element 1 holds reference text, which ResolveReference turns
    // into the second layer object.
    const TCustomSerializedObject *items = c.GetObjectField(*layers, "_items");
    ASSERT_NE(items, nullptr);
    const TCustomSerializedObject *shadow = c.ResolveReference(items->FieldValueText(1));
    ASSERT_NE(shadow, nullptr);
    // Path segments are split by backslashes, and each segment is a member name as the stream
    // stored it, including the part before '+'.
    EXPECT_EQ(c.GetFieldValueText(*shadow, "Layer+properties\\name"), "Shadow");
    EXPECT_EQ(c.GetObjectField(*shadow, "properties")->TypeText(), "PaintDotNet.BitmapLayer+BitmapLayerProperties");
    EXPECT_EQ(c.GetFieldValueText(*shadow, "surface\\scan0\\length64"), "12288");
}

TEST_F(NrbfOracle, EveryRecordTheFormatterWrites)
{
    auto loaded = Load("records.bin");
    TDotNetDeserialization &c = **loaded;
    EXPECT_TRUE(c.EndReached());
    TSerializedClass *root = c.FindClass("Everything");
    CheckListing(c, *root, "records.txt");

    // The first boxed value of the stream, and a string written once and then referenced.
    EXPECT_EQ(root->FieldValueTextByName("boxedInt"), "#2147483650");
    // RefCount 1 is the single reference from sameGreeting back to the string written for
    // greeting. Both fields therefore read as the same text.
    EXPECT_EQ(c.GetObjectField(*root, "greeting")->RefCount, 1);
    EXPECT_EQ(root->FieldValueTextByName("greeting"), root->FieldValueTextByName("sameGreeting"));
    EXPECT_EQ(c.GetObjectField(*root, "second")->TypeText(), "OracleGraph.Primitives");
    EXPECT_NE(c.GetObjectField(*root, "second")->RefId, c.GetObjectField(*root, "first")->RefId);

    // Rectangular ranks show as commas inside one pair of brackets, and jagged arrays as repeated
    // brackets.
    const std::pair<const char *, const char *> arrayTypes[] = {
        {"ints", "Int32[]"},    {"doubles", "Double[]"}, {"longs", "Int64[]"},    {"bytes", "Byte[]"},
        {"flags", "Boolean[]"}, {"chars", "Char[]"},     {"prices", "Decimal[]"}, {"times", "DateTime[]"},
        {"sparse", "Object[]"}, {"words", "String[]"},   {"grid", "Int32[,]"},    {"jagged", "PrimitiveType[][]"},
    };
    for (const auto &[path, typeText] : arrayTypes) {
        const TCustomSerializedObject *array = c.GetObjectField(*root, path);
        ASSERT_NE(array, nullptr) << path;
        EXPECT_EQ(array->TypeText(), typeText) << path;
    }

    // A rectangular array is stored with its last index varying fastest; the names count the first fastest.
    const TCustomSerializedObject *grid = c.GetObjectField(*root, "grid");
    // Names by flat index: flat 1 is "[1,0]" and flat 2 is "[0,1]". The first index cycles over 0
    // and 1 before the second index moves.
    const char *names[] = {"[0,0]", "[1,0]", "[0,1]", "[1,1]", "[0,2]", "[1,2]"};
    for (const ListingLine &line : ReadListing("records.txt")) {
        if (line.kind != "Flat")
            continue;
        // In a Flat row the value column holds the flat element index and the calendar column
        // holds the expected element text.
        const auto flat = static_cast<uint32_t>(std::stoul(line.value));
        EXPECT_EQ(grid->FieldValueText(flat), line.calendar) << flat;
        EXPECT_EQ(grid->FieldName(flat), names[flat]);
    }
}

TEST_F(NrbfOracle, LoadsFromAFile)
{
    // LoadFromFile is called on a container built directly, without LoadedStream.
    TDotNetDeserialization container;
    container.LoadFromFile(testsupport::DataPath("dotnet/paintdotnet.bin"));
    EXPECT_EQ(container.GetFieldValueText(*container.FindClass("Document"), "layers\\_size"), "2");
    // Loading a file that does not exist throws, and MessageOf captures the message text.
    EXPECT_TRUE(MessageOf([&] {
                    container.LoadFromFile(testsupport::DataPath("dotnet/missing.bin"));
                }).starts_with("Unable to open file"));
}

TEST_F(NrbfOracle, TimeSpanIsRefused)
{
    LoadedStream s(testsupport::ReadFileBytes(testsupport::DataPath("dotnet/timespan.bin")));
    // Failures give the position, the start of the failing block and the start of the one before,
    // followed by each level's text.
    EXPECT_TRUE(std::regex_match(s.message, std::regex("Error while loading serialized data at position [0-9]+ "
                                                       "\\(block starting at [0-9]+, previous block at [0-9]+\\)\\. "
                                                       "Error while reading object type definition\\. "
                                                       "Unknown primitive type \\(12\\)")))
        << s.message;
}

TEST_F(NrbfOracle, DumpNamesEveryObject)
{
    auto loaded = Load("records.bin");
    // The dump opens with the assembly imports and then lists each object.
    const std::string text = (*loaded)->ToDebugText();
    EXPECT_TRUE(text.starts_with("Imports NrbfOracle, Version=0.0.0.0")) << text.substr(0, 200);
    EXPECT_NE(text.find("Object #1 As OracleGraph.Everything = {\n"), std::string::npos);
    // Two objects that refer to each other: the second names the first, whose dump is under way.
    EXPECT_NE(text.find("  left As OracleGraph.Node = #19 = {\n"
                        "    label As String = left\n"
                        "    peer As OracleGraph.Node = {\n"
                        "      label As String = right\n"
                        "      peer As OracleGraph.Node = #19\n"
                        "    }\n"
                        "  }\n"
                        "  right As OracleGraph.Node = #20\n"
                        "}\n"),
              std::string::npos);
}

} // namespace
