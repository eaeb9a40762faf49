#pragma once

#include "CssUnits.h"

#include <pugixml.hpp>

#include <functional>
#include <string>
#include <string_view>

class TSVGElement;

// Called for each child element; clearing `recursive` keeps the visit out of that child.
using TIterateElementCallback = std::function<void(TSVGElement *element, void *data, bool &recursive)>;

// A wrapper around one XML element that reads and writes its attributes and style declarations
// each time: nothing is copied out of the XML. Lengths go through the document's shared converter,
// which also carries the font size em and ex refer to.
class TSVGCustomElement {
public:
    TSVGCustomElement(pugi::xml_node element, TCSSUnitConverter *units);
    virtual ~TSVGCustomElement() = default;
    TSVGCustomElement(const TSVGCustomElement &) = delete;
    TSVGCustomElement &operator=(const TSVGCustomElement &) = delete;

    // The XML element once StoreInXml has run: current for callers that read, move or copy it as XML.
    pugi::xml_node GetXmlNode()
    {
        StoreInXml();
        return element_;
    }
    // The XML element as it stands, for reading what the object never keeps outside the XML.
    pugi::xml_node XmlElement() const { return element_; }
    TCSSUnitConverter &Units() const { return *units_; }

    // What a property takes from outside the element's own style before its attribute is read.
    virtual std::string ResolveMissingAttribute(std::string_view name, std::string_view defaultValue);
    virtual void WriteFloatAttribute(std::string_view name, float value);
    // "xlink:href" and "xlink:title" keep the form (prefixed or plain) the element already uses.
    virtual void WriteAttribute(std::string_view name, std::string_view value);
    virtual void VisitElements(const TIterateElementCallback &callback, void *data, bool recursive);
    virtual void ConvertLengthsToUnit(TCSSUnit unit);
    // Makes the element's font size current; returns the previous one for LeaveFontSizeContext.
    virtual TFloatWithCSSUnit EnterFontSizeContext(bool reset);
    virtual void LeaveFontSizeContext(TFloatWithCSSUnit previous);

    // The attribute trimmed, "inherit" counting as absent; "currentColor" reads "color" instead.
    std::string GetAttribute(std::string_view name, std::string_view defaultValue = "", bool inherit = false) const;
    std::string GetStyleValue(std::string_view name, std::string_view defaultValue = "") const;
    std::string GetInheritedStyleValue(std::string_view name, std::string_view defaultValue = "");
    // The cascade: own style, style-sheet rules, own attribute, then the ancestors' style and attributes.
    std::string GetAttributeOrStyle(std::string_view name, std::string_view defaultValue = "", bool inherit = true);
    float GetAttributeFloat(std::string_view name, float defaultValue) const;
    TFloatWithCSSUnit GetAttributeWithUnit(std::string_view name, TFloatWithCSSUnit defaultValue = {}) const;
    TFloatWithCSSUnit GetHorizAttributeWithUnit(std::string_view name, TFloatWithCSSUnit defaultValue = {}) const;
    TFloatWithCSSUnit GetVerticalAttributeWithUnit(std::string_view name, TFloatWithCSSUnit defaultValue = {}) const;
    TFloatWithCSSUnit GetOrthoAttributeWithUnit(std::string_view name, TFloatWithCSSUnit defaultValue = {}) const;
    TFloatWithCSSUnit GetAttributeOrStyleWithUnit(std::string_view name, TFloatWithCSSUnit defaultValue = {},
                                                  bool inherit = true);
    TFloatWithCSSUnit GetStyleWithUnit(std::string_view name, TFloatWithCSSUnit defaultValue = {}) const;
    ArrayOfTFloatWithCSSUnit GetArrayOfLengthAttribute(std::string_view name, bool inherit = true) const;
    ArrayOfTFloatWithCSSUnit GetArrayOfLengthAttributeOrStyle(std::string_view name);
    ArrayOfSingle GetArrayOfFloatAttribute(std::string_view name, bool inherit = true) const;
    bool HasAttribute(std::string_view name) const;
    bool HasStyleValue(std::string_view name) const;

    void WriteAttributeWithUnit(std::string_view name, TFloatWithCSSUnit value);
    void WriteArrayOfFloatAttribute(std::string_view name, const ArrayOfSingle &values);
    void WriteArrayOfLengthAttribute(std::string_view name, const ArrayOfTFloatWithCSSUnit &values);
    void RemoveAttribute(std::string_view name);
    void SetStyleValue(std::string_view name, std::string_view value);
    void SetStyleWithUnit(std::string_view name, TFloatWithCSSUnit value);
    void RemoveStyleValue(std::string_view name);

    // Declarations "xmlns:prefix" of this element.
    int NamespaceCount() const;
    std::string NamespacePrefix(int index) const;
    std::string GetNamespaceURI(std::string_view prefix) const;
    // An empty uri removes the declaration.
    void SetNamespaceURI(std::string_view prefix, std::string_view uri);
    void RemoveNamespace(std::string_view prefix);
    // Whether an attribute of this element or of any element below it is named "prefix:...".
    bool IsNamespacePrefixUsed(std::string_view prefix) const;

    // Ancestors whose own style, rules and attributes the cascade has weighed, for tests that check
    // that a drawing weighs each ancestor once per property rather than once per descendant.
    static uint64_t AncestorStepCount();

protected:
    // Writes into the XML element what the object keeps outside it; most elements keep nothing.
    virtual void StoreInXml() {}
    // What the style-sheet rules give the property on an ancestor node, which the cascade weighs as
    // it weighs the element's own rules; empty where no style sheet reaches.
    virtual std::string AncestorRuleValue(pugi::xml_node, std::string_view) const { return {}; }
    // What decides which style-sheet rules reach this element's ancestors: elements with the same
    // context find the same values above them, which a drawing pass keeps.
    virtual const void *RuleContext() const { return nullptr; }
    // A document wraps a new root after each successful parse.
    void Rebind(pugi::xml_node element, TCSSUnitConverter *units)
    {
        element_ = element;
        units_ = units;
    }

private:
    std::string StyleText() const;
    std::string AttributeValue(pugi::xml_node node, std::string_view name) const;
    // The value of `attribute`, the node's attribute of that name found already, or of its plain form.
    std::string AttributeValue(pugi::xml_node node, std::string_view name, pugi::xml_attribute attribute) const;
    std::string CascadeFromAncestors(std::string name) const;
    // The value the nearest of `node` and its ancestors gives the property; empty when none does.
    std::string FirstAncestorValue(pugi::xml_node node, const std::string &name) const;
    // What the node itself gives; empty when nothing, "inherit" when it defers to its parent.
    std::string OwnNodeValue(pugi::xml_node node, const std::string &name) const;
    std::string StyleValueOf(pugi::xml_node node, std::string_view name) const;

    pugi::xml_node element_;
    TCSSUnitConverter *units_;
};

// Holds an element's font size current for a scope, also when the scope is left by an exception.
class TFontSizeContext {
public:
    TFontSizeContext(TSVGCustomElement &element, bool reset)
        : element_(element), previous_(element.EnterFontSizeContext(reset))
    {
    }
    ~TFontSizeContext() { element_.LeaveFontSizeContext(previous_); }
    TFontSizeContext(const TFontSizeContext &) = delete;
    TFontSizeContext &operator=(const TFontSizeContext &) = delete;

private:
    TSVGCustomElement &element_;
    TFloatWithCSSUnit previous_;
};
