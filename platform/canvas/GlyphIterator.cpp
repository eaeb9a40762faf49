#include "GlyphIterator.h"

#include "TextConversion.h"

#include <QTextBoundaryFinder>
#include <algorithm>
#include <climits>
#include <fribidi.h>
#include <unicode/uchar.h>

namespace {

constexpr char32_t ReplacementCharacter = 0xFFFD;

struct DecodedCharacter {
    char32_t value;
    uint32_t byteOffset;
    uint8_t byteLength;
};

// A malformed sequence gives up only its first byte, so each bad byte becomes one U+FFFD.
std::vector<DecodedCharacter> DecodeCharacters(std::string_view text)
{
    std::vector<DecodedCharacter> result;
    result.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        char32_t value = 0;
        size_t length = DecodeUtf8(text, i, value);
        if (length == 0) {
            length = 1;
            value = ReplacementCharacter;
        }
        result.push_back({value, static_cast<uint32_t>(i), static_cast<uint8_t>(length)});
        i += length;
    }
    return result;
}

FriBidiParType BaseDirection(TFontBidiMode mode)
{
    switch (mode) {
    case TFontBidiMode::fbmLeftToRight:
        return FRIBIDI_PAR_LTR;
    case TFontBidiMode::fbmRightToLeft:
        return FRIBIDI_PAR_RTL;
    case TFontBidiMode::fbmAuto:
        break;
    }
    return FRIBIDI_PAR_ON;
}

// Embedding levels per character, after the rules of the bidirectional algorithm up to the
// reset of trailing white space.
std::vector<FriBidiLevel> EmbeddingLevels(const std::vector<DecodedCharacter> &characters, TFontBidiMode mode,
                                          bool &rightToLeftBase)
{
    FriBidiParType base = BaseDirection(mode);
    const size_t count = characters.size();
    std::vector<FriBidiLevel> levels(count, mode == TFontBidiMode::fbmRightToLeft ? 1 : 0);
    rightToLeftBase = mode == TFontBidiMode::fbmRightToLeft;
    if (count == 0 || count > static_cast<size_t>(INT_MAX))
        return levels;
    std::vector<FriBidiChar> text(count);
    std::transform(characters.begin(), characters.end(), text.begin(),
                   [](const DecodedCharacter &c) { return static_cast<FriBidiChar>(c.value); });
    const auto length = static_cast<FriBidiStrIndex>(count);
    std::vector<FriBidiCharType> types(count);
    std::vector<FriBidiBracketType> brackets(count);
    fribidi_get_bidi_types(text.data(), length, types.data());
    fribidi_get_bracket_types(text.data(), length, types.data(), brackets.data());
    if (!fribidi_get_par_embedding_levels_ex(types.data(), brackets.data(), length, &base, levels.data()))
        return levels;
    rightToLeftBase = FRIBIDI_IS_RTL(base);
    // Only the side effect on the levels is wanted: white space at the end returns to the base.
    if (!fribidi_reorder_line(0, types.data(), length, 0, base, levels.data(), nullptr, nullptr))
        return levels;
    return levels;
}

bool IsRegionalIndicator(char32_t c)
{
    return c >= 0x1F1E6 && c <= 0x1F1FF;
}

// For each UTF-16 unit of `text` and its end, whether a grapheme cluster starts there.
std::vector<bool> GraphemeBoundaries(const QString &text, const std::vector<DecodedCharacter> &characters)
{
    std::vector<bool> boundary(static_cast<size_t>(text.size()) + 1, false);
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    for (qsizetype p = finder.toNextBoundary(); p > 0; p = finder.toNextBoundary())
        boundary[static_cast<size_t>(p)] = true;
    // Qt 6.4 pairs regional indicators wrongly after other text (a flag after an emoji
    // sequence splits across two clusters); they pair from the start of each run of them.
    size_t unit = 0;
    for (size_t k = 0; k < characters.size();) {
        if (!IsRegionalIndicator(characters[k].value)) {
            unit += QChar::requiresSurrogates(characters[k].value) ? 2 : 1;
            ++k;
            continue;
        }
        size_t count = 0;
        for (; k < characters.size() && IsRegionalIndicator(characters[k].value); ++k, ++count)
            if (count > 0)
                boundary[unit + 2 * count] = count % 2 == 0;
        unit += 2 * count;
    }
    return boundary;
}

// Rule L2 over whole clusters: from the highest level down to the lowest odd one, every run of
// clusters at that level or above is reversed.
void ReorderForDisplay(std::vector<TGlyphInfo> &glyphs)
{
    if (glyphs.empty())
        return;
    uint8_t highest = 0, lowest = UINT8_MAX;
    for (const TGlyphInfo &g : glyphs) {
        highest = std::max(highest, g.bidiLevel);
        lowest = std::min(lowest, g.bidiLevel);
    }
    const int lowestOdd = lowest % 2 ? lowest : lowest + 1;
    for (int level = highest; level >= lowestOdd && level > 0; --level) {
        auto runStart = glyphs.begin();
        while (runStart != glyphs.end()) {
            runStart = std::find_if(runStart, glyphs.end(), [&](const TGlyphInfo &g) { return g.bidiLevel >= level; });
            const auto runEnd =
                std::find_if(runStart, glyphs.end(), [&](const TGlyphInfo &g) { return g.bidiLevel < level; });
            std::reverse(runStart, runEnd);
            runStart = runEnd;
        }
    }
}

} // namespace

GlyphIterator::GlyphIterator(std::string_view utf8, TFontBidiMode direction)
{
    const std::vector<DecodedCharacter> characters = DecodeCharacters(utf8);
    const std::vector<FriBidiLevel> levels = EmbeddingLevels(characters, direction, rightToLeftBase_);

    // The UTF-16 copy, and for each of its units the character it belongs to.
    std::vector<uint32_t> characterOfUnit;
    characterOfUnit.reserve(characters.size() + 1);
    text_.reserve(static_cast<qsizetype>(std::min<size_t>(characters.size() * 2, INT_MAX)));
    for (uint32_t k = 0; k < characters.size(); ++k) {
        const char32_t c = characters[k].value;
        if (QChar::requiresSurrogates(c)) {
            text_ += QChar(QChar::highSurrogate(c));
            text_ += QChar(QChar::lowSurrogate(c));
            characterOfUnit.push_back(k);
        } else {
            text_ += QChar(static_cast<char16_t>(c));
        }
        characterOfUnit.push_back(k);
    }
    characterOfUnit.push_back(static_cast<uint32_t>(characters.size()));

    const std::vector<bool> boundary = GraphemeBoundaries(text_, characters);
    qsizetype start = 0;
    for (qsizetype next = 1; next < static_cast<qsizetype>(boundary.size()); ++next) {
        if (!boundary[static_cast<size_t>(next)])
            continue;
        const uint32_t first = characterOfUnit[static_cast<size_t>(start)];
        const uint32_t last = characterOfUnit[static_cast<size_t>(next)];
        TGlyphInfo glyph;
        glyph.byteOffset = characters[first].byteOffset;
        glyph.byteLength = (last < characters.size() ? characters[last].byteOffset : utf8.size()) - glyph.byteOffset;
        glyph.bidiLevel = levels[first];
        glyph.rightToLeft = glyph.bidiLevel % 2 != 0;
        glyph.textIndex = static_cast<int>(start);
        glyph.textLength = static_cast<int>(next - start);
        if (glyph.rightToLeft) {
            // Characters mirrored in the bidirectional sense without a partner in the mirroring
            // table (such as U+2211) are mirrored as well: no other character stands for them.
            FriBidiChar partner = 0;
            if (fribidi_get_mirror_char(characters[first].value, &partner))
                glyph.mirroredPartner = partner;
            glyph.mirrored = glyph.mirroredPartner != 0 || u_isMirrored(static_cast<UChar32>(characters[first].value));
        }
        glyphs_.push_back(glyph);
        start = next;
    }
    ReorderForDisplay(glyphs_);
}
