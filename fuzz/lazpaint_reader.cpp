// The LazPaint reader on any bytes. The last byte also decides whether a thumbnail is wanted; it stays
// part of the input, so the sample files of tests/data decode as they are.
#include "BGRAReadLzp.h"
#include "FuzzReader.h"

namespace {

bool wantThumbnail = false;

class FuzzedLazPaintReader : public TBGRAReaderLazPaint {
public:
    FuzzedLazPaintReader() { WantThumbnail = wantThumbnail; }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    wantThumbnail = size > 0 && (data[size - 1] & 1);
    return FuzzReader<FuzzedLazPaintReader>(data, size);
}
