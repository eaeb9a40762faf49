/*
 * Decodes a JPEG held in memory into a bitmap, resamples it to the asked longer side and encodes
 * the result into a new byte vector.
 */
#include "JpegScaler.h"

#include "BGRABitmap.h"
#include "BGRAResample.h"
#include "CheckedSize.h"
#include "FPReadJPEG.h"
#include "FPWriteJPEG.h"
#include "Streams.h"

#include <algorithm>
#include <cmath>

std::vector<uint8_t> ScaleJpegBytes(const std::vector<uint8_t> &jpeg, int size)
{
    size = std::max(size, 1);
    CheckedSize::RequireImageSize(size, size);
    TMemoryStream source(jpeg);
    TBGRABitmap decoded;
    TFPReaderJPEG().ReadImage(&source, &decoded);

    const double longSide = std::max(decoded.Width(), decoded.Height());
    // For a 4000x3000 image and size 800, longSide is 4000, so width is 800 and height
    // lround(600.0) = 600; a very thin side still keeps one pixel.
    const int width = std::max(1, static_cast<int>(std::lround(decoded.Width() * size / longSide)));
    const int height = std::max(1, static_cast<int>(std::lround(decoded.Height() * size / longSide)));
    TBGRABitmap scaled = FineResample(decoded, width, height);

    TMemoryStream target;
    TFPWriterJPEG().WriteImage(&target, &scaled);
    return target.Bytes();
}
