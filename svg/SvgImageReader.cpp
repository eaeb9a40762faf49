#include "SvgImageReader.h"

#include "BGRABitmap.h"
#include "BGRASVG.h"
#include "CheckedSize.h"
#include "ImageFormatRegistry.h"
#include "ImageHandlerList.h"
#include "PictureTarget.h"
#include "SvgContentCheck.h"
#include "SvgPictureBudget.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <mutex>
#include <optional>
#include <string>

namespace {

struct BitmapSize {
    int width = 0, height = 0;
};

std::unique_ptr<TBGRASVG> ReadDocument(TStream &stream, float pixelsPerInch)
{
    auto svg = TBGRASVG::CreateWithStream(stream);
    svg->SetPixelsPerInch(pixelsPerInch);
    return svg;
}

// The size the drawing is rendered at: its view box, unless preserveAspectRatio "none" asks for
// the document's width and height (the drawing then still keeps its proportions inside).
TPointF RenderedSize(const TBGRASVG &svg)
{
    if (svg.GetPreserveAspectRatio().Preserve)
        return svg.GetViewSizeInUnit(TCSSUnit::cuPixel);
    return {svg.GetWidthInPixels(), svg.GetHeightInPixels()};
}

double Ceiling(float size, float scale = 1)
{
    return std::ceil(static_cast<double>(size) * static_cast<double>(scale));
}

// The limit's own check on sizes read as floating point: not-a-number counts as negative, and
// anything past the largest side stays past it once it is a 64-bit integer.
int64_t SideToCheck(double side)
{
    if (std::isnan(side))
        return -1;
    return static_cast<int64_t>(std::clamp(side, -1.0, static_cast<double>(CheckedSize::MaxDimension) + 1));
}

BitmapSize RequireBitmapSize(double width, double height)
{
    const int64_t checkedWidth = SideToCheck(width), checkedHeight = SideToCheck(height);
    CheckedSize::RequireImageSize(checkedWidth, checkedHeight);
    return {static_cast<int>(checkedWidth), static_cast<int>(checkedHeight)};
}

// A size that 32-bit fields can report, or none for negative, infinite or not-a-number sizes.
std::optional<BitmapSize> ReportableSize(double width, double height)
{
    const auto fits = [](double side) { return side >= 0 && side <= std::numeric_limits<int32_t>::max(); };
    if (!fits(width) || !fits(height))
        return std::nullopt;
    return BitmapSize{static_cast<int>(width), static_cast<int>(height)};
}

// Clears the bitmap to the size and draws the document into it with its own alignment and meet or slice.
void RenderInto(TBGRASVG &svg, TBGRABitmap &bitmap, BitmapSize size)
{
    // A drawing decoded as a picture of another drawing shares that drawing's budget.
    if (!TSVGPictureDecoding::ChargeCurrent(uint64_t(size.width) * uint64_t(size.height)))
        throw EImageTooLarge("Image too large: " + std::to_string(size.width) + " x " + std::to_string(size.height));
    bitmap.SetSize(size.width, size.height);
    bitmap.Fill(BGRAPixelTransparent);
    Canvas2D canvas(bitmap);
    svg.StretchDraw(canvas, true, 0, 0, static_cast<float>(size.width), static_cast<float>(size.height));
}

} // namespace

bool TFPReaderSVG::ProbeImageData(TStream &stream)
{
    StreamPositionGuard restore(stream);
    std::string head(SvgPrologueLimit, '\0');
    head.resize(static_cast<size_t>(std::max<int64_t>(stream.Read(head.data(), static_cast<int64_t>(head.size())), 0)));
    return StartsAsSvgDocument(head);
}

void TFPReaderSVG::ReadImageData(TStream &stream, TFPCustomImage &image)
{
    const std::unique_ptr<TBGRASVG> svg = ReadDocument(stream, PixelsPerInch);
    const TPointF size = RenderedSize(*svg);
    const BitmapSize bitmapSize = RequireBitmapSize(Ceiling(size.x, RenderScale), Ceiling(size.y, RenderScale));
    if (auto *bitmap = dynamic_cast<TBGRABitmap *>(&image)) {
        RenderInto(*svg, *bitmap, bitmapSize);
    } else {
        TBGRABitmap drawing;
        RenderInto(*svg, drawing, bitmapSize);
        AssignPictureToTarget(std::move(drawing), image);
    }
    LastWidth = bitmapSize.width;
    LastHeight = bitmapSize.height;
}

TQuickImageInfo TFPReaderSVG::PeekImageInfo(TStream &stream)
{
    const std::unique_ptr<TBGRASVG> svg = ReadDocument(stream, PixelsPerInch);
    const TPointF size = svg->GetViewSizeInUnit(TCSSUnit::cuPixel);
    const std::optional<BitmapSize> reported = ReportableSize(Ceiling(size.x), Ceiling(size.y));
    if (!reported)
        return {};
    return {reported->width, reported->height, 24, 8};
}

std::unique_ptr<TBGRABitmap> TFPReaderSVG::DecodeDraftBitmap(TStream &stream, int maxWidth, int maxHeight,
                                                             int &outOriginalWidth, int &outOriginalHeight)
{
    outOriginalWidth = outOriginalHeight = 0;
    const std::unique_ptr<TBGRASVG> svg = ReadDocument(stream, PixelsPerInch);
    const TPointF size = RenderedSize(*svg);
    const std::optional<BitmapSize> natural = ReportableSize(Ceiling(size.x), Ceiling(size.y));
    if (!natural)
        return nullptr;
    outOriginalWidth = natural->width;
    outOriginalHeight = natural->height;
    if (natural->width == 0 || natural->height == 0)
        return nullptr;
    const double ratio =
        std::min(static_cast<double>(maxWidth) / natural->width, static_cast<double>(maxHeight) / natural->height);
    // Rounding up a product may step one pixel past the asked size, which a draft never exceeds.
    const auto draftSide = [ratio](int side, int limit) {
        return static_cast<int>(std::clamp(std::ceil(side * ratio), 0.0, static_cast<double>(std::max(limit, 0))));
    };
    auto draft =
        std::make_unique<TBGRABitmap>(draftSide(natural->width, maxWidth), draftSide(natural->height, maxHeight));
    if (ratio != 0) {
        Canvas2D canvas(*draft);
        svg->StretchDraw(canvas, false, 0, 0, static_cast<float>(draft->Width()), static_cast<float>(draft->Height()));
    }
    return draft;
}

void RegisterSvgFormat()
{
    RegisterImageReader(ifSvg, ReaderFactoryOf<TFPReaderSVG>());
}

void RegisterSvgImageHandler()
{
    static std::once_flag once;
    std::call_once(once, [] {
        ImageHandlerList::Instance().RegisterReader("Scalable Vector Graphic", "svg", [] {
            return std::unique_ptr<TFPCustomImageReader>(std::make_unique<TFPReaderSVG>());
        });
    });
}
