#pragma once

// Elements and documents for the element-base tests: XML documents read from text, every XML
// element of a text wrapped in a test element that draws a square, and style sheets built from a
// table of rules.
#include "SvgElement.h"
#include "XmlDocument.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace svgtest {

inline std::unique_ptr<XmlDocument> ParseXml(const std::string &xml)
{
    return XmlDocument::Parse(std::span(reinterpret_cast<const uint8_t *>(xml.data()), xml.size()));
}

// Fills and strokes the square (0, 0)-(10, 10); raises when its "raise" attribute is set.
class SquareElement : public TSVGElement {
public:
    using TSVGElement::TSVGElement;
    static std::string_view ElementTagName() { return "rect"; }
    void DrawContent(Canvas2D &canvas, TCSSUnit unit) override
    {
        if (HasAttribute("raise"))
            throw Exception("drawing failed");
        canvas.beginPath();
        canvas.moveTo(0, 0);
        canvas.lineTo(10, 0);
        canvas.lineTo(10, 10);
        canvas.lineTo(0, 10);
        canvas.closePath();
        FillAndStroke(canvas, unit);
    }
};

class SheetElement : public TSVGElement, public ISVGStyleSheet {
public:
    using TSVGElement::TSVGElement;
    static std::string_view ElementTagName() { return "style"; }
    const ISVGStyleSheet *AsStyleSheet() const override { return this; }
    int FindRuleset(std::string_view selector) const override
    {
        for (size_t i = 0; i < rules.size(); ++i) {
            if (rules[i].first == selector)
                return static_cast<int>(i);
        }
        return -1;
    }
    std::string GetRuleset(int index) const override { return rules[static_cast<size_t>(index)].second; }

    std::vector<std::pair<std::string, std::string>> rules;
};

// A parsed text whose elements are all wrapped, registered in one link, in document order.
class Drawing {
public:
    explicit Drawing(const std::string &xml) : document_(ParseXml(xml))
    {
        std::vector<pugi::xml_node> pending{document_->Root()};
        while (!pending.empty()) {
            const pugi::xml_node node = pending.back();
            pending.pop_back();
            elements_.push_back(TSVGElement::CreateForNode<SquareElement>(node, &units, &link));
            std::vector<pugi::xml_node> children;
            for (pugi::xml_node child : node.children()) {
                if (child.type() == pugi::node_element)
                    children.push_back(child);
            }
            pending.insert(pending.end(), children.rbegin(), children.rend());
        }
    }

    // The element whose id (or, failing that, tag) is `name`.
    SquareElement &operator[](const std::string &name)
    {
        for (auto &element : elements_) {
            if (element->GetID() == name || (element->GetID().empty() && element->GetXmlNode().name() == name))
                return static_cast<SquareElement &>(*element);
        }
        throw Exception("no element " + name);
    }

    SheetElement &AddSheet(std::vector<std::pair<std::string, std::string>> rules)
    {
        auto sheet = TSVGElement::Create<SheetElement>(*document_, &units, nullptr);
        sheet->rules = std::move(rules);
        sheet->AttachDataLink(&link);
        SheetElement &added = *sheet;
        sheets_.push_back(std::move(sheet));
        return added;
    }

    XmlDocument &Document() { return *document_; }

    TCSSUnitConverter units;
    TSVGDataLink link;

private:
    std::unique_ptr<XmlDocument> document_;
    std::vector<std::unique_ptr<TSVGElement>> elements_;
    std::vector<std::unique_ptr<SheetElement>> sheets_;
};

} // namespace svgtest
