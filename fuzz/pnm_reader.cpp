/*
 * Reads the bytes as a portable map into a bitmap once the formats are registered. Any
 * std::exception is a valid outcome.
 */
#include "BGRABitmap.h"
#include "FPReadPNM.h"
#include "RegisterFormats.h"

#include <cstddef>
#include <cstdint>
#include <exception>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const bool registered = (RegisterImageFormats(), true);
    (void)registered;
    TMemoryStream stream(std::vector<uint8_t>(data, data + size));
    TBGRABitmap bitmap;
    try {
        TFPReaderPNM().ReadImage(&stream, &bitmap);
    } catch (const std::exception &) {
    }
    return 0;
}
