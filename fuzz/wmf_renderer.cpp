// Any bytes through the metafile renderer of the image view.
#include "WmfRenderer.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    RenderWmf(std::span<const uint8_t>(data, size));
    return 0;
}
