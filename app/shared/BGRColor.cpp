#include "BGRColor.h"

namespace {

// The system colour indices the settings can hold, with the palette role that stands for each.
QPalette::ColorRole RoleOfSystemColour(uint32_t index)
{
    switch (index) {
    case 5: // window
        return QPalette::Base;
    case 13: // highlight
        return QPalette::Highlight;
    case 14: // highlighted text
        return QPalette::HighlightedText;
    case 15: // button face
        return QPalette::Button;
    case 18: // button text
        return QPalette::ButtonText;
    default: // window text and the rest
        return QPalette::WindowText;
    }
}

} // namespace

QColor ColorFromStoredValue(int32_t value, const QPalette &palette)
{
    const auto bits = static_cast<uint32_t>(value);
    if ((bits & 0xFF000000u) == 0x80000000u)
        return palette.color(RoleOfSystemColour(bits & 0xFFu));
    return ColorFromBGR(bits & 0xFFFFFFu);
}
