#include "TextConversion.h"

#include <gtest/gtest.h>

namespace {

// A name copied from a terminal kept its line ending, and "b.png" with a line feed was listed as "b.png" beside
// the real one; a tab or an escape shows as nothing or as a blank. Each control character and line or
// paragraph separator shows as a mark, and the name keeps its bytes for everything done with it.
TEST(ControlCharactersInNames, ShowAsMarksAndLineBreaksAreTold)
{
    struct Case {
        const char *what;
        char16_t unit;
        bool marked;
        bool lineBreak;
    };
    const Case cases[] = {
        {"line feed", 0x0A, true, true},
        {"vertical tab", 0x0B, true, true},
        {"form feed", 0x0C, true, true},
        {"carriage return", 0x0D, true, true},
        {"next line", 0x85, true, true},
        {"line separator", 0x2028, true, true},
        {"paragraph separator", 0x2029, true, true},
        {"tab", 0x09, true, false},
        {"start of heading", 0x01, true, false},
        {"escape", 0x1B, true, false},
        {"unit separator", 0x1F, true, false},
        {"delete", 0x7F, true, false},
        {"padding character", 0x80, true, false},
        {"application program command", 0x9F, true, false},
        {"right-to-left override", 0x202E, true, false},
        // Their neighbours are characters of their own and keep their places.
        {"space", 0x20, false, false},
        {"tilde", 0x7E, false, false},
        {"no-break space", 0xA0, false, false},
        {"zero width joiner", 0x200D, false, false},
        {"ideographic space", 0x3000, false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(IsMarkedInShownName(c.unit), c.marked);
        EXPECT_EQ(IsLineBreak(c.unit), c.lineBreak);
        const std::u16string name = std::u16string(u"b.png") + c.unit;
        const std::u16string shown = std::u16string(u"b.png") + (c.marked ? u'\xfffd' : c.unit);
        EXPECT_EQ(FileNameAsShown(name), shown);
        const std::string bytes = Utf16ToUtf8(name);
        EXPECT_EQ(FileNameUtf16ToBytes(FileNameBytesToUtf16(bytes)), bytes);
        EXPECT_EQ(FileNameBytesAsShown(bytes), Utf16ToUtf8(shown));
    }
}

} // namespace
