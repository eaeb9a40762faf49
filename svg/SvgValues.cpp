/*
 * Converts between the text of SVG attribute values and the typed values the drawing code uses,
 * with a reader and usually a writer for each attribute. Readers take numbers and keywords through
 * TSVGParser or TryParseSvgNumber, and writers format numbers with TCSSUnitConverter::FormatFloat,
 * so each writer's output reads back through its reader. Readers fall back to a default on text
 * they cannot read. PaintOrderToText raises for a value outside its switch. The blend keyword
 * table serves both directions, so reading and writing stay in step when an entry is added.
 */
#include "SvgValues.h"

#include "AsciiCase.h"
#include "Exceptions.h"
#include "NumberText.h"
#include "SvgParser.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <numbers>

namespace {

// Works in double: 90 degrees gives pi/2, about 1.5708.
double Radians(float degrees)
{
    return degrees * std::numbers::pi / 180;
}

// Rows are (m11 m12 m13) and (m21 m22 m23), as the matrix() branch below fills them, so this is
// the usual [cos -sin; sin cos]. Wrapping it in the two translations keeps the centre (cx, cy) in
// place: the centre is moved to the origin, turned, and moved back.
TAffineMatrix RotationAbout(float degrees, float cx, float cy)
{
    const double angle = Radians(degrees);
    TAffineMatrix rotation;
    rotation.m11 = static_cast<float>(std::cos(angle));
    rotation.m12 = static_cast<float>(-std::sin(angle));
    rotation.m21 = static_cast<float>(std::sin(angle));
    rotation.m22 = rotation.m11;
    return AffineMatrixTranslation(cx, cy) * rotation * AffineMatrixTranslation(-cx, -cy);
}

// skewX(45) gives tan(pi/4) = 1, so x gains one unit for each unit of y.
float Tangent(float degrees)
{
    return static_cast<float>(std::tan(Radians(degrees)));
}

// One step of a transform list after its "(": the parser stands at the first argument.
TAffineMatrix ReadTransformStep(const std::string &name, TSVGParser &parser)
{
    // Starts as the default matrix. The skew branches set one entry and rely on the others as they
    // are, and a name outside the list returns the matrix untouched, so that step adds nothing to
    // the caller's product.
    TAffineMatrix step;
    // Names arrive lowered by the caller, so "skewX" is matched as "skewx".
    if (name == "matrix") {
        std::array<float, 6> v{};
        for (size_t i = 0; i < v.size(); ++i) {
            if (i > 0)
                parser.SkipSymbol(',');
            v[i] = parser.ParseFloat();
        }
        // SVG lists matrix(a b c d e f) by columns, while the fields are filled by rows: matrix(1
        // 0 0 1 10 20) puts 10 in m13 and 20 in m23, a plain translation.
        step = {v[0], v[2], v[4], v[1], v[3], v[5]};
    } else if (name == "translate") {
        const float tx = parser.ParseFloat();
        const float ty = parser.ParseFloat();
        step = AffineMatrixTranslation(tx, ty);
    } else if (name == "scale") {
        const float sx = parser.ParseFloat();
        // The flag is cleared first so that only a failure on the second number counts: scale(2)
        // leaves sy unreadable and gives a uniform scale of 2.
        parser.ClearError();
        float sy = parser.ParseFloat();
        if (parser.NumberError())
            sy = sx;
        step = AffineMatrixScale(sx, sy);
    } else if (name == "rotate") {
        const float angle = parser.ParseFloat();
        const float cx = parser.ParseFloat();
        const float cy = parser.ParseFloat();
        step = RotationAbout(angle, cx, cy);
    } else if (name == "skewx") {
        step.m12 = Tangent(parser.ParseFloat());
    } else if (name == "skewy") {
        step.m21 = Tangent(parser.ParseFloat());
    }
    return step;
}

// White space as SVG and CSS texts know it: between the numbers of a viewBox, around a url() target.
bool IsSvgBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

// Pairs a mix-blend-mode keyword with its operation; both directions of conversion walk the table
// from the top.
struct BlendKeyword {
    std::string_view keyword;
    TBlendOperation operation;
};

// The first keyword of an operation is the one written.
constexpr std::array<BlendKeyword, 17> BlendKeywords{{
    {"lighten", TBlendOperation::boLighten},
    {"screen", TBlendOperation::boScreen},
    {"color-dodge", TBlendOperation::boColorDodge},
    {"color-burn", TBlendOperation::boColorBurn},
    {"darken", TBlendOperation::boDarken},
    {"add", TBlendOperation::boLinearAdd},
    {"plus", TBlendOperation::boLinearAdd},
    {"multiply", TBlendOperation::boMultiply},
    {"overlay", TBlendOperation::boOverlay},
    {"soft-light", TBlendOperation::boSvgSoftLight},
    {"hard-light", TBlendOperation::boHardLight},
    {"difference", TBlendOperation::boLinearDifference},
    {"exclusion", TBlendOperation::boLinearExclusion},
    {"hue", TBlendOperation::boCorrectedHue},
    {"color", TBlendOperation::boCorrectedColor},
    {"luminosity", TBlendOperation::boCorrectedLightness},
    {"saturation", TBlendOperation::boCorrectedSaturation},
}};

} // namespace

// The text is trimmed before it is read, so " 0.5 " gives 0.5, "1.7" is clamped to 1 and "-2" to
// 0.
float ParseOpacity(std::string_view text)
{
    float value = 0;
    if (!TryParseSvgNumber(Trim(text), value))
        return 1;
    return std::clamp(value, 0.0f, 1.0f);
}

// Reads numbers until the parser is done or a read fails: "5 3" gives {5, 3}, and "5px 3" gives
// {5}, because the second read fails at "px".
ArrayOfSingle ParseDashArray(std::string_view text)
{
    ArrayOfSingle dashes;
    if (text == "none")
        return dashes;
    TSVGParser parser(text);
    while (!parser.Done()) {
        const float value = parser.ParseFloat();
        if (parser.NumberError())
            break;
        dashes.push_back(value);
    }
    return dashes;
}

// Each step is multiplied onto the right of the running product, so in "translate(10 0) scale(2)"
// a point is scaled first and then moved: (1, 0) ends at (12, 0). A name not followed by "(" ends
// the list.
TAffineMatrix TransformTextToMatrix(std::string_view text)
{
    TAffineMatrix result;
    TSVGParser parser(Trim(text));
    while (!parser.Done()) {
        const std::string name = parser.ParseId();
        if (name.empty() || parser.ParseSymbol() != '(')
            break;
        const TAffineMatrix combined = result * ReadTransformStep(AsciiLowerCase(name), parser);
        // A step that overflows would spread infinity and NaN into every coordinate drawn.
        if (!IsAffineMatrixFinite(combined))
            break;
        // Assigned only after the check, so a list cut short by overflow keeps the product of the
        // steps before it.
        result = combined;
        // Passes over anything left of this step's arguments, such as a third number after
        // translate, up to the closing parenthesis.
        parser.SkipUpToSymbol(')');
    }
    return result;
}

// The translation, which SVG applies last, is written first as translate(). The rest goes into
// scale() when there is no rotation or skew, and otherwise into matrix() with a zero translation.
// For m11 = 2 and m22 = 3 with no translation, the text is "scale(2 3)".
std::string MatrixToTransformText(const TAffineMatrix &matrix, TCSSUnit unit, const TCSSUnitConverter &units)
{
    const auto number = [](float value) { return TCSSUnitConverter::FormatFloat(value); };
    // Only the translation is converted, because the linear entries carry no unit.
    const float tx = units.ConvertWidth(matrix.m13, unit, TCSSUnit::cuCustom);
    const float ty = units.ConvertHeight(matrix.m23, unit, TCSSUnit::cuCustom);
    const std::string translate = "translate(" + number(tx) + " " + number(ty) + ")";
    // Tested on the raw entries, before unit conversion.
    const bool translated = matrix.m13 != 0 || matrix.m23 != 0;
    if (matrix.m11 == 1 && matrix.m12 == 0 && matrix.m21 == 0 && matrix.m22 == 1)
        return translated ? translate : "";
    std::string text = translated ? translate : "";
    if (matrix.m12 == 0 && matrix.m21 == 0) {
        text += " scale(" + number(matrix.m11) + " " + number(matrix.m22) + ")";
    } else {
        // The arguments follow SVG's column order: b is m21 and c is m12.
        text += " matrix(" + number(matrix.m11) + " " + number(matrix.m21) + " " + number(matrix.m12) + " " +
                number(matrix.m22) + " 0 0)";
    }
    // Trimming drops the leading blank that is left when no translate() comes before the scale or
    // matrix.
    return std::string(Trim(text));
}

// Reads at most four numbers, so any text after them is ignored. Numbers that are missing stay 0,
// and tokens that do not parse become 0: "0 0 100" gives a height of 0.
TSVGViewBox TextToViewBox(std::string_view text)
{
    // Numbers are separated by blanks, by a comma, or by both.
    text = Trim(text);
    std::array<float, 4> values{};
    size_t i = 0;
    for (float &value : values) {
        if (i >= text.size())
            break;
        // A token runs up to the next blank or comma.
        size_t end = i;
        while (end < text.size() && !IsSvgBlank(text[end]) && text[end] != ',')
            ++end;
        if (!TryParseSvgNumber(text.substr(i, end - i), value))
            value = 0;
        i = end;
        // One comma may sit between the blanks. A second comma starts an empty token, which
        // becomes 0 if it does not parse.
        while (i < text.size() && IsSvgBlank(text[i]))
            ++i;
        if (i < text.size() && text[i] == ',')
            ++i;
        while (i < text.size() && IsSvgBlank(text[i]))
            ++i;
    }
    return {values[0], values[1], values[2], values[3]};
}

std::string ViewBoxToText(const TSVGViewBox &viewBox)
{
    const auto number = [](float value) { return TCSSUnitConverter::FormatFloat(value); };
    // Separated by blanks, which TextToViewBox reads back.
    return number(viewBox.x) + " " + number(viewBox.y) + " " + number(viewBox.width) + " " + number(viewBox.height);
}

TSVGPreserveAspectRatio DefaultPreserveAspectRatio()
{
    return {};
}

// Reads keywords from left to right, with case mattering: "xMinYMax slice" gives left, bottom and
// slice. "meet" and unknown words change nothing. An alignment word with an unknown part, such as
// xFooYMid, changes only the other axis.
TSVGPreserveAspectRatio TextToPreserveAspectRatio(std::string_view text)
{
    TSVGPreserveAspectRatio result = DefaultPreserveAspectRatio();
    TSVGParser parser(text);
    for (std::string id = parser.ParseId(); !id.empty(); id = parser.ParseId()) {
        if (id == "none") {
            // "none" replaces everything, so alignment returns to centre and slice is cleared, and
            // no word after it is read.
            result = {false, false, TAlignment::taCenter, TTextLayout::tlCenter};
            break;
        }
        if (id == "slice") {
            result.Slice = true;
        } else if (id.size() == 8 && id[0] == 'x' && id[4] == 'Y') {
            const std::string_view horizontal = std::string_view(id).substr(1, 3);
            const std::string_view vertical = std::string_view(id).substr(5, 3);
            if (horizontal == "Min")
                result.HorizAlign = TAlignment::taLeftJustify;
            else if (horizontal == "Mid")
                result.HorizAlign = TAlignment::taCenter;
            else if (horizontal == "Max")
                result.HorizAlign = TAlignment::taRightJustify;
            if (vertical == "Min")
                result.VertAlign = TTextLayout::tlTop;
            else if (vertical == "Mid")
                result.VertAlign = TTextLayout::tlCenter;
            else if (vertical == "Max")
                result.VertAlign = TTextLayout::tlBottom;
        }
    }
    return result;
}

// Writes the alignment word and then meet or slice, for example "xMinYMax slice". When Preserve is
// false only "none" is written, and the other fields are not kept.
std::string PreserveAspectRatioToText(const TSVGPreserveAspectRatio &value)
{
    if (!value.Preserve)
        return "none";
    std::string text;
    switch (value.HorizAlign) {
    case TAlignment::taLeftJustify:
        text = "xMin";
        break;
    case TAlignment::taRightJustify:
        text = "xMax";
        break;
    case TAlignment::taCenter:
        text = "xMid";
        break;
    }
    switch (value.VertAlign) {
    case TTextLayout::tlTop:
        text += "YMin";
        break;
    case TTextLayout::tlBottom:
        text += "YMax";
        break;
    case TTextLayout::tlCenter:
        text += "YMid";
        break;
    }
    return text + (value.Slice ? " slice" : " meet");
}

// The first keyword picks the part painted first, the second orders the other two, and the part
// not named goes last. "stroke" gives stroke, fill, markers, and "markers stroke" gives markers,
// stroke, fill. Any other first word is read as fill, so "foo markers" gives fill, markers,
// stroke.
TSVGPaintOrder TextToPaintOrder(std::string_view text)
{
    if (text == "normal")
        return TSVGPaintOrder::spoFillStrokeMarkers;
    TSVGParser parser(text);
    const std::string first = parser.ParseId();
    if (first.empty())
        return TSVGPaintOrder::spoFillStrokeMarkers;
    const std::string second = parser.ParseId();
    if (first == "stroke")
        return second == "markers" ? TSVGPaintOrder::spoStrokeMarkersFill : TSVGPaintOrder::spoStrokeFillMarkers;
    if (first == "markers")
        return second == "stroke" ? TSVGPaintOrder::spoMarkersStrokeFill : TSVGPaintOrder::spoMarkersFillStroke;
    return second == "markers" ? TSVGPaintOrder::spoFillMarkersStroke : TSVGPaintOrder::spoFillStrokeMarkers;
}

// Writes the shortest form that TextToPaintOrder reads back to the same order, leaving out
// keywords that its default order supplies.
std::string PaintOrderToText(TSVGPaintOrder order)
{
    switch (order) {
    case TSVGPaintOrder::spoFillStrokeMarkers:
        return "normal";
    case TSVGPaintOrder::spoFillMarkersStroke:
        return "fill markers";
    case TSVGPaintOrder::spoStrokeFillMarkers:
        return "stroke";
    case TSVGPaintOrder::spoStrokeMarkersFill:
        return "stroke markers";
    case TSVGPaintOrder::spoMarkersFillStroke:
        return "markers";
    case TSVGPaintOrder::spoMarkersStrokeFill:
        return "markers stroke";
    }
    // Reached only when the switch matches no enumerator.
    throw Exception("Unknown paint order");
}

// An exact, case-sensitive match: "plus" gives boLinearAdd, while "normal" and "Multiply" are not
// in the table.
TBlendOperation TextToBlendOperation(std::string_view text)
{
    for (const BlendKeyword &entry : BlendKeywords) {
        if (entry.keyword == text)
            return entry.operation;
    }
    return TBlendOperation::boTransparent;
}

// boLinearAdd gives "add", the earlier of its two entries, and boTransparent has no entry.
std::optional<std::string> BlendOperationToText(TBlendOperation operation)
{
    for (const BlendKeyword &entry : BlendKeywords) {
        if (entry.operation == operation)
            return std::string(entry.keyword);
    }
    return std::nullopt;
}

// Only the exact text "evenodd" counts; anything else, including empty text, is nonzero.
TSVGFillMode TextToFillMode(std::string_view text)
{
    return text == "evenodd" ? TSVGFillMode::sfmEvenOdd : TSVGFillMode::sfmNonZero;
}

// Anything but "round" or "square", such as "butt" or empty text, gives a flat cap.
TPenEndCap TextToLineCap(std::string_view text)
{
    if (text == "round")
        return TPenEndCap::pecRound;
    if (text == "square")
        return TPenEndCap::pecSquare;
    return TPenEndCap::pecFlat;
}

std::string LineCapToText(TPenEndCap cap)
{
    switch (cap) {
    case TPenEndCap::pecRound:
        return "round";
    case TPenEndCap::pecSquare:
        return "square";
    // Leaves the switch for the final return, which writes the SVG name "butt".
    case TPenEndCap::pecFlat:
        break;
    }
    return "butt";
}

// Anything but "bevel" or "miter", such as "miter-clip" or empty text, gives a round join.
TPenJoinStyle TextToLineJoin(std::string_view text)
{
    if (text == "bevel")
        return TPenJoinStyle::pjsBevel;
    if (text == "miter")
        return TPenJoinStyle::pjsMiter;
    return TPenJoinStyle::pjsRound;
}

std::string LineJoinToText(TPenJoinStyle join)
{
    switch (join) {
    case TPenJoinStyle::pjsBevel:
        return "bevel";
    case TPenJoinStyle::pjsMiter:
        return "miter";
    case TPenJoinStyle::pjsRound:
        break;
    }
    return "round";
}

bool IsDisplayNone(std::string_view text)
{
    // An exact comparison, unlike IsPaintNone: " none" or "None" does not hide.
    return text == "none";
}

bool IsPaintNone(std::string_view text)
{
    return AsciiLowerCase(Trim(text)) == "none";
}

// Walks the text with one index: "url(", blanks, an optional quote, then the "#" that must be
// there. A quoted id runs to the matching quote and may hold blanks, while an unquoted one stops
// at a blank or ")". url( '#a b' ) gives "a b" and "url(#)" gives an empty id. "url(file.svg#a)"
// and a quote left open give no value.
std::optional<std::string> IdFromUrlReference(std::string_view text)
{
    text = Trim(text);
    if (!text.starts_with("url("))
        return std::nullopt;
    size_t i = 4;
    const auto skipBlanks = [&] {
        while (i < text.size() && IsSvgBlank(text[i]))
            ++i;
    };
    skipBlanks();
    char quote = 0;
    if (i < text.size() && (text[i] == '\'' || text[i] == '"'))
        quote = text[i++];
    if (i >= text.size() || text[i] != '#')
        return std::nullopt;
    const size_t start = ++i;
    while (i < text.size() && (quote ? text[i] != quote : text[i] != ')' && !IsSvgBlank(text[i])))
        ++i;
    const std::string id(text.substr(start, i - start));
    if (quote) {
        if (i >= text.size())
            return std::nullopt;
        ++i;
    }
    // Blanks may sit before the closing parenthesis.
    skipBlanks();
    if (i >= text.size() || text[i] != ')')
        return std::nullopt;
    return id;
}

// Only a leading "#" after trimming counts: "#a" gives "a", while "#" and "x#a" both give "".
std::string IdFromHrefReference(std::string_view text)
{
    text = Trim(text);
    return text.starts_with("#") ? std::string(text.substr(1)) : "";
}

std::string UrlReference(std::string_view id)
{
    return "url(#" + std::string(id) + ")";
}

uint8_t ScaledAlpha(uint8_t alpha, double opacity)
{
    // Ties to even, the processor's rounding.
    const double scaled = std::nearbyint(alpha * opacity);
    // 255 × 0.5 = 127.5 rounds to 128, and 5 × 0.5 = 2.5 rounds to 2. An opacity of 2 gives 510,
    // which is clamped to 255, and a negative opacity gives 0.
    return static_cast<uint8_t>(std::clamp(scaled, 0.0, 255.0));
}

// A NaN fails the comparison and so fails the test, as infinity does; an empty list gives true.
bool FitInSingles(std::initializer_list<double> values)
{
    return std::all_of(values.begin(), values.end(),
                       [](double v) { return std::abs(v) <= std::numeric_limits<float>::max(); });
}
