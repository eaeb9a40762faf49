#include "SvgStyle.h"

#include "NumberText.h"
#include "StyleDeclarations.h"

#include <algorithm>

namespace {

bool HoldsDeclaration(std::string_view text)
{
    return std::any_of(text.begin(), text.end(),
                       [](char c) { return static_cast<unsigned char>(c) > ' ' && c != ';'; });
}

// Each selector of a list such as "rect, circle"; an empty text stays one empty selector.
std::vector<std::string> SplitSelectorList(std::string_view text)
{
    std::vector<std::string> selectors;
    size_t start = 0;
    while (start <= text.size()) {
        const size_t comma = std::min(text.find(',', start), text.size());
        const std::string_view selector = Trim(text.substr(start, comma - start));
        if (!selector.empty())
            selectors.emplace_back(selector);
        start = comma + 1;
    }
    if (selectors.empty())
        selectors.emplace_back();
    return selectors;
}

// The text without its comments; an unterminated comment runs to the end.
std::string WithoutComments(std::string_view text)
{
    std::string kept;
    kept.reserve(text.size());
    size_t position = 0;
    while (position < text.size()) {
        const size_t opening = text.find("/*", position);
        kept.append(text.substr(position, opening - position));
        if (opening == std::string_view::npos)
            break;
        const size_t closing = text.find("*/", opening + 2);
        if (closing == std::string_view::npos)
            break;
        position = closing + 2;
    }
    return kept;
}

} // namespace

TSVGStyle::TSVGStyle(pugi::xml_node element, TCSSUnitConverter *units, TSVGDataLink *dataLink)
    : TSVGElement(element, units, dataLink)
{
}

void TSVGStyle::Bind()
{
    // The binding empties the rulesets through ClearStyleCache, so the sheet is read after it.
    TSVGElement::Bind();
    ReloadStyleSheet();
}

void TSVGStyle::ClearStyleCache()
{
    TSVGElement::ClearStyleCache();
    ClearRulesets();
}

void TSVGStyle::ConvertLengthsToUnit(TCSSUnit unit)
{
    TSVGElement::ConvertLengthsToUnit(unit);
    const auto convert = [&](std::string &declarations, std::string_view name, auto conversion) {
        TFloatWithCSSUnit value;
        const std::string text = GetPropertyFromStyleDeclaration(declarations, name, "");
        if (!text.empty() && TCSSUnitConverter::TryParseValue(text, value))
            SetPropertyInStyleDeclaration(declarations, name, TCSSUnitConverter::FormatValue(conversion(value)));
    };
    for (TSVGRuleset &ruleset : rulesets_) {
        for (std::string_view name : {"stroke-width", "stroke-dashoffset"})
            convert(ruleset.declarations, name, [&](TFloatWithCSSUnit v) { return Units().ConvertOrtho(v, unit); });
        convert(ruleset.declarations, "font-size", [&](TFloatWithCSSUnit v) { return Units().ConvertHeight(v, unit); });
    }
}

void TSVGStyle::CheckIndex(int index) const
{
    if (index < 0 || index >= RulesetCount())
        throw Exception("Invalid index");
}

TSVGRuleset TSVGStyle::GetRuleset(int index) const
{
    CheckIndex(index);
    return rulesets_[static_cast<size_t>(index)];
}

void TSVGStyle::SetRuleset(int index, const TSVGRuleset &ruleset)
{
    CheckIndex(index);
    rulesets_[static_cast<size_t>(index)] = ruleset;
    RebuildIndex();
}

int TSVGStyle::AddRuleset(const TSVGRuleset &ruleset)
{
    rulesets_.push_back(ruleset);
    const int index = RulesetCount() - 1;
    firstBySelector_.emplace(ruleset.selector, index);
    return index;
}

int TSVGStyle::FindRuleset(std::string_view selector) const
{
    const auto found = firstBySelector_.find(selector);
    return found == firstBySelector_.end() ? -1 : found->second;
}

int TSVGStyle::IndexOfRuleset(const TSVGRuleset &ruleset) const
{
    const auto found = std::find(rulesets_.begin(), rulesets_.end(), ruleset);
    return found == rulesets_.end() ? -1 : static_cast<int>(found - rulesets_.begin());
}

void TSVGStyle::RemoveRuleset(const TSVGRuleset &ruleset)
{
    const int index = IndexOfRuleset(ruleset);
    if (index < 0)
        return;
    rulesets_.erase(rulesets_.begin() + index);
    RebuildIndex();
}

void TSVGStyle::ClearRulesets()
{
    rulesets_.clear();
    firstBySelector_.clear();
}

void TSVGStyle::RebuildIndex()
{
    firstBySelector_.clear();
    for (size_t i = 0; i < rulesets_.size(); ++i)
        firstBySelector_.emplace(rulesets_[i].selector, static_cast<int>(i));
}

void TSVGStyle::ParseStyleSheet(std::string_view text)
{
    ClearRulesets();
    // The bodies of each selector's rules in sheet order, joined last first once all are read.
    std::vector<std::vector<std::string>> bodies;
    const auto store = [&](std::string_view selectorList, std::string_view body) {
        for (std::string &selector : SplitSelectorList(selectorList)) {
            int index = FindRuleset(selector);
            if (index < 0) {
                index = AddRuleset({std::move(selector), {}});
                bodies.emplace_back();
            }
            bodies[static_cast<size_t>(index)].emplace_back(body);
        }
    };
    const std::string sheet = WithoutComments(text);
    std::string pending, selector;
    // Stays negative after a stray "}": no rule is stored after it.
    int64_t depth = 0;
    for (char c : sheet) {
        if (c == '{') {
            if (depth == 0 && !pending.empty()) {
                selector = Trim(pending);
                pending.clear();
            }
            ++depth;
        } else if (c == '}') {
            if (depth == 1 && !pending.empty()) {
                if (HoldsDeclaration(pending)) {
                    store(selector, Trim(pending));
                    selector.clear();
                }
                pending.clear();
            }
            --depth;
        } else {
            pending += c;
        }
    }
    for (size_t i = 0; i < bodies.size(); ++i) {
        std::string joined;
        for (auto body = bodies[i].rbegin(); body != bodies[i].rend(); ++body)
            joined += (joined.empty() ? "" : ";") + *body;
        rulesets_[i].declarations = std::move(joined);
    }
}

void TSVGStyle::ReloadStyleSheet()
{
    std::string text;
    for (pugi::xml_node child : GetXmlNode().children()) {
        if (child.type() == pugi::node_pcdata || child.type() == pugi::node_cdata)
            text += child.value();
    }
    ParseStyleSheet(text);
}
