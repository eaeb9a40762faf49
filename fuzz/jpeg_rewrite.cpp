#include "Exceptions.h"
#include "Streams.h"
#include "fpeMetadata.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// Any bytes loaded as a JPEG and written again with their metadata, then the written
// file loaded: the metadata's own exceptions are valid outcomes.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    TImgInfo info;
    TMemoryStream image(std::vector<uint8_t>(data, data + size));
    try {
        info.LoadFromStream(image);
    } catch (const Exception &) {
    }
    TMemoryStream output;
    try {
        info.CopyJpegWithMetadata(image, output);
    } catch (const Exception &) {
        return 0;
    }
    TImgInfo again;
    output.SetPosition(0);
    try {
        again.LoadFromStream(output);
    } catch (const Exception &) {
    }
    return 0;
}
