/*
 * Turns CSS and SVG colour texts into pixels, and opaque pixels back into text. A text is trimmed,
 * put in lower case and has its first "grey" spelt "gray". It is then tried in turn as
 * "transparent", as a keyword found by binary search in the table, as an rgb or rgba function
 * whose parts are read as components and an alpha, and last as hexadecimal digits. BGRAToStr scans
 * the same table in order and falls back to six hexadecimal digits. Every parser reports a failure
 * as an empty optional rather than raising.
 */
#include "CssColors.h"

#include "AsciiCase.h"
#include "NumberText.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace {

// Keyword relies on this table being sorted by name in byte order, because it searches it with
// lower_bound. BGRAToStr returns the first entry whose colour matches, so among equal values the
// earlier name wins, e.g. "aqua" over "cyan" and "gray" over "grey".
constexpr std::array<CssColorKeyword, 147> Keywords = {{
    {"aliceblue", {0xf0, 0xf8, 0xff, 255}},
    {"antiquewhite", {0xfa, 0xeb, 0xd7, 255}},
    {"aqua", {0x00, 0xff, 0xff, 255}},
    {"aquamarine", {0x7f, 0xff, 0xd4, 255}},
    {"azure", {0xf0, 0xff, 0xff, 255}},
    {"beige", {0xf5, 0xf5, 0xdc, 255}},
    {"bisque", {0xff, 0xe4, 0xc4, 255}},
    {"black", {0x00, 0x00, 0x00, 255}},
    {"blanchedalmond", {0xff, 0xeb, 0xcd, 255}},
    {"blue", {0x00, 0x00, 0xff, 255}},
    {"blueviolet", {0x8a, 0x2b, 0xe2, 255}},
    {"brown", {0xa5, 0x2a, 0x2a, 255}},
    {"burlywood", {0xde, 0xb8, 0x87, 255}},
    {"cadetblue", {0x5f, 0x9e, 0xa0, 255}},
    {"chartreuse", {0x7f, 0xff, 0x00, 255}},
    {"chocolate", {0xd2, 0x69, 0x1e, 255}},
    {"coral", {0xff, 0x7f, 0x50, 255}},
    {"cornflowerblue", {0x64, 0x95, 0xed, 255}},
    {"cornsilk", {0xff, 0xf8, 0xdc, 255}},
    {"crimson", {0xdc, 0x14, 0x3c, 255}},
    {"cyan", {0x00, 0xff, 0xff, 255}},
    {"darkblue", {0x00, 0x00, 0x8b, 255}},
    {"darkcyan", {0x00, 0x8b, 0x8b, 255}},
    {"darkgoldenrod", {0xb8, 0x86, 0x0b, 255}},
    {"darkgray", {0xa9, 0xa9, 0xa9, 255}},
    {"darkgreen", {0x00, 0x64, 0x00, 255}},
    {"darkgrey", {0xa9, 0xa9, 0xa9, 255}},
    {"darkkhaki", {0xbd, 0xb7, 0x6b, 255}},
    {"darkmagenta", {0x8b, 0x00, 0x8b, 255}},
    {"darkolivegreen", {0x55, 0x6b, 0x2f, 255}},
    {"darkorange", {0xff, 0x8c, 0x00, 255}},
    {"darkorchid", {0x99, 0x32, 0xcc, 255}},
    {"darkred", {0x8b, 0x00, 0x00, 255}},
    {"darksalmon", {0xe9, 0x96, 0x7a, 255}},
    {"darkseagreen", {0x8f, 0xbc, 0x8f, 255}},
    {"darkslateblue", {0x48, 0x3d, 0x8b, 255}},
    {"darkslategray", {0x2f, 0x4f, 0x4f, 255}},
    {"darkslategrey", {0x2f, 0x4f, 0x4f, 255}},
    {"darkturquoise", {0x00, 0xce, 0xd1, 255}},
    {"darkviolet", {0x94, 0x00, 0xd3, 255}},
    {"deeppink", {0xff, 0x14, 0x93, 255}},
    {"deepskyblue", {0x00, 0xbf, 0xff, 255}},
    {"dimgray", {0x69, 0x69, 0x69, 255}},
    {"dimgrey", {0x69, 0x69, 0x69, 255}},
    {"dodgerblue", {0x1e, 0x90, 0xff, 255}},
    {"firebrick", {0xb2, 0x22, 0x22, 255}},
    {"floralwhite", {0xff, 0xfa, 0xf0, 255}},
    {"forestgreen", {0x22, 0x8b, 0x22, 255}},
    {"fuchsia", {0xff, 0x00, 0xff, 255}},
    {"gainsboro", {0xdc, 0xdc, 0xdc, 255}},
    {"ghostwhite", {0xf8, 0xf8, 0xff, 255}},
    {"gold", {0xff, 0xd7, 0x00, 255}},
    {"goldenrod", {0xda, 0xa5, 0x20, 255}},
    {"gray", {0x80, 0x80, 0x80, 255}},
    {"green", {0x00, 0x80, 0x00, 255}},
    {"greenyellow", {0xad, 0xff, 0x2f, 255}},
    {"grey", {0x80, 0x80, 0x80, 255}},
    {"honeydew", {0xf0, 0xff, 0xf0, 255}},
    {"hotpink", {0xff, 0x69, 0xb4, 255}},
    {"indianred", {0xcd, 0x5c, 0x5c, 255}},
    {"indigo", {0x4b, 0x00, 0x82, 255}},
    {"ivory", {0xff, 0xff, 0xf0, 255}},
    {"khaki", {0xf0, 0xe6, 0x8c, 255}},
    {"lavender", {0xe6, 0xe6, 0xfa, 255}},
    {"lavenderblush", {0xff, 0xf0, 0xf5, 255}},
    {"lawngreen", {0x7c, 0xfc, 0x00, 255}},
    {"lemonchiffon", {0xff, 0xfa, 0xcd, 255}},
    {"lightblue", {0xad, 0xd8, 0xe6, 255}},
    {"lightcoral", {0xf0, 0x80, 0x80, 255}},
    {"lightcyan", {0xe0, 0xff, 0xff, 255}},
    {"lightgoldenrodyellow", {0xfa, 0xfa, 0xd2, 255}},
    {"lightgray", {0xd3, 0xd3, 0xd3, 255}},
    {"lightgreen", {0x90, 0xee, 0x90, 255}},
    {"lightgrey", {0xd3, 0xd3, 0xd3, 255}},
    {"lightpink", {0xff, 0xb6, 0xc1, 255}},
    {"lightsalmon", {0xff, 0xa0, 0x7a, 255}},
    {"lightseagreen", {0x20, 0xb2, 0xaa, 255}},
    {"lightskyblue", {0x87, 0xce, 0xfa, 255}},
    {"lightslategray", {0x77, 0x88, 0x99, 255}},
    {"lightslategrey", {0x77, 0x88, 0x99, 255}},
    {"lightsteelblue", {0xb0, 0xc4, 0xde, 255}},
    {"lightyellow", {0xff, 0xff, 0xe0, 255}},
    {"lime", {0x00, 0xff, 0x00, 255}},
    {"limegreen", {0x32, 0xcd, 0x32, 255}},
    {"linen", {0xfa, 0xf0, 0xe6, 255}},
    {"magenta", {0xff, 0x00, 0xff, 255}},
    {"maroon", {0x80, 0x00, 0x00, 255}},
    {"mediumaquamarine", {0x66, 0xcd, 0xaa, 255}},
    {"mediumblue", {0x00, 0x00, 0xcd, 255}},
    {"mediumorchid", {0xba, 0x55, 0xd3, 255}},
    {"mediumpurple", {0x93, 0x70, 0xdb, 255}},
    {"mediumseagreen", {0x3c, 0xb3, 0x71, 255}},
    {"mediumslateblue", {0x7b, 0x68, 0xee, 255}},
    {"mediumspringgreen", {0x00, 0xfa, 0x9a, 255}},
    {"mediumturquoise", {0x48, 0xd1, 0xcc, 255}},
    {"mediumvioletred", {0xc7, 0x15, 0x85, 255}},
    {"midnightblue", {0x19, 0x19, 0x70, 255}},
    {"mintcream", {0xf5, 0xff, 0xfa, 255}},
    {"mistyrose", {0xff, 0xe4, 0xe1, 255}},
    {"moccasin", {0xff, 0xe4, 0xb5, 255}},
    {"navajowhite", {0xff, 0xde, 0xad, 255}},
    {"navy", {0x00, 0x00, 0x80, 255}},
    {"oldlace", {0xfd, 0xf5, 0xe6, 255}},
    {"olive", {0x80, 0x80, 0x00, 255}},
    {"olivedrab", {0x6b, 0x8e, 0x23, 255}},
    {"orange", {0xff, 0xa5, 0x00, 255}},
    {"orangered", {0xff, 0x45, 0x00, 255}},
    {"orchid", {0xda, 0x70, 0xd6, 255}},
    {"palegoldenrod", {0xee, 0xe8, 0xaa, 255}},
    {"palegreen", {0x98, 0xfb, 0x98, 255}},
    {"paleturquoise", {0xaf, 0xee, 0xee, 255}},
    {"palevioletred", {0xdb, 0x70, 0x93, 255}},
    {"papayawhip", {0xff, 0xef, 0xd5, 255}},
    {"peachpuff", {0xff, 0xda, 0xb9, 255}},
    {"peru", {0xcd, 0x85, 0x3f, 255}},
    {"pink", {0xff, 0xc0, 0xcb, 255}},
    {"plum", {0xdd, 0xa0, 0xdd, 255}},
    {"powderblue", {0xb0, 0xe0, 0xe6, 255}},
    {"purple", {0x80, 0x00, 0x80, 255}},
    {"red", {0xff, 0x00, 0x00, 255}},
    {"rosybrown", {0xbc, 0x8f, 0x8f, 255}},
    {"royalblue", {0x41, 0x69, 0xe1, 255}},
    {"saddlebrown", {0x8b, 0x45, 0x13, 255}},
    {"salmon", {0xfa, 0x80, 0x72, 255}},
    {"sandybrown", {0xf4, 0xa4, 0x60, 255}},
    {"seagreen", {0x2e, 0x8b, 0x57, 255}},
    {"seashell", {0xff, 0xf5, 0xee, 255}},
    {"sienna", {0xa0, 0x52, 0x2d, 255}},
    {"silver", {0xc0, 0xc0, 0xc0, 255}},
    {"skyblue", {0x87, 0xce, 0xeb, 255}},
    {"slateblue", {0x6a, 0x5a, 0xcd, 255}},
    {"slategray", {0x70, 0x80, 0x90, 255}},
    {"slategrey", {0x70, 0x80, 0x90, 255}},
    {"snow", {0xff, 0xfa, 0xfa, 255}},
    {"springgreen", {0x00, 0xff, 0x7f, 255}},
    {"steelblue", {0x46, 0x82, 0xb4, 255}},
    {"tan", {0xd2, 0xb4, 0x8c, 255}},
    {"teal", {0x00, 0x80, 0x80, 255}},
    {"thistle", {0xd8, 0xbf, 0xd8, 255}},
    {"tomato", {0xff, 0x63, 0x47, 255}},
    {"turquoise", {0x40, 0xe0, 0xd0, 255}},
    {"violet", {0xee, 0x82, 0xee, 255}},
    {"wheat", {0xf5, 0xde, 0xb3, 255}},
    {"white", {0xff, 0xff, 0xff, 255}},
    {"whitesmoke", {0xf5, 0xf5, 0xf5, 255}},
    {"yellow", {0xff, 0xff, 0x00, 255}},
    {"yellowgreen", {0x9a, 0xcd, 0x32, 255}},
}};

std::optional<TBGRAPixel> Keyword(std::string_view name)
{
    // Both the comparison and the later equality test compare the name's characters as string
    // views, not the pointer.
    const auto found = std::lower_bound(Keywords.begin(), Keywords.end(), name,
                                        [](const CssColorKeyword &k, std::string_view n) { return k.name < n; });
    // lower_bound gives the first name not below the text, which need not be equal to it: "blu"
    // lands on "blue" and must be refused.
    if (found == Keywords.end() || found->name != name)
        return std::nullopt;
    return found->color;
}

int HexDigit(char c)
{
    // Only lower-case letters are digits here, because the text was put in lower case before
    // reaching this point; 'A' gives -1.
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// #RGB, #RGBA, #RRGGBB, #RRGGBBAA; the text is already in lower case.
std::optional<TBGRAPixel> Hexadecimal(std::string_view text)
{
    // The "#" is optional, so "add", which is no keyword, reads as the colour #aadddd. A lone "#"
    // leaves no digits and is refused by the count below.
    if (!text.empty() && text.front() == '#')
        text.remove_prefix(1);
    std::vector<int> digits;
    for (char c : text) {
        const int d = HexDigit(c);
        if (d < 0)
            return std::nullopt;
        digits.push_back(d);
    }
    std::array<int, 4> channels{0, 0, 0, 255};
    // In the short forms each digit stands for a repeated pair: times 17 turns 'a' (10) into 170,
    // which is 0xaa. With three digits the alpha stays 255.
    if (digits.size() == 3 || digits.size() == 4) {
        for (size_t i = 0; i < digits.size(); ++i)
            channels[i] = digits[i] * 17;
    } else if (digits.size() == 6 || digits.size() == 8) {
        // Digits are read in pairs, high digit first: "80" gives 8 * 16 + 0 = 128.
        for (size_t i = 0; i < digits.size() / 2; ++i)
            channels[i] = digits[2 * i] * 16 + digits[2 * i + 1];
    } else {
        return std::nullopt;
    }
    return BGRA(channels[0], channels[1], channels[2], channels[3]);
}

bool AllDigits(std::string_view text)
{
    // An empty text is refused, so a lone sign or a bare "%" gives no integer.
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// An integer with an optional sign, limited to 0..255 without overflowing on long texts.
std::optional<int> ClampedInteger(std::string_view text, int limit)
{
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    if (!AllDigits(text))
        return std::nullopt;
    // Once the value passes the limit, the loop stops at limit + 1 and the rest is not read. This
    // keeps "99999999999" from overflowing, and the caller can still tell the value was too large.
    int value = 0;
    for (char c : text) {
        value = value * 10 + (c - '0');
        if (value > limit) {
            value = limit + 1;
            break;
        }
    }
    // Any negative value, "-0" included, gives 0, but a sign followed by no digits was already
    // refused above.
    return negative ? 0 : value;
}

// A red, green or blue component: an integer 0..255 or a percentage.
std::optional<int> Component(std::string_view text)
{
    if (!text.empty() && text.back() == '%') {
        text.remove_suffix(1);
        // Whole percentages use integer division, which truncates: "50%" gives 50 * 255 / 100 =
        // 127, and anything over 100% gives 255.
        if (const auto integer = ClampedInteger(text, 100))
            return *integer > 100 ? 255 : *integer * 255 / 100;
        // Fractional percentages are rounded instead: "50.5%" gives lround(128.775) = 129. A NaN
        // is refused, and the clamp keeps out-of-range values within 0..255.
        double percent = 0;
        if (!TryStrToFloat(text, percent) || std::isnan(percent))
            return std::nullopt;
        return percent <= 0 ? 0 : percent >= 100 ? 255 : static_cast<int>(std::lround(percent * 255 / 100));
    }
    // A plain component must be a whole number, so "12.5" is refused. The limit of 255 lets "300"
    // come back as 256, which the min below brings down to 255.
    const auto integer = ClampedInteger(text, 255);
    if (!integer)
        return std::nullopt;
    return std::min(*integer, 255);
}

std::optional<int> Alpha(std::string_view text)
{
    double alpha = 0;
    if (!TryStrToFloat(text, alpha))
        return std::nullopt;
    // An alpha that is NaN or negative is not refused but becomes fully transparent. An alpha
    // above 1 becomes 255, and 0.5 gives lround(127.5) = 128.
    if (std::isnan(alpha) || alpha < 0)
        return 0;
    return alpha > 1 ? 255 : static_cast<int>(std::lround(alpha * 255));
}

// rgb(r, g, b) and rgba(r, g, b, a), also with a blank in place of the "(".
std::optional<TBGRAPixel> Function(std::string_view text, size_t open)
{
    // `open` is the index of the "(" or the blank. The parts end at the first ")" after it, so
    // that bracket is required in both spellings.
    const size_t close = text.find(')', open + 1);
    if (close == std::string_view::npos)
        return std::nullopt;
    std::vector<std::string_view> parts;
    std::string_view inside = text.substr(open + 1, close - open - 1);
    // Each comma starts a new part, and each part is trimmed. An empty part, as in "1,,3", is kept
    // and then fails in Component.
    for (size_t start = 0;;) {
        const size_t comma = inside.find(',', start);
        parts.push_back(
            Trim(inside.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start)));
        if (comma == std::string_view::npos)
            break;
        start = comma + 1;
    }
    // The function's name is not checked against the count: "rgb" takes an alpha and "rgba" may
    // omit it.
    if (parts.size() != 3 && parts.size() != 4)
        return std::nullopt;
    std::array<int, 4> channels{0, 0, 0, 255};
    for (size_t i = 0; i < 3; ++i) {
        const auto c = Component(parts[i]);
        if (!c)
            return std::nullopt;
        channels[i] = *c;
    }
    if (parts.size() == 4) {
        const auto a = Alpha(parts[3]);
        if (!a)
            return std::nullopt;
        channels[3] = *a;
    }
    return BGRA(channels[0], channels[1], channels[2], channels[3]);
}

} // namespace

// The span views the static table, so it stays valid for the whole run.
std::span<const CssColorKeyword> CssColorKeywords()
{
    return Keywords;
}

std::optional<TBGRAPixel> TryStrToBGRA(std::string_view text)
{
    const std::string_view trimmed = Trim(text);
    if (trimmed.empty())
        return std::nullopt;
    std::string lower = AsciiLowerCase(trimmed);
    // Only the first occurrence is replaced. Every keyword spelt with "grey" has a "gray" twin of
    // the same value in the table, so either spelling finds the same colour.
    if (const size_t grey = lower.find("grey"); grey != std::string::npos)
        lower.replace(grey, 4, "gray");
    // The sixteen basic keywords have the same values in the extended table.
    if (lower == "transparent")
        return BGRAPixelTransparent;
    if (const auto keyword = Keyword(lower))
        return keyword;
    // function.size() - 1 is the index of the "(" or blank: 3 for "rgb(", 4 for "rgba(". The "rgb"
    // prefixes cannot match an "rgba" text, since the fourth character differs.
    for (std::string_view function : {"rgb(", "rgba(", "rgb ", "rgba "})
        if (lower.starts_with(function))
            return Function(lower, function.size() - 1);
    // Whatever is left is read as hexadecimal, with or without "#".
    return Hexadecimal(lower);
}

TBGRAPixel StrToBGRA(std::string_view text, TBGRAPixel defaultColor)
{
    // Any text TryStrToBGRA cannot read, including an empty one, gives `defaultColor`.
    return TryStrToBGRA(text).value_or(defaultColor);
}

std::string BGRAToStr(TBGRAPixel color)
{
    // The alpha is forced to 255 so the colour can match the opaque table entries; the text made
    // never carries an alpha.
    color.alpha = 255;
    for (const CssColorKeyword &k : Keywords)
        if (k.color == color)
            return k.name;
    static const char digits[] = "0123456789abcdef";
    std::string text = "#";
    // Each channel gives its high four bits and then its low four, so red 1, green 2, blue 3 gives
    // "#010203".
    for (uint8_t channel : {color.red, color.green, color.blue}) {
        text += digits[channel >> 4];
        text += digits[channel & 15];
    }
    return text;
}
