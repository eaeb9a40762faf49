/*
 * Keys each colour by its four channels packed into one 32-bit integer, which maps to the colour's
 * index in insertion order. Nearest-colour search uses that map for exact matches and falls back
 * to a linear scan.
 */
#include "BGRAPalette.h"

#include <limits>

namespace {

uint32_t ColorKey(TBGRAPixel color)
{
    // Red goes in the low byte and alpha in the high byte, so each distinct pixel has its own key.
    return static_cast<uint32_t>(color.red) | (static_cast<uint32_t>(color.green) << 8) |
           (static_cast<uint32_t>(color.blue) << 16) | (static_cast<uint32_t>(color.alpha) << 24);
}

int64_t SquaredDistance(TBGRAPixel a, TBGRAPixel b)
{
    const auto square = [](int d) { return static_cast<int64_t>(d) * d; };
    return square(a.red - b.red) + square(a.green - b.green) + square(a.blue - b.blue) + square(a.alpha - b.alpha);
}

} // namespace

int TBGRAPalette::AddColor(TBGRAPixel color)
{
    // Count() is read before push_back, so a new colour gets the old size as its index. A
    // duplicate leaves both containers unchanged and returns its first index.
    const auto [entry, added] = indexOf_.try_emplace(ColorKey(color), Count());
    if (added)
        colors_.push_back(color);
    return entry->second;
}

int TBGRAPalette::IndexOfColor(TBGRAPixel color) const
{
    const auto entry = indexOf_.find(ColorKey(color));
    return entry == indexOf_.end() ? -1 : entry->second;
}

int TBGRAPalette::FindNearestColorIndex(TBGRAPixel color) const
{
    if (const int exact = IndexOfColor(color); exact >= 0)
        return exact;
    int best = -1;
    int64_t bestDistance = std::numeric_limits<int64_t>::max();
    for (int i = 0; i < Count(); ++i) {
        const int64_t distance = SquaredDistance(colors_[static_cast<size_t>(i)], color);
        // Distance is squared over all four channels. The strict < keeps the lowest index on ties,
        // and an empty palette skips the loop and returns -1.
        if (distance < bestDistance) {
            bestDistance = distance;
            best = i;
        }
    }
    return best;
}
