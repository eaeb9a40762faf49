/*
 * Maps TIFF compression codes to display names through a fixed table searched linearly; the same
 * search decides whether a code counts as known.
 */
#include "TiffCompression.h"

#include <algorithm>
#include <iterator>

namespace {

struct CompressionRow {
    uint32_t Code;
    const char *Name;
};

// clang-format off
constexpr CompressionRow CompressionTable[] = {
    {1, "no compression"},
    {2, "CCITT Group 3 1-Dimensional Modified Huffman run length encoding"},
    {3, "CCITT Group 3 fax encoding"},
    {4, "CCITT Group 4 fax encoding"},
    {5, "LZW"},
    {6, "JPEG old style"},
    {7, "JPEG"},
    {8, "Deflate Adobe style"},
    {9, "RFC2301 JBIG white/black"},
    {10, "RFC2301 JBIG color"},
    {32766, "NeXT"},
    {32771, "CCITTRLEW"},
    {32773, "PackBits"},
    {32809, "THUNDERSCAN"},
    {32895, "IT8CTPAD"},
    {32896, "IT8LW"},
    {32897, "IT8MP"},
    {32898, "IT8BL"},
    {32908, "PIXARFILM"},
    {32909, "PIXARLOG"},
    {32946, "Deflate ZLib"},
    {32947, "DCS"},
    {34661, "JBIG"},
    {34676, "SGILOG"},
    {34677, "SGILOG24"},
    {34712, "JP2000"},
};
// clang-format on

const CompressionRow *FindCompression(uint32_t compression)
{
    // A straight scan suffices for a table of this size; the first row with a matching code wins.
    const auto found = std::find_if(std::begin(CompressionTable), std::end(CompressionTable),
                                    [compression](const CompressionRow &row) { return row.Code == compression; });
    return found == std::end(CompressionTable) ? nullptr : found;
}

} // namespace

bool IsKnownTiffCompression(uint32_t compression)
{
    return FindCompression(compression) != nullptr;
}

std::string TiffCompressionName(uint32_t compression)
{
    const CompressionRow *row = FindCompression(compression);
    // Codes missing from the table get their number in the text, e.g. 99 gives "unknown(99)". The
    // ternary converts the table's C string to std::string.
    return row ? row->Name : "unknown(" + std::to_string(compression) + ")";
}
