#pragma once

#include "FPImageHandlers.h"

// AVIF encoder over libavif with fixed settings: 8 bits, YUV 4:4:4, colour quantizer 10
// (of 0-63), lossless alpha, encoder speed 6, one thread per processor core. A picture of more pixels
// than a square just under twice the piece side, or longer than an AV1 frame's 65,536 on a side, is
// encoded as a grid of cells about the piece side square, so the encoder's memory stays that of one
// cell; any other is encoded whole. A grid whose cells would be under 64 pixels on a side is refused
// before encoding.
class TBGRAWriterAvif : public TFPCustomImageWriter {
public:
    static constexpr int ColorQuantizer = 10;
    static constexpr int AlphaQuantizer = 0;
    static constexpr int Speed = 6;
    static constexpr int DefaultPieceSide = 1024;

    explicit TBGRAWriterAvif(int pieceSide = DefaultPieceSide);

protected:
    void InternalWrite(TStream &stream, TFPCustomImage &image) override;

private:
    int pieceSide_;
};
