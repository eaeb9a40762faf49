#pragma once

#include "FormatSettings.h"

#include <cstdint>
#include <string>
#include <string_view>

// Date and time as days since 1899-12-30 00:00; the fraction is the time of day.
using TDateTime = double;

bool IsLeapYear(int year);
// Days of `month` (1 to 12) in `year`; 0 for a month outside that range.
int DaysInAMonth(int year, int month);

// Years 1 to 9999; false (result untouched) for anything that is no valid date or time.
bool TryEncodeDate(int year, int month, int day, TDateTime &date);
bool TryEncodeTime(int hour, int minute, int second, int millisecond, TDateTime &time);
// The same, raising EConvertError.
TDateTime EncodeDate(int year, int month, int day);
TDateTime EncodeTime(int hour, int minute, int second, int millisecond);

// The date-time of a day from EncodeDate and a time of day from EncodeTime. Before 1899-12-30 the whole
// days count down while the time of day still counts up, so there the time is taken off the day.
TDateTime ComposeDateTime(TDateTime date, TDateTime time);
// `value` moved by a span of milliseconds along the time line, on either side of 1899-12-30.
TDateTime IncMilliseconds(TDateTime value, int64_t milliseconds);

// The parts of a date-time, its time rounded to the millisecond.
struct TDateTimeParts {
    int year = 0, month = 0, day = 0;
    int hour = 0, minute = 0, second = 0, millisecond = 0;
    int dayOfWeek = 0; // 0 Sunday .. 6 Saturday
};
TDateTimeParts DecodeDateTime(TDateTime value);

// Pattern letters (case-insensitive): y (yy two digits, yyyy four), m/mm (month),
// mmm/mmmm (month names), d/dd (day), ddd/dddd (day names), h/hh, n/nn (minutes),
// s/ss, z/zzz (milliseconds); "/" is the date separator and ":" the time separator
// of the settings; text in single or double quotes stands for itself, as does
// every other character.
std::string FormatDateTime(std::string_view pattern, TDateTime value,
                           const TFormatSettings &settings = DefaultFormatSettings());
// The date in the short date format and, unless the time is exactly midnight, a blank and the time in the
// long time format.
std::string DateTimeToStr(TDateTime value, const TFormatSettings &settings = DefaultFormatSettings());

// Reads a date-time written with `pattern`. Numbers may have fewer digits than
// their letters; a blank in the pattern matches any run of blanks. Raises
// EConvertError when the text does not follow the pattern or names no valid date.
TDateTime ScanDateTime(std::string_view pattern, std::string_view text,
                       const TFormatSettings &settings = DefaultFormatSettings());
