#pragma once

#include "FPImageHandlers.h"

// Accurate DCT with smooth chroma upsampling, or the fast integer DCT without it.
enum TJPEGReadPerformance { jpBestQuality, jpBestSpeed };

// Settings of readers that decode JPEG data; the load layer switches them for one load.
class JpegReaderSettings {
public:
    virtual ~JpegReaderSettings() = default;
    TJPEGReadPerformance Performance = jpBestQuality;
};

// The class library's JPEG reader over libjpeg: baseline and progressive pictures, grey
// (replicated to red, green and blue), RGB, CMYK and YCCK, into any image.
class TFPReaderJPEG : public TFPCustomImageReader, public JpegReaderSettings {
public:
    // Width and height from the header; (-1, -1) when there is no valid header. The position is kept.
    std::pair<int, int> PeekImageSize(TStream &stream) override;

protected:
    void ReadImageData(TStream &stream, TFPCustomImage &image) override;
    // A JPEG stream starts with the start-of-image marker; the position is kept.
    bool ProbeImageData(TStream &stream) override;
};
