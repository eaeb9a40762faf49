#pragma once

#include "SvgContent.h"

#include <memory>
#include <utility>
#include <vector>

enum class TSVGObjectUnits { souUserSpaceOnUse, souObjectBoundingBox };
enum class TSVGSpreadMethod { ssmPad, ssmReflect, ssmRepeat };
enum class TSVGColorInterpolation { sciStdRGB, sciLinearRGB };

TBGRAGradientRepetition SpreadMethodToRepetition(TSVGSpreadMethod method);

class TSVGGradient;

// The base of shapes and texts: a fill or stroke of the form url(#id) naming a gradient element
// paints with a canvas gradient made for the shape's box. The references are looked up on first use
// and kept while the element listens to its data link, which tells it when a gradient comes or goes.
class TSVGElementWithGradient : public TSVGElement {
public:
    using TSVGElement::TSVGElement;
    ~TSVGElementWithGradient() override;

    TSVGGradient *FillGradientRef();
    TSVGGradient *StrokeGradientRef();
    // The canvas gradients of the fill and the stroke for a box given in `unit`.
    void PrepareGradients(Canvas2D &canvas, TCSSUnit unit, TPointF origin, float width, float height);
    // Lets go of the canvas gradients once painted: one made at an opacity of its own holds its own stops.
    void DropCanvasGradients();
    void ForgetGradients();

    void PrepareFill(Canvas2D &canvas, TCSSUnit unit) override;
    void PrepareStroke(Canvas2D &canvas, TCSSUnit unit) override;
    void AttachDataLink(TSVGDataLink *link) override;
    void WriteFillAttribute(std::string_view text) override;
    void WriteStrokeAttribute(std::string_view text) override;
    void ClearStyleCache() override;

private:
    void LookUpGradients();
    void StopListening();
    void GradientLinkChanged(TSVGDataLink *sender, TSVGElement *element, bool link);

    TSVGGradient *fillGradient_ = nullptr;
    TSVGGradient *strokeGradient_ = nullptr;
    bool lookedUp_ = false;
    // The link the listener went to, which stays the one to leave whatever link the element has by then.
    TSVGDataLink *listenedLink_ = nullptr;
    // The identifiers of the gradients named, found or not, whose coming and going it listens to.
    std::vector<std::string> listenedIds_;
    CanvasGradientPtr fillCanvasGradient_;
    CanvasGradientPtr strokeCanvasGradient_;
    bool inReset_ = false;
};

// A gradient element. It draws nothing; shapes paint with it by reference. Lengths come from the
// nearest gradient of its "xlink:href" chain that gives them, units and transform from itself.
class TSVGGradient : public TSVGElementWithContent {
public:
    using TSVGElementWithContent::TSVGElementWithContent;

    // Chains are collected afresh on each use, never longer than this: real files chain two or three.
    static constexpr int MaxChainLength = 100;
    // The gradient itself, then each gradient its "xlink:href" names (#id or url(#id)), ending at a
    // reference that names no gradient, at a gradient already in the chain, or at the bound.
    std::vector<TSVGGradient *> CollectHrefChain();

    // A canvas gradient for the box, its stop alphas multiplied by `opacity`; none for the base class.
    virtual CanvasGradientPtr MakeCanvasGradient(Canvas2D &canvas, TCSSUnit unit, TPointF origin, float width,
                                                 float height, double opacity);

    std::string GetHRef() const;
    void SetHRef(std::string_view reference);
    TSVGObjectUnits GetGradientUnits() const;
    void SetGradientUnits(TSVGObjectUnits units);
    TSVGSpreadMethod GetSpreadMethod();
    void SetSpreadMethod(TSVGSpreadMethod method);
    TSVGColorInterpolation GetColorInterpolation();
    void SetColorInterpolation(TSVGColorInterpolation interpolation);
    std::string GetGradientTransform() const;
    void SetGradientTransform(std::string_view text);
    TAffineMatrix GetGradientMatrix(TCSSUnit unit) const;
    // The identity removes the attribute.
    void SetGradientMatrix(const TAffineMatrix &matrix, TCSSUnit unit);

protected:
    // From the nearest member of the chain that carries a readable, finite length; the default when none does.
    static TFloatWithCSSUnit ChainLength(const std::vector<TSVGGradient *> &chain, std::string_view name,
                                         TFloatWithCSSUnit defaultValue);
    TFloatWithCSSUnit ChainLength(std::string_view name, TFloatWithCSSUnit defaultValue);
    // Opens the gradient's coordinate system for the box; false when it cannot paint (a box without
    // area, a transform that cannot be inverted), with the canvas transform left as it was.
    bool EnterGradientSpace(Canvas2D &canvas, TCSSUnit unit, TPointF origin, float width, float height);
    // The chain's spread, colour interpolation and stops, the stops shared with every shape of the
    // pass that paints with the gradient at the same opacity.
    void AddChainStops(CanvasGradient &gradient, const std::vector<TSVGGradient *> &chain, double opacity);

public:
    struct ResolvedStop {
        float offset;
        TBGRAPixel color;
    };
    // The stops of the first member of the chain that has any, offsets made ascending; read once
    // per drawing pass however many shapes paint with the gradient.
    const std::vector<ResolvedStop> &ResolvedStops(const std::vector<TSVGGradient *> &chain);
    // Stops read from the elements, for tests that check a gradient's stops are read once per pass.
    static uint64_t StopReadCount();

private:
    // Opacities whose canvas stops a pass keeps; shapes at other opacities make stops of their own.
    static constexpr size_t MaxSharedOpacities = 8;
    std::shared_ptr<const CanvasColorStops> ColorStops(const std::vector<TSVGGradient *> &chain, double opacity);

    std::vector<ResolvedStop> resolvedStops_;
    uint64_t resolvedPass_ = 0;
    std::vector<std::pair<double, std::shared_ptr<const CanvasColorStops>>> colorStops_;
    uint64_t colorStopsPass_ = 0;
};

// "linearGradient".
class TSVGLinearGradient : public TSVGGradient {
public:
    using TSVGGradient::TSVGGradient;
    static std::string_view ElementTagName() { return "linearGradient"; }

    CanvasGradientPtr MakeCanvasGradient(Canvas2D &canvas, TCSSUnit unit, TPointF origin, float width, float height,
                                         double opacity) override;
    void ConvertLengthsToUnit(TCSSUnit unit) override;

    TFloatWithCSSUnit GetX1();
    TFloatWithCSSUnit GetY1();
    TFloatWithCSSUnit GetX2();
    TFloatWithCSSUnit GetY2();
    void SetX1(TFloatWithCSSUnit value);
    void SetY1(TFloatWithCSSUnit value);
    void SetX2(TFloatWithCSSUnit value);
    void SetY2(TFloatWithCSSUnit value);
};

// "radialGradient".
class TSVGRadialGradient : public TSVGGradient {
public:
    using TSVGGradient::TSVGGradient;
    static std::string_view ElementTagName() { return "radialGradient"; }

    CanvasGradientPtr MakeCanvasGradient(Canvas2D &canvas, TCSSUnit unit, TPointF origin, float width, float height,
                                         double opacity) override;
    void ConvertLengthsToUnit(TCSSUnit unit) override;

    TFloatWithCSSUnit GetCX();
    TFloatWithCSSUnit GetCY();
    TFloatWithCSSUnit GetR();
    // The resolved "cx" ("cy") when no member of the chain gives "fx" ("fy").
    TFloatWithCSSUnit GetFX();
    TFloatWithCSSUnit GetFY();
    TFloatWithCSSUnit GetFR();
    void SetCX(TFloatWithCSSUnit value);
    void SetCY(TFloatWithCSSUnit value);
    void SetR(TFloatWithCSSUnit value);
    void SetFX(TFloatWithCSSUnit value);
    void SetFY(TFloatWithCSSUnit value);
    void SetFR(TFloatWithCSSUnit value);
};

// "stop": a colour at an offset of its gradient.
class TSVGStopGradient : public TSVGElement {
public:
    using TSVGElement::TSVGElement;
    static std::string_view ElementTagName() { return "stop"; }

    TFloatWithCSSUnit GetOffset() const;
    void SetOffset(TFloatWithCSSUnit offset);
    // With "stop-opacity" applied; an unreadable colour is transparent.
    TBGRAPixel GetStopColor();
    // The alpha goes to "stop-opacity", the opaque colour to "stop-color".
    void SetStopColor(TBGRAPixel color);
    float GetStopOpacity();
    void SetStopOpacity(float opacity);
};

// A percentage / 100, unclamped; any other length clamped to 0..1.
float BoxFraction(TFloatWithCSSUnit length);
