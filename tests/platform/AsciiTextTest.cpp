#include "AsciiCase.h"
#include "Utf8Boundaries.h"

#include <gtest/gtest.h>

// "Ä" in UTF-8 (C3 84) and in Latin-1 (C4): a locale-aware folding would change the Latin-1 byte.
constexpr std::string_view MixedText = "Ab\xC3\x84z\xC4";

TEST(AsciiCase, ChangesOnlyTheAsciiLetters)
{
    EXPECT_EQ(AsciiLowerCase(MixedText), "ab\xC3\x84z\xC4");
    EXPECT_EQ(AsciiUpperCase(MixedText), "AB\xC3\x84Z\xC4");
    EXPECT_EQ(AsciiLowerCase("@[`{"), "@[`{");
    EXPECT_EQ(AsciiUpperCase("@[`{"), "@[`{");
}

TEST(AsciiCase, EqualityIgnoresAsciiCaseAlone)
{
    struct Case {
        std::string_view a, b;
        bool equal;
    } const cases[] = {
        {"Normal", "nORMAL", true},      {"", "", true},          {"Multiply", "Multipl", false},
        {"\xC3\x84", "\xC3\xA4", false}, {"\xC4", "\xE4", false}, {"a\xC3\x84", "A\xC3\x84", true},
    };
    for (const Case &c : cases)
        EXPECT_EQ(EqualIgnoringAsciiCase(c.a, c.b), c.equal) << c.a << " / " << c.b;
}

TEST(Utf8Boundaries, CountsCharactersNotBytes)
{
    EXPECT_EQ(CountCodePoints(""), 0u);
    EXPECT_EQ(CountCodePoints("a\xC3\x84\xE2\x82\xAC\xF0\x9F\x98\x80"), 4u);
    // A stray lead byte is a character of its own; stray continuation bytes count nothing.
    EXPECT_EQ(CountCodePoints("\xC3z\x80\x80"), 2u);
}

TEST(Utf8Boundaries, CutsBeforeAPartialCharacter)
{
    const std::string_view text = "a\xE2\x82\xAC"
                                  "b";
    struct Case {
        size_t at, start;
    } const cases[] = {{0, 0}, {1, 1}, {2, 1}, {3, 1}, {4, 4}, {5, 5}, {9, 9}};
    for (const Case &c : cases)
        EXPECT_EQ(CharacterStartAtOrBefore(text, c.at), c.start) << c.at;
    // Continuation bytes with no lead before them go back to the start of the text.
    EXPECT_EQ(CharacterStartAtOrBefore("\x80\x80\x80", 2), 0u);
}
