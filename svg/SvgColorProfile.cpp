/*
 * Converts between rendering-intent keywords and TSVGRenderingIntent values by position in one
 * keyword table, and stores the intent of a colorprofile element as its "rendering-intent"
 * attribute, read with "auto" when absent.
 */
#include "SvgColorProfile.h"

#include <array>

namespace {

constexpr std::array<std::string_view, 5> IntentKeywords{"auto", "perceptual", "relative-colorimetric", "saturation",
                                                         "absolute-colorimetric"};

} // namespace

TSVGRenderingIntent TextToRenderingIntent(std::string_view text)
{
    // The last keyword is never compared, so "absolute-colorimetric", an empty text and any
    // unknown text all reach the fallback below.
    for (size_t i = 0; i + 1 < IntentKeywords.size(); ++i) {
        if (IntentKeywords[i] == text)
            return static_cast<TSVGRenderingIntent>(i);
    }
    return TSVGRenderingIntent::sriAbsoluteColorimetric;
}

std::string RenderingIntentToText(TSVGRenderingIntent intent)
{
    // at() throws std::out_of_range for a value outside the five keywords.
    return std::string(IntentKeywords.at(static_cast<size_t>(intent)));
}

TSVGRenderingIntent TSVGColorProfile::GetRenderingIntent() const
{
    return TextToRenderingIntent(GetAttribute("rendering-intent", "auto"));
}

void TSVGColorProfile::SetRenderingIntent(TSVGRenderingIntent intent)
{
    WriteAttribute("rendering-intent", RenderingIntentToText(intent));
}
