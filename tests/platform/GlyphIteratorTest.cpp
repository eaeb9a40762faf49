/*
 * Checks that GlyphIterator splits UTF-8 text into clusters and lists them in visual left-to-right
 * order, each with its byte span, direction and mirroring. A table of OrderCase entries runs as a
 * parameterized suite named after each case. For every glyph it compares the bytes its span
 * covers, its rightToLeft flag and its mirrored partner with the expected Shown entry, and it
 * counts how often each byte is covered. A second test builds a long mixed text and checks only
 * that coverage.
 */
#include "GlyphIterator.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A cluster as shown: its bytes, right to left or not, and its mirrored partner ("" when the
// cluster is not mirrored, Reflected when it is mirrored without a partner).
struct Shown {
    // The defaults describe a plain left-to-right cluster, so most table entries give only the
    // bytes.
    Shown(std::string b, bool rtl = false, std::string mirror = "")
        : bytes(std::move(b)), rightToLeft(rtl), mirroredAs(std::move(mirror))
    {
    }
    std::string bytes;
    bool rightToLeft;
    std::string mirroredAs;
};

struct OrderCase {
    const char *name;
    std::string text;
    TFontBidiMode direction;
    std::vector<Shown> shown; // left to right
};

void PrintTo(const OrderCase &c, std::ostream *os)
{
    *os << c.name;
}

const std::string Alef = "\u05D0", Bet = "\u05D1", Gimel = "\u05D2", Dalet = "\u05D3";
const std::string Reflected = "reflected";

// In fbmAuto the first strong character sets the paragraph direction. HebrewWithNumber runs right
// to left with 123 still read left to right, while FirstStrongDecides starts with Latin and
// reverses only the Hebrew. Brackets get their partner only inside right-to-left runs, and each
// malformed byte is a cluster of its own.
const OrderCase OrderCases[] = {
    {"HebrewWord", Alef + Bet + Gimel, TFontBidiMode::fbmAuto, {{Gimel, true}, {Bet, true}, {Alef, true}}},
    {"HebrewWithNumber",
     Alef + Bet + " 123 " + Gimel,
     TFontBidiMode::fbmAuto,
     {{Gimel, true}, {" ", true}, {"1"}, {"2"}, {"3"}, {" ", true}, {Bet, true}, {Alef, true}}},
    {"LatinInsideRightToLeft",
     Alef + " ab " + Bet,
     TFontBidiMode::fbmRightToLeft,
     {{Bet, true}, {" ", true}, {"a"}, {"b"}, {" ", true}, {Alef, true}}},
    {"HebrewInsideLeftToRight",
     "a " + Alef + Bet + " b",
     TFontBidiMode::fbmLeftToRight,
     {{"a"}, {" "}, {Bet, true}, {Alef, true}, {" "}, {"b"}}},
    {"FirstStrongDecides", "ab " + Alef, TFontBidiMode::fbmAuto, {{"a"}, {"b"}, {" "}, {Alef, true}}},
    {"BracketsMirrored",
     "(" + Alef + "]",
     TFontBidiMode::fbmRightToLeft,
     {{"]", true, "["}, {Alef, true}, {"(", true, ")"}}},
    {"NumberInBracketsInHebrew",
     Alef + " (1-2)",
     TFontBidiMode::fbmRightToLeft,
     {{")", true, "("}, {"1"}, {"-"}, {"2"}, {"(", true, ")"}, {" ", true}, {Alef, true}}},
    // Mirrored in the bidirectional sense, but without a partner character: drawn reflected.
    {"MirroredWithoutPartner",
     "\u2211\u222B" + Alef,
     TFontBidiMode::fbmRightToLeft,
     {{Alef, true}, {"\u222B", true, Reflected}, {"\u2211", true, Reflected}}},
    {"MirroredWithoutPartnerLeftToRight", "\u2211\u222B", TFontBidiMode::fbmLeftToRight, {{"\u2211"}, {"\u222B"}}},
    {"BracketsLeftToRightNotMirrored", "(a)", TFontBidiMode::fbmLeftToRight, {{"("}, {"a"}, {")"}}},
    {"TwoCombiningMarks", "e\u0301\u0323x", TFontBidiMode::fbmAuto, {{"e\u0301\u0323"}, {"x"}}},
    {"EmojiZwjSequenceAndFlags",
     "\U0001F468\u200D\U0001F469\u200D\U0001F467\U0001F1EB\U0001F1F7\U0001F1E9\U0001F1EA\U0001F1EE",
     TFontBidiMode::fbmAuto,
     {{"\U0001F468\u200D\U0001F469\u200D\U0001F467"},
      {"\U0001F1EB\U0001F1F7"},
      {"\U0001F1E9\U0001F1EA"},
      {"\U0001F1EE"}}},
    {"CarriageReturnLineFeed", "a\r\nb", TFontBidiMode::fbmLeftToRight, {{"a"}, {"\r\n"}, {"b"}}},
    {"MalformedBytes",
     "a\xFF\xC3(\xE2\x82",
     TFontBidiMode::fbmLeftToRight,
     {{"a"}, {"\xFF"}, {"\xC3"}, {"("}, {"\xE2"}, {"\x82"}}},
    {"OverlongAndSurrogate",
     "\xC0\xAF\xED\xA0\x80",
     TFontBidiMode::fbmLeftToRight,
     {{"\xC0"}, {"\xAF"}, {"\xED"}, {"\xA0"}, {"\x80"}}},
    {"Empty", "", TFontBidiMode::fbmRightToLeft, {}},
};

class GlyphOrder : public ::testing::TestWithParam<OrderCase> {};

// Encodes one code point as UTF-8 through Qt, so a partner character can be compared with the
// expected bytes.
std::string Utf8(char32_t c)
{
    return QString::fromUcs4(&c, 1).toStdString();
}

TEST_P(GlyphOrder, ShowsClustersInDisplayOrder)
{
    const OrderCase &c = GetParam();
    const GlyphIterator glyphs(c.text, c.direction);
    // Counts, for each byte of the text, how many glyph spans cover it. Every count must end at
    // exactly one, so no byte is dropped or shared between clusters.
    std::vector<int> coverage(c.text.size(), 0);
    ASSERT_EQ(glyphs.size(), c.shown.size());
    for (size_t i = 0; i < glyphs.size(); ++i) {
        const TGlyphInfo &g = glyphs[i];
        // Checked first so the substr below cannot start past the end of the text.
        ASSERT_LE(g.byteOffset + g.byteLength, c.text.size());
        EXPECT_EQ(c.text.substr(g.byteOffset, g.byteLength), c.shown[i].bytes) << "glyph " << i;
        EXPECT_EQ(g.rightToLeft, c.shown[i].rightToLeft) << "glyph " << i;
        EXPECT_EQ(g.mirrored, !c.shown[i].mirroredAs.empty()) << "glyph " << i;
        // A partner character is shown as its UTF-8 bytes, a mirrored glyph without one as
        // Reflected, and an unmirrored glyph as the empty string. This is the same encoding Shown
        // uses.
        EXPECT_EQ(g.mirroredPartner ? Utf8(g.mirroredPartner)
                  : g.mirrored      ? Reflected
                                    : "",
                  c.shown[i].mirroredAs)
            << "glyph " << i;
        for (size_t b = g.byteOffset; b < g.byteOffset + g.byteLength; ++b)
            ++coverage[b];
    }
    for (size_t b = 0; b < coverage.size(); ++b)
        EXPECT_EQ(coverage[b], 1) << "byte " << b;
}

INSTANTIATE_TEST_SUITE_P(Table, GlyphOrder, ::testing::ValuesIn(OrderCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(GlyphIterator, LongMixedTextCoversEveryByteOnce)
{
    std::string text;
    // Each of the 20000 pieces is Latin or, for every third i starting at 0, Hebrew with a number.
    // A lone extra byte is appended whenever i is a multiple of 7, so direction changes and
    // malformed bytes recur all through the text.
    for (int i = 0; i < 20000; ++i)
        text += (i % 3 ? "ab " : Alef + Bet + " 12 ") + std::string(i % 7 ? "" : "\xF0");
    const GlyphIterator glyphs(text, TFontBidiMode::fbmAuto);
    std::vector<char> seen(text.size(), 0);
    for (const TGlyphInfo &g : glyphs)
        for (size_t b = g.byteOffset; b < g.byteOffset + g.byteLength; ++b)
            ASSERT_EQ(seen[b]++, 0);
    EXPECT_TRUE(std::all_of(seen.begin(), seen.end(), [](char s) { return s == 1; }));
}

} // namespace
