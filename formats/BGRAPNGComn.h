#pragma once

#include "Exceptions.h"

#include <array>
#include <cstdint>
#include <string>

// Failures of the PNG reader.
class PNGImageException : public FPImageException {
public:
    using FPImageException::FPImageException;
};

inline constexpr std::array<uint8_t, 8> PngSignature{0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};

// The chunk types the reader knows, then the animation chunks at 128 to 130.
enum TChunkTypes : int {
    ctIHDR,
    ctcHRM,
    ctgAMA,
    ctsBIT,
    ctPLTE,
    ctbKGD,
    cthIST,
    cttRNS,
    ctoFFs,
    ctpHYs,
    ctIDAT,
    cttIME,
    ctsCAL,
    cttEXt,
    ctzTXt,
    ctIEND,
    ctsRGB,
    ctiCCP,
    ctiTXt,
    ctsPLT,
    ctUnknown,
    ctacTL = 128,
    ctfcTL,
    ctfdAT
};

using TChunkCode = std::array<char, 4>;

// The type for four chunk letters; letters the reader does not know give ctUnknown.
TChunkTypes ChunkTypeFromCode(const TChunkCode &code);
// The four-letter code of a type ("Unkn" for ctUnknown); "Unknown chunk type" for numbers outside the table.
std::string ChunkTypeCode(int chunkType);

// Critical chunks start with an upper-case letter; a decoder must understand them.
inline bool IsCriticalChunk(const TChunkCode &code)
{
    return code[0] >= 'A' && code[0] <= 'Z';
}

// Colour types of the IHDR chunk.
enum TPNGColorType : uint8_t {
    pcGrey = 0,
    pcRGB = 2,
    pcPalette = 3,
    pcGreyAlpha = 4,
    pcRGBA = 6,
};

// True for the colour type and bit depth pairs PNG defines.
bool IsValidColorTypeAndDepth(uint8_t colorType, uint8_t bitDepth);

struct TPNGHeader {
    uint32_t Width = 0;
    uint32_t Height = 0;
    uint8_t BitDepth = 0;
    uint8_t ColorType = 0;
    uint8_t Compression = 0;
    uint8_t Filter = 0;
    uint8_t Interlace = 0;
};

// The fcTL data of one animation frame. The sequence number keeps its bytes as stored.
struct TPNGFrameControl {
    std::array<uint8_t, 4> SequenceNumber{};
    uint32_t Width = 0;
    uint32_t Height = 0;
    uint32_t XOffset = 0;
    uint32_t YOffset = 0;
    uint16_t DelayNumerator = 0;
    uint16_t DelayDenominator = 0;
    uint8_t DisposeOp = 0;
    uint8_t BlendOp = 0;
};

inline constexpr size_t FrameControlSize = 26;
