#pragma once

// The sets of blank characters the formats define, each named after the set it tests: they differ, and
// a reader that took the wrong one would accept or refuse different files.

// Space, tab, line feed and carriage return: XML's white space, and what separates PNM header fields.
constexpr bool IsXmlWhitespace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// XML's white space and the form feed: the white space of CSS, of SVG path data and of font lists.
constexpr bool IsCssWhitespace(char c)
{
    return IsXmlWhitespace(c) || c == '\f';
}

// The space and every control character below it, which number texts and SVG character data skip.
constexpr bool IsSpaceOrControl(char c)
{
    return static_cast<unsigned char>(c) <= ' ';
}
