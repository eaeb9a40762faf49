#pragma once

#include "BGRABitmap.h"
#include "FPImageHandlers.h"

#include <cstdint>
#include <vector>

struct TMioHeader {
    uint16_t Format = 0;
    uint16_t Width = 0;
    uint16_t Height = 0;
    uint16_t ColourCount = 0;
    uint16_t ChunkCount = 0;
};

TBGRAPixel MioColorToPixel(uint16_t colour);
uint8_t MioAlphaToByte(uint8_t alpha);
uint16_t PixelToMioColor(TBGRAPixel pixel);
uint8_t ByteToMioAlpha(uint8_t alpha);

// BmpMioMap pictures: 16-bit palette colours, an optional 33-level alpha per entry,
// and byte-coded runs split into chunks.
class TBGRAReaderBmpMioMap : public TFPCustomImageReader {
public:
    // The header at the stream's position; `valid` tells whether it is this format's.
    static TMioHeader ReadMioHeader(TStream &stream, bool &valid);
    static std::vector<TBGRAPixel> ReadMioPalette(TStream &stream, int colourCount, bool withAlpha);
    static void DecodeMioChunks(TStream &stream, int chunkCount, const std::vector<TBGRAPixel> &colours,
                                TFPCustomImage &image);

protected:
    bool ProbeImageData(TStream &stream) override;
    void ReadImageData(TStream &stream, TFPCustomImage &image) override;
};
