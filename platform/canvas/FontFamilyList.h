#pragma once

#include <string>
#include <string_view>
#include <vector>

// One item of a CSS font-family list. A generic family (serif, sans-serif, monospace, cursive,
// fantasy) is one only when written without quotes: a quoted 'serif' names a family called so.
struct TFontFamilyName {
    std::string name;
    bool generic = false;
    bool operator==(const TFontFamilyName &) const = default;
};

bool IsGenericFontFamilyKeyword(std::string_view name);

// Splits a font-family value at its commas. Quoted names keep their text; an unquoted name is
// a run of words whose inner blanks collapse to one; empty items are dropped.
std::vector<TFontFamilyName> ParseFontFamilyList(std::string_view value);

// The value that reads back to `names`: generic families bare, other names quoted when they
// are not a run of identifiers or would read as a generic family.
std::string JoinFontFamilyList(const std::vector<TFontFamilyName> &names);
