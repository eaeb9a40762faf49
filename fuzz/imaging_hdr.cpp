#include "ImagingFuzz.h"
#include "ImagingRadiance.h"

// The imaging kit's Radiance HDR class.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    return FuzzImagingFormat<Imaging::THdrFileFormat>(data, size);
}
