#include "ImagingFuzz.h"
#include "ImagingTarga.h"

// The imaging kit's Targa class.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    return FuzzImagingFormat<Imaging::TTargaFileFormat>(data, size);
}
