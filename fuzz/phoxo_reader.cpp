// The PhoXo reader on any bytes.
#include "BGRAPhoxo.h"
#include "FuzzReader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    return FuzzReader<TBGRAReaderOXO>(data, size);
}
