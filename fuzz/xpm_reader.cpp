/*
 * Feeds any bytes to the XPM reader through a memory stream, registering the formats on every
 * call; the reader's Exception results count as normal outcomes.
 */
#include "BGRABitmap.h"
#include "BGRAReadXPM.h"
#include "Exceptions.h"
#include "RegisterFormats.h"

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    RegisterImageFormats();
    TMemoryStream stream(std::vector<uint8_t>(data, data + size));
    TBGRABitmap bitmap;
    try {
        TBGRAReaderXPM().ReadImage(&stream, &bitmap);
    } catch (const Exception &) {
    }
    return 0;
}
