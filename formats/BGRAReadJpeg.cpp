#include "BGRAReadJpeg.h"

#include "BGRABitmap.h"
#include "Exceptions.h"
#include "JpegDecompressor.h"

TBGRAReaderJpeg::TBGRAReaderJpeg()
{
    Performance = TJPEGReadPerformance::jpBestQuality;
}

bool TBGRAReaderJpeg::ProbeImageData(TStream &stream)
{
    StreamPositionGuard keep(stream);
    uint8_t bytes[4] = {};
    return stream.Read(bytes, 4) == 4 && bytes[0] == 0xFF && bytes[1] == 0xD8 && bytes[2] == 0xFF && bytes[3] > 0xBF;
}

void TBGRAReaderJpeg::ReadImageData(TStream &stream, TFPCustomImage &image)
{
    const int64_t pictureStart = stream.Position();
    TFPReaderJPEG::ReadImageData(stream, image);
    if (stream.Size() <= 0)
        return;
    ReadDensity(stream, pictureStart);
    ApplyJpegDensity(image);
}

void TBGRAReaderJpeg::ReadDensity(TStream &stream, int64_t pictureStart)
{
    // The pixels are already stored; a second, header-only pass picks up the JFIF density.
    // The header is read again from where the picture began, not from the stream's first byte,
    // so a picture embedded in a larger stream gets its own density.
    StreamPositionGuard keep(stream);
    stream.SetPosition(pictureStart);
    try {
        JpegDecompressor jpeg(stream);
        jpeg.ReadHeader();
        densityUnit_ = jpeg.Info().density_unit;
        densityX_ = jpeg.Info().X_density;
        densityY_ = jpeg.Info().Y_density;
    } catch (const Exception &) {
        throw Exception("JPEG error");
    }
}

void TBGRAReaderJpeg::ApplyJpegDensity(TFPCustomImage &image)
{
    auto *bitmap = dynamic_cast<TBGRABitmap *>(&image);
    if (!bitmap)
        return;
    switch (densityUnit_) {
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
    bitmap->ResolutionX = densityX_;
    bitmap->ResolutionY = densityY_;
}
