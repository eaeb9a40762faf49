/*
 * Writes a picture as XPM text. One pass gives each distinct colour key an index in order of first
 * appearance. Each index then gets a name of ColorCharSize characters from a printable alphabet.
 * The header and colour table go out in one buffer, then each pixel row as its own C string
 * literal.
 */
#include "FPWriteXPM.h"

#include "Exceptions.h"
#include "ImageRows.h"

#include <string>
#include <unordered_map>
#include <vector>

namespace {

// Opaque keys use only the low 24 bits, so this key, with its high byte set, never equals a
// colour.
constexpr uint32_t TransparentKey = 0xFF000000;

// All pixels with alpha under 128 share one key, whatever their colour; others pack red, green,
// blue, so (255, 128, 0) gives 0xFF8000.
uint32_t ColorKey(TBGRAPixel p)
{
    if (p.alpha < 128)
        return TransparentKey;
    return (static_cast<uint32_t>(p.red) << 16) | (static_cast<uint32_t>(p.green) << 8) | p.blue;
}

// Printable ASCII without the quote and the backslash, which would end or escape the C string.
std::string AsciiAlphabet()
{
    std::string alphabet;
    for (char c = ' '; c <= '~'; ++c)
        if (c != '"' && c != '\\')
            alphabet += c;
    return alphabet;
}

// Pictures with more colours than ASCII pairs can name take the printable Latin-1 bytes as well.
std::string ExtendedAlphabet()
{
    std::string alphabet = AsciiAlphabet();
    for (int c = 0xA1; c <= 0xFF; ++c)
        alphabet += static_cast<char>(c);
    return alphabet;
}

// Exponents here are 1 to 4, so even the extended alphabet's 188 to the fourth stays far inside
// uint64_t.
uint64_t Power(uint64_t base, int exponent)
{
    uint64_t result = 1;
    for (int i = 0; i < exponent; ++i)
        result *= base;
    return result;
}

// Writes index in base alphabet.size(), most significant character first, padded with alphabet[0].
// With the 93-character ASCII alphabet and 2 characters, index 95 gives 95 % 93 = 2, so
// alphabet[2] ('#') last, and 95 / 93 = 1, so alphabet[1] ('!') first: "!#".
std::string ColorName(uint32_t index, const std::string &alphabet, int charsPerColor)
{
    std::string name(static_cast<size_t>(charsPerColor), ' ');
    for (int i = charsPerColor - 1; i >= 0; --i) {
        name[static_cast<size_t>(i)] = alphabet[index % alphabet.size()];
        index /= static_cast<uint32_t>(alphabet.size());
    }
    return name;
}

// Six hex digits from the low 24 bits, red first: 0xFF8000 gives "#FF8000".
std::string HexColor(uint32_t key)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string text = "#";
    for (int shift = 20; shift >= 0; shift -= 4)
        text += digits[(key >> shift) & 0xF];
    return text;
}

} // namespace

void TFPWriterXPM::InternalWrite(TStream &stream, TFPCustomImage &image)
{
    RequireWritableImage(image, "XPM");
    if (ColorCharSize < 1 || ColorCharSize > 4)
        throw FPImageException("XPM writer names colours with 1 to 4 characters, not " + std::to_string(ColorCharSize));

    SourceRows rows(image);
    std::unordered_map<uint32_t, uint32_t> indexOfKey;
    std::vector<uint32_t> keys;
    std::vector<uint32_t> indices(static_cast<size_t>(image.Width()) * static_cast<size_t>(image.Height()));
    for (int y = 0; y < image.Height(); ++y) {
        const TBGRAPixel *pixels = rows.Row(y);
        for (int x = 0; x < image.Width(); ++x) {
            // try_emplace inserts only an unseen key, with index keys.size(), so indices run 0, 1,
            // 2 in first-seen order and keys[i] is the key of index i.
            const auto [found, added] = indexOfKey.try_emplace(ColorKey(pixels[x]), static_cast<uint32_t>(keys.size()));
            if (added)
                keys.push_back(found->first);
            indices[static_cast<size_t>(y) * static_cast<size_t>(image.Width()) + x] = found->second;
        }
    }

    std::string alphabet = AsciiAlphabet();
    // The ASCII alphabet stays whenever it suffices. With 2 characters it names 93 × 93 = 8649
    // colours; beyond that the extended alphabet names 188 × 188 = 35344.
    if (keys.size() > Power(alphabet.size(), ColorCharSize))
        alphabet = ExtendedAlphabet();
    if (keys.size() > Power(alphabet.size(), ColorCharSize))
        throw FPImageException("The image has " + std::to_string(keys.size()) + " colours, more than " +
                               std::to_string(ColorCharSize) + " characters per colour can name in XPM");

    std::vector<std::string> names;
    names.reserve(keys.size());
    for (uint32_t i = 0; i < keys.size(); ++i)
        names.push_back(ColorName(i, alphabet, ColorCharSize));

    std::string text = "/* XPM */\nstatic char *image[] = {\n/* columns rows colors chars-per-pixel */\n\"" +
                       std::to_string(image.Width()) + " " + std::to_string(image.Height()) + " " +
                       std::to_string(keys.size()) + " " + std::to_string(ColorCharSize) + " \",\n";
    for (size_t i = 0; i < keys.size(); ++i)
        text +=
            "\"" + names[i] + " c " + (keys[i] == TransparentKey ? std::string("None") : HexColor(keys[i])) + "\",\n";
    text += "/* pixels */\n";
    stream.WriteBuffer(text.data(), static_cast<int64_t>(text.size()));

    std::string line;
    for (int y = 0; y < image.Height(); ++y) {
        line = "\"";
        for (int x = 0; x < image.Width(); ++x)
            line += names[indices[static_cast<size_t>(y) * static_cast<size_t>(image.Width()) + x]];
        // Every row but the last ends with a comma; the last closes the array.
        line += y + 1 < image.Height() ? "\",\n" : "\"\n};\n";
        stream.WriteBuffer(line.data(), static_cast<int64_t>(line.size()));
    }
}
