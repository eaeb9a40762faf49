#pragma once

#include "FormatSettings.h"

#include <concepts>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>

// One argument of Format: an integer, a floating-point number or a text.
class FormatArg {
public:
    enum class Kind { Integer, Float, Text };

    template <std::integral T>
    FormatArg(T value) : kind_(Kind::Integer), integer_(static_cast<int64_t>(value)), wide_(sizeof(T) > 4)
    {
    }
    template <std::floating_point T> FormatArg(T value) : kind_(Kind::Float), float_(static_cast<double>(value)) {}
    FormatArg(const char *value) : kind_(Kind::Text), text_(value) {}
    FormatArg(std::string_view value) : kind_(Kind::Text), text_(value) {}
    FormatArg(const std::string &value) : kind_(Kind::Text), text_(value) {}

    Kind ArgKind() const { return kind_; }
    int64_t Integer() const { return integer_; }
    // Whether hexadecimal text of a negative value shows 64 rather than 32 bits.
    bool Wide() const { return wide_; }
    double Float() const { return kind_ == Kind::Integer ? static_cast<double>(integer_) : float_; }
    std::string_view Text() const { return text_; }

private:
    Kind kind_;
    int64_t integer_ = 0;
    bool wide_ = false;
    double float_ = 0;
    std::string_view text_;
};

// Fills a pattern in the manner of Pascal's Format, independent of the C locale.
// Specifiers: "%" [index ":"] ["-"] [width] ["." precision] type, with the types
//   d  decimal integer; the precision is a minimum digit count padded with zeros ("%.2d")
//   x  hexadecimal integer with upper-case digits, precision as for d ("%.4x" -> "A005")
//   s  text; the precision is a maximum length
//   f  fixed-point number; two decimals when no precision is given; halves away from zero
//   g  general number with up to `precision` (default 15) significant digits
// and "%%" for a percent sign. An index selects the argument; specifiers without one
// take the argument after the last one used. A pattern that does not fit its arguments
// raises EConvertError.
std::string Format(std::string_view pattern, std::initializer_list<FormatArg> args,
                   const TFormatSettings &settings = DefaultFormatSettings());

// An argument a pattern takes: its index and the type letter (lower case) of a specifier that takes it.
using FormatArgumentUse = std::pair<size_t, char>;
// Every argument use of a pattern, or nothing when Format would refuse the pattern whatever its arguments.
std::optional<std::set<FormatArgumentUse>> FormatArgumentUses(std::string_view pattern);
