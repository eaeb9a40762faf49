// Any bytes through detection, the registry and the chosen reader, as a file opened by content.
#include "BGRABitmap.h"
#include "Exceptions.h"
#include "RegisterFormats.h"
#include "RegisterLayeredFormats.h"
#include "UniversalDrawer.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const bool registered = (RegisterImageFormats(), RegisterLayeredFormats(), true);
    (void)registered;
    TMemoryStream stream(std::vector<uint8_t>(data, data + size));
    TBGRABitmap bitmap;
    try {
        TUniversalDrawer::LoadFromStream(bitmap, stream);
    } catch (const Exception &) {
    }
    return 0;
}
