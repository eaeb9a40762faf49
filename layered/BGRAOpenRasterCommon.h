#pragma once

#include <algorithm>
#include <cmath>
#include <string_view>

// What the OpenRaster reader and writer share.

inline constexpr std::string_view OpenRasterMimeType = "image/openraster";
// Layer offsets stay where a 32-bit position can still hold the layer's far edge.
inline constexpr double MaxLayerOffset = 1073741823;

inline int RoundedOffset(double value)
{
    return static_cast<int>(std::nearbyint(std::clamp(value, -MaxLayerOffset, MaxLayerOffset)));
}

// SVG layers that are not placed by whole pixels are written wrapped in a group carrying their
// matrix; this attribute keeps the drawing's own viewBox, in a namespace of ours.
inline constexpr const char *OriginalViewBoxAttribute = "bgra:originalViewBox";
inline constexpr const char *OriginalViewBoxNamespace = "https://ferolux.invalid/ns/openraster-layer";
