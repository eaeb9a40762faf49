#include "TextConversion.h"

#include <gtest/gtest.h>

namespace {

TEST(TextConversion, EightBitTextIsUtf8WhenValidElseWindows1252)
{
    const std::pair<std::string, std::string> cases[] = {
        {"plain", "plain"},
        {"\xE9", "é"},
        {"\x80", "€"},
        {"caf\xE9 \x80 5", "café € 5"},
        {"\x9F", "Ÿ"},
        // The five bytes Windows-1252 leaves unassigned keep their Latin-1 meaning.
        {"\x81\x8D\x8F\x90\x9D", "\u0081\u008D\u008F\u0090\u009D"},
        {"caf\xC3\xA9", "café"},
        // One invalid sequence makes the whole text Windows-1252.
        {"\xC3\xA9\xE9", "Ã©é"},
        {"\xC0\xAF", "À¯"},           // overlong form of "/"
        {"\xED\xA0\x80", "í\u00A0€"}, // an encoded surrogate
        {"", ""},
    };
    for (const auto &[bytes, expected] : cases)
        EXPECT_EQ(EightBitTextToUtf8(bytes), expected) << bytes;
}

TEST(TextConversion, Utf16ReplacesUnpairedSurrogates)
{
    const std::pair<std::u16string, std::string> cases[] = {
        {u"Grüße", "Grüße"},
        {{0xD83D, 0xDE00}, "\U0001F600"},
        {{0xD800}, "\uFFFD"},
        {{0xDC00, u'A'}, "\uFFFDA"},
        {{0xD800, 0xD800, 0xDC00}, "\uFFFD\U00010000"},
        {{u'A', 0, u'B'}, std::string("A\0B", 3)},
    };
    for (const auto &[units, expected] : cases)
        EXPECT_EQ(Utf16ToUtf8(units), expected);
}

TEST(TextConversion, Utf8ToUtf16RoundTripsAndReplacesMalformedBytes)
{
    for (const char *text : {"", "abc", "Grüße", "€", "\U0001F600"})
        EXPECT_EQ(Utf16ToUtf8(Utf8ToUtf16(text)), text);
    EXPECT_EQ(Utf8ToUtf16("a\xFF"
                          "b"),
              (std::u16string{u'a', 0xFFFD, u'b'}));
    EXPECT_EQ(Utf8ToUtf16("\xE2\x82"), (std::u16string{0xFFFD, 0xFFFD}));
}

// Names from archives of older systems: what is no UTF-8 travels one unit per byte and comes back as that byte.
TEST(TextConversion, FileNamesKeepTheirBytesThroughUtf16)
{
    struct Case {
        std::string bytes;
        std::u16string units;
        std::u16string shown;
    };
    const Case cases[] = {
        {"plain.jpg", u"plain.jpg", u"plain.jpg"},
        {"\xc3\xa9t\xc3\xa9", u"\u00e9t\u00e9", u"\u00e9t\u00e9"},
        {"a\xff\xfe.jpg", u"a\xdcff\xdcfe.jpg", u"a\ufffd\ufffd.jpg"},
        // A truncated sequence, an overlong form and an encoded surrogate are bytes too.
        {"\xc3.\xc0\xaf\xed\xa0\x80", u"\xdcc3.\xdcc0\xdcaf\xdced\xdca0\xdc80",
         u"\ufffd.\ufffd\ufffd\ufffd\ufffd\ufffd"},
        {"\xf0\x9f\x98\x80", u"\xd83d\xde00", u"\xd83d\xde00"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.bytes);
        EXPECT_EQ(FileNameBytesToUtf16(c.bytes), c.units);
        EXPECT_EQ(FileNameUtf16ToBytes(c.units), c.bytes);
        EXPECT_EQ(FileNameAsShown(c.units), c.shown);
    }
    // A low surrogate in that range after a high one is part of a character, not a byte.
    EXPECT_EQ(FileNameUtf16ToBytes(u"\xd83f\xdcff"), "\xf0\x9f\xb3\xbf");
}

// A bidirectional control reorders the name and the text after it unseen: "a<RLO>gnp.cb" read as "abc.png". Each
// shows as a mark, as a byte that is no UTF-8 does, while the name keeps its bytes for everything done with it.
TEST(TextConversion, BidirectionalControlsInNamesShowAsMarks)
{
    struct Case {
        const char *what;
        char16_t control;
        bool marked;
    };
    const Case cases[] = {
        {"left-to-right mark", 0x200E, true},
        {"right-to-left mark", 0x200F, true},
        {"Arabic letter mark", 0x061C, true},
        {"left-to-right embedding", 0x202A, true},
        {"right-to-left embedding", 0x202B, true},
        {"pop directional formatting", 0x202C, true},
        {"left-to-right override", 0x202D, true},
        {"right-to-left override", 0x202E, true},
        {"left-to-right isolate", 0x2066, true},
        {"right-to-left isolate", 0x2067, true},
        {"first strong isolate", 0x2068, true},
        {"pop directional isolate", 0x2069, true},
        // Their neighbours steer nothing and keep their places.
        {"zero width joiner", 0x200D, false},
        {"narrow no-break space", 0x202F, false},
        {"invisible times", 0x2062, false},
        {"Arabic letter alef", 0x0627, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const std::u16string name = std::u16string(u"a") + c.control + u"gnp.cb";
        const std::u16string shown = std::u16string(u"a") + (c.marked ? u'\xfffd' : c.control) + u"gnp.cb";
        EXPECT_EQ(FileNameAsShown(name), shown);
        const std::string bytes = Utf16ToUtf8(name);
        EXPECT_EQ(FileNameUtf16ToBytes(FileNameBytesToUtf16(bytes)), bytes);
        EXPECT_EQ(FileNameBytesAsShown(bytes), Utf16ToUtf8(shown));
    }
    EXPECT_EQ(FileNameBytesAsShown("bad\xe2\x80\xae\xff.png"), "bad\xef\xbf\xbd\xef\xbf\xbd.png");
}

} // namespace
