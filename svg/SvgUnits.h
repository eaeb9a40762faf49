#pragma once

#include "CssUnits.h"
#include "SvgValues.h"

#include <pugixml.hpp>

#include <functional>

// A rectangle by its corners.
struct TSVGRectF {
    float x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    float Width() const { return x2 - x1; }
    float Height() const { return y2 - y1; }
    bool operator==(const TSVGRectF &) const = default;
};

// The converter of one document: its resolution, the root's size with percentages resolved against
// the container, the view box (the reference box of percentages inside the drawing) and the area
// the view box covers under preserveAspectRatio. Everything derived is recomputed at each change.
class TSVGUnits : public TCSSUnitConverter {
public:
    // The resolution is read through the pointer at each conversion, so a change is seen at once.
    TSVGUnits(pugi::xml_node root, const float *pixelsPerInch);

    float GetDpiX() const override { return *pixelsPerInch_; }
    float GetDpiY() const override { return *pixelsPerInch_; }

    // Called at the end of every recomputation.
    std::function<void()> OnRecompute;
    void Recompute();

    // The part of the rectangle the view box takes under `ratio`.
    TSVGRectF PlaceViewBox(const TSVGPreserveAspectRatio &ratio, const TSVGRectF &rectangle) const;

    TFloatWithCSSUnit ContainerWidth() const { return containerWidth_; }
    TFloatWithCSSUnit ContainerHeight() const { return containerHeight_; }
    // Percentages are refused: they would have nothing to refer to.
    void SetContainerWidth(TFloatWithCSSUnit width);
    void SetContainerHeight(TFloatWithCSSUnit height);

    const TSVGViewBox &ViewBox() const { return viewBox_; }
    void SetViewBox(const TSVGViewBox &viewBox);
    TPointF GetViewMin() const { return {viewBox_.x, viewBox_.y}; }
    void SetViewMin(TPointF corner);
    void ClearViewBox();
    const TSVGPreserveAspectRatio &PreserveAspectRatio() const { return preserveAspectRatio_; }
    TFloatWithCSSUnit Width() const { return width_; }
    TFloatWithCSSUnit Height() const { return height_; }
    TFloatWithCSSUnit PreservedWidth() const { return preservedWidth_; }
    TFloatWithCSSUnit PreservedHeight() const { return preservedHeight_; }

private:
    pugi::xml_node root_;
    const float *pixelsPerInch_;
    TFloatWithCSSUnit containerHeight_{480, TCSSUnit::cuPixel};
    TFloatWithCSSUnit containerWidth_{640, TCSSUnit::cuPixel};
    TSVGViewBox viewBox_;
    TSVGPreserveAspectRatio preserveAspectRatio_;
    TFloatWithCSSUnit width_, height_;
    TFloatWithCSSUnit preservedWidth_, preservedHeight_;
};
