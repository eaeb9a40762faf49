#pragma once

#include "SvgContent.h"

// "g": its children register in a link of its own and are drawn inside its font size. Drawing
// programs mark layers on groups.
class TSVGGroup : public TSVGElementWithContent {
public:
    using TSVGElementWithContent::TSVGElementWithContent;
    static std::string_view ElementTagName() { return "g"; }
    bool HasOwnDataLink() const override { return true; }

    void DrawContent(Canvas2D &canvas, TCSSUnit unit) override;
    void ConvertLengthsToUnit(TCSSUnit unit) override;

    TFloatWithCSSUnit GetFontSize();
    void SetFontSize(TFloatWithCSSUnit size);
    // "inkscape:groupmode" exactly "layer".
    bool GetIsLayer() const;
    void SetIsLayer(bool layer);
    std::string GetLabel() const;
    void SetLabel(std::string_view label);
};
