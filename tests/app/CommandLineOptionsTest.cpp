/*
 * Runs CommandLineOptions::Parse over a table of argument lists and checks the debug flag, file
 * name and language each one yields. Every list is preceded by a program name, so the first real
 * argument is never taken as the program. The cases show that unknown options and stray words are
 * skipped, that -f takes the next word even when it looks like an option, and that a language may
 * follow as a separate word or after "=".
 */
#include "CommandLineOptions.h"

#include <gtest/gtest.h>

namespace {

struct OptionsCase {
    const char *name;
    QStringList arguments;
    bool debug;
    QString fileName;
    QString language;
};

// Lets gtest print a failing parameter by its case name instead of its raw bytes.
void PrintTo(const OptionsCase &c, std::ostream *os)
{
    *os << c.name;
}

class CommandLine : public testing::TestWithParam<OptionsCase> {};

TEST_P(CommandLine, Parses)
{
    const OptionsCase &c = GetParam();
    const CommandLineOptions options = CommandLineOptions::Parse(QStringList{"ferolux2"} + c.arguments);
    EXPECT_EQ(options.debug, c.debug);
    EXPECT_EQ(options.fileName, c.fileName);
    EXPECT_EQ(options.language, c.language);
}

// Test names come from each case's name, so the names must stay unique and made of letters, digits
// and underscores, as gtest requires.
INSTANTIATE_TEST_SUITE_P(
    Cases, CommandLine,
    testing::Values(OptionsCase{"Nothing", {}, false, "", ""}, OptionsCase{"ShortDebug", {"-d"}, true, "", ""},
                    OptionsCase{"LongDebug", {"--debug"}, true, "", ""},
                    OptionsCase{"UnknownIgnored", {"--frobnicate", "-x", "stray", "-d"}, true, "", ""},
                    OptionsCase{"File", {"-f", "/pics/a.jpg"}, false, "/pics/a.jpg", ""},
                    OptionsCase{"FileWithoutPath", {"-f"}, false, "", ""},
                    OptionsCase{"FileNamedLikeAnOption", {"-f", "-d"}, false, "-d", ""},
                    OptionsCase{"ShortLanguage", {"-l", "de"}, false, "", "de"},
                    OptionsCase{"LongLanguage", {"--lang", "fr"}, false, "", "fr"},
                    OptionsCase{"AttachedLanguage", {"--lang=it_IT"}, false, "", "it_IT"},
                    OptionsCase{"Everything", {"-l", "de", "-f", "b.png", "--debug"}, true, "b.png", "de"}),
    [](const testing::TestParamInfo<OptionsCase> &info) { return info.param.name; });

} // namespace
