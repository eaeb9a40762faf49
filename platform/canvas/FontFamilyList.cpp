/*
 * Parses CSS font-family values into names and writes name lists back as values that the parser
 * reads the same way. ParseFontFamilyList reads the value once from left to right. It splits at
 * commas outside quotes, unescapes quoted names and collapses blanks inside unquoted ones. An
 * unquoted name that matches a generic keyword, in any case, is stored lowercased and marked
 * generic. JoinFontFamilyList leaves generic entries and plain runs of identifiers bare, and
 * quotes every other name with backslash escapes.
 */
#include "FontFamilyList.h"

#include "AsciiBlanks.h"
#include "AsciiCase.h"

#include <algorithm>
#include <array>

namespace {

// IsGenericFontFamilyKeyword lowercases the name before comparing it with these entries, so the
// entries must stay lowercase.
constexpr std::array<std::string_view, 5> GenericKeywords = {"serif", "sans-serif", "monospace", "cursive", "fantasy"};

bool IsNameStart(unsigned char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c >= 0x80;
}

bool IsNameChar(unsigned char c)
{
    return IsNameStart(c) || (c >= '0' && c <= '9') || c == '-';
}

// A CSS identifier: a name start, or "-" and then a name start or another "-", then name
// characters.
bool IsIdentifier(std::string_view word)
{
    size_t i = 0;
    if (i < word.size() && word[i] == '-')
        ++i;
    if (i >= word.size())
        return false;
    // A second "-" is allowed only straight after a leading one, so "--x" passes. "-1" fails
    // because '1' is no name start, and a lone "-" already fails the size check above.
    if (!IsNameStart(static_cast<unsigned char>(word[i])) && !(i == 1 && word[i] == '-'))
        return false;
    return std::all_of(word.begin() + static_cast<std::ptrdiff_t>(i) + 1, word.end(),
                       [](char c) { return IsNameChar(static_cast<unsigned char>(c)); });
}

bool IsRunOfIdentifiers(std::string_view name)
{
    if (name.empty())
        return false;
    size_t start = 0;
    // Using <= also checks the empty word after a trailing blank. For "Times ", "Times" passes,
    // then start is 6, find gives npos, and the empty word fails. The name is therefore quoted,
    // and a double blank is quoted the same way.
    while (start <= name.size()) {
        const size_t end = std::min(name.find(' ', start), name.size());
        if (!IsIdentifier(name.substr(start, end - start)))
            return false;
        start = end + 1;
    }
    return true;
}

} // namespace

bool IsGenericFontFamilyKeyword(std::string_view name)
{
    const std::string lower = AsciiLowerCase(name);
    return std::find(GenericKeywords.begin(), GenericKeywords.end(), lower) != GenericKeywords.end();
}

std::vector<TFontFamilyName> ParseFontFamilyList(std::string_view value)
{
    std::vector<TFontFamilyName> names;
    size_t i = 0;
    while (i < value.size()) {
        while (i < value.size() && IsCssWhitespace(value[i]))
            ++i;
        if (i >= value.size())
            break;
        if (value[i] == '"' || value[i] == '\'') {
            const char quote = value[i++];
            std::string name;
            // A backslash makes the next character literal. A backslash that is the last character
            // of the value is kept as itself.
            while (i < value.size() && value[i] != quote) {
                if (value[i] == '\\' && i + 1 < value.size())
                    ++i;
                name += value[i++];
            }
            ++i; // the closing quote; an unclosed one ends at the end of the value, as CSS does
            if (!name.empty())
                names.push_back({std::move(name), false});
            // Anything between the quote and the next comma is not part of a family name.
            while (i < value.size() && value[i] != ',')
                ++i;
        } else {
            std::string name;
            // The flag is set only once text exists, and a blank is written only before a
            // following non-blank. Leading and trailing blanks therefore vanish: "  Times   New  "
            // becomes "Times New".
            bool pendingBlank = false;
            for (; i < value.size() && value[i] != ','; ++i) {
                if (IsCssWhitespace(value[i])) {
                    pendingBlank = !name.empty();
                    continue;
                }
                if (pendingBlank)
                    name += ' ';
                pendingBlank = false;
                name += value[i];
            }
            if (!name.empty()) {
                // A keyword in any case counts as generic. For example, "SERIF" is stored as
                // "serif" with generic set to true.
                const bool generic = IsGenericFontFamilyKeyword(name);
                names.push_back({generic ? AsciiLowerCase(name) : std::move(name), generic});
            }
        }
        if (i < value.size() && value[i] == ',')
            ++i;
    }
    return names;
}

std::string JoinFontFamilyList(const std::vector<TFontFamilyName> &names)
{
    std::string value;
    for (const TFontFamilyName &item : names) {
        if (item.name.empty())
            continue;
        if (!value.empty())
            value += ", ";
        // A non-generic name that spells a keyword, such as a quoted 'Serif', is quoted so that it
        // does not read back as a generic family.
        if (item.generic || (IsRunOfIdentifiers(item.name) && !IsGenericFontFamilyKeyword(item.name))) {
            value += item.name;
            continue;
        }
        value += '"';
        for (char c : item.name) {
            if (c == '"' || c == '\\')
                value += '\\';
            value += c;
        }
        value += '"';
    }
    return value;
}
