/*
 * Reads, writes and draws SVG elements, each attribute lookup falling back to style-sheet rules.
 * Draw skips hidden elements, applies the element's transform and any named clip path, then calls
 * DrawContent. A missing attribute is resolved by ResolveMissingAttribute, which matches rules
 * once and keeps them in styleCache_ until Bind, ConvertLengthsToUnit or ClearStyleCache resets
 * it. TSVGDrawingPass numbers one pass per thread, and during a pass TSVGCascadeMemo keeps nearest
 * style-sheet links and ancestor matches so they are found only once. Setters write the attribute
 * and also remove the style declaration of the same name, so the two are never left side by side.
 */
#include "SvgElement.h"

#include "CssColors.h"
#include "NumberText.h"
#include "StyleDeclarations.h"
#include "SvgDefinitions.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <optional>
#include <utility>

namespace {

// Fill's fallback when the paint text is not a color; stroke falls back to fully transparent
// instead.
constexpr TBGRAPixel OpaqueBlack{0, 0, 0, 255};

// Splits on single spaces after trimming, and skips the empty names that runs of spaces leave: "
// a  b " gives "a", "", "b", kept as ["a", "b"]. Duplicates are kept and tabs do not separate.
std::vector<std::string> ClassNames(std::string_view text)
{
    std::vector<std::string> names;
    text = Trim(text);
    while (!text.empty()) {
        const size_t blank = text.find(' ');
        const std::string_view name = text.substr(0, blank);
        if (!name.empty())
            names.emplace_back(name);
        if (blank == std::string_view::npos)
            break;
        text.remove_prefix(blank + 1);
    }
    return names;
}

// The nearest of the link and its ancestors that holds style sheets: links without any, one per
// group, find the same rules as that one. Links nest as deep as groups do; a pass answers once per link.
const TSVGDataLink *NearestLinkWithStyleSheets(const TSVGDataLink *link)
{
    // Without a memo (no pass open) the chain is walked on every call. Each link visited before
    // the answer has its slot filled afterwards with that answer.
    TSVGCascadeMemo *memo = TSVGCascadeMemo::Current();
    std::vector<std::shared_ptr<void> *> walked;
    const TSVGDataLink *nearest = nullptr;
    for (; link; link = link->Parent()) {
        if (memo) {
            std::shared_ptr<void> &slot = memo->ObjectSlot(link, "nearest link with style sheets");
            if (slot) {
                // A stored answer covers this link's ancestors too. A stored null still counts as
                // found, because the shared pointer that holds it is itself non-null.
                nearest = *static_cast<const TSVGDataLink **>(slot.get());
                break;
            }
            walked.push_back(&slot);
        }
        if (link->StyleCount() > 0) {
            nearest = link;
            break;
        }
    }
    // For a chain A → B → C where only C has sheets, the slots of A, B and C all receive C; if
    // none has sheets, they all receive null.
    for (std::shared_ptr<void> *slot : walked)
        *slot = std::make_shared<const TSVGDataLink *>(nearest);
    return nearest;
}

// The style-sheet rules for a node: its tag's, then for each class in the order written the rule
// of tag.class, or else of .class.
std::vector<TStyleAttribute> MatchingRules(const TSVGDataLink &link, pugi::xml_node node, std::string_view classes)
{
    std::vector<TStyleAttribute> rules;
    // Records the rule's declarations together with the index FindStyleRule returns, and reports
    // whether the selector had a rule at all.
    const auto addRule = [&](const std::string &selector) {
        TSVGRuleBody declarations;
        const int index = link.FindStyleRule(selector, declarations);
        if (index < 0)
            return false;
        rules.push_back({TSVGRuleReference(std::move(declarations)), index});
        return true;
    };
    const std::string tag = node.name();
    addRule(tag);
    // For tag "rect" and class "a b": "rect", then "rect.a" or else ".a", then "rect.b" or else
    // ".b". Later entries take precedence in RuleValue.
    for (const std::string &className : ClassNames(classes)) {
        if (!addRule(tag + "." + className))
            addRule("." + className);
    }
    return rules;
}

// A later rule wins over an earlier one.
std::string RuleValue(const std::vector<TStyleAttribute> &rules, std::string_view name)
{
    // Walks from the last rule to the first; an empty value counts as undeclared, so it never
    // hides an earlier rule's value.
    for (auto rule = rules.rbegin(); rule != rules.rend(); ++rule) {
        const std::string_view value = rule->attr.Declarations().Value(name);
        if (!value.empty())
            return std::string(value);
    }
    return {};
}

// Zero means no pass is open on this thread. NextPass is shared by all threads and starts at 1, so
// each pass gets its own nonzero number.
thread_local uint64_t CurrentPass = 0;
std::atomic<uint64_t> NextPass{1};

} // namespace

// Only the outermost pass on a thread opens one; nested objects find CurrentPass nonzero and leave
// both the number and the memo alone.
TSVGDrawingPass::TSVGDrawingPass() : opened_(CurrentPass == 0)
{
    if (opened_) {
        CurrentPass = NextPass++;
        memo_.emplace(true);
    }
}

TSVGDrawingPass::~TSVGDrawingPass()
{
    // Only the object that opened the pass closes it, so a nested object's destruction does not
    // end the outer pass.
    if (opened_)
        CurrentPass = 0;
}

uint64_t TSVGDrawingPass::Current()
{
    return CurrentPass;
}

// Closes the pass for this scope, so a TSVGDrawingPass made inside it opens a fresh number. The
// saved one is restored on destruction.
TSVGDrawingPass::Suspension::Suspension() : saved_(std::exchange(CurrentPass, 0))
{
}

TSVGDrawingPass::Suspension::~Suspension()
{
    CurrentPass = saved_;
}

TSVGElement::TSVGElement(pugi::xml_node element, TCSSUnitConverter *units, TSVGDataLink *dataLink)
    : TSVGCustomElement(element, units), dataLink_(dataLink)
{
}

TSVGElement::~TSVGElement()
{
    styleCache_.clear();
    if (dataLink_)
        dataLink_->Unlink(this);
}

// The node or link may have changed since rules were last matched, so the cache is reset before
// the element registers with its link.
void TSVGElement::Bind()
{
    ClearStyleCache();
    if (dataLink_)
        dataLink_->Link(this);
}

std::string TSVGElement::ResolveMissingAttribute(std::string_view name, std::string_view defaultValue)
{
    // Matching runs on the first miss only; fssNotFound keeps later misses from matching again
    // when no rule applies. Without a link there are no rules, and the default is returned.
    if (styleState_ == TFindStyleState::fssNotSearched) {
        styleCache_ =
            dataLink_ ? MatchingRules(*dataLink_, GetXmlNode(), GetAttribute("class")) : std::vector<TStyleAttribute>();
        styleState_ = styleCache_.empty() ? TFindStyleState::fssNotFound : TFindStyleState::fssFound;
    }
    if (styleState_ == TFindStyleState::fssFound) {
        std::string value = RuleValue(styleCache_, name);
        if (!value.empty())
            return value;
    }
    return std::string(defaultValue);
}

std::string TSVGElement::AncestorRuleValue(pugi::xml_node ancestor, std::string_view name) const
{
    // Ancestors are matched against the nearest link that holds sheets, not against this element's
    // own link, which may have none.
    const TSVGDataLink *sheets = NearestLinkWithStyleSheets(dataLink_);
    if (!sheets)
        return {};
    TSVGCascadeMemo *memo = TSVGCascadeMemo::Current();
    if (!memo)
        return RuleValue(MatchingRules(*sheets, ancestor, ancestor.attribute("class").value()), name);
    // Matched once per ancestor in a pass, not once per descendant and property.
    std::shared_ptr<void> &slot = memo->NodeSlot(ancestor, sheets);
    // The slot is keyed by the ancestor node and the sheets link together, so the same node under
    // other sheets is matched separately.
    if (!slot)
        slot = std::make_shared<std::vector<TStyleAttribute>>(
            MatchingRules(*sheets, ancestor, ancestor.attribute("class").value()));
    return RuleValue(*static_cast<const std::vector<TStyleAttribute> *>(slot.get()), name);
}

const void *TSVGElement::RuleContext() const
{
    // Elements that return the same pointer see the same rules.
    return NearestLinkWithStyleSheets(dataLink_);
}

void TSVGElement::ConvertLengthsToUnit(TCSSUnit unit)
{
    TSVGCustomElement::ConvertLengthsToUnit(unit);
    // Attributes have just been rewritten by the base conversion, so cached rule values are
    // dropped and the next lookup matches again.
    styleState_ = TFindStyleState::fssNotSearched;
    styleCache_.clear();
    ConvertLengthAttributes(unit, {"stroke-width", "stroke-dashoffset"}, {}, {});
}

void TSVGElement::ConvertLengthAttributes(TCSSUnit unit, std::initializer_list<std::string_view> horizontal,
                                          std::initializer_list<std::string_view> vertical,
                                          std::initializer_list<std::string_view> ortho)
{
    // Only names that HasAttribute reports and whose text TryParseValue accepts are rewritten; any
    // other text stays as written.
    const auto convert = [this](std::string_view name, auto conversion) {
        TFloatWithCSSUnit value;
        if (HasAttribute(name) && TCSSUnitConverter::TryParseValue(GetAttribute(name), value))
            WriteAttributeWithUnit(name, conversion(value));
    };
    for (std::string_view name : horizontal)
        convert(name, [&](TFloatWithCSSUnit v) { return Units().ConvertWidth(v, unit); });
    for (std::string_view name : vertical)
        convert(name, [&](TFloatWithCSSUnit v) { return Units().ConvertHeight(v, unit); });
    for (std::string_view name : ortho)
        convert(name, [&](TFloatWithCSSUnit v) { return Units().ConvertOrtho(v, unit); });
}

void TSVGElement::DrawContent(Canvas2D &, TCSSUnit)
{
}

void TSVGElement::TracePath(Canvas2D &, TCSSUnit)
{
}

void TSVGElement::PrepareFill(Canvas2D &canvas, TCSSUnit)
{
    canvas.fillStyle(GetFillColor());
    canvas.fillMode(GetFillMode());
}

void TSVGElement::PrepareStroke(Canvas2D &canvas, TCSSUnit unit)
{
    canvas.strokeStyle(GetStrokeColor());
    // The width is converted into the drawing unit, and the dash lengths below are divided by this
    // converted value.
    const float width = Units().ConvertWidth(GetStrokeWidth(), unit).value;
    canvas.lineWidth(width);
    // The canvas ignores texts it does not know, which would leave an earlier element's style.
    canvas.lineCap(LineCapToText(GetStrokeLineCapStyle()));
    canvas.lineJoin(LineJoinToText(GetStrokeLineJoinStyle()));
    canvas.miterLimit(GetStrokeMiterLimit());
    ArrayOfSingle dashes = GetStrokeDashArray();
    // A zero, negative, NaN or infinite width clears the dashes rather than dividing by it; the
    // negated comparison also catches NaN.
    if (dashes.empty() || !(width > 0) || !std::isfinite(width)) {
        canvas.setLineDash({});
        return;
    }
    // Dashes become multiples of the line width: width 2 with dashes [4, 2] gives [2, 1].
    for (float &dash : dashes)
        dash /= width;
    canvas.setLineDash(dashes);
}

void TSVGElement::AttachDataLink(TSVGDataLink *link)
{
    // Re-attaching the same link is a no-op, so the element is not unlinked and linked again.
    if (link == dataLink_)
        return;
    if (dataLink_)
        dataLink_->Unlink(this);
    dataLink_ = link;
    if (dataLink_)
        dataLink_->Link(this);
}

void TSVGElement::WriteAttributeClearingStyle(std::string_view name, std::string_view value)
{
    WriteAttribute(name, value);
    RemoveStyleValue(name);
}

void TSVGElement::WriteFillAttribute(std::string_view text)
{
    WriteAttributeClearingStyle("fill", text);
}

void TSVGElement::WriteStrokeAttribute(std::string_view text)
{
    WriteAttributeClearingStyle("stroke", text);
}

void TSVGElement::ClearStyleCache()
{
    styleState_ = TFindStyleState::fssNotSearched;
    styleCache_.clear();
}

void TSVGElement::ListIdentifiers(std::vector<std::string> &list)
{
    const std::string id = GetID();
    if (!id.empty() && std::find(list.begin(), list.end(), id) == list.end())
        list.push_back(id);
}

void TSVGElement::RenameIdentifiers(const std::vector<std::string> &oldIds, const std::vector<std::string> &newIds)
{
    // Old and new ids pair by position, so the two lists must be the same length.
    if (oldIds.size() != newIds.size())
        throw Exception("Identifier list size mismatch");
    const auto own = std::find(oldIds.begin(), oldIds.end(), GetID());
    if (own != oldIds.end())
        SetID(newIds[static_cast<size_t>(own - oldIds.begin())]);
    // Each reference is renamed at most once. With old [a, b] and new [b, c], a fill naming a
    // becomes b in the first round, and the flag stops the second round from turning it into c.
    bool stroke = false, fill = false, clip = false, href = false;
    for (size_t i = 0; i < oldIds.size(); ++i) {
        const std::string oldUrl = UrlReference(oldIds[i]), newUrl = UrlReference(newIds[i]);
        if (!stroke && GetStroke() == oldUrl) {
            WriteStrokeAttribute(newUrl);
            stroke = true;
        }
        if (!fill && GetFill() == oldUrl) {
            WriteFillAttribute(newUrl);
            fill = true;
        }
        if (!clip && GetClipPath() == oldUrl) {
            SetClipPath(newUrl);
            clip = true;
        }
        if (!href && GetAttribute("xlink:href") == "#" + oldIds[i]) {
            WriteAttribute("xlink:href", "#" + newIds[i]);
            href = true;
        }
    }
}

void TSVGElement::HandleUnitChange()
{
}

void TSVGElement::Draw(Canvas2D &canvas, TCSSUnit unit)
{
    if (!IsDisplayed())
        return;
    // The restorer undoes the transform on return; the clip's canvas state is saved only when a
    // clip path exists, because ClipCanvas leaves the save and restore to its caller.
    CanvasTransformRestorer restorer(canvas);
    canvas.transform(ReadTransformMatrix(unit));
    std::optional<CanvasStateGuard> clipped;
    if (TSVGClipPath *clipPath = FindClipPath()) {
        clipped.emplace(canvas);
        clipPath->ClipCanvas(canvas, unit);
    }
    DrawContent(canvas, unit);
}

TSVGClipPath *TSVGElement::FindClipPath()
{
    if (!dataLink_)
        return nullptr;
    const std::string reference = GetClipPath();
    if (reference.empty())
        return nullptr;
    bool notFound = false;
    // The not-found flag is not read; a null result means no drawing clip.
    return dataLink_->FindElementByRef<TSVGClipPath>(reference, true, notFound);
}

void TSVGElement::FillAndStroke(Canvas2D &canvas, TCSSUnit unit)
{
    const TSVGPaintOrder order = GetPaintOrder();
    // Only these three orders fill before stroking; every other order strokes first. Markers are
    // not drawn in either case.
    const bool fillFirst = order == TSVGPaintOrder::spoFillStrokeMarkers ||
                           order == TSVGPaintOrder::spoFillMarkersStroke ||
                           order == TSVGPaintOrder::spoMarkersFillStroke;
    const auto fill = [&] {
        if (IsFillNone())
            return;
        PrepareFill(canvas, unit);
        canvas.fill();
    };
    const auto stroke = [&] {
        if (IsStrokeNone())
            return;
        PrepareStroke(canvas, unit);
        canvas.stroke();
    };
    if (fillFirst) {
        fill();
        stroke();
    } else {
        stroke();
        fill();
    }
}

TFillMode TSVGElement::GetFillMode()
{
    // Only a rule text that reads as even-odd gives the alternating mode; everything else winds.
    return TextToFillMode(GetFillRule()) == TSVGFillMode::sfmEvenOdd ? TFillMode::fmAlternate : TFillMode::fmWinding;
}

std::string TSVGElement::GetFill()
{
    return GetAttributeOrStyle("fill", "black");
}

TBGRAPixel TSVGElement::PaintColor(const std::string &paint, std::string_view opacityName, TBGRAPixel notAColor)
{
    // Paint that is not a color, such as a reference, takes the given fallback. Its alpha is then
    // scaled by the element opacity times the named opacity.
    TBGRAPixel color = TryStrToBGRA(paint).value_or(notAColor);
    const double opacity = static_cast<double>(GetOpacity()) * ParseOpacity(GetAttributeOrStyle(opacityName, "1"));
    color.alpha = ScaledAlpha(color.alpha, opacity);
    // A fully transparent result is zeroed in every channel, so no leftover color comes with it.
    if (color.alpha == 0)
        return {0, 0, 0, 0};
    return color;
}

TBGRAPixel TSVGElement::GetFillColor()
{
    return PaintColor(GetFill(), "fill-opacity", OpaqueBlack);
}

float TSVGElement::GetFillOpacity()
{
    return ParseOpacity(GetAttributeOrStyle("fill-opacity", "1"));
}

std::string TSVGElement::GetFillRule()
{
    return GetAttributeOrStyle("fill-rule", "nonzero");
}

bool TSVGElement::IsFillNone()
{
    return IsPaintNone(GetFill());
}

std::string TSVGElement::GetStroke()
{
    return GetAttributeOrStyle("stroke", "none");
}

TBGRAPixel TSVGElement::GetStrokeColor()
{
    return PaintColor(GetStroke(), "stroke-opacity", {0, 0, 0, 0});
}

bool TSVGElement::IsStrokeNone()
{
    const std::string stroke = GetStroke();
    // Blank stroke text counts as no stroke, just like "none".
    return Trim(stroke).empty() || IsPaintNone(stroke);
}

float TSVGElement::GetStrokeOpacity()
{
    return ParseOpacity(GetAttributeOrStyle("stroke-opacity", "1"));
}

TFloatWithCSSUnit TSVGElement::GetStrokeWidth()
{
    return GetAttributeOrStyleWithUnit("stroke-width", {1, TCSSUnit::cuCustom});
}

std::string TSVGElement::GetStrokeLineCap()
{
    return GetAttributeOrStyle("stroke-linecap", "butt");
}

TPenEndCap TSVGElement::GetStrokeLineCapStyle()
{
    return TextToLineCap(GetStrokeLineCap());
}

std::string TSVGElement::GetStrokeLineJoin()
{
    return GetAttributeOrStyle("stroke-linejoin", "miter");
}

TPenJoinStyle TSVGElement::GetStrokeLineJoinStyle()
{
    return TextToLineJoin(GetStrokeLineJoin());
}

float TSVGElement::GetStrokeMiterLimit()
{
    float limit = 4;
    // Text that does not parse gives 4, and values below 1 clamp to 1, so "0.5" reads as 1.
    if (!TryParseSvgNumber(Trim(GetAttributeOrStyle("stroke-miterlimit", "4")), limit))
        return 4;
    return std::max(limit, 1.0f);
}

ArrayOfSingle TSVGElement::GetStrokeDashArray()
{
    return ParseDashArray(GetAttributeOrStyle("stroke-dasharray", "none"));
}

TFloatWithCSSUnit TSVGElement::GetStrokeDashOffset()
{
    return GetAttributeOrStyleWithUnit("stroke-dashoffset", {0, TCSSUnit::cuCustom});
}

float TSVGElement::GetOpacity()
{
    return ParseOpacity(GetAttributeOrStyle("opacity", "1"));
}

TBlendOperation TSVGElement::GetMixBlendMode()
{
    return TextToBlendOperation(GetAttributeOrStyle("mix-blend-mode"));
}

TSVGPaintOrder TSVGElement::GetPaintOrder()
{
    return TextToPaintOrder(GetAttributeOrStyle("paint-order", "normal"));
}

bool TSVGElement::IsDisplayed()
{
    return !IsDisplayNone(GetAttributeOrStyle("display"));
}

std::string TSVGElement::GetClipPath()
{
    return GetAttributeOrStyle("clip-path", "", false);
}

std::string TSVGElement::GetTransformText() const
{
    return GetAttribute("transform");
}

TAffineMatrix TSVGElement::ReadTransformMatrix(TCSSUnit unit) const
{
    return ReadTransformAttribute("transform", unit);
}

TAffineMatrix TSVGElement::ReadTransformAttribute(std::string_view name, TCSSUnit unit) const
{
    // Only the translation is converted from custom units into the given unit; the scale, skew and
    // rotation stay as parsed.
    TAffineMatrix matrix = TransformTextToMatrix(GetAttribute(name));
    matrix.m13 = Units().ConvertWidth(matrix.m13, TCSSUnit::cuCustom, unit);
    matrix.m23 = Units().ConvertHeight(matrix.m23, TCSSUnit::cuCustom, unit);
    return matrix;
}

std::string TSVGElement::GetID() const
{
    // "xml:id" takes precedence over "id" whenever it is present.
    const std::string id = GetAttribute("xml:id");
    return id.empty() ? GetAttribute("id") : id;
}

std::string TSVGElement::GetClassName() const
{
    return GetAttribute("class");
}

void TSVGElement::SetFillOpacity(float opacity)
{
    WriteAttributeClearingStyle("fill-opacity", TCSSUnitConverter::FormatFloat(opacity));
}

void TSVGElement::SetFillRule(std::string_view rule)
{
    WriteAttributeClearingStyle("fill-rule", rule);
}

void TSVGElement::SetFillColor(TBGRAPixel color)
{
    WriteFillAttribute(BGRAToStr(color));
    // Opacity comes from the alpha channel: 255 writes 1, and 0 writes 0.
    SetFillOpacity(color.alpha / 255.0f);
}

void TSVGElement::SetStrokeColor(TBGRAPixel color)
{
    WriteStrokeAttribute(BGRAToStr(color));
    SetStrokeOpacity(color.alpha / 255.0f);
}

void TSVGElement::SetStrokeOpacity(float opacity)
{
    WriteAttributeClearingStyle("stroke-opacity", TCSSUnitConverter::FormatFloat(opacity));
}

void TSVGElement::SetStrokeWidth(TFloatWithCSSUnit width)
{
    WriteAttributeClearingStyle("stroke-width", TCSSUnitConverter::FormatValue(width));
}

void TSVGElement::SetStrokeDashOffset(TFloatWithCSSUnit offset)
{
    WriteAttributeClearingStyle("stroke-dashoffset", TCSSUnitConverter::FormatValue(offset));
}

void TSVGElement::SetStrokeLineCap(std::string_view cap)
{
    WriteAttributeClearingStyle("stroke-linecap", cap);
}

void TSVGElement::SetStrokeLineCap(TPenEndCap cap)
{
    SetStrokeLineCap(LineCapToText(cap));
}

void TSVGElement::SetStrokeLineJoin(std::string_view join)
{
    WriteAttributeClearingStyle("stroke-linejoin", join);
}

void TSVGElement::SetStrokeLineJoin(TPenJoinStyle join)
{
    SetStrokeLineJoin(LineJoinToText(join));
}

void TSVGElement::SetStrokeMiterLimit(float limit)
{
    WriteAttributeClearingStyle("stroke-miterlimit", TCSSUnitConverter::FormatFloat(std::max(limit, 1.0f)));
}

void TSVGElement::SetStrokeDashArray(std::string_view dashes)
{
    WriteAttributeClearingStyle("stroke-dasharray", dashes);
}

void TSVGElement::SetStrokeDashArray(const ArrayOfSingle &dashes)
{
    // An empty list is written as "none"; otherwise the values are joined by single spaces.
    if (dashes.empty()) {
        SetStrokeDashArray("none");
        return;
    }
    std::string text;
    for (float dash : dashes)
        text += (text.empty() ? "" : " ") + TCSSUnitConverter::FormatFloat(dash);
    SetStrokeDashArray(text);
}

void TSVGElement::SetOpacity(float opacity)
{
    WriteAttributeClearingStyle("opacity", TCSSUnitConverter::FormatFloat(opacity));
}

void TSVGElement::SetPaintOrder(TSVGPaintOrder order)
{
    WriteAttributeClearingStyle("paint-order", PaintOrderToText(order));
}

void TSVGElement::SetClipPath(std::string_view reference)
{
    WriteAttributeClearingStyle("clip-path", reference);
}

void TSVGElement::SetTransformText(std::string_view text)
{
    WriteAttribute("transform", text);
}

void TSVGElement::WriteTransformMatrix(const TAffineMatrix &matrix, TCSSUnit unit)
{
    // An identity matrix removes the attribute instead of writing an identity transform.
    if (IsAffineMatrixIdentity(matrix))
        RemoveAttribute("transform");
    else
        SetTransformText(MatrixToTransformText(matrix, unit, Units()));
}

void TSVGElement::SetClassName(std::string_view name)
{
    WriteAttribute("class", name);
}

void TSVGElement::SetID(std::string_view id)
{
    // Setting the current id does nothing. Otherwise the element is unlinked first and linked
    // again afterwards, so the link sees the new id.
    if (id == GetID())
        return;
    if (dataLink_)
        dataLink_->Unlink(this);
    // Writes to whichever attribute GetID reads, "xml:id" if present, or else "id".
    WriteAttribute(GetAttribute("xml:id").empty() ? "id" : "xml:id", id);
    if (dataLink_)
        dataLink_->Link(this);
}

void TSVGElement::SetMixBlendMode(TBlendOperation operation)
{
    // The blend mode lives only as a style declaration; a mode with no keyword removes the
    // declaration, and the attribute is always removed.
    const std::optional<std::string> keyword = BlendOperationToText(operation);
    if (keyword)
        SetStyleValue("mix-blend-mode", *keyword);
    else
        RemoveStyleValue("mix-blend-mode");
    RemoveAttribute("mix-blend-mode");
}

void TSVGElement::SetDisplayed(bool visible)
{
    // An element hidden by its own attribute alone would show once the attribute goes, so the
    // declaration is also written whenever an attribute is about to be removed.
    if (visible != IsDisplayed() || HasAttribute("display"))
        SetStyleValue("display", visible ? "inline" : "none");
    // The attribute is always removed, so the display state is kept only as a style declaration.
    RemoveAttribute("display");
}

void TSVGElement::SetFillNone()
{
    WriteFillAttribute("none");
}

void TSVGElement::SetStrokeNone()
{
    WriteStrokeAttribute("none");
}

void TSVGElement::SetDashArrayNone()
{
    SetStrokeDashArray("none");
}

void TSVGElement::RemoveTransform()
{
    RemoveAttribute("transform");
}
