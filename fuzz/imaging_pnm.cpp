#include "ImagingFuzz.h"
#include "ImagingPortableMaps.h"

// The imaging kit's portable map classes: bitmaps, grey, pixel, arbitrary and float maps.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzImagingFormat<Imaging::TPBMFileFormat>(data, size);
    FuzzImagingFormat<Imaging::TPGMFileFormat>(data, size);
    FuzzImagingFormat<Imaging::TPPMFileFormat>(data, size);
    FuzzImagingFormat<Imaging::TPAMFileFormat>(data, size);
    FuzzImagingFormat<Imaging::TPFMFileFormat>(data, size);
    return 0;
}
