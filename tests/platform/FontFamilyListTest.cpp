/*
 * Checks ParseFontFamilyList and JoinFontFamilyList against two tables of cases, each run as a
 * gtest value-parameterized suite. Each entry is a TFontFamilyName holding a name and a flag that
 * is true for an unquoted generic keyword. The join suite also parses its own output back and
 * expects the original names.
 */
#include "FontFamilyList.h"

#include <gtest/gtest.h>

namespace {

using Names = std::vector<TFontFamilyName>;

struct ParseCase {
    const char *value;
    Names names;
};

// Lets gtest show a failing case by its input string instead of its raw bytes.
void PrintTo(const ParseCase &c, std::ostream *os)
{
    *os << '"' << c.value << '"';
}

// Unquoted names have runs of spaces and tabs collapsed to one space, and empty entries are
// dropped. Generic keywords match in any case and come out lowercased. In 'It''s' only the first
// quoted part, It, is kept, and an unclosed quote runs to the end, commas included.
const ParseCase ParseCases[] = {
    {R"("Times New Roman", serif)", {{"Times New Roman", false}, {"serif", true}}},
    {R"( 'DejaVu Sans' ,monospace)", {{"DejaVu Sans", false}, {"monospace", true}}},
    {"Times   New\tRoman", {{"Times New Roman", false}}},
    {" , ,DejaVu Serif,, ", {{"DejaVu Serif", false}}},
    {"Sans-Serif, CURSIVE, fantasy", {{"sans-serif", true}, {"cursive", true}, {"fantasy", true}}},
    // Quoted, a generic keyword is the name of a family.
    {"'serif', \"monospace\"", {{"serif", false}, {"monospace", false}}},
    {R"("Say \"Hi\"", 'It''s')", {{"Say \"Hi\"", false}, {"It", false}}},
    {"'unclosed, still", {{"unclosed, still", false}}},
    {"\"\", ''", {}},
    {"", {}},
};

class FontFamilyParse : public ::testing::TestWithParam<ParseCase> {};

TEST_P(FontFamilyParse, GivesTheNames)
{
    EXPECT_EQ(ParseFontFamilyList(GetParam().value), GetParam().names);
}

INSTANTIATE_TEST_SUITE_P(Table, FontFamilyParse, ::testing::ValuesIn(ParseCases));

struct JoinCase {
    Names names;
    const char *value;
};

void PrintTo(const JoinCase &c, std::ostream *os)
{
    *os << '"' << c.value << '"';
}

// Quotes appear only where reading back would change the entry. That covers a non-generic name
// equal to a keyword in any case, a word starting with a digit (2 in Font 2, 9x), commas, quotes,
// backslashes and edge spaces. A leading hyphen alone stays bare.
const JoinCase JoinCases[] = {
    {{{"DejaVu Sans", false}, {"sans-serif", true}}, "DejaVu Sans, sans-serif"},
    {{{"serif", false}, {"serif", true}}, "\"serif\", serif"},
    {{{"Sans-Serif", false}}, "\"Sans-Serif\""},
    {{{"Font 2", false}, {"-x", false}, {"--y", false}, {"9x", false}}, "\"Font 2\", -x, --y, \"9x\""},
    {{{"A, B", false}, {"Say \"Hi\"", false}, {"back\\slash", false}}, R"("A, B", "Say \"Hi\"", "back\\slash")"},
    {{{" padded", false}, {"Ünïcödé Font", false}}, "\" padded\", Ünïcödé Font"},
    {{}, ""},
};

class FontFamilyJoin : public ::testing::TestWithParam<JoinCase> {};

TEST_P(FontFamilyJoin, WritesAValueThatReadsBack)
{
    const JoinCase &c = GetParam();
    const std::string value = JoinFontFamilyList(c.names);
    EXPECT_EQ(value, c.value);
    EXPECT_EQ(ParseFontFamilyList(value), c.names);
}

INSTANTIATE_TEST_SUITE_P(Table, FontFamilyJoin, ::testing::ValuesIn(JoinCases));

} // namespace
