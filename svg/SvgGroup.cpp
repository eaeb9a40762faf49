/*
 * Draws and converts a group's children inside a font-size context opened on the group, and reads
 * and writes the group's font size and the "inkscape:groupmode" and "inkscape:label" attributes
 * that mark layers.
 */
#include "SvgGroup.h"

void TSVGGroup::DrawContent(Canvas2D &canvas, TCSSUnit unit)
{
    TFontSizeContext fontSize(*this, false);
    Content().Draw(canvas, unit);
}

void TSVGGroup::ConvertLengthsToUnit(TCSSUnit unit)
{
    TFloatWithCSSUnit size;
    if (HasAttribute("font-size") && TCSSUnitConverter::TryParseValue(GetAttribute("font-size"), size))
        WriteAttributeWithUnit("font-size", Units().ConvertHeight(size, unit));
    // The group's own font-size is rewritten before the context is opened, so the children convert
    // inside the converted size.
    TFontSizeContext fontSize(*this, false);
    TSVGElementWithContent::ConvertLengthsToUnit(unit);
}

TFloatWithCSSUnit TSVGGroup::GetFontSize()
{
    return GetAttributeOrStyleWithUnit("font-size", Units().CurrentFontEmHeight(), false);
}

void TSVGGroup::SetFontSize(TFloatWithCSSUnit size)
{
    WriteAttributeWithUnit("font-size", size);
}

bool TSVGGroup::GetIsLayer() const
{
    return XmlElement().attribute("inkscape:groupmode").value() == std::string_view("layer");
}

void TSVGGroup::SetIsLayer(bool layer)
{
    // Writes only on a change, so asking a plain group not to be a layer leaves its attributes
    // untouched.
    if (layer != GetIsLayer())
        WriteAttribute("inkscape:groupmode", layer ? "layer" : "");
}

std::string TSVGGroup::GetLabel() const
{
    return XmlElement().attribute("inkscape:label").value();
}

void TSVGGroup::SetLabel(std::string_view label)
{
    WriteAttribute("inkscape:label", label);
}
