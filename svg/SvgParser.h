#pragma once

#include <string>
#include <string_view>

// A small reader of the number lists and keywords found in SVG attribute values (transforms, dash
// lists, paint order, aspect ratio). Blanks, control characters and commas between tokens are passed
// over. Numbers follow SVG's grammar, so "10-5" is 10 then -5 and ".5.5" is 0.5 then 0.5.
class TSVGParser {
public:
    explicit TSVGParser(std::string_view text);

    bool Done() const { return position_ >= text_.size(); }
    // 0 and NumberError set when no number can be read here.
    float ParseFloat();
    std::string ParseId();
    // The next character unless it is a letter or a digit; NUL when there is none.
    char ParseSymbol();
    void SkipSymbol(char symbol);
    void SkipUpToSymbol(char symbol);

    bool NumberError() const { return numberError_; }
    void ClearError() { numberError_ = false; }

private:
    void SkipSeparators();
    bool At(char c) const { return position_ < text_.size() && text_[position_] == c; }
    void SkipDigits();

    std::string text_;
    size_t position_ = 0;
    bool numberError_ = false;
};
