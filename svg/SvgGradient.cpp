/*
 * Turns gradient elements into canvas gradients and lets painted elements use them for fill and
 * stroke. An element with gradient paint resolves its "fill" and "stroke" url references to
 * gradient elements on first need, keeps them, and registers identifier listeners on its data link
 * so that a referenced gradient appearing or going away drops the lookup. PrepareGradients builds
 * the canvas gradients before drawing, and PrepareFill and PrepareStroke install them over the
 * plain colours. A gradient reads its attributes along its "xlink:href" chain, a bounded list with
 * no repeated member. Resolved stops, and colour stop lists per opacity, are kept only while the
 * same drawing pass stays open on the thread.
 */
#include "SvgGradient.h"

#include "CssColors.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>
#include <utility>

namespace {

// Counts every stop read while stops are resolved, over all threads; StopReadCount reads it with
// relaxed order, as it is only a tally.
std::atomic<uint64_t> stopReads{0};

// A gradient without stops paints nothing.
CanvasGradientPtr PaintsNothing()
{
    // Returned when the geometry cannot be drawn: gradient space not invertible, or radial values
    // outside single range.
    return CanvasGradient::Linear({}, {}, AffineMatrixIdentity());
}

// The SVG defaults for gradient coordinates are percentages, e.g. x2 defaults to Percent(100).
constexpr TFloatWithCSSUnit Percent(float value)
{
    return {value, TCSSUnit::cuPercent};
}

// The nearest member of the chain that carries the attribute, as SVG inherits a gradient's
// properties along "xlink:href"; none when no member does.
const TSVGGradient *Carrier(const std::vector<TSVGGradient *> &chain, std::string_view name)
{
    // The chain starts with the gradient itself, so its own attribute wins. Presence alone stops
    // the search: a member whose value is unknown text is still the carrier.
    for (const TSVGGradient *member : chain) {
        if (member->HasAttribute(name))
            return member;
    }
    return nullptr;
}

TSVGSpreadMethod OwnSpreadMethod(const TSVGGradient &gradient)
{
    // Any other text, absent or empty included, reads as pad.
    const std::string method = gradient.GetAttribute("spreadMethod");
    if (method == "reflect")
        return TSVGSpreadMethod::ssmReflect;
    if (method == "repeat")
        return TSVGSpreadMethod::ssmRepeat;
    return TSVGSpreadMethod::ssmPad;
}

TSVGColorInterpolation OwnColorInterpolation(const TSVGGradient &gradient)
{
    // Only the exact text "linearRGB" selects linear interpolation; anything else is sRGB.
    return gradient.GetAttribute("color-interpolation") == "linearRGB" ? TSVGColorInterpolation::sciLinearRGB
                                                                       : TSVGColorInterpolation::sciStdRGB;
}

} // namespace

TBGRAGradientRepetition SpreadMethodToRepetition(TSVGSpreadMethod method)
{
    // Pad breaks out to the shared return, so a value outside the listed enumerators also gets
    // pad.
    switch (method) {
    case TSVGSpreadMethod::ssmReflect:
        return TBGRAGradientRepetition::grReflect;
    case TSVGSpreadMethod::ssmRepeat:
        return TBGRAGradientRepetition::grRepeat;
    case TSVGSpreadMethod::ssmPad:
        break;
    }
    return TBGRAGradientRepetition::grPad;
}

float BoxFraction(TFloatWithCSSUnit length)
{
    // Percentages are divided without a clamp, e.g. 150% gives 1.5, while plain numbers are
    // clamped, e.g. 1.5 gives 1 and -0.2 gives 0; callers that need [0,1] clamp again.
    if (length.unit == TCSSUnit::cuPercent)
        return length.value / 100;
    return std::clamp(length.value, 0.0f, 1.0f);
}

// --- TSVGElementWithGradient ---

TSVGElementWithGradient::~TSVGElementWithGradient()
{
    // Unregisters the listeners, so the data link keeps no event bound to this object after it is
    // gone.
    ForgetGradients();
}

TSVGGradient *TSVGElementWithGradient::FillGradientRef()
{
    // The first access resolves both references; later accesses reuse them until ForgetGradients
    // clears lookedUp_.
    if (!lookedUp_)
        LookUpGradients();
    return fillGradient_;
}

TSVGGradient *TSVGElementWithGradient::StrokeGradientRef()
{
    if (!lookedUp_)
        LookUpGradients();
    return strokeGradient_;
}

void TSVGElementWithGradient::LookUpGradients()
{
    // Listeners of the previous lookup go first, and both pointers are cleared, so without a data
    // link both stay null.
    StopListening();
    fillGradient_ = strokeGradient_ = nullptr;
    if (TSVGDataLink *link = DataLink()) {
        bool fillMissing = false, strokeMissing = false;
        const std::string fill = GetFill(), stroke = GetStroke();
        // The out flags feed listenFor below: a reference is listened to when it resolved or when
        // its flag came back set.
        fillGradient_ = link->FindElementByRef<TSVGGradient>(fill, true, fillMissing);
        strokeGradient_ = link->FindElementByRef<TSVGGradient>(stroke, true, strokeMissing);
        // Only the elements of the identifiers named can change what the references resolve to.
        const auto listenFor = [&](const std::string &reference, bool named) {
            // A plain colour yields no identifier; an identifier already listened to is skipped,
            // so fill and stroke naming the same gradient register once.
            const std::optional<std::string> id = named ? IdFromUrlReference(reference) : std::nullopt;
            if (!id || std::find(listenedIds_.begin(), listenedIds_.end(), *id) != listenedIds_.end())
                return;
            link->RegisterIdentifierListener(
                *id, MakeLinkEvent<TSVGElementWithGradient, &TSVGElementWithGradient::GradientLinkChanged>(this), true);
            listenedIds_.push_back(*id);
            // The link is remembered so StopListening unregisters from the link the listeners were
            // put on.
            listenedLink_ = link;
        };
        listenFor(fill, fillGradient_ || fillMissing);
        listenFor(stroke, strokeGradient_ || strokeMissing);
    }
    // Set even without a data link, so the lookup is not repeated on every access.
    lookedUp_ = true;
}

void TSVGElementWithGradient::StopListening()
{
    // No lookup registered anything, so there is nothing to unregister.
    if (!listenedLink_)
        return;
    // Both fields are emptied before unregistering, so a call that reenters sees nothing left to
    // remove.
    TSVGDataLink *link = std::exchange(listenedLink_, nullptr);
    for (const std::string &id : std::exchange(listenedIds_, {}))
        link->RegisterIdentifierListener(
            id, MakeLinkEvent<TSVGElementWithGradient, &TSVGElementWithGradient::GradientLinkChanged>(this), false);
}

void TSVGElementWithGradient::ForgetGradients()
{
    // Unregistering may call back into GradientLinkChanged, which would come here again; the flag
    // stops that reentry.
    if (inReset_)
        return;
    inReset_ = true;
    StopListening();
    inReset_ = false;
    // The next access looks up anew; the canvas gradients were built from the old gradients and
    // are dropped too.
    lookedUp_ = false;
    fillGradient_ = strokeGradient_ = nullptr;
    fillCanvasGradient_.reset();
    strokeCanvasGradient_.reset();
}

void TSVGElementWithGradient::GradientLinkChanged(TSVGDataLink *, TSVGElement *element, bool link)
{
    // Pointers are only compared: a gradient being destroyed tells its removal from its destructor.
    const bool ours = element == fillGradient_ || element == strokeGradient_;
    // An identifier being linked matters only after a lookup that left fill or stroke unresolved,
    // e.g. stroke "url(#b)" missing and #b now added; an unlink matters only when it removes one
    // of our gradients.
    if (link ? lookedUp_ && (!fillGradient_ || !strokeGradient_) : ours)
        ForgetGradients();
}

void TSVGElementWithGradient::PrepareGradients(Canvas2D &canvas, TCSSUnit unit, TPointF origin, float width,
                                               float height)
{
    if (!lookedUp_)
        LookUpGradients();
    // Element opacity multiplies the paint opacity, e.g. 0.5 and fill-opacity 0.8 give stops
    // scaled by 0.4.
    const double opacity = GetOpacity();
    if (fillGradient_)
        fillCanvasGradient_ =
            fillGradient_->MakeCanvasGradient(canvas, unit, origin, width, height, opacity * GetFillOpacity());
    if (strokeGradient_)
        strokeCanvasGradient_ =
            strokeGradient_->MakeCanvasGradient(canvas, unit, origin, width, height, opacity * GetStrokeOpacity());
}

void TSVGElementWithGradient::DropCanvasGradients()
{
    fillCanvasGradient_.reset();
    strokeCanvasGradient_.reset();
}

void TSVGElementWithGradient::PrepareFill(Canvas2D &canvas, TCSSUnit unit)
{
    // The base sets the plain paint first; a prepared gradient then replaces it.
    TSVGElement::PrepareFill(canvas, unit);
    if (fillCanvasGradient_)
        canvas.fillStyle(fillCanvasGradient_);
}

void TSVGElementWithGradient::PrepareStroke(Canvas2D &canvas, TCSSUnit unit)
{
    TSVGElement::PrepareStroke(canvas, unit);
    if (strokeCanvasGradient_)
        canvas.strokeStyle(strokeCanvasGradient_);
}

void TSVGElementWithGradient::AttachDataLink(TSVGDataLink *link)
{
    // Forgotten before the base switches links, so the listeners are removed from the link they
    // were registered on.
    ForgetGradients();
    TSVGElement::AttachDataLink(link);
}

void TSVGElementWithGradient::WriteFillAttribute(std::string_view text)
{
    // New fill text may name another gradient, so the reference is resolved again on next use.
    ForgetGradients();
    TSVGElement::WriteFillAttribute(text);
}

void TSVGElementWithGradient::WriteStrokeAttribute(std::string_view text)
{
    ForgetGradients();
    TSVGElement::WriteStrokeAttribute(text);
}

void TSVGElementWithGradient::ClearStyleCache()
{
    // A changed cascade can change fill and stroke, so the references are resolved again on next
    // use.
    TSVGElement::ClearStyleCache();
    ForgetGradients();
}

// --- TSVGGradient ---

std::vector<TSVGGradient *> TSVGGradient::CollectHrefChain()
{
    // Starts with this gradient and follows the last member's "xlink:href" to a gradient element;
    // stops at an empty reference, a missing or non-gradient target, a member already present, or
    // MaxChainLength members. A referring to B referring to A gives [A, B].
    std::vector<TSVGGradient *> chain;
    chain.reserve(MaxChainLength);
    chain.push_back(this);
    TSVGDataLink *link = DataLink();
    if (!link)
        return chain;
    while (static_cast<int>(chain.size()) < MaxChainLength) {
        const std::string href = chain.back()->GetHRef();
        if (href.empty())
            break;
        auto *next = static_cast<TSVGGradient *>(link->FindElementByRef(href, &TSVGDataLink::IsOfClass<TSVGGradient>));
        if (!next || std::find(chain.begin(), chain.end(), next) != chain.end())
            break;
        chain.push_back(next);
    }
    return chain;
}

CanvasGradientPtr TSVGGradient::MakeCanvasGradient(Canvas2D &, TCSSUnit, TPointF, float, float, double)
{
    // The generic gradient builds nothing; PrepareGradients then stores null and the plain paint
    // stays.
    return nullptr;
}

TFloatWithCSSUnit TSVGGradient::ChainLength(const std::vector<TSVGGradient *> &chain, std::string_view name,
                                            TFloatWithCSSUnit defaultValue)
{
    // Unlike Carrier, a member whose value does not parse or is not finite is passed over, and the
    // search goes on along the chain.
    for (const TSVGGradient *member : chain) {
        TFloatWithCSSUnit value;
        if (member->HasAttribute(name) && TCSSUnitConverter::TryParseValue(member->GetAttribute(name), value) &&
            std::isfinite(value.value))
            return value;
    }
    return defaultValue;
}

TFloatWithCSSUnit TSVGGradient::ChainLength(std::string_view name, TFloatWithCSSUnit defaultValue)
{
    return ChainLength(CollectHrefChain(), name, defaultValue);
}

bool TSVGGradient::EnterGradientSpace(Canvas2D &canvas, TCSSUnit unit, TPointF origin, float width, float height)
{
    // With bounding-box units the unit square is mapped onto the box, translated to origin then
    // scaled, so (1, 1) lands at (origin.x + width, origin.y + height); the gradient transform is
    // then read in cuCustom units, its translation being box fractions. A zero width or height
    // leaves the matrix not invertible and the result false.
    TCSSUnit transformUnit = unit;
    if (GetGradientUnits() == TSVGObjectUnits::souObjectBoundingBox) {
        if (origin.x != 0 || origin.y != 0)
            canvas.translate(origin.x, origin.y);
        canvas.scale(width, height);
        transformUnit = TCSSUnit::cuCustom;
    }
    canvas.transform(GetGradientMatrix(transformUnit));
    return IsAffineMatrixInversible(canvas.getTransform());
}

void TSVGGradient::AddChainStops(CanvasGradient &gradient, const std::vector<TSVGGradient *> &chain, double opacity)
{
    // Each setting comes from the nearest member carrying it; when none does, the canvas gradient
    // is left as it is.
    if (const TSVGGradient *member = Carrier(chain, "spreadMethod"))
        gradient.setRepetition(SpreadMethodToRepetition(OwnSpreadMethod(*member)));
    if (const TSVGGradient *member = Carrier(chain, "color-interpolation"))
        gradient.setLinearRGB(OwnColorInterpolation(*member) == TSVGColorInterpolation::sciLinearRGB);

    gradient.setColorStops(ColorStops(chain, opacity));
}

std::shared_ptr<const CanvasColorStops> TSVGGradient::ColorStops(const std::vector<TSVGGradient *> &chain,
                                                                 double opacity)
{
    // Stops are resolved first, so they are read at most once per pass; the lists built from them
    // are emptied outside a pass or when a new pass begins.
    const std::vector<ResolvedStop> &resolved = ResolvedStops(chain);
    const uint64_t pass = TSVGDrawingPass::Current();
    if (pass == 0 || colorStopsPass_ != pass) {
        colorStops_.clear();
        colorStopsPass_ = 0;
    }
    // Opacities are compared exactly, so only the very same product reuses a list.
    for (const auto &[sharedOpacity, stops] : colorStops_) {
        if (sharedOpacity == opacity)
            return stops;
    }
    auto stops = std::make_shared<CanvasColorStops>();
    for (const ResolvedStop &stop : resolved) {
        TBGRAPixel color = stop.color;
        color.alpha = ScaledAlpha(color.alpha, opacity);
        stops->Add(stop.offset, color);
    }
    // At most MaxSharedOpacities lists are kept; beyond that, or outside a pass, each call builds
    // a fresh list.
    if (pass != 0 && colorStops_.size() < MaxSharedOpacities) {
        colorStops_.emplace_back(opacity, stops);
        colorStopsPass_ = pass;
    }
    return stops;
}

const std::vector<TSVGGradient::ResolvedStop> &TSVGGradient::ResolvedStops(const std::vector<TSVGGradient *> &chain)
{
    const uint64_t pass = TSVGDrawingPass::Current();
    // Within the same pass the stops resolved earlier are reused as they are.
    if (pass != 0 && resolvedPass_ == pass)
        return resolvedStops_;
    resolvedStops_.clear();
    resolvedPass_ = 0;
    // The first member with at least one stop element supplies all the stops; stops of different
    // members are never merged. A gradient without stops referring to one with three gets those
    // three.
    for (const TSVGGradient *member : chain) {
        std::vector<TSVGStopGradient *> stops;
        const TSVGContent &children = member->Content();
        for (int i = 0; i < children.CountItems(); ++i) {
            // Text and other non-element items are skipped, and child elements that are not stops
            // are ignored.
            if (!children.ItemIsElement(i))
                continue;
            if (auto *stop = dynamic_cast<TSVGStopGradient *>(children.ElementAt(i)))
                stops.push_back(stop);
        }
        if (stops.empty())
            continue;
        // SVG's rule: an offset never lies before the previous one.
        float previous = 0;
        resolvedStops_.reserve(stops.size());
        for (TSVGStopGradient *stop : stops) {
            ++stopReads;
            // Each offset is clamped to [0,1] and raised to the previous one, e.g. 0.5, 0.3, 120%
            // give 0.5, 0.5, 1.
            previous = std::max(previous, std::clamp(BoxFraction(stop->GetOffset()), 0.0f, 1.0f));
            resolvedStops_.push_back({previous, stop->GetStopColor()});
        }
        break;
    }
    // Kept only once complete, so that a reading that raised is not taken for one.
    resolvedPass_ = pass;
    return resolvedStops_;
}

uint64_t TSVGGradient::StopReadCount()
{
    return stopReads.load(std::memory_order_relaxed);
}

std::string TSVGGradient::GetHRef() const
{
    return GetAttribute("xlink:href");
}

void TSVGGradient::SetHRef(std::string_view reference)
{
    WriteAttribute("xlink:href", reference);
}

TSVGObjectUnits TSVGGradient::GetGradientUnits() const
{
    // Anything other than exactly "userSpaceOnUse", absent included, means bounding-box units, the
    // SVG default.
    return GetAttribute("gradientUnits") == "userSpaceOnUse" ? TSVGObjectUnits::souUserSpaceOnUse
                                                             : TSVGObjectUnits::souObjectBoundingBox;
}

void TSVGGradient::SetGradientUnits(TSVGObjectUnits units)
{
    WriteAttribute("gradientUnits",
                   units == TSVGObjectUnits::souUserSpaceOnUse ? "userSpaceOnUse" : "objectBoundingBox");
}

TSVGSpreadMethod TSVGGradient::GetSpreadMethod()
{
    // Inherited along the chain; pad when no member carries the attribute.
    const TSVGGradient *member = Carrier(CollectHrefChain(), "spreadMethod");
    return member ? OwnSpreadMethod(*member) : TSVGSpreadMethod::ssmPad;
}

void TSVGGradient::SetSpreadMethod(TSVGSpreadMethod method)
{
    // Indexed by the enumerator's value, so the names must stay in TSVGSpreadMethod's order.
    static constexpr std::string_view Names[] = {"pad", "reflect", "repeat"};
    WriteAttribute("spreadMethod", Names[static_cast<int>(method)]);
}

TSVGColorInterpolation TSVGGradient::GetColorInterpolation()
{
    const TSVGGradient *member = Carrier(CollectHrefChain(), "color-interpolation");
    return member ? OwnColorInterpolation(*member) : TSVGColorInterpolation::sciStdRGB;
}

void TSVGGradient::SetColorInterpolation(TSVGColorInterpolation interpolation)
{
    WriteAttribute("color-interpolation", interpolation == TSVGColorInterpolation::sciLinearRGB ? "linearRGB" : "sRGB");
}

std::string TSVGGradient::GetGradientTransform() const
{
    return GetAttribute("gradientTransform");
}

void TSVGGradient::SetGradientTransform(std::string_view text)
{
    WriteAttribute("gradientTransform", text);
}

TAffineMatrix TSVGGradient::GetGradientMatrix(TCSSUnit unit) const
{
    return ReadTransformAttribute("gradientTransform", unit);
}

void TSVGGradient::SetGradientMatrix(const TAffineMatrix &matrix, TCSSUnit unit)
{
    // The identity removes the attribute; otherwise the text is built by MatrixToTransformText
    // with this element's unit converter, the translation converted from `unit`.
    if (IsAffineMatrixIdentity(matrix))
        RemoveAttribute("gradientTransform");
    else
        SetGradientTransform(MatrixToTransformText(matrix, unit, Units()));
}

// --- TSVGLinearGradient ---

CanvasGradientPtr TSVGLinearGradient::MakeCanvasGradient(Canvas2D &canvas, TCSSUnit unit, TPointF origin, float width,
                                                         float height, double opacity)
{
    // Collected once and used for every coordinate and for the stops.
    const std::vector<TSVGGradient *> chain = CollectHrefChain();
    // The SVG defaults run a horizontal line from the left edge to the right edge of the box.
    const TFloatWithCSSUnit x1 = ChainLength(chain, "x1", Percent(0)), y1 = ChainLength(chain, "y1", Percent(0)),
                            x2 = ChainLength(chain, "x2", Percent(100)), y2 = ChainLength(chain, "y2", Percent(0));
    TPointF p1, p2;
    if (GetGradientUnits() == TSVGObjectUnits::souObjectBoundingBox) {
        // Box coordinates are fractions, since EnterGradientSpace scales the unit square to the
        // box; e.g. x2 of 100% becomes 1.
        p1 = {BoxFraction(x1), BoxFraction(y1)};
        p2 = {BoxFraction(x2), BoxFraction(y2)};
    } else {
        // User space coordinates are converted into `unit`, percentages taken of width for x and
        // height for y.
        p1 = {Units().ConvertWidth(x1, unit, width).value, Units().ConvertHeight(y1, unit, height).value};
        p2 = {Units().ConvertWidth(x2, unit, width).value, Units().ConvertHeight(y2, unit, height).value};
    }
    // The gradient is created inside the gradient space; the restorer puts the canvas transform
    // back on every return, the early one included.
    CanvasTransformRestorer restorer(canvas);
    if (!EnterGradientSpace(canvas, unit, origin, width, height))
        return PaintsNothing();
    CanvasGradientPtr gradient = canvas.createLinearGradient(p1, p2);
    AddChainStops(*gradient, chain, opacity);
    return gradient;
}

void TSVGLinearGradient::ConvertLengthsToUnit(TCSSUnit unit)
{
    TSVGGradient::ConvertLengthsToUnit(unit);
    // Only user-space coordinates are lengths to convert; bounding-box coordinates are box
    // fractions and stay as written.
    if (GetGradientUnits() == TSVGObjectUnits::souUserSpaceOnUse)
        ConvertLengthAttributes(unit, {"x1", "x2"}, {"y1", "y2"}, {});
}

TFloatWithCSSUnit TSVGLinearGradient::GetX1()
{
    // Each getter collects the chain anew and returns the first valid value along it.
    return ChainLength("x1", Percent(0));
}

TFloatWithCSSUnit TSVGLinearGradient::GetY1()
{
    return ChainLength("y1", Percent(0));
}

TFloatWithCSSUnit TSVGLinearGradient::GetX2()
{
    return ChainLength("x2", Percent(100));
}

TFloatWithCSSUnit TSVGLinearGradient::GetY2()
{
    return ChainLength("y2", Percent(0));
}

void TSVGLinearGradient::SetX1(TFloatWithCSSUnit value)
{
    // Setters write only this gradient's own attribute, which then takes precedence over the
    // chain's value for it.
    WriteAttributeWithUnit("x1", value);
}

void TSVGLinearGradient::SetY1(TFloatWithCSSUnit value)
{
    WriteAttributeWithUnit("y1", value);
}

void TSVGLinearGradient::SetX2(TFloatWithCSSUnit value)
{
    WriteAttributeWithUnit("x2", value);
}

void TSVGLinearGradient::SetY2(TFloatWithCSSUnit value)
{
    WriteAttributeWithUnit("y2", value);
}

// --- TSVGRadialGradient ---

CanvasGradientPtr TSVGRadialGradient::MakeCanvasGradient(Canvas2D &canvas, TCSSUnit unit, TPointF origin, float width,
                                                         float height, double opacity)
{
    const std::vector<TSVGGradient *> chain = CollectHrefChain();
    const TFloatWithCSSUnit cxLength = ChainLength(chain, "cx", Percent(50)),
                            cyLength = ChainLength(chain, "cy", Percent(50));
    // As in SVG, the focal point defaults to the centre as resolved along the chain.
    const TFloatWithCSSUnit fxLength = ChainLength(chain, "fx", cxLength),
                            fyLength = ChainLength(chain, "fy", cyLength);
    const TFloatWithCSSUnit rLength = ChainLength(chain, "r", Percent(50)),
                            frLength = ChainLength(chain, "fr", Percent(0));
    // In double: the focal step subtracts and divides values that may lie near the single range's ends.
    double cx, cy, fx, fy, r, fr;
    if (GetGradientUnits() == TSVGObjectUnits::souObjectBoundingBox) {
        cx = BoxFraction(cxLength);
        cy = BoxFraction(cyLength);
        fx = BoxFraction(fxLength);
        fy = BoxFraction(fyLength);
        // A negative radius is used by its magnitude.
        r = std::abs(BoxFraction(rLength));
        fr = std::abs(BoxFraction(frLength));
    } else {
        cx = Units().ConvertWidth(cxLength, unit, width).value;
        cy = Units().ConvertHeight(cyLength, unit, height).value;
        fx = Units().ConvertWidth(fxLength, unit, width).value;
        fy = Units().ConvertHeight(fyLength, unit, height).value;
        // ConvertOrtho takes both dimensions for a radius, neither axis alone.
        r = std::abs(Units().ConvertOrtho(rLength, unit, width, height).value);
        fr = std::abs(Units().ConvertOrtho(frLength, unit, width, height).value);
    }
    // A focal point on or outside the circle moves just inside it, on the same ray from the centre.
    const double d = std::hypot(fx - cx, fy - cy);
    if (d > 0 && r <= d) {
        const double pull = r / d * 0.99999;
        fx = cx + (fx - cx) * pull;
        fy = cy + (fy - cy) * pull;
    }
    // Every value must fit in single precision before the float casts below.
    if (!FitInSingles({cx, cy, fx, fy, r, fr}))
        return PaintsNothing();
    const TPointF centre{static_cast<float>(cx), static_cast<float>(cy)};
    const TPointF focal{static_cast<float>(fx), static_cast<float>(fy)};
    CanvasTransformRestorer restorer(canvas);
    if (!EnterGradientSpace(canvas, unit, origin, width, height))
        return PaintsNothing();
    CanvasGradientPtr gradient =
        canvas.createRadialGradient(centre, static_cast<float>(r), focal, static_cast<float>(fr), true);
    AddChainStops(*gradient, chain, opacity);
    return gradient;
}

void TSVGRadialGradient::ConvertLengthsToUnit(TCSSUnit unit)
{
    TSVGGradient::ConvertLengthsToUnit(unit);
    if (GetGradientUnits() == TSVGObjectUnits::souUserSpaceOnUse)
        ConvertLengthAttributes(unit, {"cx", "fx"}, {"cy", "fy"}, {"r", "fr"});
}

// Each getter collects the chain anew.
TFloatWithCSSUnit TSVGRadialGradient::GetCX()
{
    return ChainLength("cx", Percent(50));
}

TFloatWithCSSUnit TSVGRadialGradient::GetCY()
{
    return ChainLength("cy", Percent(50));
}

TFloatWithCSSUnit TSVGRadialGradient::GetR()
{
    return ChainLength("r", Percent(50));
}

TFloatWithCSSUnit TSVGRadialGradient::GetFX()
{
    // The default is this gradient's chained cx, which collects the chain a second time.
    return ChainLength("fx", GetCX());
}

TFloatWithCSSUnit TSVGRadialGradient::GetFY()
{
    return ChainLength("fy", GetCY());
}

TFloatWithCSSUnit TSVGRadialGradient::GetFR()
{
    return ChainLength("fr", Percent(0));
}

void TSVGRadialGradient::SetCX(TFloatWithCSSUnit value)
{
    WriteAttributeWithUnit("cx", value);
}

void TSVGRadialGradient::SetCY(TFloatWithCSSUnit value)
{
    WriteAttributeWithUnit("cy", value);
}

void TSVGRadialGradient::SetR(TFloatWithCSSUnit value)
{
    WriteAttributeWithUnit("r", value);
}

void TSVGRadialGradient::SetFX(TFloatWithCSSUnit value)
{
    WriteAttributeWithUnit("fx", value);
}

void TSVGRadialGradient::SetFY(TFloatWithCSSUnit value)
{
    WriteAttributeWithUnit("fy", value);
}

void TSVGRadialGradient::SetFR(TFloatWithCSSUnit value)
{
    WriteAttributeWithUnit("fr", value);
}

// --- TSVGStopGradient ---

TFloatWithCSSUnit TSVGStopGradient::GetOffset() const
{
    // Default 0 as a plain number; a percentage is divided by 100 when stops are resolved.
    return GetAttributeWithUnit("offset", {0, TCSSUnit::cuCustom});
}

void TSVGStopGradient::SetOffset(TFloatWithCSSUnit offset)
{
    WriteAttributeWithUnit("offset", offset);
}

TBGRAPixel TSVGStopGradient::GetStopColor()
{
    // A presentation value like any other: "inherit" and "currentColor" reach the gradient and beyond.
    const std::optional<TBGRAPixel> color = TryStrToBGRA(GetAttributeOrStyle("stop-color", "black"));
    if (!color)
        return {0, 0, 0, 0};
    TBGRAPixel stopColor = *color;
    // The colour's own alpha is scaled by stop-opacity, e.g. alpha 255 with opacity 0.5.
    stopColor.alpha = ScaledAlpha(stopColor.alpha, GetStopOpacity());
    return stopColor;
}

void TSVGStopGradient::SetStopColor(TBGRAPixel color)
{
    // The alpha goes into stop-opacity, which GetStopColor multiplies back in; the style
    // declarations are dropped so the written attributes are in force.
    SetStopOpacity(color.alpha / 255.0f);
    WriteAttribute("stop-color", BGRAToStr(color));
    RemoveStyleValue("stop-color");
}

float TSVGStopGradient::GetStopOpacity()
{
    return ParseOpacity(GetAttributeOrStyle("stop-opacity", "1", false));
}

void TSVGStopGradient::SetStopOpacity(float opacity)
{
    // Dropped from the style as well, so a style declaration does not hide the written value.
    WriteAttribute("stop-opacity", TCSSUnitConverter::FormatFloat(opacity));
    RemoveStyleValue("stop-opacity");
}

// --- Appenders of the content list ---

TSVGLinearGradient &TSVGContent::AppendLinearGradient(float x1, float y1, float x2, float y2, bool isPercent)
{
    // The unit overload writes userSpaceOnUse; it is then overwritten with bounding-box units,
    // whether or not isPercent is set.
    const TCSSUnit unit = isPercent ? TCSSUnit::cuPercent : TCSSUnit::cuCustom;
    TSVGLinearGradient &gradient = AppendLinearGradient(x1, y1, x2, y2, unit);
    gradient.SetGradientUnits(TSVGObjectUnits::souObjectBoundingBox);
    return gradient;
}

TSVGLinearGradient &TSVGContent::AppendLinearGradient(float x1, float y1, float x2, float y2, TCSSUnit unit)
{
    // The element is appended to this content list before its attributes are written.
    TSVGLinearGradient &gradient = AppendElement<TSVGLinearGradient>();
    gradient.SetGradientUnits(TSVGObjectUnits::souUserSpaceOnUse);
    gradient.SetX1({x1, unit});
    gradient.SetY1({y1, unit});
    gradient.SetX2({x2, unit});
    gradient.SetY2({y2, unit});
    return gradient;
}

TSVGRadialGradient &TSVGContent::AppendRadialGradient(float cx, float cy, float r, float fx, float fy, float fr,
                                                      bool isPercent)
{
    // As for linear gradients, the result always has bounding-box units.
    const TCSSUnit unit = isPercent ? TCSSUnit::cuPercent : TCSSUnit::cuCustom;
    TSVGRadialGradient &gradient = AppendRadialGradient(cx, cy, r, fx, fy, fr, unit);
    gradient.SetGradientUnits(TSVGObjectUnits::souObjectBoundingBox);
    return gradient;
}

TSVGRadialGradient &TSVGContent::AppendRadialGradient(float cx, float cy, float r, float fx, float fy, float fr,
                                                      TCSSUnit unit)
{
    TSVGRadialGradient &gradient = AppendElement<TSVGRadialGradient>();
    gradient.SetGradientUnits(TSVGObjectUnits::souUserSpaceOnUse);
    gradient.SetCX({cx, unit});
    gradient.SetCY({cy, unit});
    gradient.SetR({r, unit});
    gradient.SetFX({fx, unit});
    gradient.SetFY({fy, unit});
    gradient.SetFR({fr, unit});
    return gradient;
}

TSVGStopGradient &TSVGContent::AppendStop(TBGRAPixel color, float offset, bool isPercent)
{
    TSVGStopGradient &stop = AppendElement<TSVGStopGradient>();
    // E.g. 50 with isPercent becomes 50%, while 0.5 without it stays the plain number 0.5.
    stop.SetOffset({offset, isPercent ? TCSSUnit::cuPercent : TCSSUnit::cuCustom});
    // Also writes stop-opacity from the colour's alpha.
    stop.SetStopColor(color);
    return stop;
}
