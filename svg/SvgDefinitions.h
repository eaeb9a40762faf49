#pragma once

#include "SvgGradient.h"
#include "SvgGroup.h"
#include "SvgImage.h"

// Elements whose content is not drawn where it stands. Definitions keep what others name; a link
// draws like a group; a clip path is only traced for the elements that name it. Masks, markers and
// patterns keep their attributes readable and writable, but nothing applies them. They hold no
// content list: their children get no objects, so an identifier inside one is never found. The same
// holds for patterns, which draw nothing; a fill or stroke naming one finds no gradient.

// "defs": its children register in the parent's link, so what it holds is found from anywhere the
// parent's elements are; it draws nothing.
class TSVGDefine : public TSVGElementWithContent {
public:
    using TSVGElementWithContent::TSVGElementWithContent;
    static std::string_view ElementTagName() { return "defs"; }
};

// "a": drawn exactly like a group. Nothing follows, opens or fetches the link.
class TSVGLink : public TSVGGroup {
public:
    using TSVGGroup::TSVGGroup;
    static std::string_view ElementTagName() { return "a"; }

    std::string GetTarget() const { return GetAttribute("target"); }
    void SetTarget(std::string_view value) { WriteAttribute("target", value); }
    // Also the plain "href" and "title" when the element has only those.
    std::string GetXlinkHref() const { return GetAttribute("xlink:href"); }
    void SetXlinkHref(std::string_view value) { WriteAttribute("xlink:href", value); }
    std::string GetXlinkTitle() const { return GetAttribute("xlink:title"); }
    void SetXlinkTitle(std::string_view value) { WriteAttribute("xlink:title", value); }
};

// "clipPath": the outlines of its displayed shapes, each under its own transform, limit what the
// elements naming it draw. Clip geometry is always in the clipped element's user space, whatever
// "clipPathUnits" says. Tracing never applies a clip path, so no reference between clip paths is
// ever followed.
class TSVGClipPath : public TSVGElementWithContent {
public:
    using TSVGElementWithContent::TSVGElementWithContent;
    static std::string_view ElementTagName() { return "clipPath"; }

    void DrawContent(Canvas2D &canvas, TCSSUnit unit) override;
    void TracePath(Canvas2D &canvas, TCSSUnit unit) override;

    // Intersects the canvas clip with the outlines, the clip path's own transform on while they are
    // traced (a hidden clip path traces nothing and hides everything). The caller saves the canvas
    // state before and restores it after.
    void ClipCanvas(Canvas2D &canvas, TCSSUnit unit);

    TSVGObjectUnits GetClipPathUnits() const;
    void SetClipPathUnits(TSVGObjectUnits units);
    bool GetExternalResourcesRequired() const;
    void SetExternalResourcesRequired(bool required);

private:
    // The outlines in the clipped element's user space, the clip path's own transform applied,
    // and the clip last prepared from them with the transform it was prepared under.
    struct Outline {
        uint64_t pass = 0;
        TCSSUnit unit = TCSSUnit::cuCustom;
        bool unclipped = false;
        QPainterPath path;
        bool prepared = false;
        TAffineMatrix preparedMatrix;
        CanvasClipOutlinePtr preparedClip;
    };
    // Traced once per drawing pass: a clip path used by many elements is traced for the first.
    Outline &TracedOutline(Canvas2D &canvas, TCSSUnit unit);
    // Elements side by side share a transform, so their clips are prepared once.
    static const CanvasClipOutlinePtr &PreparedClip(Outline &outline, const Canvas2D &canvas);

    // Displayed children, all of them elements that trace nothing by nature ("use" and other names
    // without a class). Drawing programs clip through a "use" of a shape; clipping to nothing
    // there would lose the artwork, so such a clip path leaves the drawing unclipped.
    bool HoldsOnlyGenericElements();

    Outline outline_;
};

// "mask": its region and units are kept; nothing is masked.
class TSVGMask : public TSVGElement {
public:
    using TSVGElement::TSVGElement;
    static std::string_view ElementTagName() { return "mask"; }

    void ConvertLengthsToUnit(TCSSUnit unit) override;

    TFloatWithCSSUnit GetX() const { return GetHorizAttributeWithUnit("x"); }
    TFloatWithCSSUnit GetY() const { return GetVerticalAttributeWithUnit("y"); }
    TFloatWithCSSUnit GetWidth() const { return GetHorizAttributeWithUnit("width"); }
    TFloatWithCSSUnit GetHeight() const { return GetVerticalAttributeWithUnit("height"); }
    void SetX(TFloatWithCSSUnit value) { WriteAttributeWithUnit("x", value); }
    void SetY(TFloatWithCSSUnit value) { WriteAttributeWithUnit("y", value); }
    void SetWidth(TFloatWithCSSUnit value) { WriteAttributeWithUnit("width", value); }
    void SetHeight(TFloatWithCSSUnit value) { WriteAttributeWithUnit("height", value); }
    TSVGObjectUnits GetMaskUnits() const;
    void SetMaskUnits(TSVGObjectUnits units);
    TSVGObjectUnits GetMaskContentUnits() const;
    void SetMaskContentUnits(TSVGObjectUnits units);
    bool GetExternalResourcesRequired() const;
    void SetExternalResourcesRequired(bool required);
};

enum class TSVGMarkerUnits { smuStrokeWidth, smuUserSpaceOnUse };
enum class TSVGOrientAuto { soaNone, soaAuto, soaAutoReverse };

// A marker's orientation: a keyword, or an angle in degrees with soaNone.
struct TSVGOrient {
    TSVGOrientAuto autoOrient = TSVGOrientAuto::soaNone;
    float angle = 0;
    bool operator==(const TSVGOrient &) const = default;
};

// "marker": its geometry and orientation are kept; no marker is drawn.
class TSVGMarker : public TSVGElement {
public:
    using TSVGElement::TSVGElement;
    static std::string_view ElementTagName() { return "marker"; }

    void ConvertLengthsToUnit(TCSSUnit unit) override;

    TSVGViewBox GetViewBox() const { return TextToViewBox(GetAttribute("viewBox")); }
    void SetViewBox(const TSVGViewBox &viewBox) { WriteAttribute("viewBox", ViewBoxToText(viewBox)); }
    TSVGPreserveAspectRatio GetPreserveAspectRatio() const;
    void SetPreserveAspectRatio(const TSVGPreserveAspectRatio &value);
    TFloatWithCSSUnit GetRefX() const { return GetHorizAttributeWithUnit("refX"); }
    TFloatWithCSSUnit GetRefY() const { return GetVerticalAttributeWithUnit("refY"); }
    TFloatWithCSSUnit GetMarkerWidth() const { return GetHorizAttributeWithUnit("markerWidth"); }
    TFloatWithCSSUnit GetMarkerHeight() const { return GetVerticalAttributeWithUnit("markerHeight"); }
    void SetRefX(TFloatWithCSSUnit value) { WriteAttributeWithUnit("refX", value); }
    void SetRefY(TFloatWithCSSUnit value) { WriteAttributeWithUnit("refY", value); }
    void SetMarkerWidth(TFloatWithCSSUnit value) { WriteAttributeWithUnit("markerWidth", value); }
    void SetMarkerHeight(TFloatWithCSSUnit value) { WriteAttributeWithUnit("markerHeight", value); }
    TSVGMarkerUnits GetMarkerUnits() const;
    void SetMarkerUnits(TSVGMarkerUnits units);
    // "auto", "auto-start-reverse" or a whole number of degrees. Other text raises EConvertError
    // "conversion error: " + the 1-based position where reading stopped + "\r" + the quoted text.
    TSVGOrient GetOrient() const;
    void SetOrient(const TSVGOrient &orient);
    bool GetExternalResourcesRequired() const;
    void SetExternalResourcesRequired(bool required);
};

// "pattern": an image's attributes with its tile's units, transform and view box. Nothing tiles
// with it and it never decodes its picture.
class TSVGPattern : public TSVGImage {
public:
    using TSVGImage::TSVGImage;
    static std::string_view ElementTagName() { return "pattern"; }

    void DrawContent(Canvas2D &canvas, TCSSUnit unit) override;

    // Object bounding box unless exactly "userSpaceOnUse".
    TSVGObjectUnits GetPatternUnits() const;
    void SetPatternUnits(TSVGObjectUnits units);
    // User space unless exactly "objectBoundingBox".
    TSVGObjectUnits GetPatternContentUnits() const;
    void SetPatternContentUnits(TSVGObjectUnits units);
    std::string GetPatternTransform() const { return GetAttribute("patternTransform"); }
    void SetPatternTransform(std::string_view transform) { WriteAttribute("patternTransform", transform); }
    TSVGViewBox GetViewBox() const { return TextToViewBox(GetAttribute("viewBox")); }
    void SetViewBox(const TSVGViewBox &viewBox) { WriteAttribute("viewBox", ViewBoxToText(viewBox)); }
};
