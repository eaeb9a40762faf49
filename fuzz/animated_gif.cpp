/*
 * Loads the bytes as an animated GIF and composes at most its first 64 frames. Exceptions of type
 * Exception are valid outcomes.
 */
#include "BGRAAnimatedGif.h"
#include "RegisterFormats.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // The static's initialiser runs the registration once per process, not once per input.
    static const bool registered = (RegisterImageFormats(), true);
    (void)registered;
    TMemoryStream stream(std::vector<uint8_t>(data, data + size));
    try {
        TBGRAAnimatedGif animation;
        animation.LoadFromStream(stream);
        // Compose small screens only, so the fuzzer spends its time on the decoders.
        if (int64_t{animation.Width()} * animation.Height() <= (1 << 20))
            for (int i = 0; i < std::min(animation.CountFrames(), 64); ++i) {
                animation.SetCurrentFrame(i);
                animation.ComposedBitmap();
            }
    } catch (const Exception &) {
    }
    return 0;
}
