#include "PixelRows.h"

#include <bit>
#include <cstring>

void ExpandRgbToPixels(const uint8_t *rgb, TBGRAPixel *out, size_t count)
{
    auto *bytes = reinterpret_cast<uint8_t *>(out);
    size_t i = 0;
    // Four pixels from three words: the compiler finds no vector code for triples without byte shuffles,
    // and byte by byte it moves seven bytes for every pixel.
    if constexpr (std::endian::native == std::endian::little) {
        constexpr uint32_t Opaque = 0xFF000000u;
        for (; i + 4 <= count; i += 4) {
            uint32_t words[3];
            std::memcpy(words, rgb + 3 * i, sizeof words);
            const uint32_t pixels[4] = {words[0] | Opaque, words[0] >> 24 | words[1] << 8 | Opaque,
                                        words[1] >> 16 | words[2] << 16 | Opaque, words[2] >> 8 | Opaque};
            std::memcpy(bytes + 4 * i, pixels, sizeof pixels);
        }
    }
    for (; i < count; ++i) {
        bytes[4 * i] = rgb[3 * i];
        bytes[4 * i + 1] = rgb[3 * i + 1];
        bytes[4 * i + 2] = rgb[3 * i + 2];
        bytes[4 * i + 3] = 255;
    }
}

namespace {

// Pixels are read and written as 32-bit words in memory order, so alpha is the top byte on
// little-endian machines and the bottom byte on big-endian ones.
constexpr uint32_t AlphaMask = std::endian::native == std::endian::little ? 0xFF000000u : 0x000000FFu;

} // namespace

void CopyRgbaToPixels(const uint8_t *rgba, TBGRAPixel *out, size_t count)
{
    for (size_t i = 0; i < count; ++i) {
        uint32_t value;
        std::memcpy(&value, rgba + 4 * i, 4);
        value = (value & AlphaMask) != 0 ? value : 0;
        std::memcpy(reinterpret_cast<uint8_t *>(out + i), &value, 4);
    }
}

void PutVisiblePixels(TBGRAPixel *destination, const TBGRAPixel *source, size_t count)
{
    auto *out = reinterpret_cast<uint8_t *>(destination);
    const auto *in = reinterpret_cast<const uint8_t *>(source);
    for (size_t i = 0; i < count; ++i) {
        uint32_t s, d;
        std::memcpy(&s, in + 4 * i, 4);
        std::memcpy(&d, out + 4 * i, 4);
        d = (s & AlphaMask) != 0 ? s : d;
        std::memcpy(out + 4 * i, &d, 4);
    }
}
