/*
 * Reads and writes an element's attributes and inline style over a pugixml node, and resolves
 * property values through a cascade. A property comes from the element's style declaration, then
 * from ResolveMissingAttribute, then from the attribute, then from ancestors, with "inherit" and
 * "currentColor" followed along the way. While a TSVGCascadeMemo is current, style parsing and
 * ancestor lookups go through it, and each ancestor result is kept for every node walked. The
 * numeric getters parse the resolved text with TCSSUnitConverter, and the writers format through
 * it. It also manages the xmlns: namespace attributes. EnterFontSizeContext returns the value that
 * LeaveFontSizeContext must later restore.
 */
#include "SvgCustomElement.h"

#include "NumberText.h"
#include "StyleDeclarations.h"
#include "SvgCascadeMemo.h"

#include <atomic>
#include <vector>

namespace {

constexpr std::string_view NamespacePrefixOfAttribute = "xmlns:";

// Counts ancestor nodes examined without a memo hit in FirstAncestorValue. It is atomic so
// concurrent increments are not lost, it is shared by all elements, and nothing here resets it.
std::atomic<uint64_t> ancestorSteps{0};

// Owned copy of a view, needed where pugixml takes a null-terminated C string.
std::string Str(std::string_view text)
{
    return std::string(text);
}

// pugixml finds attributes by C string; scanning with the view spares a copy of the name on each
// lookup, and drawing looks up every property of every element. Most names differ in their first
// character, which is compared before measuring the name.
pugi::xml_attribute FindAttribute(pugi::xml_node node, std::string_view name)
{
    // Also keeps name.front() defined below.
    if (name.empty())
        return {};
    for (pugi::xml_attribute attribute = node.first_attribute(); attribute; attribute = attribute.next_attribute()) {
        const char *candidate = attribute.name();
        // The second test compares the whole name, so "x" does not match "x1".
        if (*candidate == name.front() && name == candidate)
            return attribute;
    }
    return {};
}

// A missing style attribute gives an empty view.
std::string_view StyleOf(pugi::xml_node node)
{
    return FindAttribute(node, "style").value();
}

bool IsElement(pugi::xml_node node)
{
    return node.type() == pugi::node_element;
}

// The plain form of the two attributes that are also written without their xlink prefix.
std::string_view PlainLinkName(std::string_view name)
{
    if (name == "xlink:href")
        return "href";
    if (name == "xlink:title")
        return "title";
    return {};
}

bool IsFontRelative(TCSSUnit unit)
{
    return unit == TCSSUnit::cuFontEmHeight || unit == TCSSUnit::cuFontXHeight;
}

} // namespace

TSVGCustomElement::TSVGCustomElement(pugi::xml_node element, TCSSUnitConverter *units)
    : element_(element), units_(units)
{
}

// Here it returns the default unchanged. The cascade calls it with an empty default, so an empty
// result means no value.
std::string TSVGCustomElement::ResolveMissingAttribute(std::string_view, std::string_view defaultValue)
{
    return Str(defaultValue);
}

void TSVGCustomElement::WriteFloatAttribute(std::string_view name, float value)
{
    WriteAttribute(name, TCSSUnitConverter::FormatFloat(value));
}

// For xlink:href and xlink:title, when only the plain form exists, that attribute is overwritten
// instead of adding a second one. Writing xlink:href="b" on href="a" gives href="b". When neither
// exists, the prefixed name is created.
void TSVGCustomElement::WriteAttribute(std::string_view name, std::string_view value)
{
    std::string target = Str(name);
    const std::string_view plain = PlainLinkName(name);
    if (!plain.empty() && !element_.attribute(target.c_str()) && element_.attribute(Str(plain).c_str()))
        target = plain;
    pugi::xml_attribute attribute = element_.attribute(target.c_str());
    if (!attribute)
        attribute = element_.append_attribute(target.c_str());
    attribute.set_value(Str(value).c_str());
}

// An element without content has no children to visit.
void TSVGCustomElement::VisitElements(const TIterateElementCallback &, void *, bool)
{
}

// Only these three properties, and only in the style attribute, are converted. Stroke lengths use
// the width axis and font-size uses the height axis.
void TSVGCustomElement::ConvertLengthsToUnit(TCSSUnit unit)
{
    const auto convert = [&](std::string_view name, bool horizontal) {
        TFloatWithCSSUnit value;
        // Text that is no length stays as it is rather than becoming a number.
        if (!HasStyleValue(name) || !TCSSUnitConverter::TryParseValue(GetStyleValue(name), value))
            return;
        SetStyleWithUnit(name, horizontal ? units_->ConvertWidth(value, unit) : units_->ConvertHeight(value, unit));
    };
    convert("stroke-width", true);
    convert("stroke-dashoffset", true);
    convert("font-size", false);
}

// With reset, a 12pt base is set first so that font-size resolves against it. Font-size is read
// without inheritance.
TFloatWithCSSUnit TSVGCustomElement::EnterFontSizeContext(bool reset)
{
    const TFloatWithCSSUnit previous = units_->CurrentFontEmHeight();
    if (reset)
        units_->SetCurrentFontEmHeight({12, TCSSUnit::cuPoint});
    const TFloatWithCSSUnit current = units_->CurrentFontEmHeight();
    TFloatWithCSSUnit size = GetAttributeOrStyleWithUnit("font-size", current, false);
    // A percentage is of the parent's font size, as em is (150% = 1.5 em).
    if (size.unit == TCSSUnit::cuPercent)
        size = {size.value / 100, TCSSUnit::cuFontEmHeight};
    // 150% becomes 1.5 em, which ConvertHeight turns into a cuCustom size, so the stored em height
    // is never relative to itself.
    if (IsFontRelative(size.unit))
        size = units_->ConvertHeight(size, TCSSUnit::cuCustom);
    units_->SetCurrentFontEmHeight(size);
    return previous;
}

void TSVGCustomElement::LeaveFontSizeContext(TFloatWithCSSUnit previous)
{
    units_->SetCurrentFontEmHeight(previous);
}

std::string TSVGCustomElement::StyleText() const
{
    return std::string(StyleOf(element_));
}

std::string TSVGCustomElement::AttributeValue(pugi::xml_node node, std::string_view name) const
{
    return AttributeValue(node, name, FindAttribute(node, name));
}

// A missing prefixed link name falls back to its plain form. The value is trimmed, and "inherit"
// becomes empty, so callers treat it as absent and keep looking.
std::string TSVGCustomElement::AttributeValue(pugi::xml_node node, std::string_view name,
                                              pugi::xml_attribute attribute) const
{
    const std::string_view plain = PlainLinkName(name);
    if (!attribute && !plain.empty())
        attribute = FindAttribute(node, plain);
    const std::string_view value = Trim(attribute.value());
    return value == "inherit" ? std::string() : std::string(value);
}

// With inherit set, parents are searched while the value is empty, up to the first non-element.
// "currentColor" restarts the lookup for "color" from this element with the same default and flag.
// fill="currentColor" under a parent with color="red" gives "red" when inherit is set; without it,
// the element's own color or the default.
std::string TSVGCustomElement::GetAttribute(std::string_view name, std::string_view defaultValue, bool inherit) const
{
    pugi::xml_node node = element_;
    std::string value = AttributeValue(node, name);
    while (inherit && value.empty() && IsElement(node.parent())) {
        node = node.parent();
        value = AttributeValue(node, name);
    }
    if (value == "currentColor" && name != "color")
        return GetAttribute("color", defaultValue, inherit);
    return value.empty() ? Str(defaultValue) : value;
}

std::string TSVGCustomElement::GetStyleValue(std::string_view name, std::string_view defaultValue) const
{
    return GetPropertyFromStyleDeclaration(StyleOf(element_), name, defaultValue);
}

// Only the element itself is asked through ResolveMissingAttribute. Ancestors are searched by
// their style declarations only, not their attributes.
std::string TSVGCustomElement::GetInheritedStyleValue(std::string_view name, std::string_view defaultValue)
{
    std::string value = GetStyleValue(name);
    if (value.empty())
        value = ResolveMissingAttribute(name, "");
    for (pugi::xml_node node = element_.parent(); value.empty() && IsElement(node); node = node.parent())
        value = GetPropertyFromStyleDeclaration(StyleOf(node), name, "");
    return value.empty() ? Str(defaultValue) : value;
}

// Each source is used only when the one before it gave nothing. style="fill:inherit" skips the
// attribute and cascades even with inherit false. When a declared currentColor finds no color
// attribute, only the cascade is left, and it then looks for "color".
std::string TSVGCustomElement::GetAttributeOrStyle(std::string_view name, std::string_view defaultValue, bool inherit)
{
    std::string current = Str(name);
    // Declarations, in the element's own style and then in the style-sheet rules, follow "inherit"
    // and "currentColor" as attributes do.
    bool fromAncestors = false;
    bool attributeNext = true;
    for (int source = 0; source < 2 && attributeNext; ++source) {
        std::string value(Trim(source == 0 ? StyleValueOf(element_, name) : ResolveMissingAttribute(name, "")));
        if (value.empty())
            continue;
        // A non-empty declaration, even "inherit" or an unresolved currentColor, stops the
        // attribute from being read.
        attributeNext = false;
        if (value == "inherit") {
            fromAncestors = true;
        } else if (value == "currentColor" && name != "color") {
            current = "color";
            value = AttributeValue(element_, current);
            if (!value.empty())
                return value;
        } else {
            return value;
        }
    }
    if (attributeNext) {
        std::string value = AttributeValue(element_, name);
        if (value == "currentColor" && name != "color") {
            current = "color";
            value = AttributeValue(element_, current);
        }
        if (!value.empty())
            return value;
    }
    // The cascade uses the current name, which is "color" after a currentColor.
    if (inherit || fromAncestors) {
        std::string value = CascadeFromAncestors(current);
        if (!value.empty())
            return value;
    }
    return Str(defaultValue);
}

std::string TSVGCustomElement::CascadeFromAncestors(std::string name) const
{
    // "currentColor" found on an ancestor looks for "color" from the element's own parent again.
    const pugi::xml_node parent = element_.parent();
    std::string value = FirstAncestorValue(parent, name);
    if (value == "currentColor" && name != "color")
        return FirstAncestorValue(parent, "color");
    return value;
}

// A memo hit supplies the value for the rest of the chain. Nodes walked before the hit or the find
// are stored with the same shared value, and an empty result is stored too, so repeated misses
// cost one lookup each. The memo key also includes RuleContext().
std::string TSVGCustomElement::FirstAncestorValue(pugi::xml_node node, const std::string &name) const
{
    TSVGCascadeMemo *memo = TSVGCascadeMemo::Current();
    const void *context = RuleContext();
    // The nodes walked before the value was found give that same value; the pass keeps it for each.
    std::vector<pugi::xml_node> walked;
    std::shared_ptr<const std::string> value;
    for (; IsElement(node); node = node.parent()) {
        if (memo && (value = memo->Inherited(node, context, name)))
            break;
        ++ancestorSteps;
        walked.push_back(node);
        std::string own = OwnNodeValue(node, name);
        // "inherit" on an ancestor keeps the climb going.
        if (!own.empty() && own != "inherit") {
            value = std::make_shared<const std::string>(std::move(own));
            break;
        }
    }
    if (!value)
        value = std::make_shared<const std::string>();
    if (memo) {
        for (pugi::xml_node passed : walked)
            memo->KeepInherited(passed, context, name, value);
    }
    return *value;
}

// The style declaration is read first, then the rule value, then the attribute. A declared
// "inherit" is returned as it is for the caller to skip, while an attribute's "inherit" is already
// empty.
std::string TSVGCustomElement::OwnNodeValue(pugi::xml_node node, const std::string &name) const
{
    std::string value(Trim(StyleValueOf(node, name)));
    if (value.empty())
        value = Trim(AncestorRuleValue(node, name));
    if (value.empty())
        value = AttributeValue(node, name);
    return value;
}

// The memo keeps each node's parsed style, so it is not parsed again for each property.
std::string TSVGCustomElement::StyleValueOf(pugi::xml_node node, std::string_view name) const
{
    if (TSVGCascadeMemo *memo = TSVGCascadeMemo::Current())
        return std::string(memo->Style(node).Value(name));
    return GetPropertyFromStyleDeclaration(StyleOf(node), name, "");
}

uint64_t TSVGCustomElement::AncestorStepCount()
{
    return ancestorSteps.load(std::memory_order_relaxed);
}

// Reads the element's own attribute without inheritance, and passes defaultValue to ParseFloat.
float TSVGCustomElement::GetAttributeFloat(std::string_view name, float defaultValue) const
{
    return TCSSUnitConverter::ParseFloat(GetAttribute(name), defaultValue);
}

TFloatWithCSSUnit TSVGCustomElement::GetAttributeWithUnit(std::string_view name, TFloatWithCSSUnit defaultValue) const
{
    return TCSSUnitConverter::ParseValue(GetAttribute(name), defaultValue);
}

// All three orientation variants read the attribute the same way; the axis does not change the
// reading.
TFloatWithCSSUnit TSVGCustomElement::GetHorizAttributeWithUnit(std::string_view name,
                                                               TFloatWithCSSUnit defaultValue) const
{
    return GetAttributeWithUnit(name, defaultValue);
}

TFloatWithCSSUnit TSVGCustomElement::GetVerticalAttributeWithUnit(std::string_view name,
                                                                  TFloatWithCSSUnit defaultValue) const
{
    return GetAttributeWithUnit(name, defaultValue);
}

TFloatWithCSSUnit TSVGCustomElement::GetOrthoAttributeWithUnit(std::string_view name,
                                                               TFloatWithCSSUnit defaultValue) const
{
    return GetAttributeWithUnit(name, defaultValue);
}

// The cascade runs with an empty default, so defaultValue applies only through ParseValue.
TFloatWithCSSUnit TSVGCustomElement::GetAttributeOrStyleWithUnit(std::string_view name, TFloatWithCSSUnit defaultValue,
                                                                 bool inherit)
{
    return TCSSUnitConverter::ParseValue(GetAttributeOrStyle(name, "", inherit), defaultValue);
}

TFloatWithCSSUnit TSVGCustomElement::GetStyleWithUnit(std::string_view name, TFloatWithCSSUnit defaultValue) const
{
    return TCSSUnitConverter::ParseValue(GetStyleValue(name), defaultValue);
}

ArrayOfTFloatWithCSSUnit TSVGCustomElement::GetArrayOfLengthAttribute(std::string_view name, bool inherit) const
{
    return TCSSUnitConverter::ParseArrayOfValues(GetAttribute(name, "", inherit));
}

ArrayOfTFloatWithCSSUnit TSVGCustomElement::GetArrayOfLengthAttributeOrStyle(std::string_view name)
{
    return TCSSUnitConverter::ParseArrayOfValues(GetAttributeOrStyle(name));
}

ArrayOfSingle TSVGCustomElement::GetArrayOfFloatAttribute(std::string_view name, bool inherit) const
{
    return TCSSUnitConverter::ParseArrayOfFloat(GetAttribute(name, "", inherit));
}

// Exact name only, with no plain-link fallback; an attribute set to "inherit" still counts.
bool TSVGCustomElement::HasAttribute(std::string_view name) const
{
    return static_cast<bool>(FindAttribute(element_, name));
}

bool TSVGCustomElement::HasStyleValue(std::string_view name) const
{
    return !Trim(GetStyleValue(name)).empty();
}

void TSVGCustomElement::WriteAttributeWithUnit(std::string_view name, TFloatWithCSSUnit value)
{
    WriteAttribute(name, TCSSUnitConverter::FormatValue(value));
}

void TSVGCustomElement::WriteArrayOfFloatAttribute(std::string_view name, const ArrayOfSingle &values)
{
    WriteAttribute(name, TCSSUnitConverter::FormatArrayOfFloat(values));
}

void TSVGCustomElement::WriteArrayOfLengthAttribute(std::string_view name, const ArrayOfTFloatWithCSSUnit &values)
{
    WriteAttribute(name, TCSSUnitConverter::FormatArrayOfValues(values));
}

// Exact name only, so removing xlink:href leaves a plain href in place.
void TSVGCustomElement::RemoveAttribute(std::string_view name)
{
    element_.remove_attribute(Str(name).c_str());
}

// Reads, edits and rewrites the whole style attribute.
void TSVGCustomElement::SetStyleValue(std::string_view name, std::string_view value)
{
    std::string style = StyleText();
    SetPropertyInStyleDeclaration(style, name, value);
    WriteAttribute("style", style);
}

void TSVGCustomElement::SetStyleWithUnit(std::string_view name, TFloatWithCSSUnit value)
{
    SetStyleValue(name, TCSSUnitConverter::FormatValue(value));
}

void TSVGCustomElement::RemoveStyleValue(std::string_view name)
{
    std::string style = StyleText();
    // Written only when something was removed, so an element without a style attribute does not
    // get an empty one.
    if (RemovePropertyFromStyleDeclaration(style, name))
        WriteAttribute("style", style);
}

// Only "xmlns:"-prefixed attributes count; a default xmlns has no colon and is not counted.
int TSVGCustomElement::NamespaceCount() const
{
    int count = 0;
    for (pugi::xml_attribute attribute : element_.attributes())
        count += std::string_view(attribute.name()).starts_with(NamespacePrefixOfAttribute) ? 1 : 0;
    return count;
}

// The index counts namespace attributes only, in attribute order. An index that is negative or too
// large gives "".
std::string TSVGCustomElement::NamespacePrefix(int index) const
{
    for (pugi::xml_attribute attribute : element_.attributes()) {
        const std::string_view name = attribute.name();
        if (name.starts_with(NamespacePrefixOfAttribute) && index-- == 0)
            return Str(name.substr(NamespacePrefixOfAttribute.size()));
    }
    return "";
}

std::string TSVGCustomElement::GetNamespaceURI(std::string_view prefix) const
{
    return element_.attribute((Str(NamespacePrefixOfAttribute) + Str(prefix)).c_str()).value();
}

// An empty URI removes the declaration instead of writing it.
void TSVGCustomElement::SetNamespaceURI(std::string_view prefix, std::string_view uri)
{
    if (uri.empty())
        RemoveNamespace(prefix);
    else
        WriteAttribute(Str(NamespacePrefixOfAttribute) + Str(prefix), uri);
}

void TSVGCustomElement::RemoveNamespace(std::string_view prefix)
{
    RemoveAttribute(Str(NamespacePrefixOfAttribute) + Str(prefix));
}

// The element's own attributes are checked as well as its descendants'.
bool TSVGCustomElement::IsNamespacePrefixUsed(std::string_view prefix) const
{
    const std::string wanted = Str(prefix) + ":";
    // Depth first through the descendants without recursion.
    pugi::xml_node node = element_;
    while (node) {
        if (IsElement(node)) {
            for (pugi::xml_attribute attribute : node.attributes()) {
                if (std::string_view(attribute.name()).starts_with(wanted))
                    return true;
            }
        }
        if (node.first_child()) {
            node = node.first_child();
            continue;
        }
        // The climb never passes element_, so its siblings and ancestors are never visited.
        while (node != element_ && !node.next_sibling())
            node = node.parent();
        if (node == element_)
            break;
        node = node.next_sibling();
    }
    return false;
}
