// The tokenizer of attribute values and the declaration text of style attributes.
#include "SvgParser.h"
#include "Exceptions.h"
#include "StyleDeclarations.h"

#include <gtest/gtest.h>

namespace {

// One input for a loop of ParseFloat calls, the numbers it reads, and whether it stops on a failed
// number.
struct NumberRun {
    const char *text;
    std::vector<float> numbers; // read before the first failure
    bool endsInError;           // else every character was taken
};

// A sign or a second dot starts a new number, so "10-5" and ".5.5" each give two. An exponent
// needs digits after it. A lone sign fails, and 1e39 fails because it exceeds the float range,
// stopping the run before 2.
const NumberRun NumberRuns[] = {
    {"10-5", {10, -5}, false},
    {".5.5", {0.5f, 0.5f}, false},
    {"10.5.5", {10.5f, 0.5f}, false},
    {"1e5-2E-1", {1e5f, -0.2f}, false},
    {"1e+2,3", {100, 3}, false},
    {"1.2.3", {1.2f, 0.3f}, false},
    {" \t\n1 , 2,,3 ", {1, 2, 3}, true},
    {"1e", {1}, true},
    {"2e-x", {2}, true},
    {"+", {}, true},
    {"-.", {}, true},
    {"1e39 2", {}, true},
    {"px", {}, true},
};

} // namespace

TEST(SvgParser, NumbersEndWhereTheSvgGrammarEndsThem)
{
    for (const NumberRun &run : NumberRuns) {
        TSVGParser parser(run.text);
        std::vector<float> numbers;
        // A failed number must return 0; the loop then stops, so run.numbers holds only what came
        // before the failure.
        while (!parser.Done()) {
            const float value = parser.ParseFloat();
            if (parser.NumberError()) {
                EXPECT_EQ(value, 0) << run.text;
                break;
            }
            numbers.push_back(value);
        }
        EXPECT_EQ(numbers, run.numbers) << run.text;
        EXPECT_EQ(parser.NumberError(), run.endsInError) << run.text;
    }
}

// The failed number takes nothing from the text, so "x" is still read as an identifier. The error
// flag stays set through the later successful number until ClearError.
TEST(SvgParser, AFailedNumberStaysAnErrorUntilCleared)
{
    TSVGParser parser("x 5");
    EXPECT_EQ(parser.ParseFloat(), 0);
    EXPECT_TRUE(parser.NumberError());
    EXPECT_EQ(parser.ParseId(), "x");
    EXPECT_EQ(parser.ParseFloat(), 5);
    EXPECT_TRUE(parser.NumberError());
    parser.ClearError();
    EXPECT_FALSE(parser.NumberError());
    EXPECT_TRUE(parser.Done());
}

TEST(SvgParser, IdentifiersSymbolsAndSkips)
{
    // ParseId stops at '-', which is a symbol, and ParseSymbol moves past nothing when it meets a
    // digit or a letter; at the end both return empty.
    TSVGParser parser(" skew-x_1(, 3)rest");
    EXPECT_EQ(parser.ParseId(), "skew");
    EXPECT_EQ(parser.ParseSymbol(), '-');
    EXPECT_EQ(parser.ParseId(), "x_1");
    EXPECT_EQ(parser.ParseSymbol(), '(');
    EXPECT_EQ(parser.ParseSymbol(), '\0'); // a digit is no symbol and stays
    EXPECT_EQ(parser.ParseFloat(), 3);
    parser.SkipSymbol(';'); // not there: nothing taken
    parser.SkipSymbol(')');
    EXPECT_EQ(parser.ParseSymbol(), '\0'); // a letter is no symbol either
    EXPECT_EQ(parser.ParseId(), "rest");
    EXPECT_TRUE(parser.Done());
    EXPECT_EQ(parser.ParseSymbol(), '\0');
    EXPECT_EQ(parser.ParseId(), "");

    TSVGParser skipping("a(1 (2) b) c");
    // SkipUpToSymbol stops at the first ')', the one after 2, since brackets are not counted as
    // nested; a symbol that is absent runs to the end.
    skipping.SkipUpToSymbol(')');
    EXPECT_EQ(skipping.ParseId(), "b");
    skipping.SkipUpToSymbol('!');
    EXPECT_TRUE(skipping.Done());

    TSVGParser digitsFirst("9lives _x");
    EXPECT_EQ(digitsFirst.ParseId(), "9lives");
    EXPECT_EQ(digitsFirst.ParseId(), "_x");
}

TEST(SvgParser, HostileTextEndsWithoutRaising)
{
    // A million-digit number fails with 0 instead of throwing; after ClearError, the number that
    // follows it reads normally.
    const std::string digits(1 << 20, '7');
    TSVGParser parser(digits + " 1");
    EXPECT_EQ(parser.ParseFloat(), 0);
    EXPECT_TRUE(parser.NumberError());
    parser.ClearError();
    EXPECT_EQ(parser.ParseFloat(), 1);
    // The length 5 keeps the NUL in the text; control characters are skipped like separators.
    TSVGParser control(std::string("\0\x01\x1f,5", 5));
    EXPECT_EQ(control.ParseFloat(), 5);
    EXPECT_TRUE(control.Done());
}

namespace {

struct GetCase {
    const char *style;
    const char *name;
    const char *expected;
};

// Names match exactly and case-sensitively. A text without ':' before the wanted declaration, as
// in "foo;", hides it. An empty value is returned as empty, not as the default, and with
// duplicates the first one wins.
const GetCase GetCases[] = {
    {"fill:red; stroke:blue", "stroke", "blue"},
    {"fill: red ;", "fill", "red"},
    {"foo;fill:red", "fill", "(default)"},
    {"fill:red", "Fill", "(default)"},
    {"  stroke-width : 2px ;fill:none", "stroke-width", "2px"},
    {"fill", "fill", "(default)"},
    {"", "fill", "(default)"},
    {"fill:", "fill", ""},
    {"fill:red;fill:blue", "fill", "red"},
    {"-x-fill:red;fill:blue", "fill", "blue"},
};

struct EditCase {
    const char *style;
    const char *name;
    const char *value; // nullptr: remove the declaration
    const char *expected;
};

// Set writes "name: value" with the value trimmed, keeping the rest of the text. An append drops
// trailing whitespace and adds "; " unless a ';' already ends the text. Remove takes the
// declaration and its ';' but keeps any whitespace before it.
const EditCase EditCases[] = {
    {"fill:red;stroke:blue", "fill", "green", "fill: green;stroke:blue"},
    {"fill:red;stroke:blue", "fill", nullptr, "stroke:blue"},
    {"fill:red; stroke:blue", "stroke", nullptr, "fill:red; "},
    {"fill:red", "opacity", "1", "fill:red; opacity: 1"},
    {"fill:red;  \n", "opacity", "1", "fill:red;opacity: 1"},
    {"fill:red \t", "opacity", "1", "fill:red; opacity: 1"},
    {"", "opacity", "0.5", "opacity: 0.5"},
    {"fill:red", "fill", "  blue  ", "fill: blue"},
    {"a:1 ;b:2", "a", nullptr, "b:2"},
    {"a:1; b:2;c:3", "b", nullptr, "a:1; c:3"},
};

} // namespace

TEST(StyleDeclarations, FoundByExactNameWithTheValueTrimmed)
{
    for (const GetCase &c : GetCases)
        EXPECT_EQ(GetPropertyFromStyleDeclaration(c.style, c.name, "(default)"), c.expected)
            << c.style << " / " << c.name;
}

TEST(StyleDeclarations, SetAndRemoveGiveTheExactTexts)
{
    for (const EditCase &c : EditCases) {
        std::string style = c.style;
        if (c.value)
            SetPropertyInStyleDeclaration(style, c.name, c.value);
        else
            EXPECT_TRUE(RemovePropertyFromStyleDeclaration(style, c.name));
        EXPECT_EQ(style, c.expected) << c.style << " / " << c.name;
    }
    std::string style = "fill:red";
    EXPECT_FALSE(RemovePropertyFromStyleDeclaration(style, "stroke"));
    EXPECT_EQ(style, "fill:red");
}

// A ';' in the value or a ':' in the name raises with its own message and leaves the style text
// unchanged.
TEST(StyleDeclarations, ValuesAndNamesThatWouldSplitADeclarationRaise)
{
    std::string style = "fill:red";
    try {
        SetPropertyInStyleDeclaration(style, "fill", "a;b");
        FAIL() << "no exception";
    } catch (const Exception &e) {
        EXPECT_EQ(e.Message(), "Invalid character in value");
    }
    try {
        SetPropertyInStyleDeclaration(style, "a:b", "1");
        FAIL() << "no exception";
    } catch (const Exception &e) {
        EXPECT_EQ(e.Message(), "Invalid character in name");
    }
    EXPECT_EQ(style, "fill:red");
}
