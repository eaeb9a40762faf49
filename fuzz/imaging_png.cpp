#include "ImagingFuzz.h"
#include "ImagingNetworkGraphics.h"

// The imaging kit's PNG, MNG and JNG classes: chunk reading, frame decoding, JNG colour and
// alpha, and animated-PNG composition, for the first image and for all images.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzImagingFormat<Imaging::TPNGFileFormat>(data, size);
    FuzzImagingFormat<Imaging::TMNGFileFormat>(data, size);
    FuzzImagingFormat<Imaging::TJNGFileFormat>(data, size);
    return 0;
}
