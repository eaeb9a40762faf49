#pragma once

#include "GraphicsTypes.h"

#include <QString>
#include <cstddef>
#include <string_view>
#include <vector>

// One grapheme cluster of a UTF-8 text, as it is shown.
struct TGlyphInfo {
    size_t byteOffset = 0; // in the UTF-8 text
    size_t byteLength = 0;
    bool rightToLeft = false; // an odd bidirectional level
    // A right-to-left cluster whose character is mirrored in the bidirectional sense, and the
    // character standing for its mirror image; none for those without a partner (such as U+2211),
    // which are drawn reflected.
    bool mirrored = false;
    char32_t mirroredPartner = 0;
    uint8_t bidiLevel = 0;
    // The same cluster in the UTF-16 copy of the text (GlyphIterator::Text).
    int textIndex = 0;
    int textLength = 0;
};

// The grapheme clusters of a UTF-8 text in display order, left to right, after the Unicode
// bidirectional algorithm with the given base direction. Each byte of malformed UTF-8 counts
// as one U+FFFD. Work is linear in the length of the text.
class GlyphIterator {
public:
    GlyphIterator(std::string_view utf8, TFontBidiMode direction);

    bool RightToLeftBase() const { return rightToLeftBase_; }
    // The text as UTF-16, malformed bytes replaced.
    const QString &Text() const { return text_; }
    const std::vector<TGlyphInfo> &Glyphs() const { return glyphs_; }
    auto begin() const { return glyphs_.begin(); }
    auto end() const { return glyphs_.end(); }
    size_t size() const { return glyphs_.size(); }
    const TGlyphInfo &operator[](size_t i) const { return glyphs_[i]; }

private:
    QString text_;
    std::vector<TGlyphInfo> glyphs_;
    bool rightToLeftBase_ = false;
};
