// The Paint.NET reader on any bytes: header, object graph, layer blocks and flattening.
#include "BGRAPaintNet.h"
#include "FuzzReader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    return FuzzReader<TFPReaderPaintDotNet>(data, size);
}
