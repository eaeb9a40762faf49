#pragma once

#include <cstddef>
#include <string_view>

// How far into a stream the root element of an SVG drawing is looked for: far enough for the
// comments, declarations and DOCTYPE that drawing programs write before it.
constexpr size_t SvgPrologueLimit = 4096;

// Whether the text (the first SvgPrologueLimit bytes of a stream, or all of a shorter one) starts
// an SVG drawing: after an optional UTF-8 byte-order mark, blanks, comments, processing
// instructions and a DOCTYPE, the first element is "svg", its name ended within the text.
bool StartsAsSvgDocument(std::string_view head);
