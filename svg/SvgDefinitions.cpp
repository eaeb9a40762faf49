/*
 * Reads and writes the attributes of clip paths, masks, markers and patterns as text in the
 * element's XML, turning each keyword or number into its enum or float and back. Clip paths also
 * turn their content into a canvas clip: the content is traced once per drawing pass and unit into
 * a recorded path, and that path is prepared for clipping again only when the canvas transform
 * changes. Markers read their orientation as a keyword or an angle and raise a conversion error
 * for any other text.
 */
#include "SvgDefinitions.h"

#include <typeinfo>

namespace {

constexpr std::string_view UserSpaceOnUse = "userSpaceOnUse";
constexpr std::string_view ObjectBoundingBox = "objectBoundingBox";
constexpr std::string_view ExternalResources = "externalResourcesRequired";

std::string_view ObjectUnitsText(TSVGObjectUnits units)
{
    return units == TSVGObjectUnits::souObjectBoundingBox ? ObjectBoundingBox : UserSpaceOnUse;
}

// User space unless the attribute is exactly "objectBoundingBox".
TSVGObjectUnits ReadUserSpaceUnits(const TSVGElement &element, std::string_view name)
{
    return element.GetAttribute(name) == ObjectBoundingBox ? TSVGObjectUnits::souObjectBoundingBox
                                                           : TSVGObjectUnits::souUserSpaceOnUse;
}

bool ReadExternalResources(const TSVGElement &element)
{
    return element.GetAttribute(ExternalResources) == "true";
}

void WriteExternalResources(TSVGElement &element, bool required)
{
    element.WriteAttribute(ExternalResources, required ? "true" : "false");
}

// The length of the longest start of `text` that reads as a number (sign, digits, fraction,
// exponent), which tells where reading a longer text stopped.
size_t NumberPrefixLength(std::string_view text)
{
    // Examples: "12.5px" gives 4, "5." gives 2, ".5" gives 2, "1e" gives 1 (an exponent without
    // digits is not taken), and "-", "." or "abc" give 0.
    size_t position = 0;
    const auto digits = [&] {
        const size_t start = position;
        while (position < text.size() && text[position] >= '0' && text[position] <= '9')
            ++position;
        return position > start;
    };
    if (position < text.size() && (text[position] == '+' || text[position] == '-'))
        ++position;
    bool mantissa = digits();
    if (position < text.size() && text[position] == '.') {
        const size_t dot = position++;
        // A dot with digits on neither side is not part of the number, so the position goes back
        // to the dot.
        if (!digits() && !mantissa)
            position = dot;
        mantissa = mantissa || position > dot;
    }
    if (!mantissa)
        return 0;
    if (position < text.size() && (text[position] == 'e' || text[position] == 'E')) {
        const size_t exponent = position++;
        if (position < text.size() && (text[position] == '+' || text[position] == '-'))
            ++position;
        if (!digits())
            position = exponent;
    }
    return position;
}

} // namespace

// --- TSVGClipPath ---

void TSVGClipPath::DrawContent(Canvas2D &, TCSSUnit)
{
}

void TSVGClipPath::TracePath(Canvas2D &canvas, TCSSUnit unit)
{
    Content().TracePath(canvas, unit);
}

void TSVGClipPath::ClipCanvas(Canvas2D &canvas, TCSSUnit unit)
{
    // The path is begun first so that a hidden clip path clips to an empty path, which leaves
    // nothing of the clipped drawing.
    canvas.beginPath();
    if (!IsDisplayed()) {
        canvas.clip();
        return;
    }
    Outline &outline = TracedOutline(canvas, unit);
    // An unclipped outline applies no clip at all, leaving the canvas as it was.
    if (!outline.unclipped)
        canvas.clipTo(PreparedClip(outline, canvas));
}

const CanvasClipOutlinePtr &TSVGClipPath::PreparedClip(Outline &outline, const Canvas2D &canvas)
{
    const TAffineMatrix matrix = canvas.getTransform();
    // A clip prepared under one transform is reused only while the canvas keeps that same matrix;
    // any other matrix prepares it again and records the new matrix.
    if (!outline.prepared || !(outline.preparedMatrix == matrix)) {
        outline.preparedClip = canvas.preparedClip(outline.path);
        outline.preparedMatrix = matrix;
        outline.prepared = true;
    }
    return outline.preparedClip;
}

TSVGClipPath::Outline &TSVGClipPath::TracedOutline(Canvas2D &canvas, TCSSUnit unit)
{
    const uint64_t pass = TSVGDrawingPass::Current();
    // Pass 0 means no drawing pass is current, so the outline is traced again on every call;
    // within a pass it is reused only for the same unit.
    if (pass != 0 && outline_.pass == pass && outline_.unit == unit)
        return outline_;
    // Kept only once complete, so that a trace that raised is not taken for one.
    Outline traced{0, unit, HoldsOnlyGenericElements(), {}, false, {}, {}};
    if (!traced.unclipped) {
        // The content is traced under the clip path's own transform; the restorer puts the canvas
        // transform back afterwards, also when tracing raises.
        CanvasTransformRestorer restorer(canvas);
        canvas.setTransform(ReadTransformMatrix(unit));
        TracePath(canvas, unit);
        traced.path = canvas.recordedPath();
        // The traced path is taken from the canvas and the path then cleared, so it does not carry
        // into the drawing that follows.
        canvas.beginPath();
    }
    traced.pass = pass;
    outline_ = std::move(traced);
    return outline_;
}

bool TSVGClipPath::HoldsOnlyGenericElements()
{
    bool displayed = false;
    const TSVGContent &content = Content();
    for (int i = 0; i < content.CountItems(); ++i) {
        if (!content.ItemIsElement(i))
            continue;
        TSVGElement *element = content.ElementAt(i);
        if (!element->IsDisplayed())
            continue;
        // The type must be exactly TSVGElement: any derived element class ends the check with
        // false.
        if (typeid(*element) != typeid(TSVGElement))
            return false;
        displayed = true;
    }
    // True only when at least one displayed element was found and every displayed element was
    // generic; content with no displayed element gives false.
    return displayed;
}

TSVGObjectUnits TSVGClipPath::GetClipPathUnits() const
{
    return ReadUserSpaceUnits(*this, "clipPathUnits");
}

void TSVGClipPath::SetClipPathUnits(TSVGObjectUnits units)
{
    WriteAttribute("clipPathUnits", ObjectUnitsText(units));
}

bool TSVGClipPath::GetExternalResourcesRequired() const
{
    return ReadExternalResources(*this);
}

void TSVGClipPath::SetExternalResourcesRequired(bool required)
{
    WriteExternalResources(*this, required);
}

// --- TSVGMask ---

void TSVGMask::ConvertLengthsToUnit(TCSSUnit unit)
{
    TSVGElement::ConvertLengthsToUnit(unit);
    // The base class converts its own lengths first; then x and width go in the first group and y
    // and height in the second.
    ConvertLengthAttributes(unit, {"x", "width"}, {"y", "height"}, {});
}

TSVGObjectUnits TSVGMask::GetMaskUnits() const
{
    return ReadUserSpaceUnits(*this, "maskUnits");
}

void TSVGMask::SetMaskUnits(TSVGObjectUnits units)
{
    WriteAttribute("maskUnits", ObjectUnitsText(units));
}

TSVGObjectUnits TSVGMask::GetMaskContentUnits() const
{
    return ReadUserSpaceUnits(*this, "maskContentUnits");
}

void TSVGMask::SetMaskContentUnits(TSVGObjectUnits units)
{
    WriteAttribute("maskContentUnits", ObjectUnitsText(units));
}

bool TSVGMask::GetExternalResourcesRequired() const
{
    return ReadExternalResources(*this);
}

void TSVGMask::SetExternalResourcesRequired(bool required)
{
    WriteExternalResources(*this, required);
}

// --- TSVGMarker ---

void TSVGMarker::ConvertLengthsToUnit(TCSSUnit unit)
{
    TSVGElement::ConvertLengthsToUnit(unit);
    ConvertLengthAttributes(unit, {"refX", "markerWidth"}, {"refY", "markerHeight"}, {});
}

TSVGPreserveAspectRatio TSVGMarker::GetPreserveAspectRatio() const
{
    return TextToPreserveAspectRatio(GetAttribute("preserveAspectRatio", "xMidYMid"));
}

void TSVGMarker::SetPreserveAspectRatio(const TSVGPreserveAspectRatio &value)
{
    WriteAttribute("preserveAspectRatio", PreserveAspectRatioToText(value));
}

TSVGMarkerUnits TSVGMarker::GetMarkerUnits() const
{
    // The default is strokeWidth, and any text other than exactly "strokeWidth" reads as user
    // space.
    return GetAttribute("markerUnits", "strokeWidth") == "strokeWidth" ? TSVGMarkerUnits::smuStrokeWidth
                                                                       : TSVGMarkerUnits::smuUserSpaceOnUse;
}

void TSVGMarker::SetMarkerUnits(TSVGMarkerUnits units)
{
    WriteAttribute("markerUnits", units == TSVGMarkerUnits::smuStrokeWidth ? "strokeWidth" : UserSpaceOnUse);
}

TSVGOrient TSVGMarker::GetOrient() const
{
    const std::string text = GetAttribute("orient", "0");
    if (text == "auto")
        return {TSVGOrientAuto::soaAuto, 0};
    if (text == "auto-start-reverse")
        return {TSVGOrientAuto::soaAutoReverse, 0};
    float angle = 0;
    if (!TryParseSvgNumber(text, angle)) {
        // The position reported is 1-based, the first character not read as a number: for "12deg"
        // the prefix is 2 long and the message gives 3.
        const size_t stop = NumberPrefixLength(text) + 1;
        throw EConvertError("conversion error: " + std::to_string(stop) + "\r\"" + text + "\"");
    }
    return {TSVGOrientAuto::soaNone, angle};
}

void TSVGMarker::SetOrient(const TSVGOrient &orient)
{
    switch (orient.autoOrient) {
    case TSVGOrientAuto::soaAuto:
        WriteAttribute("orient", "auto");
        break;
    case TSVGOrientAuto::soaAutoReverse:
        WriteAttribute("orient", "auto-start-reverse");
        break;
    case TSVGOrientAuto::soaNone:
        // A fixed angle is written as a plain number.
        WriteFloatAttribute("orient", orient.angle);
        break;
    }
}

bool TSVGMarker::GetExternalResourcesRequired() const
{
    return ReadExternalResources(*this);
}

void TSVGMarker::SetExternalResourcesRequired(bool required)
{
    WriteExternalResources(*this, required);
}

// --- TSVGPattern ---

void TSVGPattern::DrawContent(Canvas2D &, TCSSUnit)
{
}

TSVGObjectUnits TSVGPattern::GetPatternUnits() const
{
    // Unlike the other unit attributes, the default here is the object bounding box: only the
    // exact text "userSpaceOnUse" selects user space.
    return GetAttribute("patternUnits") == UserSpaceOnUse ? TSVGObjectUnits::souUserSpaceOnUse
                                                          : TSVGObjectUnits::souObjectBoundingBox;
}

void TSVGPattern::SetPatternUnits(TSVGObjectUnits units)
{
    WriteAttribute("patternUnits", ObjectUnitsText(units));
}

TSVGObjectUnits TSVGPattern::GetPatternContentUnits() const
{
    return ReadUserSpaceUnits(*this, "patternContentUnits");
}

void TSVGPattern::SetPatternContentUnits(TSVGObjectUnits units)
{
    WriteAttribute("patternContentUnits", ObjectUnitsText(units));
}
