#include "BGRASVG.h"
#include "RegisterFormats.h"
#include "RegisterImagingFormats.h"
#include "RegisterLayeredFormats.h"
#include "SvgPictureBudget.h"

#include <QGuiApplication>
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

// Text needs the font database, which needs an application object: one, offscreen, for every run.
void MakeApplicationForFonts()
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "fuzz_svg_document";
    static char *argv[] = {name, nullptr};
    // Kept to the end: destroyed at exit, it would leave Qt's font caches for the leak check to find.
    static const QGuiApplication *application = new QGuiApplication(argc, argv);
    (void)application;
}

} // namespace

// The bytes as an SVG document; a document that reads is measured, written and read again, and
// drawn stretched into a picture, with every reader registered as in the program.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // Embedded pictures decode through the registry. A small budget keeps an input that names
    // huge pictures from spending the run's memory and time on them.
    static const bool registered = (MakeApplicationForFonts(), RegisterImagingFormats(), RegisterImageFormats(),
                                    RegisterLayeredFormats(), TSVGPictureBudget::SetLimit(uint64_t{1} << 22), true);
    (void)registered;
    TBGRASVG svg;
    try {
        svg.ParseBytes(std::span(data, size), "stream:");
    } catch (const std::exception &) {
        return 0;
    }
    ReadEverySize(svg);
    // What was read is written well-formed, so it must read again.
    TBGRASVG().ParseText(svg.GetSvgText());
    TBGRABitmap bitmap(256, 256);
    Canvas2D canvas(bitmap);
    svg.DrawStretched(canvas, TAlignment::taCenter, TTextLayout::tlCenter, false, 0, 0, 256, 256);
    return 0;
}
