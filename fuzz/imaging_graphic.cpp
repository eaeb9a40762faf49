#include "ImagingFuzz.h"
#include "ImagingGraphic.h"
#include "RegisterImagingFormats.h"

// The viewer's whole road into the imaging kit: every registered format's probe, the chosen
// decoder, and the hand-over to 32-bit pixels.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const bool registered = (RegisterImagingFormats(), true);
    (void)registered;
    LowerImagingLimitsForFuzzing();
    TMemoryStream stream(std::vector<uint8_t>(data, data + size));
    TImagingBitmap graphic;
    try {
        graphic.LoadFromStream(stream);
        TBGRABitmap bitmap;
        graphic.AssignTo(bitmap);
    } catch (const std::exception &) {
    }
    return 0;
}
