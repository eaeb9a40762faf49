/*
 * Reads the fuzzer's bytes as a PCX image into a bitmap. Exception is a valid outcome.
 */
#include "BGRABitmap.h"
#include "BGRAReadPCX.h"
#include "Exceptions.h"
#include "RegisterFormats.h"

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // Registration is called on every input, not once.
    RegisterImageFormats();
    TMemoryStream stream(std::vector<uint8_t>(data, data + size));
    TBGRABitmap bitmap;
    try {
        TBGRAReaderPCX().ReadImage(&stream, &bitmap);
    } catch (const Exception &) {
    }
    return 0;
}
