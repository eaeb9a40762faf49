#include "ImagingDds.h"
#include "ImagingFuzz.h"

// The imaging kit's DDS class, its block decoders included (every surface is converted).
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    return FuzzImagingFormat<Imaging::TDDSFileFormat>(data, size);
}
