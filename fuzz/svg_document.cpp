// Any bytes as an SVG document read from a stream, written back and drawn stretched, with every
// reader registered. Longer runs: -dict=fuzz/svg_document.dict (element, attribute and keyword names).
#include "BGRASVG.h"
#include "Exceptions.h"
#include "RegisterFormats.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const bool registered = (RegisterImageFormats(), true);
    (void)registered;
    TMemoryStream stream(std::vector<uint8_t>(data, data + size));
    std::unique_ptr<TBGRASVG> svg;
    try {
        svg = TBGRASVG::CreateWithStream(stream);
    } catch (const Exception &) {
        return 0;
    }
    svg->GetSvgText();
    TBGRABitmap bitmap(256, 256);
    Canvas2D canvas(bitmap);
    svg->DrawStretched(canvas, TAlignment::taCenter, TTextLayout::tlCenter, false, 0, 0, 256, 256);
    return 0;
}
