#pragma once

#include "SvgElement.h"

#include <map>
#include <string>
#include <vector>

struct TSVGRuleset {
    std::string selector;
    std::string declarations;
    bool operator==(const TSVGRuleset &) const = default;
};

// "style": a CSS style sheet as rulesets, one per selector. The sheet is read from the element's
// text when the object is made; later changes stay in memory and are never written back. The
// data link registers it, so that its rules style the elements of that link and the links below.
class TSVGStyle : public TSVGElement {
public:
    TSVGStyle(pugi::xml_node element, TCSSUnitConverter *units, TSVGDataLink *dataLink);
    static std::string_view ElementTagName() { return "style"; }

    const ISVGStyleSheet *AsStyleSheet() const override { return &sheet_; }
    // The base's conversion, then the lengths of every ruleset's declarations.
    void ConvertLengthsToUnit(TCSSUnit unit) override;
    // Also empties the rulesets.
    void ClearStyleCache() override;

    int RulesetCount() const { return static_cast<int>(rulesets_.size()); }
    // "Invalid index" outside 0..RulesetCount() - 1.
    TSVGRuleset GetRuleset(int index) const;
    void SetRuleset(int index, const TSVGRuleset &ruleset);
    // The index it was appended at.
    int AddRuleset(const TSVGRuleset &ruleset);
    // The first ruleset of exactly that selector (case-sensitive), or -1; without a search.
    int FindRuleset(std::string_view selector) const;
    // The first ruleset equal in selector and declarations, or -1.
    int IndexOfRuleset(const TSVGRuleset &ruleset) const;
    void RemoveRuleset(const TSVGRuleset &ruleset);
    void ClearRulesets();
    // Comments are dropped, each selector of a list gets the rule, and a later rule's
    // declarations come before an earlier one's for the same selector, so that they win.
    void ParseStyleSheet(std::string_view text);
    // Parses the element's text (text and character-data sections) again.
    void ReloadStyleSheet();

protected:
    void Bind() override;

private:
    class Sheet : public ISVGStyleSheet {
    public:
        explicit Sheet(const TSVGStyle &style) : style_(style) {}
        int FindRuleset(std::string_view selector) const override { return style_.FindRuleset(selector); }
        std::string GetRuleset(int index) const override { return style_.GetRuleset(index).declarations; }
        TSVGRuleBody RuleBody(int index) const override { return style_.RuleBody(index); }

    private:
        const TSVGStyle &style_;
    };

    // A rule's declarations are kept once, however many selectors name them and elements use them.
    struct StoredRuleset {
        std::string selector;
        TSVGRuleBody body;
    };

    void CheckIndex(int index) const;
    void RebuildIndex();
    TSVGRuleBody RuleBody(int index) const;
    static StoredRuleset Stored(const TSVGRuleset &ruleset);

    std::vector<StoredRuleset> rulesets_;
    std::map<std::string, int, std::less<>> firstBySelector_;
    Sheet sheet_{*this};
};
