#pragma once

#include "FPImageHandlers.h"

#include <cstdint>

// Accurate DCT with smooth chroma upsampling, or the fast integer DCT without it.
enum TJPEGReadPerformance { jpBestQuality, jpBestSpeed };

// Settings of readers that decode JPEG data; the load layer switches them for one load.
class JpegReaderSettings {
public:
    virtual ~JpegReaderSettings() = default;
    TJPEGReadPerformance Performance = jpBestQuality;
    // A box the picture will be fitted into (without enlarging). When set, the picture is decoded at the
    // smallest of libjpeg's reduced sizes (1/8, 1/4, 1/2) that still covers what the box shows of it;
    // empty (the default) decodes at full size.
    int CoverBoxWidth = 0;
    int CoverBoxHeight = 0;
};

// The denominator (1, 2, 4 or 8) of the smallest reduced size of a width x height JPEG that still
// covers the picture fitted into a box of boxWidth x boxHeight; 1 for an empty box.
int JpegScaleDenominatorToCover(int width, int height, int boxWidth, int boxHeight);

// The pixel density a JFIF header gives: per inch (unit 1), per centimetre (unit 2) or only an aspect ratio (0).
struct TJpegDensity {
    uint8_t Unit = 0;
    uint16_t X = 1;
    uint16_t Y = 1;
};

// The class library's JPEG reader over libjpeg: baseline and progressive pictures, grey
// (replicated to red, green and blue), RGB, CMYK and YCCK, into any image.
class TFPReaderJPEG : public TFPCustomImageReader, public JpegReaderSettings {
public:
    // Width and height from the header; (-1, -1) when there is no valid header. The position is kept.
    std::pair<int, int> PeekImageSize(TStream &stream) override;

protected:
    void ReadImageData(TStream &stream, TFPCustomImage &image) override;
    // The density in the header of the picture read last.
    const TJpegDensity &HeaderDensity() const { return headerDensity_; }
    // A JPEG stream starts with the start-of-image marker; the position is kept.
    bool ProbeImageData(TStream &stream) override;

private:
    TJpegDensity headerDensity_;
};
