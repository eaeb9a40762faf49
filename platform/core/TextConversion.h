#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// Conversions of texts from files into the program's UTF-8. None of them fails:
// what cannot be decoded becomes a replacement character or a Latin-1 letter.

bool IsValidUtf8(std::string_view bytes);

// Decodes one well-formed UTF-8 sequence at `i` (no overlong forms, no surrogates,
// nothing above U+10FFFF); returns its length, or 0 when the bytes there are malformed.
size_t DecodeUtf8(std::string_view bytes, size_t i, char32_t &c);

// Appends the UTF-8 bytes of one code point.
void AppendUtf8(std::string &out, char32_t c);

// Eight-bit text of unknown encoding: kept when it is valid UTF-8, otherwise read
// as Windows-1252 (its five unassigned bytes 81, 8D, 8F, 90, 9D taken as Latin-1).
std::string EightBitTextToUtf8(std::string_view bytes);

// UTF-16 code units; an unpaired surrogate becomes U+FFFD.
std::string Utf16ToUtf8(std::u16string_view units);

// UTF-8 text as UTF-16 code units; every byte of a malformed sequence becomes U+FFFD.
std::u16string Utf8ToUtf16(std::string_view text);

// File names as the file system holds them, as UTF-16 for the windows: what is UTF-8 decodes as text, and
// each byte that is no UTF-8 travels as one unit U+DC80..U+DCFF, so that the name turns back into its own
// bytes (names from archives of older systems).
std::u16string FileNameBytesToUtf16(std::string_view bytes);
// The name's own bytes again.
std::string FileNameUtf16ToBytes(std::u16string_view units);
// True for the characters a name on the screen shows as marks: each bidirectional control (U+200E, U+200F,
// U+061C, U+202A..U+202E, U+2066..U+2069), which would otherwise reorder the name and the text after it unseen
// (a "gnp.cb" turned into "bc.png"), and each control character (U+0000..U+001F, U+007F..U+009F, line breaks and
// tabs among them) and line or paragraph separator (U+2028, U+2029), which shows as nothing or ends the line
// (a "b.png" and a line break read as "b.png"); either way one name would read as another.
bool IsMarkedInShownName(char16_t unit);
// True for the characters that end a line: line feed, vertical tab, form feed, carriage return, next line and
// the line and paragraph separators.
bool IsLineBreak(char16_t unit);
// The name as the screen shows it: each unit that stands for a byte becomes U+FFFD, and so does each character
// IsMarkedInShownName marks; every other unit keeps its place, so the shown name is as long as the name.
std::u16string FileNameAsShown(std::u16string_view units);
// The same for a name given by its own bytes, as UTF-8, for the messages that name a file.
std::string FileNameBytesAsShown(std::string_view bytes);
// True when the unit at `i` stands for a byte of a name that is no UTF-8 (a low surrogate after a high
// one belongs to a character instead).
bool IsEscapedFileNameByte(std::u16string_view units, size_t i);
