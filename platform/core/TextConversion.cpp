/*
 * Converts text between UTF-8, UTF-16 and eight-bit text of unknown encoding, and carries
 * file-name bytes through UTF-16 so they can be restored. DecodeUtf8 is the one strict decoder.
 * IsValidUtf8, EightBitTextToUtf8 and DecodeToUtf16 all walk text with it and differ only in what
 * they do with a byte it refuses. Utf8ToUtf16 turns such a byte into U+FFFD, while
 * FileNameBytesToUtf16 turns it into a unit that FileNameUtf16ToBytes turns back. FileNameAsShown
 * then masks those units and the marked characters in place.
 */
#include "TextConversion.h"

#include <cstdint>

namespace {

constexpr char32_t ReplacementCharacter = 0xFFFD;
// DecodeUtf8 accepts every byte below 0x80, so only bytes 0x80..0xFF are escaped, giving
// U+DC80..U+DCFF. These are low surrogates that strict decoding never yields on its own.
constexpr char16_t EscapedByteBase = 0xDC00; // + byte 0x80..0xFF

void AppendUtf16(std::u16string &out, char32_t c)
{
    // Surrogate pair, e.g. U+1F600: 0xF600 >> 10 = 0x3D gives D83D, and 0xF600 & 0x3FF = 0x200
    // gives DE00.
    if (c >= 0x10000) {
        c -= 0x10000;
        out += static_cast<char16_t>(0xD800 + (c >> 10));
        out += static_cast<char16_t>(0xDC00 + (c & 0x3FF));
    } else {
        out += static_cast<char16_t>(c);
    }
}

// The marks, embeddings, overrides and isolates: they steer the direction of the text around them.
bool IsBidirectionalControl(char16_t unit)
{
    return unit == 0x200E || unit == 0x200F || unit == 0x061C || (unit >= 0x202A && unit <= 0x202E) ||
           (unit >= 0x2066 && unit <= 0x2069);
}

bool IsControlCharacter(char16_t unit)
{
    return unit < 0x20 || (unit >= 0x7F && unit <= 0x9F);
}

// Windows-1252 characters of the bytes 80 to 9F; zero marks the bytes the code page leaves unassigned.
constexpr char16_t Windows1252High[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
};

// UTF-8 as UTF-16 code units; each byte of a malformed sequence becomes the unit `unitOfByte` gives it.
template <class TUnitOfByte> std::u16string DecodeToUtf16(std::string_view bytes, TUnitOfByte unitOfByte)
{
    std::u16string out;
    out.reserve(bytes.size());
    for (size_t i = 0; i < bytes.size();) {
        char32_t c = 0;
        if (const size_t length = DecodeUtf8(bytes, i, c)) {
            AppendUtf16(out, c);
            i += length;
        } else {
            // Only one byte is consumed, so the next byte is tried as a lead again: E2 82 41 gives
            // two units, then 'A'.
            out += unitOfByte(static_cast<uint8_t>(bytes[i++]));
        }
    }
    return out;
}

} // namespace

size_t DecodeUtf8(std::string_view bytes, size_t i, char32_t &c)
{
    const auto byte = [&](size_t k) { return static_cast<uint8_t>(bytes[k]); };
    const uint8_t lead = byte(i);
    if (lead < 0x80) {
        c = lead;
        return 1;
    }
    size_t length = 0;
    char32_t minimum = 0;
    // C0 and C1 could only start overlong two-byte forms, and F5 and above would exceed U+10FFFF,
    // so all of them fall to the refusal below.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        c = lead & 0x1F;
        minimum = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        c = lead & 0x0F;
        minimum = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        c = lead & 0x07;
        minimum = 0x10000;
    } else {
        return 0;
    }
    // A sequence cut short by the end of the text is refused rather than read past the end.
    if (bytes.size() - i < length)
        return 0;
    for (size_t k = 1; k < length; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80)
            return 0;
        c = (c << 6) | (byte(i + k) & 0x3F);
    }
    // Caught only after assembly: E0 80 80 yields 0, below 0x800, so it is overlong; ED A0 80
    // yields 0xD800, a surrogate.
    if (c < minimum || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
        return 0;
    return length;
}

void AppendUtf8(std::string &out, char32_t c)
{
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

bool IsValidUtf8(std::string_view bytes)
{
    char32_t c = 0;
    for (size_t i = 0; i < bytes.size();) {
        const size_t length = DecodeUtf8(bytes, i, c);
        if (length == 0)
            return false;
        i += length;
    }
    return true;
}

std::string EightBitTextToUtf8(std::string_view bytes)
{
    if (IsValidUtf8(bytes))
        return std::string(bytes);
    std::string out;
    out.reserve(bytes.size() * 2);
    for (char b : bytes) {
        const auto byte = static_cast<uint8_t>(b);
        char32_t c = byte;
        // Once any sequence is malformed, every byte is reread, including ones that formed valid
        // UTF-8. 0x80 becomes U+20AC and is written as E2 82 AC, while bytes A0..FF keep their own
        // code point.
        if (byte >= 0x80 && byte <= 0x9F && Windows1252High[byte - 0x80] != 0)
            c = Windows1252High[byte - 0x80];
        AppendUtf8(out, c);
    }
    return out;
}

std::string Utf16ToUtf8(std::u16string_view units)
{
    std::string out;
    out.reserve(units.size() * 2);
    for (size_t i = 0; i < units.size(); ++i) {
        const char16_t u = units[i];
        if (u >= 0xD800 && u <= 0xDBFF && i + 1 < units.size() && units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF) {
            // D83D DE00: 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
            AppendUtf8(out, 0x10000 + ((static_cast<char32_t>(u) - 0xD800) << 10) + (units[i + 1] - 0xDC00));
            ++i;
        } else if (u >= 0xD800 && u <= 0xDFFF) {
            // Escaped file-name units land here too, so this path loses them; FileNameUtf16ToBytes
            // restores them instead.
            AppendUtf8(out, ReplacementCharacter);
        } else {
            AppendUtf8(out, u);
        }
    }
    return out;
}

std::u16string Utf8ToUtf16(std::string_view text)
{
    return DecodeToUtf16(text, [](uint8_t) { return static_cast<char16_t>(ReplacementCharacter); });
}

std::u16string FileNameBytesToUtf16(std::string_view bytes)
{
    return DecodeToUtf16(bytes, [](uint8_t byte) { return static_cast<char16_t>(EscapedByteBase + byte); });
}

bool IsEscapedFileNameByte(std::u16string_view units, size_t i)
{
    const char16_t unit = units[i];
    // A low surrogate after a high one completes a character: U+10080 encodes as D800 DC80, which
    // is no escaped byte.
    const bool afterHighSurrogate = i > 0 && units[i - 1] >= 0xD800 && units[i - 1] <= 0xDBFF;
    return unit >= EscapedByteBase + 0x80 && unit <= EscapedByteBase + 0xFF && !afterHighSurrogate;
}

bool IsMarkedInShownName(char16_t unit)
{
    return IsBidirectionalControl(unit) || IsControlCharacter(unit) || unit == 0x2028 || unit == 0x2029;
}

bool IsLineBreak(char16_t unit)
{
    return (unit >= 0x0A && unit <= 0x0D) || unit == 0x85 || unit == 0x2028 || unit == 0x2029;
}

std::u16string FileNameAsShown(std::u16string_view units)
{
    std::u16string shown(units);
    // Replacement is unit for unit, so a surrogate pair stays intact and indices match the name.
    for (size_t i = 0; i < units.size(); ++i)
        if (IsEscapedFileNameByte(units, i) || IsMarkedInShownName(units[i]))
            shown[i] = static_cast<char16_t>(ReplacementCharacter);
    return shown;
}

std::string FileNameBytesAsShown(std::string_view bytes)
{
    // Each byte that is no UTF-8 shows as one U+FFFD, so "a\xFF" becomes "a" followed by EF BF BD.
    return Utf16ToUtf8(FileNameAsShown(FileNameBytesToUtf16(bytes)));
}

std::string FileNameUtf16ToBytes(std::u16string_view units)
{
    std::string bytes;
    size_t runStart = 0;
    for (size_t i = 0; i < units.size(); ++i) {
        if (!IsEscapedFileNameByte(units, i))
            continue;
        // The text before each escaped unit is converted first, then the unit gives back its byte:
        // 'a', DCFF, 'b' yields "a", 0xFF, "b".
        bytes += Utf16ToUtf8(units.substr(runStart, i - runStart));
        bytes += static_cast<char>(units[i] - EscapedByteBase);
        runStart = i + 1;
    }
    // The run after the last escaped unit, or the whole name when none is escaped.
    bytes += Utf16ToUtf8(units.substr(runStart));
    return bytes;
}
