/*
 * Tokenises SVG attribute text by moving one position forward through a private copy of the text.
 * The Parse and Skip calls pass separators first, except SkipUpToSymbol. Each call then consumes
 * only its own token, so callers make the calls in the order that the attribute's grammar expects.
 * A failed number read sets an error flag that stays set until ClearError.
 */
#include "SvgParser.h"

#include "CssUnits.h"

namespace {

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

bool IsLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool IsSign(char c)
{
    return c == '+' || c == '-';
}

} // namespace

TSVGParser::TSVGParser(std::string_view text) : text_(text)
{
}

void TSVGParser::SkipSeparators()
{
    // Any byte below 33 counts as a separator, so space, tab, newline and other control characters
    // are all skipped alike. The unsigned cast stops bytes of 128 and above from reading as
    // negative and being skipped.
    while (position_ < text_.size() && (static_cast<unsigned char>(text_[position_]) < 33 || text_[position_] == ','))
        ++position_;
}

void TSVGParser::SkipDigits()
{
    while (position_ < text_.size() && IsDigit(text_[position_]))
        ++position_;
}

float TSVGParser::ParseFloat()
{
    SkipSeparators();
    const size_t start = position_;
    if (position_ < text_.size() && IsSign(text_[position_]))
        ++position_;
    SkipDigits();
    // A second dot ends the number. In ".5.5" the first scan stops at the second dot, and the next
    // call starts there and reads 0.5 again.
    if (At('.')) {
        ++position_;
        SkipDigits();
    }
    // An exponent letter belongs to the number only when digits follow it, after an optional sign.
    if (At('e') || At('E')) {
        // Looks ahead without moving. In "3em" the e is followed by m, so the position stays just
        // after 3 and the number is 3.
        size_t digits = position_ + 1;
        if (digits < text_.size() && IsSign(text_[digits]))
            ++digits;
        if (digits < text_.size() && IsDigit(text_[digits])) {
            position_ = digits;
            SkipDigits();
        }
    }
    float value = 0;
    // When nothing was scanned, for example at a letter, or when TryParseSvgNumber rejects the
    // scanned text, the result is 0 with the error flag set.
    if (position_ == start || !TryParseSvgNumber(std::string_view(text_).substr(start, position_ - start), value)) {
        numberError_ = true;
        return 0;
    }
    return value;
}

std::string TSVGParser::ParseId()
{
    SkipSeparators();
    const size_t start = position_;
    if (position_ < text_.size() && IsLetter(text_[position_]))
        ++position_;
    // Reads a run of letters, digits and underscores. When the next character is none of these, it
    // returns an empty string and leaves the position there.
    while (position_ < text_.size() &&
           (IsLetter(text_[position_]) || IsDigit(text_[position_]) || text_[position_] == '_'))
        ++position_;
    return text_.substr(start, position_ - start);
}

char TSVGParser::ParseSymbol()
{
    SkipSeparators();
    if (Done())
        return '\0';
    const char c = text_[position_];
    // Letters and digits are left in place for ParseId or ParseFloat. A sign or a dot is consumed
    // and returned as a symbol.
    if (IsLetter(c) || IsDigit(c))
        return '\0';
    ++position_;
    return c;
}

void TSVGParser::SkipSymbol(char symbol)
{
    SkipSeparators();
    if (At(symbol))
        ++position_;
}

void TSVGParser::SkipUpToSymbol(char symbol)
{
    // Does not pass separators first. It stops just past the first occurrence of the symbol, or at
    // the end when there is none.
    while (position_ < text_.size() && text_[position_] != symbol)
        ++position_;
    if (position_ < text_.size())
        ++position_;
}
