/*
 * Fills palettes whose colours are built from the bits of each entry's own index.
 */
#include "ImagingPalette.h"

namespace Imaging {

namespace {

uint32_t SpreadChannel(uint32_t value, int bits)
{
    const uint32_t maximum = (1u << bits) - 1;
    // A channel with zero bits is always 0.
    return maximum == 0 ? 0 : (value & maximum) * 255 / maximum;
}

} // namespace

void FillCustomPalette(std::span<TColor32> palette, int redBits, int greenBits, int blueBits, uint8_t alpha)
{
    for (size_t i = 0; i < palette.size(); ++i) {
        const auto index = static_cast<uint32_t>(i);
        // With 3-3-2 bits, index 227 has red 7, green 0 and blue 3, which spread to 255, 0 and
        // 255.
        const uint32_t red = SpreadChannel(index >> (greenBits + blueBits), redBits);
        const uint32_t green = SpreadChannel(index >> blueBits, greenBits);
        const uint32_t blue = SpreadChannel(index, blueBits);
        palette[i] = static_cast<TColor32>(alpha) << 24 | red << 16 | green << 8 | blue;
    }
}

} // namespace Imaging
