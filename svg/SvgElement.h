#pragma once

#include "BGRABitmap.h"
#include "Canvas2D.h"
#include "Exceptions.h"
#include "SvgCascadeMemo.h"
#include "SvgCustomElement.h"
#include "SvgDataLink.h"
#include "SvgValues.h"
#include "XmlDocument.h"

#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

enum class TFindStyleState { fssNotSearched, fssNotFound, fssFound };

// Puts a canvas transform back however the drawing in its scope ends.
class CanvasTransformRestorer {
public:
    explicit CanvasTransformRestorer(Canvas2D &canvas) : canvas_(canvas), saved_(canvas.getTransform()) {}
    ~CanvasTransformRestorer() { canvas_.setTransform(saved_); }
    CanvasTransformRestorer(const CanvasTransformRestorer &) = delete;
    CanvasTransformRestorer &operator=(const CanvasTransformRestorer &) = delete;

private:
    Canvas2D &canvas_;
    TAffineMatrix saved_;
};

// Saves the whole canvas state and restores it however the drawing in its scope ends.
class CanvasStateGuard {
public:
    explicit CanvasStateGuard(Canvas2D &canvas) : canvas_(canvas) { canvas_.save(); }
    ~CanvasStateGuard() { canvas_.restore(); }
    CanvasStateGuard(const CanvasStateGuard &) = delete;
    CanvasStateGuard &operator=(const CanvasStateGuard &) = delete;

private:
    Canvas2D &canvas_;
};

class TSVGClipPath;

// While a content list draws, nothing changes the document, so what drawing works out from the
// attributes may be kept until that drawing ends. The outermost content list being drawn on a
// thread opens a pass; elements drawn on their own, outside any pass, keep nothing.
class TSVGDrawingPass {
public:
    TSVGDrawingPass();
    ~TSVGDrawingPass();
    TSVGDrawingPass(const TSVGDrawingPass &) = delete;
    TSVGDrawingPass &operator=(const TSVGDrawingPass &) = delete;

    // The pass open on this thread, unique in the process; 0 when none is.
    static uint64_t Current();

    // Sets the open pass aside for its scope: a picture's own document drawn in the middle of a
    // pass opens a pass of its own, whose nodes are not the outer pass's.
    class Suspension {
    public:
        Suspension();
        ~Suspension();
        Suspension(const Suspension &) = delete;
        Suspension &operator=(const Suspension &) = delete;

    private:
        uint64_t saved_;
        TSVGCascadeMemo::Scope noMemo_{false};
    };

private:
    bool opened_;
    std::optional<TSVGCascadeMemo::Scope> memo_;
};

// The declarations of a matched style-sheet rule, held by reference: a sheet's rule may match
// every element of a drawing.
class TSVGRuleReference {
public:
    TSVGRuleReference() = default;
    explicit TSVGRuleReference(TSVGRuleBody body) : body_(std::move(body)) {}
    const TStyleDeclarationBlock &Declarations() const { return *body_; }
    const std::string &Text() const { return body_->Text(); }
    const TStyleDeclarationBlock *Block() const { return body_.get(); }
    friend bool operator==(const TSVGRuleReference &rule, std::string_view text) { return rule.Text() == text; }
    friend std::ostream &operator<<(std::ostream &out, const TSVGRuleReference &rule) { return out << rule.Text(); }

private:
    TSVGRuleBody body_ = std::make_shared<const TStyleDeclarationBlock>(std::string());
};

// One style-sheet rule that matched the element.
struct TStyleAttribute {
    TSVGRuleReference attr;
    int pos = -1;
};

// The base of every SVG element class: registration by identifier, the style cascade with the
// style-sheet rules, the presentation values with their defaults, and drawing under the element's
// transform. A constructor cannot reach the overrides of a subclass, so elements are made through
// CreateForNode and Create, which bind the finished object (style cache, registration).
class TSVGElement : public TSVGCustomElement {
public:
    TSVGElement(pugi::xml_node element, TCSSUnitConverter *units, TSVGDataLink *dataLink);
    ~TSVGElement() override;

    // Wraps an existing XML element.
    template <typename T = TSVGElement>
    static std::unique_ptr<T> CreateForNode(pugi::xml_node element, TCSSUnitConverter *units, TSVGDataLink *dataLink)
    {
        auto created = std::make_unique<T>(element, units, dataLink);
        static_cast<TSVGElement &>(*created).Bind();
        return created;
    }
    // A new XML element named by the class's tag, waiting in the document's holding area until a
    // content list places it. "Cannot create a generic element" for a class without tag.
    template <typename T>
    static std::unique_ptr<T> Create(XmlDocument &document, TCSSUnitConverter *units, TSVGDataLink *dataLink)
    {
        const std::string tag(T::ElementTagName());
        if (tag.empty())
            throw Exception("Cannot create a generic element");
        return CreateForNode<T>(document.CreateElement(tag), units, dataLink);
    }
    static std::string_view ElementTagName() { return ""; }

    // A style sheet answers the cascade's rule lookups.
    virtual const ISVGStyleSheet *AsStyleSheet() const { return nullptr; }

    std::string ResolveMissingAttribute(std::string_view name, std::string_view defaultValue) override;
    void ConvertLengthsToUnit(TCSSUnit unit) override;

    virtual void DrawContent(Canvas2D &canvas, TCSSUnit unit);
    virtual void TracePath(Canvas2D &canvas, TCSSUnit unit);
    virtual void PrepareFill(Canvas2D &canvas, TCSSUnit unit);
    virtual void PrepareStroke(Canvas2D &canvas, TCSSUnit unit);
    virtual void AttachDataLink(TSVGDataLink *link);
    virtual void WriteFillAttribute(std::string_view text);
    virtual void WriteStrokeAttribute(std::string_view text);
    virtual void ClearStyleCache();
    virtual void ListIdentifiers(std::vector<std::string> &list);
    // "Identifier list size mismatch" before anything changes.
    virtual void RenameIdentifiers(const std::vector<std::string> &oldIds, const std::vector<std::string> &newIds);
    virtual void HandleUnitChange();

    TSVGDataLink *DataLink() const { return dataLink_; }
    TFindStyleState StyleState() const { return styleState_; }
    const std::vector<TStyleAttribute> &StyleCache() const { return styleCache_; }

    // Skips hidden elements; draws under the element's transform and within the clip path that
    // "clip-path" names as url(#id). The transform, clip, saves and font sizes are undone even when
    // drawing raises.
    void Draw(Canvas2D &canvas, TCSSUnit unit);
    // The clip path of the data link's chain named by "clip-path"; none for the "#id" form, a missing
    // element or an element of another class.
    TSVGClipPath *FindClipPath();
    // Fill and stroke of the canvas's current path, in paint order.
    void FillAndStroke(Canvas2D &canvas, TCSSUnit unit);
    TFillMode GetFillMode();

    std::string GetFill();
    TBGRAPixel GetFillColor();
    float GetFillOpacity();
    std::string GetFillRule();
    bool IsFillNone();
    std::string GetStroke();
    TBGRAPixel GetStrokeColor();
    bool IsStrokeNone();
    float GetStrokeOpacity();
    TFloatWithCSSUnit GetStrokeWidth();
    std::string GetStrokeLineCap();
    TPenEndCap GetStrokeLineCapStyle();
    std::string GetStrokeLineJoin();
    TPenJoinStyle GetStrokeLineJoinStyle();
    float GetStrokeMiterLimit();
    ArrayOfSingle GetStrokeDashArray();
    TFloatWithCSSUnit GetStrokeDashOffset();
    float GetOpacity();
    TBlendOperation GetMixBlendMode();
    TSVGPaintOrder GetPaintOrder();
    bool IsDisplayed();
    std::string GetClipPath();
    std::string GetTransformText() const;
    TAffineMatrix ReadTransformMatrix(TCSSUnit unit) const;
    // A transform list attribute, its translation converted from user units into `unit`.
    TAffineMatrix ReadTransformAttribute(std::string_view name, TCSSUnit unit) const;
    std::string GetID() const;
    std::string GetClassName() const;

    void SetFillOpacity(float opacity);
    void SetFillRule(std::string_view rule);
    void SetFillColor(TBGRAPixel color);
    void SetStrokeColor(TBGRAPixel color);
    void SetStrokeOpacity(float opacity);
    void SetStrokeWidth(TFloatWithCSSUnit width);
    void SetStrokeDashOffset(TFloatWithCSSUnit offset);
    void SetStrokeLineCap(std::string_view cap);
    void SetStrokeLineCap(TPenEndCap cap);
    void SetStrokeLineJoin(std::string_view join);
    void SetStrokeLineJoin(TPenJoinStyle join);
    void SetStrokeMiterLimit(float limit);
    void SetStrokeDashArray(std::string_view dashes);
    void SetStrokeDashArray(const ArrayOfSingle &dashes);
    void SetOpacity(float opacity);
    void SetPaintOrder(TSVGPaintOrder order);
    void SetClipPath(std::string_view reference);
    void SetTransformText(std::string_view text);
    // The identity removes the attribute; the translation is converted from `unit` to user units.
    void WriteTransformMatrix(const TAffineMatrix &matrix, TCSSUnit unit);
    void SetClassName(std::string_view name);
    void SetID(std::string_view id);
    void SetMixBlendMode(TBlendOperation operation);
    void SetDisplayed(bool visible);
    void SetFillNone();
    void SetStrokeNone();
    void SetDashArrayNone();
    void RemoveTransform();

protected:
    // Registers the finished object in its data link; containers then build their children.
    virtual void Bind();
    std::string AncestorRuleValue(pugi::xml_node ancestor, std::string_view name) const override;
    const void *RuleContext() const override;
    // The attribute written, the same declaration dropped from the style, so the value is in force.
    void WriteAttributeClearingStyle(std::string_view name, std::string_view value);
    // Rewrites each present, readable length attribute in `unit`, converted along its axis;
    // absent attributes stay absent.
    void ConvertLengthAttributes(TCSSUnit unit, std::initializer_list<std::string_view> horizontal,
                                 std::initializer_list<std::string_view> vertical,
                                 std::initializer_list<std::string_view> ortho);

private:
    TBGRAPixel PaintColor(const std::string &paint, std::string_view opacityName, TBGRAPixel notAColor);

    TSVGDataLink *dataLink_;
    TFindStyleState styleState_ = TFindStyleState::fssNotSearched;
    std::vector<TStyleAttribute> styleCache_;
};
