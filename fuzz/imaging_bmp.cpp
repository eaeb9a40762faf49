#include "ImagingBitmap.h"
#include "ImagingFuzz.h"

// The imaging kit's Windows bitmap class.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    return FuzzImagingFormat<Imaging::TBitmapFileFormat>(data, size);
}
