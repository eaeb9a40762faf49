/*
 * Tests the functions that turn plugin description values into process arguments:
 * OpenWithArguments splits an "Open with" template at "|" and puts the selected file in,
 * EntryNumberOfButton reads the entry number from a button name, EngineTypeHas reads one flag
 * character, and PlanBatchToolRuns turns a batch template, a mode and a file list into the
 * argument list of each run plus the names it had to leave out.
 */
#include "PluginArguments.h"

#include <gtest/gtest.h>

namespace {

// Converting to std::string lets EXPECT_EQ compare with the expected vectors and print both.
std::vector<std::string> Std(const QStringList &list)
{
    std::vector<std::string> result;
    for (const QString &item : list)
        result.push_back(item.toStdString());
    return result;
}

using Strings = std::vector<std::string>;

TEST(OpenWithArgumentsTest, TemplatesBecomeArgumentLists)
{
    const struct {
        const char *paramTemplate;
        const char *fileName;
        Strings arguments;
    } cases[] = {
        {"--view|{FileName}||--fit", "/a/b.jpg", {"--view", "/a/b.jpg", "--fit"}},
        // A file name holding "|" stays one argument.
        {"--view|{FileName}", "/a/x|y z.jpg", {"--view", "/a/x|y z.jpg"}},
        // Only the first token is replaced, across the pieces in order.
        {"{FileName}|--second={FileName}", "/f.png", {"/f.png", "--second={FileName}"}},
        {"--in={FileName}.bak|{FileName}", "/f.png", {"--in=/f.png.bak", "{FileName}"}},
        // The token is found without regard to case.
        {"{FILENAME}", "/f.png", {"/f.png"}},
        // Nothing selected: the piece the token leaves empty is dropped.
        {"--view|{FileName}|--fit", "", {"--view", "--fit"}},
        {"||", "/f.png", {}},
        {"", "/f.png", {}},
        {"-a|-b", "/f.png", {"-a", "-b"}},
    };
    // Splitting comes before substitution, so a "|" inside the file name never splits it, and
    // empty pieces are dropped.
    for (const auto &c : cases)
        EXPECT_EQ(Std(OpenWithArguments(c.paramTemplate, c.fileName)), c.arguments) << c.paramTemplate;
}

TEST(OpenWithArgumentsTest, TheEntryNumberFollowsTheLastUnderscore)
{
    const struct {
        const char *name;
        const char *number;
    } cases[] = {{"viewer_2", "2"}, {"my_tool_3", "3"}, {"tool", ""}, {"tool_", ""}};
    // The number is the text after the last underscore; "tool" and "tool_" both give an empty one.
    for (const auto &c : cases)
        EXPECT_EQ(EntryNumberOfButton(c.name).toStdString(), c.number) << c.name;
}

TEST(EngineTypeTest, FlagsAreCharactersCountedFromOne)
{
    const struct {
        const char *engineType;
        bool openWith, batch, commandBar;
    } cases[] = {
        {"1000101", true, true, true},    {"1", true, false, false},  {"0000100", false, true, false},
        {"", false, false, false},        {"10", true, false, false}, {"0000001", false, false, true},
        {"2111212", false, false, false},
    };
    // In "1000101" characters 1, 5 and 7 are '1'; only '1' sets a flag, so "2111212" sets none,
    // and a position past the end, like 5 in "10", reads as unset.
    for (const auto &c : cases) {
        EXPECT_EQ(EngineTypeHas(c.engineType, 1), c.openWith) << c.engineType;
        EXPECT_EQ(EngineTypeHas(c.engineType, 5), c.batch) << c.engineType;
        EXPECT_EQ(EngineTypeHas(c.engineType, 7), c.commandBar) << c.engineType;
    }
}

TEST(BatchToolPlanTest, TemplatesBecomeOneArgumentListPerRun)
{
    const QStringList two = {"/a/x.png", "/a/y.png"};
    const struct {
        const char *name;
        const char *paramTemplate;
        int mode;
        QStringList entries;
        const char *outputDir;
        std::vector<Strings> runs;
        // Names a mode 1 run left out because they hold a double quote; empty unless a case lists
        // some.
        QStringList quoteHolders = {};
    } cases[] = {
        {"one run per file", "{FILES}/#/-o/#/{OutputDir}", 0, {"/a/x.png"}, "/out/", {{"/a/x.png", "-o", "/out/"}}},
        {"every file in mode 0", "-q#{FILES}", 0, two, "/out/", {{"-q", "/a/x.png"}, {"-q", "/a/y.png"}}},
        {"all files in one run", "-q/#/{FILES}", 1, two, "/out/", {{"-q", "\"/a/x.png\" \"/a/y.png\""}}},
        {"mode 1 replaces the output folder and the program",
         "{Ferolux}#-o={OutputDir}",
         1,
         two,
         "/out",
         {{"/usr/bin/ferolux2", "-o=/out"}}},
        {"tokens in another case", "{files}#{OUTPUTDIR}", 0, {"/a/x.png"}, "/out/", {{"/a/x.png", "/out/"}}},
        {"a substituted path is not scanned again",
         "{FILES}#{OutputDir}",
         0,
         {"/a/{OutputDir}.png"},
         "/{FILES}",
         {{"/a/{OutputDir}.png", "/{FILES}"}}},
        {"mode 0 leaves the program token alone", "{Ferolux}", 0, {"/a/x.png"}, "/out/", {{"{Ferolux}"}}},
        {"mode 2 runs nothing", "{FILES}", 2, two, "/out/", {}},
        {"mode 0 without entries runs nothing", "{FILES}", 0, {}, "/out/", {}},
        // A tool splitting the list would read `q" "-rf.jpg` as "/a/q" and "-rf.jpg".
        {"mode 1 leaves out names holding a double quote",
         "{FILES}",
         1,
         {"/a/x.png", "/a/q\" \"-rf.jpg", "/a/y.png", "/a/\""},
         "/out/",
         {{"\"/a/x.png\" \"/a/y.png\""}},
         {"/a/q\" \"-rf.jpg", "/a/\""}},
        {"mode 1 with every name left out still runs",
         "-q#{FILES}",
         1,
         {"/a/\"b\".png"},
         "/out/",
         {{"-q", ""}},
         {"/a/\"b\".png"}},
        {"mode 0 keeps a double quote inside its one argument",
         "{FILES}",
         0,
         {"/a/q\" \"-rf.jpg"},
         "/out/",
         {{"/a/q\" \"-rf.jpg"}}},
    };
    // Both "#" and "/#/" separate arguments; mode 0 plans one run per file, mode 1 quotes all
    // files and joins them with blanks into one argument, and mode 2 plans none.
    for (const auto &c : cases) {
        std::vector<Strings> runs;
        const BatchToolPlan plan =
            PlanBatchToolRuns(c.paramTemplate, c.mode, {c.entries, c.outputDir, "/usr/bin/ferolux2"});
        for (const QStringList &run : plan.runs)
            runs.push_back(Std(run));
        EXPECT_EQ(runs, c.runs) << c.name;
        EXPECT_EQ(plan.quoteHolders, c.quoteHolders) << c.name;
    }
}

} // namespace
