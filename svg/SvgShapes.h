#pragma once

#include "SvgGradient.h"
#include "VectorPath.h"

#include <memory>
#include <vector>

// "rect": a rectangle with elliptical corners. A missing "rx" or "ry" takes the other's value.
class TSVGRectangle : public TSVGElementWithGradient {
public:
    using TSVGElementWithGradient::TSVGElementWithGradient;
    static std::string_view ElementTagName() { return "rect"; }

    void ConvertLengthsToUnit(TCSSUnit unit) override;
    void DrawContent(Canvas2D &canvas, TCSSUnit unit) override;
    void TracePath(Canvas2D &canvas, TCSSUnit unit) override;

    TFloatWithCSSUnit GetX() const { return GetAttributeWithUnit("x"); }
    TFloatWithCSSUnit GetY() const { return GetAttributeWithUnit("y"); }
    TFloatWithCSSUnit GetWidth() const { return GetAttributeWithUnit("width"); }
    TFloatWithCSSUnit GetHeight() const { return GetAttributeWithUnit("height"); }
    TFloatWithCSSUnit GetRX() const { return GetAttributeWithUnit("rx"); }
    TFloatWithCSSUnit GetRY() const { return GetAttributeWithUnit("ry"); }
    void SetX(TFloatWithCSSUnit value) { WriteAttributeWithUnit("x", value); }
    void SetY(TFloatWithCSSUnit value) { WriteAttributeWithUnit("y", value); }
    void SetWidth(TFloatWithCSSUnit value) { WriteAttributeWithUnit("width", value); }
    void SetHeight(TFloatWithCSSUnit value) { WriteAttributeWithUnit("height", value); }
    void SetRX(TFloatWithCSSUnit value) { WriteAttributeWithUnit("rx", value); }
    void SetRY(TFloatWithCSSUnit value) { WriteAttributeWithUnit("ry", value); }

private:
    // The rectangle in `unit`; false when it cannot be drawn (no area or not finite).
    bool Geometry(TCSSUnit unit, float &x, float &y, float &w, float &h, float &rx, float &ry) const;
};

// "circle". A radius of 0 adds the centre point only; a negative one nothing.
class TSVGCircle : public TSVGElementWithGradient {
public:
    using TSVGElementWithGradient::TSVGElementWithGradient;
    static std::string_view ElementTagName() { return "circle"; }

    void ConvertLengthsToUnit(TCSSUnit unit) override;
    void DrawContent(Canvas2D &canvas, TCSSUnit unit) override;
    void TracePath(Canvas2D &canvas, TCSSUnit unit) override;

    TFloatWithCSSUnit GetCX() const { return GetAttributeWithUnit("cx"); }
    TFloatWithCSSUnit GetCY() const { return GetAttributeWithUnit("cy"); }
    TFloatWithCSSUnit GetR() const { return GetAttributeWithUnit("r"); }
    void SetCX(TFloatWithCSSUnit value) { WriteAttributeWithUnit("cx", value); }
    void SetCY(TFloatWithCSSUnit value) { WriteAttributeWithUnit("cy", value); }
    void SetR(TFloatWithCSSUnit value) { WriteAttributeWithUnit("r", value); }

private:
    bool Geometry(TCSSUnit unit, float &cx, float &cy, float &r) const;
};

// "ellipse". Radii of 0 add the centre point only; a negative one nothing.
class TSVGEllipse : public TSVGElementWithGradient {
public:
    using TSVGElementWithGradient::TSVGElementWithGradient;
    static std::string_view ElementTagName() { return "ellipse"; }

    void ConvertLengthsToUnit(TCSSUnit unit) override;
    void DrawContent(Canvas2D &canvas, TCSSUnit unit) override;
    void TracePath(Canvas2D &canvas, TCSSUnit unit) override;

    TFloatWithCSSUnit GetCX() const { return GetAttributeWithUnit("cx"); }
    TFloatWithCSSUnit GetCY() const { return GetAttributeWithUnit("cy"); }
    TFloatWithCSSUnit GetRX() const { return GetAttributeWithUnit("rx"); }
    TFloatWithCSSUnit GetRY() const { return GetAttributeWithUnit("ry"); }
    void SetCX(TFloatWithCSSUnit value) { WriteAttributeWithUnit("cx", value); }
    void SetCY(TFloatWithCSSUnit value) { WriteAttributeWithUnit("cy", value); }
    void SetRX(TFloatWithCSSUnit value) { WriteAttributeWithUnit("rx", value); }
    void SetRY(TFloatWithCSSUnit value) { WriteAttributeWithUnit("ry", value); }

private:
    bool Geometry(TCSSUnit unit, float &cx, float &cy, float &rx, float &ry) const;
};

// "line": stroked only, always in a plain colour.
class TSVGLine : public TSVGElement {
public:
    using TSVGElement::TSVGElement;
    static std::string_view ElementTagName() { return "line"; }

    void ConvertLengthsToUnit(TCSSUnit unit) override;
    void DrawContent(Canvas2D &canvas, TCSSUnit unit) override;

    TFloatWithCSSUnit GetX1() const { return GetAttributeWithUnit("x1"); }
    TFloatWithCSSUnit GetY1() const { return GetAttributeWithUnit("y1"); }
    TFloatWithCSSUnit GetX2() const { return GetAttributeWithUnit("x2"); }
    TFloatWithCSSUnit GetY2() const { return GetAttributeWithUnit("y2"); }
    void SetX1(TFloatWithCSSUnit value) { WriteAttributeWithUnit("x1", value); }
    void SetY1(TFloatWithCSSUnit value) { WriteAttributeWithUnit("y1", value); }
    void SetX2(TFloatWithCSSUnit value) { WriteAttributeWithUnit("x2", value); }
    void SetY2(TFloatWithCSSUnit value) { WriteAttributeWithUnit("y2", value); }
};

// The base of shapes whose coordinates are plain user units: drawn in another unit, they are drawn
// in user units under the scale of one user unit in that unit.
class TSVGUserUnitShape : public TSVGElementWithGradient {
public:
    using TSVGElementWithGradient::TSVGElementWithGradient;

    void DrawContent(Canvas2D &canvas, TCSSUnit unit) final;
    void TracePath(Canvas2D &canvas, TCSSUnit unit) final;
    virtual TRectF GetBoundingBox() = 0;

protected:
    // In user units; false when there is nothing to draw.
    virtual bool AddOutline(Canvas2D &canvas, bool traced) = 0;
    virtual bool NeedsBoundingBox() { return true; }
};

// "polygon" (closed) and "polyline" (open).
class TSVGPolypoints : public TSVGUserUnitShape {
public:
    using TSVGUserUnitShape::TSVGUserUnitShape;
    static std::unique_ptr<TSVGPolypoints> Create(XmlDocument &document, TCSSUnitConverter *units, bool closed,
                                                  TSVGDataLink *dataLink);

    bool IsClosed() const;
    // The numbers up to the first that cannot be read, taken in pairs; an odd last one is dropped.
    std::vector<TPointF> GetPoints() const;
    void SetPoints(const std::vector<TPointF> &points);
    // Of the points; empty with fewer than two.
    TRectF GetBoundingBox() override;

protected:
    bool AddOutline(Canvas2D &canvas, bool traced) override;

private:
    TRectF box_;
    bool boxValid_ = false;
};

// "path": its data kept as a path object from the first use on, written back to "d" whenever
// the XML element is asked for (StoreInXml).
class TSVGPath : public TSVGUserUnitShape {
public:
    using TSVGUserUnitShape::TSVGUserUnitShape;
    static std::string_view ElementTagName() { return "path"; }

    VectorPath &GetPath();
    std::string GetD() const;
    void SetD(std::string_view data);
    TFloatWithCSSUnit GetPathLength() const { return GetAttributeWithUnit("pathLength"); }
    void SetPathLength(TFloatWithCSSUnit value) { WriteAttributeWithUnit("pathLength", value); }
    // Within 0.1 user unit.
    TRectF GetBoundingBox() override;

protected:
    // The path object's data into "d", once the object exists.
    void StoreInXml() override;
    bool AddOutline(Canvas2D &canvas, bool traced) override;
    // Measured only for gradients.
    bool NeedsBoundingBox() override { return FillGradientRef() || StrokeGradientRef(); }

private:
    std::unique_ptr<VectorPath> path_;
    TRectF box_;
    bool boxValid_ = false;
};
