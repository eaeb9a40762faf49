/*
 * Converts between the chunk-type enum and the four-letter chunk codes through one shared table,
 * and checks IHDR colour type and bit depth pairs.
 */
#include "BGRAPNGComn.h"

namespace {

struct ChunkName {
    TChunkTypes type;
    TChunkCode code;
};

// The table holds 24 rows and is searched linearly in both directions. Its order does not matter,
// because each type appears in only one row.
constexpr ChunkName ChunkNames[] = {
    {ctIHDR, {'I', 'H', 'D', 'R'}}, {ctcHRM, {'c', 'H', 'R', 'M'}}, {ctgAMA, {'g', 'A', 'M', 'A'}},
    {ctsBIT, {'s', 'B', 'I', 'T'}}, {ctPLTE, {'P', 'L', 'T', 'E'}}, {ctbKGD, {'b', 'K', 'G', 'D'}},
    {cthIST, {'h', 'I', 'S', 'T'}}, {cttRNS, {'t', 'R', 'N', 'S'}}, {ctoFFs, {'o', 'F', 'F', 's'}},
    {ctpHYs, {'p', 'H', 'Y', 's'}}, {ctIDAT, {'I', 'D', 'A', 'T'}}, {cttIME, {'t', 'I', 'M', 'E'}},
    {ctsCAL, {'s', 'C', 'A', 'L'}}, {cttEXt, {'t', 'E', 'X', 't'}}, {ctzTXt, {'z', 'T', 'X', 't'}},
    {ctIEND, {'I', 'E', 'N', 'D'}}, {ctsRGB, {'s', 'R', 'G', 'B'}}, {ctiCCP, {'i', 'C', 'C', 'P'}},
    {ctiTXt, {'i', 'T', 'X', 't'}}, {ctsPLT, {'s', 'P', 'L', 'T'}}, {ctUnknown, {'U', 'n', 'k', 'n'}},
    {ctacTL, {'a', 'c', 'T', 'L'}}, {ctfcTL, {'f', 'c', 'T', 'L'}}, {ctfdAT, {'f', 'd', 'A', 'T'}},
};

} // namespace

TChunkTypes ChunkTypeFromCode(const TChunkCode &code)
{
    // The ctUnknown row is skipped, so only the real chunk letters can match. Any other four
    // letters fall through to ctUnknown.
    for (const auto &name : ChunkNames)
        if (name.type != ctUnknown && name.code == code)
            return name.type;
    return ctUnknown;
}

// The parameter is an int, so callers can pass numbers between the table's values; 21 to 127, for
// example, reach the throw.
std::string ChunkTypeCode(int chunkType)
{
    for (const auto &name : ChunkNames)
        if (name.type == chunkType)
            return std::string(name.code.begin(), name.code.end());
    throw PNGImageException("Unknown chunk type");
}

bool IsValidColorTypeAndDepth(uint8_t colorType, uint8_t bitDepth)
{
    // For example, palette with 16 bits gives false, RGB with 8 gives true, and colour type 1
    // gives false.
    switch (colorType) {
    case pcGrey:
        return bitDepth == 1 || bitDepth == 2 || bitDepth == 4 || bitDepth == 8 || bitDepth == 16;
    case pcPalette:
        return bitDepth == 1 || bitDepth == 2 || bitDepth == 4 || bitDepth == 8;
    case pcRGB:
    case pcGreyAlpha:
    case pcRGBA:
        return bitDepth == 8 || bitDepth == 16;
    default:
        return false;
    }
}
