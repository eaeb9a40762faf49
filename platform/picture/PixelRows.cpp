#include "PixelRows.h"

#include <bit>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace {

// Four pixels from three words: without byte shuffles the compiler finds no vector code for triples, and byte by
// byte it moves seven bytes for every pixel.
void ExpandRgbWords(const uint8_t *rgb, TBGRAPixel *out, size_t count)
{
    auto *bytes = reinterpret_cast<uint8_t *>(out);
    size_t i = 0;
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

#if defined(__x86_64__) || defined(__i386__)
// Eight pixels per step, four from each 16-byte half. A half is loaded from 16 bytes of which 12 are used, so
// the loop stops while the last load still lies inside the row.
__attribute__((target("avx2"))) void ExpandRgbShuffled(const uint8_t *rgb, TBGRAPixel *out, size_t count)
{
    const __m256i spread = _mm256_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1, 0, 1, 2, -1, 3, 4, 5,
                                            -1, 6, 7, 8, -1, 9, 10, 11, -1);
    const __m256i opaque = _mm256_set1_epi32(static_cast<int>(0xFF000000u));
    size_t i = 0;
    for (; i + 10 <= count; i += 8) {
        const __m256i triples = _mm256_loadu2_m128i(reinterpret_cast<const __m128i *>(rgb + 3 * i + 12),
                                                    reinterpret_cast<const __m128i *>(rgb + 3 * i));
        _mm256_storeu_si256(reinterpret_cast<__m256i *>(out + i),
                            _mm256_or_si256(_mm256_shuffle_epi8(triples, spread), opaque));
    }
    ExpandRgbWords(rgb + 3 * i, out + i, count - i);
}
#endif

} // namespace

void ExpandRgbToPixels(const uint8_t *rgb, TBGRAPixel *out, size_t count)
{
#if defined(__x86_64__) || defined(__i386__)
    static const bool shuffles = __builtin_cpu_supports("avx2");
    if (shuffles) {
        ExpandRgbShuffled(rgb, out, count);
        return;
    }
#endif
    ExpandRgbWords(rgb, out, count);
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

void CopyBgraToPixels(const uint8_t *bgra, TBGRAPixel *out, size_t count)
{
    // Blue and red trade places: the outer bytes of a little-endian word, the inner ones of a big-endian one.
    constexpr bool little = std::endian::native == std::endian::little;
    constexpr uint32_t kept = little ? 0xFF00FF00u : 0x00FF00FFu;
    constexpr uint32_t low = little ? 0x000000FFu : 0x0000FF00u;
    for (size_t i = 0; i < count; ++i) {
        uint32_t value;
        std::memcpy(&value, bgra + 4 * i, 4);
        value = (value & kept) | (value >> 16 & low) | (value & low) << 16;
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
