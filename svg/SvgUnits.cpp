/*
 * Resolves one SVG root's geometry: Recompute reads viewBox, preserveAspectRatio, width and height
 * from the root node, resolves percentage sizes against the container, fills in an empty view box
 * from the resolved size, and derives the area the view box covers. Each setter stores its value
 * or rewrites the attribute, then calls Recompute, which rebuilds every derived field and ends
 * with the OnRecompute callback. Finite keeps the derived numbers within single range.
 */
#include "SvgUnits.h"

#include "Exceptions.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace {

// NaN becomes 0 and anything past the single range, infinities included, clamps to plus or minus
// FLT_MAX.
float Finite(double value)
{
    if (std::isnan(value))
        return 0;
    return static_cast<float>(std::clamp(value, -static_cast<double>(FLT_MAX), static_cast<double>(FLT_MAX)));
}

} // namespace

TSVGUnits::TSVGUnits(pugi::xml_node root, const float *pixelsPerInch) : root_(root), pixelsPerInch_(pixelsPerInch)
{
    // Outside font-size contexts the document has no font size.
    SetCurrentFontEmHeight({0, TCSSUnit::cuCustom});
    Recompute();
}

void TSVGUnits::Recompute()
{
    viewBox_ = TextToViewBox(root_.attribute("viewBox").value());
    // A negative size makes the attribute invalid in SVG: it counts as absent.
    if (viewBox_.width < 0 || viewBox_.height < 0)
        viewBox_ = {};
    preserveAspectRatio_ = TextToPreserveAspectRatio(root_.attribute("preserveAspectRatio").value());
    // The view box's size in pixels is passed as the fallback for width and height.
    width_ = ParseValue(root_.attribute("width").value(), {viewBox_.width, TCSSUnit::cuPixel});
    height_ = ParseValue(root_.attribute("height").value(), {viewBox_.height, TCSSUnit::cuPixel});
    // For example, width "50%" with the default 640px container gives 320px.
    if (width_.unit == TCSSUnit::cuPercent)
        width_ = {Finite(static_cast<double>(width_.value) / 100 * containerWidth_.value), containerWidth_.unit};
    if (height_.unit == TCSSUnit::cuPercent)
        height_ = {Finite(static_cast<double>(height_.value) / 100 * containerHeight_.value), containerHeight_.unit};
    // Height takes width's unit, because the preserved sizes below are both given in width's unit.
    if (height_.unit != width_.unit)
        height_ = ConvertHeight(height_, width_.unit, 0);
    // Only when neither side is positive: the view box then spans the resolved size in pixels, so
    // percentages inside the drawing still have a reference box.
    if (viewBox_.width <= 0 && viewBox_.height <= 0) {
        viewBox_ = {0, 0, ConvertWidth(width_, TCSSUnit::cuPixel, 0).value,
                    ConvertHeight(height_, TCSSUnit::cuPixel, 0).value};
    }
    const TSVGRectF placed = PlaceViewBox(preserveAspectRatio_, {0, 0, width_.value, height_.value});
    preservedWidth_ = {placed.Width(), width_.unit};
    preservedHeight_ = {placed.Height(), width_.unit};
    SetReferenceWidth({viewBox_.width, TCSSUnit::cuPixel});
    SetReferenceHeight({viewBox_.height, TCSSUnit::cuPixel});
    if (OnRecompute)
        OnRecompute();
}

TSVGRectF TSVGUnits::PlaceViewBox(const TSVGPreserveAspectRatio &ratio, const TSVGRectF &rectangle) const
{
    // In double: sizes near the single range's ends must still give finite corners.
    const double w = static_cast<double>(rectangle.x2) - rectangle.x1;
    const double h = static_cast<double>(rectangle.y2) - rectangle.y1;
    const double vw = viewBox_.width, vh = viewBox_.height;
    // The negated comparisons also reject NaN sizes.
    if (!ratio.Preserve || vw <= 0 || vh <= 0 || !(w > 0) || !(h > 0))
        return rectangle;
    double placedWidth = w, placedHeight = h;
    // Meet with a 200x100 rectangle and a 100x100 view box: 2 < 1 is false, which equals Slice, so
    // the width shrinks to 100*100/100 = 100.
    if ((w / h < vw / vh) == ratio.Slice)
        placedWidth = h * vw / vh;
    else
        placedHeight = w * vh / vw;
    double x = rectangle.x1, y = rectangle.y1;
    // The leftover space aligns the box; centred in that example, x moves right by 50.
    if (ratio.HorizAlign == TAlignment::taRightJustify)
        x += w - placedWidth;
    else if (ratio.HorizAlign == TAlignment::taCenter)
        x += (w - placedWidth) / 2;
    if (ratio.VertAlign == TTextLayout::tlBottom)
        y += h - placedHeight;
    else if (ratio.VertAlign == TTextLayout::tlCenter)
        y += (h - placedHeight) / 2;
    return {Finite(x), Finite(y), Finite(x + placedWidth), Finite(y + placedHeight)};
}

void TSVGUnits::SetContainerWidth(TFloatWithCSSUnit width)
{
    if (width.unit == TCSSUnit::cuPercent)
        throw Exception("Container width cannot be expressed as percentage");
    // An unchanged size skips the recomputation.
    if (width == containerWidth_)
        return;
    containerWidth_ = width;
    Recompute();
}

void TSVGUnits::SetContainerHeight(TFloatWithCSSUnit height)
{
    if (height.unit == TCSSUnit::cuPercent)
        throw Exception("Container height cannot be expressed as percentage");
    if (height == containerHeight_)
        return;
    containerHeight_ = height;
    Recompute();
}

void TSVGUnits::SetViewBox(const TSVGViewBox &viewBox)
{
    const auto attribute = [this](const char *name) {
        pugi::xml_attribute found = root_.attribute(name);
        // Reuses the attribute when present, otherwise appends it.
        return found ? found : root_.append_attribute(name);
    };
    attribute("viewBox").set_value(ViewBoxToText(viewBox).c_str());
    Recompute();
}

void TSVGUnits::SetViewMin(TPointF corner)
{
    SetViewBox({corner.x, corner.y, viewBox_.width, viewBox_.height});
}

void TSVGUnits::ClearViewBox()
{
    root_.remove_attribute("viewBox");
    Recompute();
}
