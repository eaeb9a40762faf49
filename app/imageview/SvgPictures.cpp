/*
 * Turns an SVG document, read from a file or from source text, into a bitmap of the requested
 * size, with the drawing stretched over its whole area and centred both ways.
 */
#include "SvgPictures.h"

#include "BGRASVG.h"

namespace {

TBGRABitmap DrawFitted(TBGRASVG &svg, int width, int height, TBGRAPixel ground)
{
    // The ground is filled first, so it shows wherever the drawing leaves the bitmap uncovered.
    TBGRABitmap picture(width, height, ground);
    Canvas2D canvas(picture);
    svg.DrawStretched(canvas, TAlignment::taCenter, TTextLayout::tlCenter, false, 0, 0, static_cast<float>(width),
                      static_cast<float>(height));
    return picture;
}

} // namespace

TBGRABitmap RenderSvgFile(const std::string &path, int width, int height, TBGRAPixel ground)
{
    return DrawFitted(*TBGRASVG::CreateWithFile(path), width, height, ground);
}

TBGRABitmap SvgIconToBitmap(const std::string &source, int width, int height, TBGRAPixel ground)
{
    return DrawFitted(*TBGRASVG::CreateWithText(source), width, height, ground);
}
