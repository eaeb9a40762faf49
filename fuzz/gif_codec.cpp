/*
 * Feeds the bytes to the GIF data loader with INT32_MAX as its second argument. Exception is a
 * valid outcome.
 */
#include "BGRAGifFormat.h"
#include "RegisterFormats.h"

#include <climits>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const bool registered = (RegisterImageFormats(), true);
    (void)registered;
    TMemoryStream stream(std::vector<uint8_t>(data, data + size));
    try {
        LoadGifData(&stream, INT32_MAX);
    } catch (const Exception &) {
    }
    return 0;
}
