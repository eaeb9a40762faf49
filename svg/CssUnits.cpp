/*
 * Converts, parses and formats CSS lengths for SVG drawing. Width, height, ortho and coordinate
 * conversions go through ConvertAlong, which resolves user units and percentages for one axis, and
 * then through ConvertInDouble, which handles font-relative, pixel and fixed physical units;
 * Convert calls ConvertInDouble directly. Every public float result is narrowed through ToSingle.
 * SetReferenceWidth and SetReferenceHeight precompute the reference box in every unit, and the
 * overloads without a container read those tables, so percentages have a zero base until the
 * reference box is set. The parser and formatter share one suffix table laid out in the unit
 * enum's order.
 */
#include "CssUnits.h"

#include "AsciiCase.h"
#include "NumberText.h"

#include <cfloat>
#include <cmath>

namespace {

// Indexed by the unit's enum value through Index, so its order must follow TCSSUnit; the empty
// first entry is the suffix of plain numbers.
constexpr std::array<std::string_view, CssUnitCount> UnitSuffixes{"",   "px", "cm", "mm", "in",
                                                                  "pc", "pt", "em", "ex", "%"};

// Units in 100 inches; 0 for the units without a fixed physical size. The pixel entries are never
// used: pixels go through the resolution.
constexpr std::array<double, CssUnitCount> UnitsPer100Inches{9600, 9600, 254, 2540, 100, 600, 7200, 0, 0, 0};

size_t Index(TCSSUnit unit)
{
    return static_cast<size_t>(unit);
}

// Ratios of two entries convert fixed units: 1 in to cm gives 254 / 100 * 1 = 2.54.
double Factor(TCSSUnit unit)
{
    return UnitsPer100Inches[Index(unit)];
}

bool IsFontRelative(TCSSUnit unit)
{
    return unit == TCSSUnit::cuFontEmHeight || unit == TCSSUnit::cuFontXHeight;
}

// Lengths feed picture sizes later: they stay finite and within the single range.
float ToSingle(double value)
{
    // NaN becomes 0, and infinities clamp to the largest finite single with their sign kept.
    if (std::isnan(value))
        return 0;
    return static_cast<float>(std::clamp(value, -static_cast<double>(FLT_MAX), static_cast<double>(FLT_MAX)));
}

bool IsListSeparator(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == ',';
}

bool EndsWithIgnoringCase(std::string_view text, std::string_view suffix)
{
    if (suffix.size() > text.size())
        return false;
    return EqualIgnoringAsciiCase(text.substr(text.size() - suffix.size()), suffix);
}

// Trims, then splits on runs of blanks and commas, so "1, ,2" yields two items and parseItem never
// sees an empty item; items keep the order of the text.
template <typename Item, typename ParseItem> std::vector<Item> ParseList(std::string_view text, ParseItem parseItem)
{
    std::vector<Item> items;
    text = Trim(text);
    size_t i = 0;
    while (i < text.size()) {
        if (IsListSeparator(text[i])) {
            ++i;
            continue;
        }
        size_t end = i;
        while (end < text.size() && !IsListSeparator(text[end]))
            ++end;
        items.push_back(parseItem(text.substr(i, end - i)));
        i = end;
    }
    return items;
}

// Joins with ", "; an empty list gives an empty string.
template <typename Item, typename FormatItem>
std::string FormatList(const std::vector<Item> &items, FormatItem formatItem)
{
    std::string text;
    for (const Item &item : items) {
        if (!text.empty())
            text += ", ";
        text += formatItem(item);
    }
    return text;
}

} // namespace

std::string_view CssUnitSuffix(TCSSUnit unit)
{
    return UnitSuffixes[Index(unit)];
}

// On failure value is left unchanged; the range test runs in double, so a value just beyond the
// single range is refused rather than turned into infinity.
bool TryParseSvgNumber(std::string_view text, float &value)
{
    double parsed = 0;
    if (!TryStrToFloat(text, parsed) || !std::isfinite(parsed) || std::fabs(parsed) > FLT_MAX)
        return false;
    value = static_cast<float>(parsed);
    return true;
}

TCSSUnitConverter::TCSSUnitConverter() = default;

TFloatWithCSSUnit TCSSUnitConverter::GetDefaultUnitHeight() const
{
    return {1, TCSSUnit::cuPixel};
}

TFloatWithCSSUnit TCSSUnitConverter::GetDefaultUnitWidth() const
{
    return {1, TCSSUnit::cuPixel};
}

float TCSSUnitConverter::GetDpiX() const
{
    return 96;
}

float TCSSUnitConverter::GetDpiY() const
{
    return 96;
}

TFloatWithCSSUnit TCSSUnitConverter::GetFontEmHeight() const
{
    return fontEmHeight_;
}

TFloatWithCSSUnit TCSSUnitConverter::GetFontXHeight() const
{
    // The x-height is taken as half the em height, in the em height's unit: 12 pt gives 6 pt.
    return {fontEmHeight_.value / 2, fontEmHeight_.unit};
}

void TCSSUnitConverter::SetReferenceWidth(TFloatWithCSSUnit width)
{
    // An unchanged size skips rebuilding the table.
    if (width == referenceWidth_)
        return;
    referenceWidth_ = width;
    // Caches the width expressed in every unit, so that StoredContainer can give a percentage its
    // base directly in the target unit.
    for (size_t u = 0; u < referenceWidthIn_.size(); ++u)
        referenceWidthIn_[u] = ConvertWidth(width.value, width.unit, static_cast<TCSSUnit>(u), 0);
}

void TCSSUnitConverter::SetReferenceHeight(TFloatWithCSSUnit height)
{
    if (height == referenceHeight_)
        return;
    referenceHeight_ = height;
    // The same cache for the vertical axis, converted with the vertical resolution.
    for (size_t u = 0; u < referenceHeightIn_.size(); ++u)
        referenceHeightIn_[u] = ConvertHeight(height.value, height.unit, static_cast<TCSSUnit>(u), 0);
}

double TCSSUnitConverter::ConvertInDouble(double value, TCSSUnit source, TCSSUnit target, double dpi,
                                          double containerSize) const
{
    // Plain numbers count as pixels here; ConvertAlong resolves them through the default unit
    // before reaching this point, so this mapping matters only for calls that arrive through
    // Convert.
    if (source == TCSSUnit::cuCustom)
        source = TCSSUnit::cuPixel;
    if (target == TCSSUnit::cuCustom)
        target = TCSSUnit::cuPixel;
    if (source == target)
        return value;
    // The container must already be in the target unit: 50 % of 200 gives 100.
    if (source == TCSSUnit::cuPercent)
        return value / 100 * containerSize;
    // Font-relative sources scale the font size and convert that result: 2 em with a 12 pt em
    // height becomes 24 pt, which then goes on to the target.
    if (IsFontRelative(source)) {
        const TFloatWithCSSUnit font = source == TCSSUnit::cuFontEmHeight ? GetFontEmHeight() : GetFontXHeight();
        // A font size given in em or ex has nothing left to refer to.
        if (IsFontRelative(font.unit))
            return 0;
        return ConvertInDouble(value * font.value, font.unit, target, dpi, 0);
    }
    // To reach em or ex, the value is divided by the font size expressed in the source unit: 24 pt
    // over a 12 pt em gives 2. That size is measured along the vertical axis whatever dpi was
    // passed, and a zero size yields 0 instead of a division.
    if (IsFontRelative(target)) {
        const TFloatWithCSSUnit font = target == TCSSUnit::cuFontEmHeight ? GetFontEmHeight() : GetFontXHeight();
        const double size = ConvertHeight(font, source).value;
        return size == 0 ? 0 : value / size;
    }
    // Pixels go through dpi: 96 px to inches at 96 dpi is 100 / 9600 * 96 = 1; a zero dpi yields
    // 0.
    if (source == TCSSUnit::cuPixel)
        return dpi == 0 ? 0 : Factor(target) / (dpi * 100) * value;
    // 1 in at 96 dpi gives 9600 / 100 * 1 = 96 px.
    if (target == TCSSUnit::cuPixel)
        return dpi == 0 ? 0 : dpi * 100 / Factor(source) * value;
    if (Factor(source) != 0 && Factor(target) != 0)
        return Factor(target) / Factor(source) * value;
    // Any pair left without a fixed ratio gives 0.
    return 0;
}

double TCSSUnitConverter::ConvertAlong(Axis axis, double value, TCSSUnit source, TCSSUnit target,
                                       double containerSize) const
{
    // Checked before user units are resolved, so converting user units to user units is the
    // identity.
    if (source == target)
        return value;
    const bool horizontal = axis == Axis::Horizontal;
    // User units become the axis's default unit scaled by value: with a default unit of 1 px, 5
    // user units become 5 px before they are converted to the target.
    if (source == TCSSUnit::cuCustom) {
        TFloatWithCSSUnit unit = horizontal ? GetDefaultUnitWidth() : GetDefaultUnitHeight();
        // A user unit defined in user units would never end; take it as pixels.
        if (unit.unit == TCSSUnit::cuCustom)
            unit.unit = TCSSUnit::cuPixel;
        return ConvertAlong(axis, unit.value, unit.unit, target, containerSize) * value;
    }
    if (source == TCSSUnit::cuPercent)
        return value / 100 * containerSize;
    // Into user units, the value is divided by the default unit expressed in the source unit,
    // whose percentage base is the stored reference box in that unit. With a 2 px default unit, 10
    // px gives 5; a zero size gives 0.
    if (target == TCSSUnit::cuCustom) {
        const TFloatWithCSSUnit unit = horizontal ? GetDefaultUnitWidth() : GetDefaultUnitHeight();
        const double size = ConvertAlong(axis, unit.value, unit.unit, source, StoredContainer(axis, source));
        return size == 0 ? 0 : value / size;
    }
    // Everything else uses the resolution of this axis.
    return ConvertInDouble(value, source, target, horizontal ? GetDpiX() : GetDpiY(), containerSize);
}

// Entries hold the reference box in each unit as last computed by SetReferenceWidth or
// SetReferenceHeight; all entries are 0 until one of them is called.
float TCSSUnitConverter::StoredContainer(Axis axis, TCSSUnit target) const
{
    return axis == Axis::Horizontal ? referenceWidthIn_[Index(target)] : referenceHeightIn_[Index(target)];
}

// Uses the caller's dpi instead of an axis resolution, and user units count as pixels.
float TCSSUnitConverter::Convert(float value, TCSSUnit source, TCSSUnit target, float dpi, float containerSize) const
{
    return ToSingle(ConvertInDouble(value, source, target, dpi, containerSize));
}

float TCSSUnitConverter::ConvertWidth(float value, TCSSUnit source, TCSSUnit target, float containerWidth) const
{
    return ToSingle(ConvertAlong(Axis::Horizontal, value, source, target, containerWidth));
}

float TCSSUnitConverter::ConvertHeight(float value, TCSSUnit source, TCSSUnit target, float containerHeight) const
{
    return ToSingle(ConvertAlong(Axis::Vertical, value, source, target, containerHeight));
}

TFloatWithCSSUnit TCSSUnitConverter::ConvertWidth(TFloatWithCSSUnit value, TCSSUnit target, float containerWidth) const
{
    return {ConvertWidth(value.value, value.unit, target, containerWidth), target};
}

TFloatWithCSSUnit TCSSUnitConverter::ConvertHeight(TFloatWithCSSUnit value, TCSSUnit target,
                                                   float containerHeight) const
{
    return {ConvertHeight(value.value, value.unit, target, containerHeight), target};
}

ArrayOfTFloatWithCSSUnit TCSSUnitConverter::ConvertWidth(const ArrayOfTFloatWithCSSUnit &values, TCSSUnit target,
                                                         float containerWidth) const
{
    ArrayOfTFloatWithCSSUnit converted;
    converted.reserve(values.size());
    for (const TFloatWithCSSUnit &value : values)
        converted.push_back(ConvertWidth(value, target, containerWidth));
    return converted;
}

ArrayOfTFloatWithCSSUnit TCSSUnitConverter::ConvertHeight(const ArrayOfTFloatWithCSSUnit &values, TCSSUnit target,
                                                          float containerHeight) const
{
    ArrayOfTFloatWithCSSUnit converted;
    converted.reserve(values.size());
    for (const TFloatWithCSSUnit &value : values)
        converted.push_back(ConvertHeight(value, target, containerHeight));
    return converted;
}

float TCSSUnitConverter::ConvertOrtho(float value, TCSSUnit source, TCSSUnit target, float containerWidth,
                                      float containerHeight) const
{
    // Averages the two axes in double before narrowing: 50 % with containers 200 and 100 gives
    // (100 + 50) / 2 = 75.
    const double width = ConvertAlong(Axis::Horizontal, value, source, target, containerWidth);
    const double height = ConvertAlong(Axis::Vertical, value, source, target, containerHeight);
    return ToSingle((width + height) / 2);
}

TFloatWithCSSUnit TCSSUnitConverter::ConvertOrtho(TFloatWithCSSUnit value, TCSSUnit target, float containerWidth,
                                                  float containerHeight) const
{
    return {ConvertOrtho(value.value, value.unit, target, containerWidth, containerHeight), target};
}

TPointF TCSSUnitConverter::ConvertCoord(TPointF point, TCSSUnit source, TCSSUnit target, float containerWidth,
                                        float containerHeight) const
{
    // x follows the horizontal axis and y the vertical one, each with its own container and
    // resolution.
    return {ConvertWidth(point.x, source, target, containerWidth),
            ConvertHeight(point.y, source, target, containerHeight)};
}

TAffineMatrix TCSSUnitConverter::GetUnitMatrix(TCSSUnit source, TCSSUnit target, float containerWidth,
                                               float containerHeight) const
{
    // The scale factors are the size of one source unit on each axis, in target units; for
    // percent, that is a hundredth of each container.
    const TPointF factors = ConvertCoord({1, 1}, source, target, containerWidth, containerHeight);
    return AffineMatrixScale(factors.x, factors.y);
}

float TCSSUnitConverter::ConvertWidth(float value, TCSSUnit source, TCSSUnit target) const
{
    // The reference box is looked up in the target unit, which is the unit the percentage branch
    // expects its container in.
    return ConvertWidth(value, source, target, StoredContainer(Axis::Horizontal, target));
}

float TCSSUnitConverter::ConvertHeight(float value, TCSSUnit source, TCSSUnit target) const
{
    return ConvertHeight(value, source, target, StoredContainer(Axis::Vertical, target));
}

TFloatWithCSSUnit TCSSUnitConverter::ConvertWidth(TFloatWithCSSUnit value, TCSSUnit target) const
{
    return ConvertWidth(value, target, StoredContainer(Axis::Horizontal, target));
}

TFloatWithCSSUnit TCSSUnitConverter::ConvertHeight(TFloatWithCSSUnit value, TCSSUnit target) const
{
    return ConvertHeight(value, target, StoredContainer(Axis::Vertical, target));
}

ArrayOfTFloatWithCSSUnit TCSSUnitConverter::ConvertWidth(const ArrayOfTFloatWithCSSUnit &values, TCSSUnit target) const
{
    return ConvertWidth(values, target, StoredContainer(Axis::Horizontal, target));
}

ArrayOfTFloatWithCSSUnit TCSSUnitConverter::ConvertHeight(const ArrayOfTFloatWithCSSUnit &values, TCSSUnit target) const
{
    return ConvertHeight(values, target, StoredContainer(Axis::Vertical, target));
}

TFloatWithCSSUnit TCSSUnitConverter::ConvertOrtho(TFloatWithCSSUnit value, TCSSUnit target) const
{
    return ConvertOrtho(value, target, StoredContainer(Axis::Horizontal, target),
                        StoredContainer(Axis::Vertical, target));
}

float TCSSUnitConverter::ConvertOrtho(float value, TCSSUnit source, TCSSUnit target) const
{
    return ConvertOrtho(value, source, target, StoredContainer(Axis::Horizontal, target),
                        StoredContainer(Axis::Vertical, target));
}

TPointF TCSSUnitConverter::ConvertCoord(TPointF point, TCSSUnit source, TCSSUnit target) const
{
    return ConvertCoord(point, source, target, StoredContainer(Axis::Horizontal, target),
                        StoredContainer(Axis::Vertical, target));
}

TAffineMatrix TCSSUnitConverter::GetUnitMatrix(TCSSUnit source, TCSSUnit target) const
{
    return GetUnitMatrix(source, target, StoredContainer(Axis::Horizontal, target),
                         StoredContainer(Axis::Vertical, target));
}

bool TCSSUnitConverter::TryParseValue(std::string_view text, TFloatWithCSSUnit &value)
{
    text = Trim(text);
    TCSSUnit unit = TCSSUnit::cuCustom;
    // Starts after cuCustom, whose empty suffix would match every text. The first suffix found
    // wins, the number is what remains, and matching ignores ASCII case, so "12PX" reads as 12 px;
    // a text without a suffix is a plain number.
    for (size_t u = Index(TCSSUnit::cuPixel); u < UnitSuffixes.size(); ++u) {
        if (EndsWithIgnoringCase(text, UnitSuffixes[u])) {
            unit = static_cast<TCSSUnit>(u);
            text.remove_suffix(UnitSuffixes[u].size());
            break;
        }
    }
    float number = 0;
    // On failure value keeps its previous content.
    if (!TryParseSvgNumber(text, number))
        return false;
    value = {number, unit};
    return true;
}

// Falls back to defaultValue whenever the number part fails to parse.
TFloatWithCSSUnit TCSSUnitConverter::ParseValue(std::string_view text, TFloatWithCSSUnit defaultValue)
{
    TFloatWithCSSUnit value;
    return TryParseValue(text, value) ? value : defaultValue;
}

float TCSSUnitConverter::ParseFloat(std::string_view text, float defaultValue)
{
    float value = 0;
    return TryParseSvgNumber(Trim(text), value) ? value : defaultValue;
}

ArrayOfSingle TCSSUnitConverter::ParseArrayOfFloat(std::string_view text)
{
    // Items that fail to parse become 0, so the list keeps one entry per item.
    return ParseList<float>(text, [](std::string_view item) { return ParseFloat(item, 0); });
}

ArrayOfTFloatWithCSSUnit TCSSUnitConverter::ParseArrayOfValues(std::string_view text)
{
    // Items that fail to parse become 0 in user units.
    return ParseList<TFloatWithCSSUnit>(text, [](std::string_view item) { return ParseValue(item, {}); });
}

std::string TCSSUnitConverter::FormatFloat(float value, int precision)
{
    return FloatToStrGeneral(value, precision, DefaultFormatSettings());
}

std::string TCSSUnitConverter::FormatValue(TFloatWithCSSUnit value, int precision)
{
    // The suffix comes from the same table the parser reads, and plain numbers get no suffix.
    return FormatFloat(value.value, precision) + std::string(CssUnitSuffix(value.unit));
}

std::string TCSSUnitConverter::FormatArrayOfFloat(const ArrayOfSingle &values, int precision)
{
    return FormatList(values, [precision](float value) { return FormatFloat(value, precision); });
}

std::string TCSSUnitConverter::FormatArrayOfValues(const ArrayOfTFloatWithCSSUnit &values, int precision)
{
    return FormatList(values, [precision](TFloatWithCSSUnit value) { return FormatValue(value, precision); });
}
