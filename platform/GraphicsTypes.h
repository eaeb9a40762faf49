#pragma once

#include <cstdint>

// A colour of the GUI library: red in the low byte, then green, then blue.
using TColor = int32_t;
// The GUI library's "no colour".
inline constexpr TColor clNone = 0x1FFFFFFF;

struct TPoint {
    int32_t X = 0;
    int32_t Y = 0;
    bool operator==(const TPoint &) const = default;
};

// How the pixels of one picture are put onto another.
enum class TDrawMode { dmSet, dmSetExceptTransparent, dmLinearBlend, dmDrawWithTransparency, dmXor };
