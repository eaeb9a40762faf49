#include "BGRABitmap.h"
#include "BGRAReadJpeg.h"
#include "Exceptions.h"
#include "RegisterFormats.h"
#include "Streams.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const bool registered = (RegisterImageFormats(), true);
    (void)registered;
    TMemoryStream stream;
    stream.WriteBuffer(data, static_cast<int64_t>(size));
    stream.SetPosition(0);
    TBGRAReaderJpeg reader;
    // Headers may announce pictures of a gigabyte that take seconds to fill with nothing; the search is for faults.
    const auto [width, height] = reader.PeekImageSize(stream);
    if (int64_t{width} * height > (int64_t{1} << 22))
        return 0;
    reader.Performance = size % 2 ? TJPEGReadPerformance::jpBestSpeed : TJPEGReadPerformance::jpBestQuality;
    TBGRABitmap bitmap;
    try {
        reader.ReadImage(&stream, &bitmap);
    } catch (const Exception &) {
    }
    return 0;
}
