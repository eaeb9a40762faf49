// The OpenRaster reader on any bytes, taken as a ZIP archive.
#include "BGRAOpenRaster.h"
#include "FuzzReader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    return FuzzReader<TFPReaderOpenRaster>(data, size);
}
