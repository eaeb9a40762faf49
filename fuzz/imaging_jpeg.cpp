#include "ImagingFuzz.h"
#include "ImagingJpeg.h"

// The imaging kit's JPEG class: probe and decode over libjpeg.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    return FuzzImagingFormat<Imaging::TJpegFileFormat>(data, size);
}
