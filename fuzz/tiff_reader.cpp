/*
 * Feeds any bytes to the TIFF reader through a memory stream; exceptions derived from
 * std::exception count as normal outcomes.
 */
#include "BGRABitmap.h"
#include "ImageFormatRegistry.h"
#include "RegisterFormats.h"
#include "Streams.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // A static initialiser runs the format registration only on the first call.
    static const bool registered = (RegisterImageFormats(), true);
    (void)registered;
    TMemoryStream stream(std::vector<uint8_t>(data, data + size));
    TBGRABitmap bitmap;
    try {
        CreateImageFormatReader(ifTiff)->ReadImage(&stream, &bitmap);
    } catch (const std::exception &) {
    }
    return 0;
}
