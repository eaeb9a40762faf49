#include "Canvas2D.h"
#include "CssColors.h"
#include "VectorPath.h"
#include "XmlDocument.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

// The same bytes as an XML document written back, as SVG path data written back, drawn and
// measured, and as a colour text.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    try {
        auto document = XmlDocument::Parse(std::span(data, size));
        document->Write();
    } catch (const EXmlError &) {
    }
    const std::string_view text(reinterpret_cast<const char *>(data), size);
    const VectorPath path(text);
    VectorPath(path.SvgString());
    path.GetBounds(0.1f);
    TBGRABitmap bitmap(32, 32);
    Canvas2D canvas(bitmap);
    canvas.addPath(path);
    canvas.fill();
    canvas.stroke();
    TryStrToBGRA(text);
    return 0;
}
