/*
 * Decodes an XPM version 3 picture written as C source. ReadImageData reads the whole stream,
 * collects its quoted strings, and takes the first as the values line (width, height, colour
 * count, characters per pixel), the next colour-count strings as colour lines and the ones after
 * as pixel rows. It checks that every row is present and long enough before touching the image,
 * fills the image's palette from the c key of each colour line and maps each pixel code to its
 * palette index through PixelCodes. Only then is the image sized and every pixel stored as an
 * index; any malformed part raises an Exception naming it.
 */
#include "FPReadXPM.h"

#include "AsciiCase.h"
#include "CheckedSize.h"
#include "Exceptions.h"
#include "X11ColorNames.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace {

[[noreturn]] void Fail(const std::string &message)
{
    throw Exception(message);
}

// The quoted strings of C source in order, with comments skipped and backslash escapes resolved.
std::vector<std::string> QuotedStrings(std::string_view text)
{
    std::vector<std::string> strings;
    size_t i = 0;
    while (i < text.size()) {
        // An unclosed comment runs to the end of the text, so no quote inside it is collected.
        if (text.compare(i, 2, "/*") == 0) {
            const size_t end = text.find("*/", i + 2);
            i = end == std::string_view::npos ? text.size() : end + 2;
        } else if (text.compare(i, 2, "//") == 0) {
            const size_t end = text.find('\n', i);
            i = end == std::string_view::npos ? text.size() : end + 1;
        } else if (text[i] == '"') {
            std::string value;
            for (++i;; ++i) {
                // Reached only when the text ends before the closing quote.
                if (i >= text.size())
                    Fail("Unterminated string in XPM data");
                if (text[i] == '"')
                    break;
                // A backslash keeps the next character as it is, so the source text a\"b gives a"b
                // and \n gives a plain n.
                if (text[i] == '\\' && i + 1 < text.size())
                    ++i;
                value += text[i];
            }
            ++i;
            strings.push_back(std::move(value));
        } else {
            ++i;
        }
    }
    return strings;
}

std::vector<std::string_view> Words(std::string_view text)
{
    std::vector<std::string_view> words;
    size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i])))
            ++i;
        const size_t start = i;
        while (i < text.size() && !std::isspace(static_cast<unsigned char>(text[i])))
            ++i;
        if (i > start)
            words.push_back(text.substr(start, i - start));
    }
    return words;
}

struct XpmValues {
    int64_t width = 0, height = 0, colors = 0, charsPerPixel = 0;
};

XpmValues ParseValues(std::string_view line)
{
    const auto words = Words(line);
    if (words.size() < 4)
        Fail("Invalid XPM values line");
    int64_t numbers[4];
    for (int i = 0; i < 4; ++i) {
        // The whole word must be a number: 12px fails, and a negative value fails the check that
        // follows.
        const auto [end, error] = std::from_chars(words[i].data(), words[i].data() + words[i].size(), numbers[i]);
        if (error != std::errc() || end != words[i].data() + words[i].size() || numbers[i] < 0)
            Fail("Invalid XPM values line");
    }
    const XpmValues values{numbers[0], numbers[1], numbers[2], numbers[3]};
    // Width and height may still be 0 at this point.
    if (values.colors < 1 || values.charsPerPixel < 1)
        Fail("Invalid XPM values line");
    return values;
}

// "#" and 3, 6, 9 or 12 hexadecimal digits; shorter channels are scaled to the full 16 bits.
TFPColor HexColor(std::string_view digits)
{
    // #FF8000 has 6 digits, 2 per channel: FF scales to 65535 and 80 (128) to 128 × 65535 / 255 =
    // 32896.
    const size_t perChannel = digits.size() / 3;
    if (digits.size() % 3 != 0 || perChannel < 1 || perChannel > 4)
        Fail("Invalid XPM color: #" + std::string(digits));
    uint16_t channels[3];
    for (size_t c = 0; c < 3; ++c) {
        unsigned value = 0;
        const char *first = digits.data() + c * perChannel;
        const auto [end, error] = std::from_chars(first, first + perChannel, value, 16);
        if (error != std::errc() || end != first + perChannel)
            Fail("Invalid XPM color: #" + std::string(digits));
        // Four digits give max 65535, so their value is kept unchanged; the product stays below
        // 2^32.
        const unsigned max = (1u << (4 * perChannel)) - 1;
        channels[c] = static_cast<uint16_t>(value * 65535u / max);
    }
    return FPColor(channels[0], channels[1], channels[2]);
}

TFPColor ParseColor(const std::string &value)
{
    if (!value.empty() && value[0] == '#')
        return HexColor(std::string_view(value).substr(1));
    if (EqualIgnoringAsciiCase(value, "none") || EqualIgnoringAsciiCase(value, "transparent"))
        return colTransparent;
    const auto rgb = LookupX11Color(value);
    if (!rgb)
        Fail("Unknown XPM color name: " + value);
    // The looked-up value holds red in bits 16 to 23, green in 8 to 15 and blue in 0 to 7.
    return FPColor8(static_cast<uint8_t>(*rgb >> 16), static_cast<uint8_t>(*rgb >> 8), static_cast<uint8_t>(*rgb));
}

bool IsColorKey(std::string_view word)
{
    return word == "c" || word == "m" || word == "g" || word == "g4" || word == "s";
}

// The value of the c key of a colour-table line (after its pixel code); a value may span several words.
std::string ColorKeyValue(std::string_view definition)
{
    const auto words = Words(definition);
    for (size_t i = 0; i < words.size(); ++i) {
        if (words[i] != "c")
            continue;
        std::string value;
        // The value runs to the next key word, so "c light blue s x" gives "light blue".
        for (size_t j = i + 1; j < words.size() && !IsColorKey(words[j]); ++j)
            value += (value.empty() ? "" : " ") + std::string(words[j]);
        // A c key with no value lets a later c key be tried.
        if (!value.empty())
            return value;
    }
    // Lines with only m, g, g4 or s keys fail here.
    Fail("Only c-key is used for colors");
}

// Palette index by pixel code; codes of one or two characters are looked up in a flat table.
class PixelCodes {
public:
    explicit PixelCodes(size_t codeLength) : codeLength_(codeLength)
    {
        // One character needs 256 slots, two need 65536; -1 marks a code no colour line named.
        if (codeLength_ <= 2)
            flat_.assign(size_t{1} << (8 * codeLength_), -1);
    }
    void Add(std::string_view code, int index)
    {
        if (codeLength_ <= 2)
            flat_[FlatKey(code)] = index;
        else
            named_[std::string(code)] = index;
    }
    int Find(std::string_view code) const
    {
        if (codeLength_ <= 2)
            return flat_[FlatKey(code)];
        const auto found = named_.find(std::string(code));
        return found == named_.end() ? -1 : found->second;
    }

private:
    size_t FlatKey(std::string_view code) const
    {
        size_t key = 0;
        for (char c : code)
            key = key << 8 | static_cast<unsigned char>(c);
        return key;
    }
    size_t codeLength_;
    std::vector<int> flat_;
    std::unordered_map<std::string, int> named_;
};

} // namespace

bool TFPReaderXPM::ProbeImageData(TStream &stream)
{
    char start[9];
    return stream.Read(start, 9) == 9 && std::memcmp(start, "/* XPM */", 9) == 0;
}

void TFPReaderXPM::ReadImageData(TStream &stream, TFPCustomImage &image)
{
    // The whole stream is read into memory, and the strings are cut from it.
    const std::vector<uint8_t> bytes = stream.ReadAll();
    const std::vector<std::string> strings =
        QuotedStrings(std::string_view(reinterpret_cast<const char *>(bytes.data()), bytes.size()));
    if (strings.empty())
        Fail("Invalid XPM values line");
    const XpmValues values = ParseValues(strings[0]);
    // Every announced colour line and row must be there, each row long enough, before the image is sized.
    if (static_cast<uint64_t>(values.colors) + static_cast<uint64_t>(values.height) + 1 > strings.size())
        Fail("XPM data ends before its last row");
    // Width 4 with 2 characters per pixel needs rows of at least 8 characters; longer rows are
    // accepted and their tail is ignored.
    const uint64_t rowLength =
        CheckedSize::Multiply(static_cast<uint64_t>(values.width), static_cast<uint64_t>(values.charsPerPixel));
    const size_t codeLength = static_cast<size_t>(values.charsPerPixel);
    const size_t firstRow = 1 + static_cast<size_t>(values.colors);
    for (size_t y = 0; y < static_cast<size_t>(values.height); ++y)
        if (strings[firstRow + y].size() < rowLength)
            Fail("XPM pixel row too short");

    // Cleared so the colour lines' indices are the only palette entries.
    image.Palette().Clear();
    PixelCodes codes(codeLength);
    for (size_t i = 1; i < firstRow; ++i) {
        const std::string &line = strings[i];
        // Each colour line must hold at least its pixel code; what follows the code is searched
        // for the c key.
        if (line.size() < codeLength)
            Fail("Invalid XPM color line");
        const int index = image.Palette().Add(ParseColor(ColorKeyValue(std::string_view(line).substr(codeLength))));
        codes.Add(std::string_view(line).substr(0, codeLength), index);
    }

    CheckedSize::RequireImageSize(values.width, values.height);
    image.SetSize(static_cast<int>(values.width), static_cast<int>(values.height));
    for (int y = 0; y < image.Height(); ++y) {
        const std::string_view row = strings[firstRow + static_cast<size_t>(y)];
        for (int x = 0; x < image.Width(); ++x) {
            // Pixel x occupies characters x × charsPerPixel onward, so with 2 characters pixel 3
            // is characters 6 and 7.
            const int index = codes.Find(row.substr(static_cast<size_t>(x) * codeLength, codeLength));
            // A code no colour line defined stops decoding with the image already sized.
            if (index < 0)
                Fail("Unknown XPM pixel code");
            image.SetPixel(x, y, index);
        }
    }
}
