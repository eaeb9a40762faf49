#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Tokens of a script text, with the 1-based line and column where each starts (columns count
// characters; a tab counts one).

struct ScriptPosition {
    int line = 1;
    int column = 1;
};

// A compiler message at a place of the text.
struct ScriptCompileError {
    ScriptPosition position;
    std::string message;
};

enum class ScriptTokenKind : uint8_t { Identifier, Keyword, Integer, Real, String, Symbol, End };

struct ScriptToken {
    ScriptTokenKind kind = ScriptTokenKind::End;
    ScriptPosition position;
    std::string text; // identifier as written, keyword in lower case, symbol, or the string's bytes
    int32_t integer = 0;
    double real = 0;
    bool singleCharacter = false; // a string literal of exactly one byte, usable as a Char
};

// Reads a script text token by token, so that a parser giving up early never pays for the rest.
// The text is UTF-8 (a byte order mark skipped); text that is not valid UTF-8 is read as Windows-1252.
// After the End token (also right after the program's final "end.") it keeps returning End.
class ScriptTokenizer {
public:
    explicit ScriptTokenizer(std::string_view text);
    // Raises ScriptCompileError on a bad token.
    ScriptToken Next();

private:
    void SkipBlanksAndComments();
    void Advance();
    char Peek(size_t ahead = 0) const { return pos_ + ahead < text_.size() ? text_[pos_ + ahead] : '\0'; }
    bool AtEnd() const { return pos_ >= text_.size(); }
    void ReadWord(ScriptToken &token);
    void ReadNumber(ScriptToken &token);
    void ReadString(ScriptToken &token);
    void ReadSymbol(ScriptToken &token);

    std::string converted_;
    std::string_view text_;
    size_t pos_ = 0;
    ScriptPosition position_;
    bool afterEnd_ = false; // the last token was the keyword "end"
    bool finished_ = false;
};
