/*
 * Converts between TDateTime values and calendar fields, and formats and scans text by patterns. A
 * TDateTime is a day count from 1899-12-30 whose fraction is the time of day. Encoding goes
 * through DaysFromCivil shifted by DateDelta. Decoding and IncMilliseconds first turn a value into
 * whole milliseconds on a continuous time line, then split that count with floor division.
 * FormatDateTime and DateTimeScanner read the same pattern language: case-insensitive runs of y,
 * m, d, h, n, s and z; quoted literals; and / and : taken from TFormatSettings. The scanner
 * collects fields and checks them only at the end, through the Try encoders.
 */
#include "DateTime.h"

#include "AsciiCase.h"
#include "Exceptions.h"
#include "Format.h"

#include <cmath>

namespace {

constexpr int64_t MillisecondsPerDay = 86400000;
// Day number of 1899-12-30 counted from 1970-01-01.
constexpr int64_t DateDelta = 25569;
// Beyond the last day of year 9999; larger values are no dates.
constexpr double LargestDateTime = 2958466.0;

// Days since 1970-01-01 of a proleptic Gregorian date.
int64_t DaysFromCivil(int64_t year, int month, int day)
{
    // Treats January and February as months of the year before, so a year starts in March and a
    // leap day falls at its end. Trace for year 1970, month 1, day 1: year becomes 1969, era 4,
    // yearOfEra 369, dayOfYear 306, dayOfEra 135080, and 4 * 146097 + 135080 - 719468 = 0.
    year -= month <= 2;
    // Moves negative years down before dividing, so era rounds toward negative infinity and
    // yearOfEra stays in 0..399.
    const int64_t era = (year >= 0 ? year : year - 399) / 400;
    const int64_t yearOfEra = year - era * 400;
    // Months are counted from March as 0, and (153 * index + 2) / 5 is the number of days before
    // that month. January, index 10, gives 306.
    const int64_t dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + dayOfEra - 719468;
}

// The inverse of DaysFromCivil: it shifts the day count to the March-based epoch, splits it into
// 400-year eras, then removes the leap days to find the year, month and day.
void CivilFromDays(int64_t days, int &year, int &month, int &day)
{
    days += 719468;
    const int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const int64_t dayOfEra = days - era * 146097;
    // The three corrections remove the leap days so far in the era, which keeps the last day of a
    // leap year in the year it belongs to.
    const int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const int64_t monthIndex = (5 * dayOfYear + 2) / 153;
    day = static_cast<int>(dayOfYear - (153 * monthIndex + 2) / 5 + 1);
    // Turns the March-based index back into months 1 to 12, and the line below adds one to the
    // year for January and February.
    month = static_cast<int>(monthIndex < 10 ? monthIndex + 3 : monthIndex - 9);
    year = static_cast<int>(yearOfEra + era * 400 + (month <= 2));
}

// Milliseconds since 1899-12-30 00:00 along the time line. Before that day the whole days of a value count
// down while its time of day still counts up; non-finite values and those beyond year 9999 count as 0.
int64_t TimeLineMilliseconds(TDateTime value)
{
    // Out-of-range values return 0 so that llround never overflows.
    if (!std::isfinite(value) || std::fabs(value) > LargestDateTime)
        return 0;
    if (value >= 0)
        return std::llround(value * MillisecondsPerDay);
    // Before day 0 the whole part counts down while the fraction still counts up. For example,
    // -1.25 gives -86400000 + 21600000 = -64800000, which is six in the morning of the day before
    // day 0.
    const double days = std::trunc(value);
    return static_cast<int64_t>(days) * MillisecondsPerDay + std::llround(std::fabs(value - days) * MillisecondsPerDay);
}

// Rounds toward negative infinity when the divisor is positive. -1 divided by 86400000 gives -1,
// where C++ division gives 0.
int64_t FloorDivide(int64_t value, int64_t divisor)
{
    const int64_t quotient = value / divisor;
    return quotient * divisor > value ? quotient - 1 : quotient;
}

bool IsAsciiLetter(char c)
{
    return AsciiLower(c) >= 'a' && AsciiLower(c) <= 'z';
}

// Compares the letters case-insensitively, so "yyYY" counts as one run of four.
size_t RunLength(std::string_view pattern, size_t i)
{
    const char letter = AsciiLower(pattern[i]);
    size_t n = 1;
    while (i + n < pattern.size() && AsciiLower(pattern[i + n]) == letter)
        ++n;
    return n;
}

bool IsQuote(char c)
{
    return c == '\'' || c == '"';
}

// Reads text against a pattern in one pass and keeps views of both and a reference to the
// settings, so it must not outlive them. Fields the pattern leaves out keep their defaults: year
// 1, month 1, day 1, and midnight.
class DateTimeScanner {
public:
    DateTimeScanner(std::string_view pattern, std::string_view text, const TFormatSettings &settings)
        : pattern_(pattern), text_(text), settings_(settings)
    {
    }

    TDateTime Run()
    {
        size_t i = 0;
        while (i < pattern_.size()) {
            const char c = pattern_[i];
            const char letter = AsciiLower(c);
            // One space in the pattern accepts any number of spaces in the text, including none.
            if (c == ' ') {
                SkipBlanks();
                ++i;
            } else if (IsQuote(c)) {
                // A quote with no closing quote takes the rest of the pattern as literal text. end
                // + 1 then passes the pattern's end, which ends the loop.
                const size_t close = pattern_.find(c, i + 1);
                const size_t end = close == std::string_view::npos ? pattern_.size() : close;
                for (size_t k = i + 1; k < end; ++k)
                    Expect(pattern_[k]);
                i = end + 1;
            } else if (c == '/') {
                Expect(settings_.DateSeparator);
                ++i;
            } else if (c == ':') {
                Expect(settings_.TimeSeparator);
                ++i;
            } else if (std::string_view("ymdhnsz").find(letter) != std::string_view::npos) {
                const size_t count = RunLength(pattern_, i);
                ScanField(letter, count);
                i += count;
            } else {
                // Any other character must appear as it is, ignoring ASCII case.
                Expect(c);
                ++i;
            }
        }
        // Spaces may trail the text, but any other leftover character fails the match.
        SkipBlanks();
        if (pos_ != text_.size())
            Fail();
        return Compose();
    }

private:
    [[noreturn]] void Fail() const
    {
        throw EConvertError("\"" + std::string(text_) + "\" does not match the date pattern \"" +
                            std::string(pattern_) + "\"");
    }

    void SkipBlanks()
    {
        while (pos_ < text_.size() && text_[pos_] == ' ')
            ++pos_;
    }

    void Expect(char c)
    {
        if (pos_ >= text_.size() || AsciiLower(text_[pos_]) != AsciiLower(c))
            Fail();
        ++pos_;
    }

    // Reads at most maxDigits unsigned digits, so patterns whose fields are not separated can
    // still split runs of digits. At least one digit is required.
    int Number(size_t maxDigits)
    {
        int value = 0;
        size_t digits = 0;
        while (digits < maxDigits && pos_ < text_.size() && text_[pos_] >= '0' && text_[pos_] <= '9') {
            value = value * 10 + (text_[pos_++] - '0');
            ++digits;
        }
        if (digits == 0)
            Fail();
        return value;
    }

    // Long names are tried before short ones so a long name is not cut off after a matching short
    // prefix. The result is the 1-based index of the first name that matches.
    int MonthName()
    {
        for (const auto *names : {&settings_.LongMonthNames, &settings_.ShortMonthNames})
            for (size_t m = 0; m < names->size(); ++m) {
                const std::string &name = (*names)[m];
                if (EqualIgnoringAsciiCase(text_.substr(pos_, name.size()), name)) {
                    pos_ += name.size();
                    return static_cast<int>(m) + 1;
                }
            }
        Fail();
    }

    void ScanField(char letter, size_t count)
    {
        switch (letter) {
        case 'y':
            // Two or fewer y's read two digits and place them in a window: 0 to 49 become 2000 to
            // 2049, and 50 to 99 become 1950 to 1999. Three or more y's read up to four digits as
            // they stand.
            year_ = Number(count <= 2 ? 2 : 4);
            if (count <= 2)
                year_ += year_ < 50 ? 2000 : 1900;
            hasDate_ = true;
            break;
        case 'm':
            month_ = count >= 3 ? MonthName() : Number(2);
            hasDate_ = true;
            break;
        case 'd':
            if (count >= 3) {
                // A day name says nothing the date does not.
                while (pos_ < text_.size() && IsAsciiLetter(text_[pos_]))
                    ++pos_;
            } else {
                day_ = Number(2);
                hasDate_ = true;
            }
            break;
        case 'h':
            // Time fields leave hasDate_ false, so text with only a time composes with date 0.
            hour_ = Number(2);
            break;
        case 'n':
            minute_ = Number(2);
            break;
        case 's':
            second_ = Number(2);
            break;
        default:
            // Handles z, which reads up to three digits however many z's the pattern has.
            millisecond_ = Number(3);
            break;
        }
    }

    TDateTime Compose() const
    {
        TDateTime date = 0;
        TDateTime time = 0;
        // The date is checked only when a date field was read, while the time is always checked,
        // so an hour of 24 fails even in a date-only pattern.
        if (hasDate_ && !TryEncodeDate(year_, month_, day_, date))
            Fail();
        if (!TryEncodeTime(hour_, minute_, second_, millisecond_, time))
            Fail();
        return ComposeDateTime(date, time);
    }

    std::string_view pattern_;
    std::string_view text_;
    const TFormatSettings &settings_;
    size_t pos_ = 0;
    bool hasDate_ = false;
    int year_ = 1, month_ = 1, day_ = 1;
    int hour_ = 0, minute_ = 0, second_ = 0, millisecond_ = 0;
};

} // namespace

bool IsLeapYear(int year)
{
    return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
}

// Returns 0 for a month outside 1 to 12, which makes any day fail the day > DaysInAMonth test in
// TryEncodeDate.
int DaysInAMonth(int year, int month)
{
    static constexpr int days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12)
        return 0;
    return month == 2 && IsLeapYear(year) ? 29 : days[month - 1];
}

bool TryEncodeDate(int year, int month, int day, TDateTime &date)
{
    if (year < 1 || year > 9999 || day < 1 || day > DaysInAMonth(year, month))
        return false;
    // For year 1899, month 12, day 30, DaysFromCivil gives -25569, and adding DateDelta gives 0.
    date = static_cast<double>(DaysFromCivil(year, month, day) + DateDelta);
    return true;
}

bool TryEncodeTime(int hour, int minute, int second, int millisecond, TDateTime &time)
{
    if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59 || millisecond < 0 ||
        millisecond > 999)
        return false;
    // The largest count, 86399999 milliseconds, fits in int. For example, an hour of 12 gives
    // 43200000 / 86400000 = 0.5.
    time = static_cast<double>(((hour * 60 + minute) * 60 + second) * 1000 + millisecond) / MillisecondsPerDay;
    return true;
}

TDateTime EncodeDate(int year, int month, int day)
{
    TDateTime date = 0;
    if (!TryEncodeDate(year, month, day, date))
        throw EConvertError(Format("%d-%d-%d is not a valid date specification", {year, month, day}));
    return date;
}

TDateTime EncodeTime(int hour, int minute, int second, int millisecond)
{
    TDateTime time = 0;
    if (!TryEncodeTime(hour, minute, second, millisecond, time))
        throw EConvertError(
            Format("%d:%d:%d.%d is not a valid time specification", {hour, minute, second, millisecond}));
    return time;
}

TDateTime ComposeDateTime(TDateTime date, TDateTime time)
{
    // For a negative date the time is subtracted, since the fraction counts up from the start of
    // the day. Day -1 with time 0.25 gives -1.25, which TimeLineMilliseconds reads back the same
    // way.
    return date >= 0 ? date + time : date - time;
}

TDateTime IncMilliseconds(TDateTime value, int64_t milliseconds)
{
    // The step is added on the continuous time line, so it can cross day 0. For example, 0 minus 1
    // millisecond gives moment -1, days -1 and a remainder of 86399999, so the value is just above
    // -2 and reads back as -1.
    const int64_t moment = TimeLineMilliseconds(value) + milliseconds;
    const int64_t days = FloorDivide(moment, MillisecondsPerDay);
    return ComposeDateTime(static_cast<double>(days),
                           static_cast<double>(moment - days * MillisecondsPerDay) / MillisecondsPerDay);
}

TDateTimeParts DecodeDateTime(TDateTime value)
{
    const int64_t moment = TimeLineMilliseconds(value);
    const int64_t days = FloorDivide(moment, MillisecondsPerDay);
    const int64_t milliseconds = moment - days * MillisecondsPerDay;
    TDateTimeParts parts;
    CivilFromDays(days - DateDelta, parts.year, parts.month, parts.day);
    // Day 0 gives 6. days % 7 is negative before day 0, and adding 7 keeps the sum non-negative.
    parts.dayOfWeek = static_cast<int>(((days % 7) + 7 + 6) % 7);
    parts.millisecond = static_cast<int>(milliseconds % 1000);
    parts.second = static_cast<int>(milliseconds / 1000 % 60);
    parts.minute = static_cast<int>(milliseconds / 60000 % 60);
    // Floor division keeps milliseconds in 0..86399999, so the hour stays below 24.
    parts.hour = static_cast<int>(milliseconds / 3600000);
    return parts;
}

std::string FormatDateTime(std::string_view pattern, TDateTime value, const TFormatSettings &settings)
{
    const TDateTimeParts p = DecodeDateTime(value);
    std::string result;
    size_t i = 0;
    while (i < pattern.size()) {
        const char c = pattern[i];
        const char letter = AsciiLower(c);
        if (IsQuote(c)) {
            const size_t close = pattern.find(c, i + 1);
            const size_t end = close == std::string_view::npos ? pattern.size() : close;
            // Quoted text is copied without its quotes, and a quote with no closing quote copies
            // the rest of the pattern.
            result.append(pattern.substr(i + 1, end - i - 1));
            i = end + 1;
            continue;
        }
        if (c == '/' || c == ':') {
            result += c == '/' ? settings.DateSeparator : settings.TimeSeparator;
            ++i;
            continue;
        }
        if (std::string_view("ymdhnsz").find(letter) == std::string_view::npos) {
            result += c;
            ++i;
            continue;
        }
        const size_t count = RunLength(pattern, i);
        i += count;
        const bool padded = count >= 2;
        switch (letter) {
        case 'y':
            // One or two y's give the year modulo 100, so year 1999 gives 99. Three or more y's
            // give the whole year.
            result += count <= 2 ? Format("%.2d", {p.year % 100}) : Format("%.4d", {p.year});
            break;
        case 'm':
            if (count >= 4)
                result += settings.LongMonthNames[static_cast<size_t>(p.month - 1)];
            else if (count == 3)
                result += settings.ShortMonthNames[static_cast<size_t>(p.month - 1)];
            else
                result += Format(padded ? "%.2d" : "%d", {p.month});
            break;
        case 'd':
            if (count >= 4)
                result += settings.LongDayNames[static_cast<size_t>(p.dayOfWeek)];
            else if (count == 3)
                result += settings.ShortDayNames[static_cast<size_t>(p.dayOfWeek)];
            else
                result += Format(padded ? "%.2d" : "%d", {p.day});
            break;
        case 'h':
            result += Format(padded ? "%.2d" : "%d", {p.hour});
            break;
        case 'n':
            result += Format(padded ? "%.2d" : "%d", {p.minute});
            break;
        case 's':
            result += Format(padded ? "%.2d" : "%d", {p.second});
            break;
        default:
            // One or two z's print milliseconds unpadded, and three or more use the three-digit
            // form.
            result += Format(count >= 3 ? "%.3d" : "%d", {p.millisecond});
            break;
        }
    }
    return result;
}

std::string DateTimeToStr(TDateTime value, const TFormatSettings &settings)
{
    const TDateTimeParts p = DecodeDateTime(value);
    std::string text = FormatDateTime(settings.ShortDateFormat, value, settings);
    // The time follows only when it is not midnight, so a whole day prints as a date alone.
    if (p.hour != 0 || p.minute != 0 || p.second != 0 || p.millisecond != 0)
        text += " " + FormatDateTime(settings.LongTimeFormat, value, settings);
    return text;
}

TDateTime ScanDateTime(std::string_view pattern, std::string_view text, const TFormatSettings &settings)
{
    // A new scanner is built for each call, so no state carries over between scans.
    return DateTimeScanner(pattern, text, settings).Run();
}
