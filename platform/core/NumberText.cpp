/*
 * Converts between numbers and text using the decimal separator of a TFormatSettings record. Both
 * float formatters first turn the value into a digit string and a decimal exponent through
 * SignificantDigits, then place the separator and the zeros themselves. FloatToStrFixed rounds
 * that digit string and carries with IncrementDigits. The parsers skip leading blanks and control
 * characters and check the sign and each character by hand. The throwing variants wrap the Try
 * forms and raise EConvertError with the text quoted.
 */
#include "NumberText.h"

#include "AsciiBlanks.h"
#include "Exceptions.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace {

// The significant digits of |value| rounded to `count` digits, and the decimal
// exponent of the first one (value = d.ddd × 10^exponent).
struct DecimalDigits {
    std::string digits;
    int exponent = 0;
};

DecimalDigits SignificantDigits(double value, int count)
{
    DecimalDigits result;
    if (value == 0) {
        result.digits = "0";
        return result;
    }
    char buffer[64];
    // Scientific form with count-1 digits after the point gives exactly count significant digits,
    // so 1234.5 with count 3 gives "1.23e+03"; both callers pass a count of at least 1.
    auto [end, ec] =
        std::to_chars(buffer, buffer + sizeof buffer, std::fabs(value), std::chars_format::scientific, count - 1);
    (void)ec;
    const std::string_view text(buffer, static_cast<size_t>(end - buffer));
    const size_t e = text.find('e');
    for (char c : text.substr(0, e))
        if (c != '.')
            result.digits += c;
    // from_chars takes no leading '+', so it is skipped: "e+03" gives 3 and "e-05" gives -5.
    std::from_chars(text.data() + e + 1 + (text[e + 1] == '+' ? 1 : 0), text.data() + text.size(), result.exponent);
    return result;
}

// Texts the program shows for values that are no finite number.
bool NonFiniteText(double value, std::string &text)
{
    if (std::isnan(value))
        text = "Nan";
    else if (std::isinf(value))
        text = value > 0 ? "+Inf" : "-Inf";
    else
        return false;
    return true;
}

// Adds one to a string of decimal digits.
void IncrementDigits(std::string &digits)
{
    // Carries from the last digit: "129" becomes "130", while "999" becomes "000" by the end of
    // the loop and the leading 1 makes it "1000".
    for (size_t i = digits.size(); i-- > 0;) {
        if (digits[i] != '9') {
            ++digits[i];
            return;
        }
        digits[i] = '0';
    }
    digits.insert(digits.begin(), '1');
}

} // namespace

std::string FloatToStrGeneral(double value, int precision, const TFormatSettings &settings)
{
    std::string text;
    if (NonFiniteText(value, text))
        return text;
    // Negative zero also compares equal to 0, so it prints as "0" with no sign.
    if (value == 0)
        return "0";
    precision = std::clamp(precision, 1, 18);
    DecimalDigits d = SignificantDigits(value, precision);
    // to_chars pads to the requested count, so 123.456 at 15 digits gives "123456000000000" with
    // exponent 2, which is trimmed to "123456".
    while (d.digits.size() > 1 && d.digits.back() == '0')
        d.digits.pop_back();
    if (value < 0)
        text = "-";
    // 1E15 at precision 15 gives "1E15" and 0.00001 gives "1E-5"; only a negative exponent gets a
    // sign.
    if (d.exponent >= precision || d.exponent < -4) {
        text += d.digits[0];
        if (d.digits.size() > 1) {
            text += settings.DecimalSeparator;
            text += d.digits.substr(1);
        }
        text += 'E';
        if (d.exponent < 0)
            text += '-';
        text += std::to_string(std::abs(d.exponent));
    } else if (d.exponent >= 0) {
        // For 123.456, exponent 2 gives 3 integer digits, so the text is "123", the separator,
        // then "456"; 1200 has digits "12" and exponent 3, so it is padded to "1200".
        const size_t integerDigits = static_cast<size_t>(d.exponent) + 1;
        if (d.digits.size() <= integerDigits) {
            text += d.digits + std::string(integerDigits - d.digits.size(), '0');
        } else {
            text += d.digits.substr(0, integerDigits);
            text += settings.DecimalSeparator;
            text += d.digits.substr(integerDigits);
        }
    } else {
        text += '0';
        text += settings.DecimalSeparator;
        // Exponent -4, as in 0.00012, puts 3 zeros between the separator and "12".
        text += std::string(static_cast<size_t>(-d.exponent - 1), '0') + d.digits;
    }
    return text;
}

std::string FloatToStrFixed(double value, int decimals, const TFormatSettings &settings)
{
    std::string text;
    if (NonFiniteText(value, text))
        return text;
    decimals = std::clamp(decimals, 0, 100);
    // Fifteen digits keep binary noise out of the half decision: 2.345 gives "234500000000000"
    // with exponent 0.
    const DecimalDigits d = SignificantDigits(value, 15);
    // `scaled` holds round(|value| × 10^decimals) as decimal digits.
    std::string scaled;
    // This is the digit count of the rounded integer. For 2.345 with 2 decimals it is 3, so scaled
    // is "234", and the next digit '5' rounds it up to "235".
    const int kept = d.exponent + 1 + decimals;
    if (value == 0 || kept < 0) {
        scaled = "0";
    } else if (kept == 0) {
        scaled = d.digits[0] >= '5' ? "1" : "0";
    } else {
        const size_t keptDigits = static_cast<size_t>(kept);
        scaled = d.digits.substr(0, std::min(keptDigits, d.digits.size()));
        scaled.append(keptDigits - scaled.size(), '0');
        if (keptDigits < d.digits.size() && d.digits[keptDigits] >= '5')
            IncrementDigits(scaled);
    }
    // Tested before padding, so a negative value that rounds to nothing prints "0.00" rather than
    // "-0.00".
    const bool isZero = scaled.find_first_not_of('0') == std::string::npos;
    // Pads to at least one integer digit: "1" with 2 decimals becomes "001", printed as "0.01".
    if (scaled.size() < static_cast<size_t>(decimals) + 1)
        scaled.insert(0, static_cast<size_t>(decimals) + 1 - scaled.size(), '0');
    if (value < 0 && !isZero)
        text = "-";
    const size_t integerDigits = scaled.size() - static_cast<size_t>(decimals);
    text += scaled.substr(0, integerDigits);
    if (decimals > 0) {
        text += settings.DecimalSeparator;
        text += scaled.substr(integerDigits);
    }
    return text;
}

bool TryStrToInt64(std::string_view text, int64_t &value)
{
    size_t i = 0;
    while (i < text.size() && IsSpaceOrControl(text[i]))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    // Empty text, blanks only, or a lone sign is refused; trailing blanks fail the digit test
    // below.
    if (i == text.size())
        return false;
    uint64_t magnitude = 0;
    for (; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9')
            return false;
        magnitude = magnitude * 10 + static_cast<uint64_t>(text[i] - '0');
        // Allowing 2^63 itself leaves room for the most negative value, which is refused below
        // when the sign is positive.
        if (magnitude > uint64_t{1} << 63)
            return false;
    }
    if (!negative && magnitude > static_cast<uint64_t>(std::numeric_limits<int64_t>::max()))
        return false;
    // Unsigned negation of 2^63 gives the bit pattern of the int64 minimum, so
    // "-9223372036854775808" converts.
    value = negative ? static_cast<int64_t>(0 - magnitude) : static_cast<int64_t>(magnitude);
    return true;
}

bool TryStrToInt(std::string_view text, int32_t &value)
{
    int64_t wide = 0;
    // The text is parsed at 64 bits and then range-checked, so "2147483648" fails here although
    // TryStrToInt64 accepts it.
    if (!TryStrToInt64(text, wide) || wide < std::numeric_limits<int32_t>::min() ||
        wide > std::numeric_limits<int32_t>::max())
        return false;
    value = static_cast<int32_t>(wide);
    return true;
}

namespace {

[[noreturn]] void RaiseNotAnInteger(std::string_view text)
{
    throw EConvertError("\"" + std::string(text) + "\" is not a valid integer value");
}

} // namespace

int32_t StrToInt(std::string_view text)
{
    int32_t value = 0;
    if (!TryStrToInt(text, value))
        RaiseNotAnInteger(text);
    return value;
}

int64_t StrToInt64(std::string_view text)
{
    int64_t value = 0;
    if (!TryStrToInt64(text, value))
        RaiseNotAnInteger(text);
    return value;
}

bool TryStrToFloat(std::string_view text, double &value, const TFormatSettings &settings)
{
    size_t i = 0;
    while (i < text.size() && IsSpaceOrControl(text[i]))
        ++i;
    // from_chars knows neither a leading "+" nor another decimal separator.
    std::string plain;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        if (text[i] == '-')
            plain += '-';
        ++i;
        // One sign only: after a dropped "+" the parser below would take "-" as the sign.
        if (i < text.size() && (text[i] == '+' || text[i] == '-'))
            return false;
    }
    bool digits = false;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (c >= '0' && c <= '9') {
            plain += c;
            digits = true;
        } else if (c == settings.DecimalSeparator) {
            plain += '.';
        } else if (c == 'e' || c == 'E' || c == '+' || c == '-') {
            plain += c;
        } else {
            return false;
        }
    }
    // Text such as "." or "e" has no digit and is refused.
    if (!digits)
        return false;
    double parsed = 0;
    const auto [end, ec] = std::from_chars(plain.data(), plain.data() + plain.size(), parsed);
    // from_chars must consume the whole text, so leftovers such as "1e" or "1-2" make the parse
    // fail.
    if (ec != std::errc() || end != plain.data() + plain.size())
        return false;
    value = parsed;
    return true;
}

double StrToFloat(std::string_view text, const TFormatSettings &settings)
{
    double value = 0;
    if (!TryStrToFloat(text, value, settings))
        throw EConvertError("\"" + std::string(text) + "\" is an invalid float");
    return value;
}

// Returns a view into `text`, valid only while that text lives; text made only of blanks gives an
// empty view.
std::string_view Trim(std::string_view text)
{
    while (!text.empty() && IsSpaceOrControl(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && IsSpaceOrControl(text.back()))
        text.remove_suffix(1);
    return text;
}
