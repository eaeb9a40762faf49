#include "BGRABitmap.h"
#include "SvgImageReader.h"

#include <cstddef>
#include <cstdint>
#include <exception>

// The bytes through the SVG reader of the format registry: the quick size query, then, for drawings
// of at most a megapixel (larger ones only spend the fuzzer's time filling pixels), the full read
// and a draft.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    TMemoryStream stream;
    stream.WriteBuffer(data, static_cast<int64_t>(size));
    TFPReaderSVG reader;
    try {
        stream.SetPosition(0);
        const TQuickImageInfo info = reader.PeekImageInfo(stream);
        if (static_cast<int64_t>(info.Width) * info.Height > 1'000'000)
            return 0;
        stream.SetPosition(0);
        TBGRABitmap bitmap;
        reader.ReadImage(&stream, &bitmap);
        stream.SetPosition(0);
        int naturalWidth = 0, naturalHeight = 0;
        reader.DecodeDraftBitmap(stream, 16, 16, naturalWidth, naturalHeight);
    } catch (const std::exception &) {
    }
    return 0;
}
