/*
 * Turns script text into tokens on demand. The constructor settles the text's encoding once. Each
 * Next() then skips blanks and comments, looks at the next character to choose a reader for a
 * word, number, string or symbol, and returns one token stamped with where it starts. Every reader
 * moves through the text only by Advance(), which alone keeps line and column current, so each
 * position that Fail() reports comes from the same count. A malformed token raises
 * ScriptCompileError at once; after the final "end." or the end of text, each call yields an End
 * token.
 */
#include "ScriptLexer.h"

#include "AsciiCase.h"
#include "ScriptMessages.h"
#include "TextConversion.h"
#include "Utf8Boundaries.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>

namespace {

// Reserved words; the ones the language does not have are still reserved so that the
// compiler can name them in its message.
constexpr std::array Keywords{
    "and",
    "array",
    "begin",
    "case",
    "class",
    "const",
    "div",
    "do",
    "downto",
    "else",
    "end",
    "except",
    "finally",
    "for",
    "forward",
    "function",
    "goto",
    "if",
    "implementation",
    "in",
    "interface",
    "is",
    "label",
    "mod",
    "nil",
    "not",
    "object",
    "of",
    "or",
    "packed",
    "procedure",
    "program",
    "raise",
    "record",
    "repeat",
    "set",
    "shl",
    "shr",
    "then",
    "to",
    "try",
    "type",
    "unit",
    "until",
    "uses",
    "var",
    "while",
    "with",
    "xor",
};

// A linear scan comparing byte for byte, so the caller must pass the word already lower-cased.
bool IsKeyword(const std::string &lower)
{
    for (const char *keyword : Keywords) {
        if (lower == keyword) {
            return true;
        }
    }
    return false;
}

// ASCII letters and underscore only. A byte of a non-ASCII character outside a string or comment
// therefore reaches ReadSymbol and fails there.
bool IsIdentifierStart(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

bool IsHexDigit(char c)
{
    return IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// from_chars refuses a real beyond the range of a double at either end without saying which; the
// decimal exponent of its first significant digit tells, since the too large are above 10^308 and the
// too small below 10^-307.
bool ExceedsDouble(std::string_view literal)
{
    // Everything before the first e or E is the mantissa; without an exponent, e is the whole
    // length.
    const size_t e = std::min(literal.find_first_of("eE"), literal.size());
    const std::string_view mantissa = literal.substr(0, e);
    const auto point = static_cast<int64_t>(std::min(mantissa.find('.'), mantissa.size()));
    const auto significant = static_cast<int64_t>(mantissa.find_first_of("123456789"));
    // magnitude is the power of ten of the first nonzero digit: "123.4" gives point 3 and
    // significant 0, so 2; "0.004" gives point 1 and significant 4, so -3.
    const int64_t magnitude = significant < point ? point - significant - 1 : point - significant;
    // Without an exponent the magnitude alone decides: above zero the literal was too large,
    // otherwise too small.
    if (e == literal.size()) {
        return magnitude > 0;
    }
    std::string_view exponent = literal.substr(e + 1);
    // ReadNumber only takes an exponent with at least one digit after the e or its sign, so
    // front() always has a character here.
    const bool negative = exponent.front() == '-';
    if (exponent.front() == '+' || negative) {
        exponent.remove_prefix(1);
    }
    // Worked cases: "1.5e309" has magnitude 0 and value 309, and 309 > 0, so it is too large;
    // "1e-400" has 400 < 0 false, so it is too small.
    int64_t value = 0;
    // An exponent too long even for int64 decides by its sign alone: a huge positive one is too
    // large, a huge negative one too small.
    if (std::from_chars(exponent.data(), exponent.data() + exponent.size(), value).ec != std::errc()) {
        return !negative;
    }
    // magnitude plus or minus value above zero, compared without a sum that could overflow
    return negative ? value < magnitude : value > -magnitude;
}

// Translates the message key and raises it with the place where the faulty token or comment began.
[[noreturn]] void Fail(ScriptPosition at, const char *message)
{
    throw ScriptCompileError{at, ScriptMessages::Text(message)};
}

} // namespace

ScriptTokenizer::ScriptTokenizer(std::string_view text)
{
    // The byte order mark goes before the UTF-8 check, so it neither counts as a column nor
    // reaches ReadSymbol, where bytes above space that are not symbols fail.
    if (text.substr(0, 3) == "\xEF\xBB\xBF") {
        text.remove_prefix(3);
    }
    // Valid UTF-8 is viewed in place, so the caller's text must outlive the tokenizer; otherwise
    // text_ views the copy owned by converted_.
    if (IsValidUtf8(text)) {
        text_ = text;
    } else {
        converted_ = EightBitTextToUtf8(text);
        text_ = converted_;
    }
}

ScriptToken ScriptTokenizer::Next()
{
    ScriptToken token;
    if (!finished_) {
        SkipBlanksAndComments();
    }
    // Taken after blanks and comments, so a token's position is its first character; an End token
    // gets the place where reading stopped.
    token.position = position_;
    // Once finished_ is set, nothing more is skipped or read, so text after the final "end." (even
    // an unterminated comment) never raises.
    if (finished_ || AtEnd()) {
        finished_ = true;
        return token;
    }
    char c = Peek();
    if (IsIdentifierStart(c)) {
        ReadWord(token);
    } else if (IsDigit(c) || c == '$') {
        ReadNumber(token);
    } else if (c == '\'' || c == '#') {
        ReadString(token);
    } else {
        ReadSymbol(token);
        // Whatever follows the program's final "end." is not part of it.
        finished_ = afterEnd_ && token.text == ".";
    }
    // Recomputed after every token, so only "end" directly followed by "." finishes; "end;" clears
    // it. A string 'end' has String kind and does not count.
    afterEnd_ = token.kind == ScriptTokenKind::Keyword && token.text == "end";
    return token;
}

void ScriptTokenizer::Advance()
{
    // Columns count characters, not bytes: UTF-8 continuation bytes move pos_ but not the column.
    // Only '\n' starts a new line; '\r' counts as one column.
    char c = text_[pos_++];
    if (c == '\n') {
        ++position_.line;
        position_.column = 1;
    } else if (!IsUtf8ContinuationByte(c)) {
        ++position_.column;
    }
}

void ScriptTokenizer::SkipBlanksAndComments()
{
    for (;;) {
        // The cast keeps bytes from 0x80 up from comparing below space as negative chars; only
        // control bytes and space are blanks, tab and CR included.
        while (!AtEnd() && static_cast<unsigned char>(Peek()) <= ' ') {
            Advance();
        }
        if (AtEnd()) {
            return;
        }
        // Kept so an unterminated comment is reported where it opens, not at the end of the text.
        ScriptPosition start = position_;
        if (Peek() == '/' && Peek(1) == '/') {
            while (!AtEnd() && Peek() != '\n') {
                Advance();
            }
        } else if (Peek() == '{') {
            // A brace comment starting with $ would be a Pascal compiler directive; these are
            // refused rather than skipped.
            if (Peek(1) == '$') {
                Fail(start, ScriptMessages::DirectivesNotSupported);
            }
            // Brace comments do not nest: "{ a { b }" ends at the first closing brace.
            while (!AtEnd() && Peek() != '}') {
                Advance();
            }
            if (AtEnd()) {
                Fail(start, ScriptMessages::UnterminatedComment);
            }
            Advance();
        } else if (Peek() == '(' && Peek(1) == '*') {
            // Both opening characters are taken first, so "(*)" does not close itself.
            Advance();
            Advance();
            while (!AtEnd() && !(Peek() == '*' && Peek(1) == ')')) {
                Advance();
            }
            if (AtEnd()) {
                Fail(start, ScriptMessages::UnterminatedComment);
            }
            Advance();
            Advance();
        } else {
            return;
        }
    }
}

void ScriptTokenizer::ReadWord(ScriptToken &token)
{
    size_t start = pos_;
    // Entered only on a letter or underscore, so digits are allowed from the second character on.
    while (!AtEnd() && (IsIdentifierStart(Peek()) || IsDigit(Peek()))) {
        Advance();
    }
    token.text = std::string(text_.substr(start, pos_ - start));
    const std::string lower = AsciiLowerCase(token.text);
    // Keywords are stored lower-cased for the parser to compare against; identifiers keep their
    // spelling for messages, since ScriptNameKey lower-cases them at lookup.
    if (IsKeyword(lower)) {
        token.kind = ScriptTokenKind::Keyword;
        token.text = std::move(lower);
    } else {
        token.kind = ScriptTokenKind::Identifier;
    }
}

// Integers fit 32 bits: decimal up to 2147483647, hexadecimal up to $FFFFFFFF (read as
// its two's complement value, as colour constants are written).
void ScriptTokenizer::ReadNumber(ScriptToken &token)
{
    ScriptPosition start = position_;
    size_t first = pos_;
    if (Peek() == '$') {
        Advance();
        uint64_t value = 0;
        if (!IsHexDigit(Peek())) {
            Fail(start, ScriptMessages::InvalidNumber);
        }
        while (IsHexDigit(Peek())) {
            char c = Peek();
            // (c | 0x20) maps 'A'–'F' onto 'a'–'f', so either case gives 10–15.
            int digit = IsDigit(c) ? c - '0' : (c | 0x20) - 'a' + 10;
            value = value * 16 + static_cast<uint64_t>(digit);
            // Checked after each digit, so the value never grows past 64 bits; leading zeros cost
            // nothing: "$00000000FF" is 255.
            if (value > 0xFFFFFFFFu) {
                Fail(start, ScriptMessages::ValueOutOfRange);
            }
            Advance();
        }
        token.kind = ScriptTokenKind::Integer;
        // The 32 bits are reinterpreted: $FFFFFFFF gives -1 and $80000000 gives -2147483648.
        token.integer = static_cast<int32_t>(static_cast<uint32_t>(value));
        return;
    }
    while (IsDigit(Peek())) {
        Advance();
    }
    bool real = false;
    // A point counts only before a digit, so "1..5" reads as 1 and "..", and in "1." the period is
    // left for the next token.
    if (Peek() == '.' && IsDigit(Peek(1))) {
        real = true;
        Advance();
        while (IsDigit(Peek())) {
            Advance();
        }
    }
    // An e needs a digit next, directly or after a sign; the two Advance calls take the e, then
    // the sign or first digit.
    if ((Peek() == 'e' || Peek() == 'E') &&
        (IsDigit(Peek(1)) || ((Peek(1) == '+' || Peek(1) == '-') && IsDigit(Peek(2))))) {
        real = true;
        Advance();
        Advance();
        while (IsDigit(Peek())) {
            Advance();
        }
    }
    // A letter right after the number, as in "12abc" or "3e", makes the whole thing an invalid
    // number rather than a number and an identifier.
    if (IsIdentifierStart(Peek())) {
        Fail(start, ScriptMessages::InvalidNumber);
    }
    // The whole literal, point and exponent included, which from_chars and ExceedsDouble both
    // read.
    const std::string_view digits = text_.substr(first, pos_ - first);
    if (real) {
        // Read alike in every locale: the C library's number reading follows the user's decimal separator.
        token.kind = ScriptTokenKind::Real;
        // from_chars leaves its target untouched on an error, so a literal too small for a double
        // reads as 0.
        token.real = 0;
        // The error is raised only when ExceedsDouble judges the failed literal too large.
        if (std::from_chars(digits.data(), digits.data() + digits.size(), token.real).ec != std::errc() &&
            ExceedsDouble(digits)) {
            Fail(start, ScriptMessages::ValueOutOfRange);
        }
        return;
    }
    uint64_t value = 0;
    // Checked per digit, with leading zeros free: "0002147483647" is accepted and "2147483648"
    // fails.
    for (char c : digits) {
        value = value * 10 + static_cast<uint64_t>(c - '0');
        if (value > 2147483647u) {
            Fail(start, ScriptMessages::ValueOutOfRange);
        }
    }
    token.kind = ScriptTokenKind::Integer;
    token.integer = static_cast<int32_t>(value);
}

// 'text' with '' for a quote, and #65 or #$41 character codes; pieces written without
// blanks between them make one literal.
void ScriptTokenizer::ReadString(ScriptToken &token)
{
    token.kind = ScriptTokenKind::String;
    for (;;) {
        // Taken per piece, so an error points at the quote or # that opened the faulty piece.
        ScriptPosition start = position_;
        if (Peek() == '\'') {
            Advance();
            for (;;) {
                // A quoted piece may not cross a line: CR or LF before the closing quote fails.
                if (AtEnd() || Peek() == '\n' || Peek() == '\r') {
                    Fail(start, ScriptMessages::UnterminatedString);
                }
                // A doubled quote adds one quote and reading goes on: 'it''s' gives it's.
                if (Peek() == '\'') {
                    Advance();
                    if (Peek() != '\'') {
                        break;
                    }
                }
                token.text += Peek();
                Advance();
            }
        } else if (Peek() == '#') {
            Advance();
            uint32_t code = 0;
            bool hex = Peek() == '$';
            if (hex) {
                Advance();
            }
            // # needs at least one digit of its base: "#$" or "#x" fails.
            if (hex ? !IsHexDigit(Peek()) : !IsDigit(Peek())) {
                Fail(start, ScriptMessages::InvalidNumber);
            }
            while (hex ? IsHexDigit(Peek()) : IsDigit(Peek())) {
                char c = Peek();
                int digit = IsDigit(c) ? c - '0' : (c | 0x20) - 'a' + 10;
                code = code * (hex ? 16 : 10) + static_cast<uint32_t>(digit);
                // Codes above 255 fail, so each code adds exactly one byte, taken as it is rather
                // than in its UTF-8 form.
                if (code > 255) {
                    Fail(start, ScriptMessages::ValueOutOfRange);
                }
                Advance();
            }
            token.text += static_cast<char>(code);
        } else {
            // Anything else, a blank included, ends the literal: 'a'#13#10'b' is one token of four
            // bytes, while 'a' 'b' is two tokens.
            break;
        }
    }
    // Counts bytes, so a one-character literal whose UTF-8 form takes several bytes is not a Char.
    token.singleCharacter = token.text.size() == 1;
}

void ScriptTokenizer::ReadSymbol(ScriptToken &token)
{
    // Tried before the single characters so ":=" is not read as ":" followed by "=".
    static constexpr std::array TwoCharacterSymbols{":=", "<=", ">=", "<>", ".."};
    token.kind = ScriptTokenKind::Symbol;
    for (const char *symbol : TwoCharacterSymbols) {
        if (Peek() == symbol[0] && Peek(1) == symbol[1]) {
            token.text = symbol;
            Advance();
            Advance();
            return;
        }
    }
    static constexpr std::string_view OneCharacterSymbols = "+-*/=<>()[],;:.@^";
    // Any other byte, such as '!' or a lone '}', is an invalid character at its own position.
    if (OneCharacterSymbols.find(Peek()) == std::string_view::npos) {
        Fail(position_, ScriptMessages::InvalidCharacter);
    }
    token.text = std::string(1, Peek());
    Advance();
}
