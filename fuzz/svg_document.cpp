#include "BGRASVG.h"
#include "SvgImageReader.h"

#include <cstddef>
#include <cstdint>
#include <exception>

namespace {

void ReadEverySize(const TBGRASVG &svg)
{
    for (const TCSSUnit unit : {TCSSUnit::cuPixel, TCSSUnit::cuCentimeter, TCSSUnit::cuInch, TCSSUnit::cuPercent}) {
        svg.GetWidthInUnit(unit);
        svg.GetHeightInUnit(unit);
        svg.GetViewBoxInUnit(unit);
        svg.GetViewMinInUnit(unit);
        svg.GetViewSizeInUnit(unit);
        svg.GetAlignmentOffset(TAlignment::taCenter, TTextLayout::tlCenter, unit);
        svg.ViewBoxToUnitMatrix(unit);
    }
    svg.GetWidth();
    svg.GetHeight();
    svg.ReadWidthAttribute();
    svg.ReadHeightAttribute();
    svg.GetContainerWidthInPixels();
    svg.GetContainerHeightInPixels();
    svg.GetPreservedWidthInPixels();
    svg.GetPreservedHeightInPixels();
    svg.GetViewBoxRect();
    svg.GetPreserveAspectRatio();
    svg.GetPreserveScale();
    svg.GetStretchMatrix(true, 32, 32);
}

// The registry's reader draws at the drawing's own size, so only drawings of at most a megapixel
// are read: larger ones spend the fuzzer's time filling pixels.
void ReadThroughTheRegistryReader(const uint8_t *data, size_t size)
{
    TMemoryStream stream;
    stream.WriteBuffer(data, static_cast<int64_t>(size));
    TFPReaderSVG reader;
    try {
        stream.SetPosition(0);
        const TQuickImageInfo info = reader.PeekImageInfo(stream);
        if (static_cast<int64_t>(info.Width) * info.Height > 1'000'000)
            return;
        stream.SetPosition(0);
        TBGRABitmap bitmap;
        reader.ReadImage(&stream, &bitmap);
        stream.SetPosition(0);
        int naturalWidth = 0, naturalHeight = 0;
        reader.DecodeDraftBitmap(stream, 16, 16, naturalWidth, naturalHeight);
    } catch (const std::exception &) {
    }
}

} // namespace

// The bytes as an SVG document; a document that reads is measured, written and read again, and
// drawn into a small picture; small drawings also go through the registry's reader.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    TBGRASVG svg;
    try {
        svg.ParseBytes(std::span(data, size), "stream:");
    } catch (const std::exception &) {
        return 0;
    }
    ReadEverySize(svg);
    // What was read is written well-formed, so it must read again.
    TBGRASVG().ParseText(svg.GetSvgText());
    TBGRABitmap bitmap(32, 32);
    Canvas2D canvas(bitmap);
    svg.DrawStretched(canvas, TAlignment::taCenter, TTextLayout::tlCenter, false, 0, 0, 32, 32);
    ReadThroughTheRegistryReader(data, size);
    return 0;
}
