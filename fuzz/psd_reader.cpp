/*
 * Runs the PSD reader on the fuzzer's bytes through FuzzReader.
 */
#include "BGRAReadPSD.h"
#include "FuzzReader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    return FuzzReader<TBGRAReaderPSD>(data, size);
}
