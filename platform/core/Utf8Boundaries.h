#pragma once

#include <algorithm>
#include <cstddef>
#include <string_view>

// Character boundaries in UTF-8 text, found from the bytes alone without decoding: a byte 10xxxxxx
// continues a character, every other byte starts one. Malformed text counts each stray byte as its own.

constexpr bool IsUtf8ContinuationByte(char c)
{
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

inline size_t CountCodePoints(std::string_view text)
{
    return static_cast<size_t>(
        std::count_if(text.begin(), text.end(), [](char c) { return !IsUtf8ContinuationByte(c); }));
}

// The start of the character that holds byte `at`, so that cutting the text there leaves no partial
// character; `at` itself when it is a boundary or lies past the end.
inline size_t CharacterStartAtOrBefore(std::string_view text, size_t at)
{
    while (at > 0 && at < text.size() && IsUtf8ContinuationByte(text[at]))
        --at;
    return at;
}
