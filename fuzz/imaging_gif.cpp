#include "ImagingFuzz.h"
#include "ImagingGif.h"

// The imaging kit's GIF class.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    return FuzzImagingFormat<Imaging::TGIFFileFormat>(data, size);
}
