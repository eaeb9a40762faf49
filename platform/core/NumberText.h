#pragma once

#include "FormatSettings.h"

#include <cstdint>
#include <string>
#include <string_view>

// Conversions between numbers and text with the conventions of a format record,
// never those of the C locale.

// Floating-point text with at most `precision` significant digits, trailing zeros
// dropped; exponent form ("1E-5", "1.5E20") below 1E-4 and from 10^precision on.
std::string FloatToStrGeneral(double value, int precision = 15,
                              const TFormatSettings &settings = DefaultFormatSettings());

// The 15-digit general text ("0.333333333333333").
inline std::string FloatToStr(double value, const TFormatSettings &settings = DefaultFormatSettings())
{
    return FloatToStrGeneral(value, 15, settings);
}

// Fixed-point text with `decimals` digits after the separator. The value is first
// taken to 15 significant digits, so binary noise never decides a half; halves
// are then rounded away from zero.
std::string FloatToStrFixed(double value, int decimals, const TFormatSettings &settings = DefaultFormatSettings());

// Decimal integers: optional blanks before, optional sign, digits; nothing after.
bool TryStrToInt(std::string_view text, int32_t &value);
bool TryStrToInt64(std::string_view text, int64_t &value);
// Raise EConvertError for text that is no integer of their width.
int32_t StrToInt(std::string_view text);
int64_t StrToInt64(std::string_view text);

// Decimal numbers with the settings' decimal separator and an optional exponent.
bool TryStrToFloat(std::string_view text, double &value, const TFormatSettings &settings = DefaultFormatSettings());
double StrToFloat(std::string_view text, const TFormatSettings &settings = DefaultFormatSettings());

// Text with the blanks and control characters at both ends removed.
std::string_view Trim(std::string_view text);
