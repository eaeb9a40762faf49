/*
 * Reads JPEG through the base reader at best quality, then copies the header's density into a
 * TBGRABitmap target; other targets get pixels only.
 */
#include "BGRAReadJpeg.h"

#include "BGRABitmap.h"

TBGRAReaderJpeg::TBGRAReaderJpeg()
{
    Performance = TJPEGReadPerformance::jpBestQuality;
}

bool TBGRAReaderJpeg::ProbeImageData(TStream &stream)
{
    StreamPositionGuard keep(stream);
    uint8_t bytes[4] = {};
    // The guard restores the position whether or not four bytes were read.
    return stream.Read(bytes, 4) == 4 && bytes[0] == 0xFF && bytes[1] == 0xD8 && bytes[2] == 0xFF && bytes[3] > 0xBF;
}

void TBGRAReaderJpeg::ReadImageData(TStream &stream, TFPCustomImage &image)
{
    TFPReaderJPEG::ReadImageData(stream, image);
    ApplyJpegDensity(image);
}

void TBGRAReaderJpeg::ApplyJpegDensity(TFPCustomImage &image)
{
    auto *bitmap = dynamic_cast<TBGRABitmap *>(&image);
    if (!bitmap)
        return;
    const TJpegDensity &density = HeaderDensity();
    // Unit 1 gives pixels per inch and 2 pixels per centimetre; any other unit gives no unit,
    // while X and Y are still copied.
    switch (density.Unit) {
    case 1:
        bitmap->ResolutionUnit = TResolutionUnit::ruPixelsPerInch;
        break;
    case 2:
        bitmap->ResolutionUnit = TResolutionUnit::ruPixelsPerCentimeter;
        break;
    default:
        bitmap->ResolutionUnit = TResolutionUnit::ruNone;
        break;
    }
    bitmap->ResolutionX = density.X;
    bitmap->ResolutionY = density.Y;
}
