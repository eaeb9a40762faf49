/*
 * Holds a style element's CSS as an ordered list of selector rulesets whose declaration blocks are
 * shared, immutable objects, plus a map from each selector to its first ruleset index.
 * ParseStyleSheet strips comments, scans braces to find each rule and stores each rule's body
 * once. Once the whole sheet is read, it gives each selector either that body or one block joining
 * all its rules' bodies. SetRuleset, AddRuleset and RemoveRuleset keep the map in step with the
 * list, and unit conversion swaps in new blocks rather than changing shared ones. ClearStyleCache
 * empties the rulesets, and Bind reads the sheet again after the base binding.
 */
#include "SvgStyle.h"

#include "NumberText.h"
#include "StyleDeclarations.h"

#include <algorithm>
#include <map>

namespace {

// True when the text has any byte other than a blank (up to 32) or ';', so a body such as " ; ; "
// declares nothing and its rule is dropped; through the unsigned cast, bytes above 127 count as
// content.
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
    // The loop runs while start <= size so the piece after the last comma is read, and empty
    // pieces, as in "a,,b", are skipped. For "rect, circle": the comma at 4 gives "rect", then
    // with no comma the end (12) gives "circle", and start 13 ends the loop.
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
    // Rulesets added or edited in memory are lost here too; they come back only as far as the
    // element's text holds them when the sheet is read again.
    ClearRulesets();
}

void TSVGStyle::ConvertLengthsToUnit(TCSSUnit unit)
{
    TSVGElement::ConvertLengthsToUnit(unit);
    const auto convert = [&](std::string &declarations, std::string_view name, auto conversion) {
        TFloatWithCSSUnit value;
        // A property that is absent, or whose value does not parse as a number with a unit, is
        // left as written.
        const std::string text = GetPropertyFromStyleDeclaration(declarations, name, "");
        if (!text.empty() && TCSSUnitConverter::TryParseValue(text, value))
            SetPropertyInStyleDeclaration(declarations, name, TCSSUnitConverter::FormatValue(conversion(value)));
    };
    // A body shared by several selectors is converted once and stays shared.
    std::map<const TStyleDeclarationBlock *, TSVGRuleBody> converted;
    for (StoredRuleset &ruleset : rulesets_) {
        // operator[] inserts a null pointer the first time a block is met, and the check below
        // uses it to build one converted block per shared body.
        TSVGRuleBody &replacement = converted[ruleset.body.get()];
        if (!replacement) {
            std::string declarations = ruleset.body->Text();
            for (std::string_view name : {"stroke-width", "stroke-dashoffset"})
                convert(declarations, name, [&](TFloatWithCSSUnit v) { return Units().ConvertOrtho(v, unit); });
            convert(declarations, "font-size", [&](TFloatWithCSSUnit v) { return Units().ConvertHeight(v, unit); });
            // A new block replaces the old one instead of changing it: the blocks are const, and a
            // block handed out earlier through RuleBody keeps its old values.
            replacement = std::make_shared<const TStyleDeclarationBlock>(std::move(declarations));
        }
        ruleset.body = replacement;
    }
}

TSVGStyle::StoredRuleset TSVGStyle::Stored(const TSVGRuleset &ruleset)
{
    // Each stored ruleset gets a block of its own, so rulesets added or set one by one never share
    // a body.
    return {ruleset.selector, std::make_shared<const TStyleDeclarationBlock>(ruleset.declarations)};
}

TSVGRuleBody TSVGStyle::RuleBody(int index) const
{
    CheckIndex(index);
    return rulesets_[static_cast<size_t>(index)].body;
}

void TSVGStyle::CheckIndex(int index) const
{
    if (index < 0 || index >= RulesetCount())
        throw Exception("Invalid index");
}

TSVGRuleset TSVGStyle::GetRuleset(int index) const
{
    CheckIndex(index);
    const StoredRuleset &stored = rulesets_[static_cast<size_t>(index)];
    return {stored.selector, stored.body->Text()};
}

void TSVGStyle::SetRuleset(int index, const TSVGRuleset &ruleset)
{
    CheckIndex(index);
    // The replaced selector may have been, or may become, the first of its name, so the whole map
    // is rebuilt.
    rulesets_[static_cast<size_t>(index)] = Stored(ruleset);
    RebuildIndex();
}

int TSVGStyle::AddRuleset(const TSVGRuleset &ruleset)
{
    rulesets_.push_back(Stored(ruleset));
    const int index = RulesetCount() - 1;
    // emplace leaves an existing key alone, so a repeated selector keeps its earlier index.
    // Appending never changes an earlier first index, so no rebuild is needed.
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
    const auto found = std::find_if(rulesets_.begin(), rulesets_.end(), [&](const StoredRuleset &stored) {
        return stored.selector == ruleset.selector && stored.body->Text() == ruleset.declarations;
    });
    return found == rulesets_.end() ? -1 : static_cast<int>(found - rulesets_.begin());
}

void TSVGStyle::RemoveRuleset(const TSVGRuleset &ruleset)
{
    const int index = IndexOfRuleset(ruleset);
    if (index < 0)
        return;
    // Only the first equal ruleset is removed. Erasing shifts every later index down by one, hence
    // the rebuild.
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
    // Each rule's body once, and for each selector the rules naming it in sheet order; a selector's
    // declarations are its rules' bodies joined last first once all are read.
    std::vector<TSVGRuleBody> bodies;
    std::vector<std::vector<size_t>> bodiesOfSelector;
    const auto store = [&](std::string_view selectorList, std::string_view body) {
        bodies.push_back(std::make_shared<const TStyleDeclarationBlock>(std::string(body)));
        for (std::string &selector : SplitSelectorList(selectorList)) {
            // Finds only rulesets made earlier in this parse, since the list was cleared above. A
            // selector seen again adds its rule's body index to the same entry instead of making a
            // second ruleset. bodiesOfSelector grows with rulesets_, so both use the same indices.
            int index = FindRuleset(selector);
            if (index < 0) {
                index = static_cast<int>(rulesets_.size());
                rulesets_.push_back({selector, nullptr});
                firstBySelector_.emplace(std::move(selector), index);
                bodiesOfSelector.emplace_back();
            }
            bodiesOfSelector[static_cast<size_t>(index)].push_back(bodies.size() - 1);
        }
    };
    const std::string sheet = WithoutComments(text);
    std::string pending, selector;
    // Stays negative after a stray "}": no rule is stored after it.
    int64_t depth = 0;
    // Braces never reach pending. Text between rules becomes the selector at the next top-level
    // '{', and the text gathered after it becomes the body at the '}' that returns to depth 0. A
    // '}' closing any other depth stores nothing, and text after the last '}' is dropped.
    for (char c : sheet) {
        if (c == '{') {
            if (depth == 0 && !pending.empty()) {
                selector = Trim(pending);
                pending.clear();
            }
            ++depth;
        } else if (c == '}') {
            if (depth == 1 && !pending.empty()) {
                // A body of only blanks and semicolons is skipped, and the selector is kept rather
                // than cleared.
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
    // Selectors named by the same rules share one joined body: a list of selectors repeated over
    // many rules is joined once, not once per selector.
    std::map<std::vector<size_t>, TSVGRuleBody> joinedBodies;
    for (size_t i = 0; i < rulesets_.size(); ++i) {
        const std::vector<size_t> &rules = bodiesOfSelector[i];
        // Every entry received at least one body index when it was created. A selector named by
        // one rule shares that rule's block with the other selectors of its list.
        if (rules.size() == 1) {
            rulesets_[i].body = bodies[rules.front()];
            continue;
        }
        TSVGRuleBody &joined = joinedBodies[rules];
        if (!joined) {
            std::string declarations;
            // Walks the rules last first. For "a{x:1} a{x:2}", a's rules are [0, 1] and its block
            // is "x:2;x:1".
            for (auto rule = rules.rbegin(); rule != rules.rend(); ++rule)
                declarations += (declarations.empty() ? "" : ";") + bodies[*rule]->Text();
            joined = std::make_shared<const TStyleDeclarationBlock>(std::move(declarations));
        }
        rulesets_[i].body = joined;
    }
}

void TSVGStyle::ReloadStyleSheet()
{
    std::string text;
    for (pugi::xml_node child : GetXmlNode().children()) {
        // Only direct text and CDATA children count, joined in document order; child elements and
        // XML comments add nothing.
        if (child.type() == pugi::node_pcdata || child.type() == pugi::node_cdata)
            text += child.value();
    }
    ParseStyleSheet(text);
}
