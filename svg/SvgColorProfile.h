#pragma once

#include "SvgElement.h"

enum class TSVGRenderingIntent {
    sriAuto,
    sriPerceptual,
    sriRelativeColorimetric,
    sriSaturation,
    sriAbsoluteColorimetric
};
// Any text other than "auto", "perceptual", "relative-colorimetric" and "saturation" is absolute colorimetric.
TSVGRenderingIntent TextToRenderingIntent(std::string_view text);
std::string RenderingIntentToText(TSVGRenderingIntent intent);

// "colorprofile": a colour-profile declaration kept readable and writable. No colour is managed,
// so it draws nothing and nothing uses it.
class TSVGColorProfile : public TSVGElement {
public:
    using TSVGElement::TSVGElement;
    static std::string_view ElementTagName() { return "colorprofile"; }

    void DrawContent(Canvas2D &, TCSSUnit) override {}

    std::string GetLocal() const { return GetAttribute("local"); }
    void SetLocal(std::string_view value) { WriteAttribute("local", value); }
    std::string GetName() const { return GetAttribute("name"); }
    void SetName(std::string_view value) { WriteAttribute("name", value); }
    std::string GetHref() const { return GetAttribute("xlink:href"); }
    void SetHref(std::string_view value) { WriteAttribute("xlink:href", value); }
    TSVGRenderingIntent GetRenderingIntent() const;
    void SetRenderingIntent(TSVGRenderingIntent intent);
};
