/*
 * Checks, in every locale, the text layer that the metadata code formats and parses with: Format's
 * pattern filling and its argument analysis, float text, number parsing, and date-time encoding,
 * formatting and scanning. Each TEST_P gets the locale name through GetParam. The first test shows
 * that the C library's own output changes outside "C", so every other expectation shows that this
 * layer follows its settings instead. Date-times are doubles: whole days from 1899-12-30, with the
 * fraction giving the time of day.
 */
#include "DateTime.h"
#include "Exceptions.h"
#include "Format.h"
#include "NumberText.h"
#include "PerLocale.h"

#include <cmath>
#include <cstdio>
#include <limits>
#include <optional>
#include <set>
#include <tuple>

namespace {

class FormatLayer : public LocaleIndependent {};
RUN_IN_EVERY_LOCALE(FormatLayer);

TEST_P(FormatLayer, TheGermanLocaleReallyChangesTheCLibrary)
{
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%.1f", 1.5);
    // Any locale other than "C" must print a decimal comma here; without this check, the other
    // tests could pass only because the locale never took effect.
    EXPECT_STREQ(buffer, std::string(GetParam()) == "C" ? "1.5" : "1,5");
}

TEST_P(FormatLayer, FormatFillsSpecifiers)
{
    struct Case {
        std::string expected;
        std::string actual;
    };
    // An index before the colon picks the argument, and a plain specifier after it takes the next
    // one: in "%1:s %0:s %s" the last %s follows index 0 and reads index 1, giving "b a b". %f
    // without a precision shows two decimals, and an int -1 gives eight F while an int64_t gives
    // sixteen.
    const Case cases[] = {
        {"5.7", Format("%2:.1f", {56, 10, 5.66})},
        {"5.60", Format("%2:f", {56, 10, 5.6})},
        {"35.0 mm", Format("%2:.1f mm", {35, 1, 35.0})},
        {"0105", Format("%.2d%.2d", {1, 5})},
        {"-005", Format("%.3d", {-5})},
        {"[$A005 0001] Interop", Format("[$%.4x %.4x] %s", {0xA005, 1, "Interop"})},
        {"FFFFFFFF", Format("%x", {-1})},
        {"FFFFFFFFFFFFFFFF", Format("%x", {int64_t{-1}})},
        {"b a b", Format("%1:s %0:s %s", {"a", "b"})},
        {"   42|42   |", Format("%5d|%-5d|", {42, 42})},
        {"abc", Format("%.3s", {"abcdef"})},
        {"100%", Format("%d%%", {100})},
        {"35 mm", Format("%d mm", {35})},
        {"1E-5", Format("%g", {1E-5})},
        {"0.333", Format("%.3g", {1.0 / 3})},
        {"100000000000000000000.00", Format("%f", {1E20})},
        {"3.00", Format("%f", {3})},
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.actual, c.expected);
}

TEST_P(FormatLayer, FormatRejectsPatternsThatDoNotFitTheArguments)
{
    // Type letters must fit the argument kind: d refuses a double, s an int and f a string, though
    // f accepts the int 3 above.
    EXPECT_THROW(Format("%d", {1.5}), EConvertError);
    EXPECT_THROW(Format("%s", {1}), EConvertError);
    EXPECT_THROW(Format("%f", {"text"}), EConvertError);
    // An index past the arguments, too few arguments, an unknown letter and a lone trailing
    // percent all raise EConvertError instead of printing.
    EXPECT_THROW(Format("%3:d", {1}), EConvertError);
    EXPECT_THROW(Format("%d %d", {1}), EConvertError);
    EXPECT_THROW(Format("%q", {1}), EConvertError);
    EXPECT_THROW(Format("%", {1}), EConvertError);
}

TEST_P(FormatLayer, ArgumentUsesOfAPattern)
{
    using Uses = std::set<FormatArgumentUse>;
    // Each argument index is paired with its type letter in a set: in "%1:s %0:S %s" the
    // upper-case S counts as s and the last %s reads index 1 again, so two entries remain.
    // Malformed patterns, including an index with no colon and letter as in "%1 files", give
    // nullopt.
    const std::pair<const char *, std::optional<Uses>> cases[] = {
        {"Tag \"%s\"", Uses{{0, 's'}}},
        {"Data of tag $%.4x at stream position %d runs past the end; skipped.", Uses{{0, 'x'}, {1, 'd'}}},
        {"%1:s %0:S %s", Uses{{0, 's'}, {1, 's'}}},
        {"%-5d|%2:.1f", Uses{{0, 'd'}, {2, 'f'}}},
        {"100%% plain", Uses{}},
        {"", Uses{}},
        {"%q", std::nullopt},
        {"ends in %", std::nullopt},
        {"%1 files", std::nullopt},
    };
    for (const auto &[pattern, expected] : cases)
        EXPECT_EQ(FormatArgumentUses(pattern), expected) << pattern;
}

TEST_P(FormatLayer, GeneralFloatTextHasFifteenDigits)
{
    // Fifteen significant digits are kept, so 2/3 rounds its last digit up to 7. Plain notation
    // holds from 1E-4 to just below 1E15; outside that range an upper-case exponent without
    // padding appears.
    const std::pair<double, std::string> cases[] = {
        {1.0 / 3, "0.333333333333333"},
        {2.0 / 3, "0.666666666666667"},
        {72, "72"},
        {24.12, "24.12"},
        {-1.5, "-1.5"},
        {0, "0"},
        {1E-4, "0.0001"},
        {1E-5, "1E-5"},
        {1.5E-7, "1.5E-7"},
        {1E14, "100000000000000"},
        {1E15, "1E15"},
        {123456789012345678.0, "1.23456789012346E17"},
        {std::numeric_limits<double>::quiet_NaN(), "Nan"},
        {-std::numeric_limits<double>::infinity(), "-Inf"},
    };
    for (const auto &[value, expected] : cases)
        EXPECT_EQ(FloatToStr(value), expected) << value;
}

TEST_P(FormatLayer, FixedTextRoundsHalvesAwayFromZero)
{
    struct Case {
        double value;
        int decimals;
        std::string expected;
    };
    // Halves round away from zero on the decimal text: 1.005 and 2.675, which a double holds just
    // below the half, still round up. -0.04 prints without a minus sign, and 999.96 carries into
    // an extra digit.
    const Case cases[] = {
        {0.5, 0, "1"},         {1.5, 0, "2"},      {2.5, 0, "3"},          {-2.5, 0, "-3"},      {0.125, 2, "0.13"},
        {1.005, 2, "1.01"},    {2.675, 2, "2.68"}, {0.05, 1, "0.1"},       {0.04, 1, "0.0"},     {-0.04, 1, "0.0"},
        {999.96, 1, "1000.0"}, {200.0, 0, "200"},  {1.0 / 3, 4, "0.3333"}, {0.0004, 3, "0.000"}, {0.0005, 3, "0.001"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(FloatToStrFixed(c.value, c.decimals), c.expected) << c.value << " " << c.decimals;
}

TEST_P(FormatLayer, NumbersParseWithTheSettingsDecimalPoint)
{
    double value = 0;
    // The default settings parse with a point in every locale, so "2,5" fails unless settings with
    // a comma separator are passed.
    EXPECT_TRUE(TryStrToFloat("2.5", value));
    EXPECT_EQ(value, 2.5);
    EXPECT_TRUE(TryStrToFloat("-1e-3", value));
    EXPECT_EQ(value, -1E-3);
    EXPECT_TRUE(TryStrToFloat("+7", value));
    EXPECT_EQ(value, 7);
    EXPECT_FALSE(TryStrToFloat("2,5", value));
    EXPECT_FALSE(TryStrToFloat("", value));
    EXPECT_FALSE(TryStrToFloat("inf", value));
    EXPECT_FALSE(TryStrToFloat("+-5", value));
    TFormatSettings german;
    german.DecimalSeparator = ',';
    EXPECT_TRUE(TryStrToFloat("2,5", value, german));
    EXPECT_EQ(value, 2.5);

    int32_t integer = 0;
    // A leading blank is skipped but a trailing one fails, and 2147483648, one past the int32_t
    // maximum, fails instead of wrapping; StrToInt raises where the Try form returns false.
    EXPECT_TRUE(TryStrToInt(" -42", integer));
    EXPECT_EQ(integer, -42);
    EXPECT_FALSE(TryStrToInt("42 ", integer));
    EXPECT_FALSE(TryStrToInt("2147483648", integer));
    EXPECT_THROW(StrToInt("x"), EConvertError);
}

TEST_P(FormatLayer, DateZeroIsTheLastDayBut1899)
{
    // Day 0 is 1899-12-30, so 1900-01-01 is day 2. Year 0, 29 February outside a leap year, month
    // 13 and hour 24 are all refused.
    EXPECT_EQ(EncodeDate(1899, 12, 30), 0);
    EXPECT_EQ(EncodeDate(1900, 1, 1), 2);
    EXPECT_EQ(EncodeDate(2023, 7, 14), 45121);
    EXPECT_EQ(EncodeDate(1, 1, 1), -693593);
    EXPECT_EQ(FormatDateTime("yyyy-mm-dd hh:nn:ss", 0), "1899-12-30 00:00:00");
    TDateTime date = 0;
    EXPECT_FALSE(TryEncodeDate(2023, 2, 29, date));
    EXPECT_TRUE(TryEncodeDate(2024, 2, 29, date));
    EXPECT_FALSE(TryEncodeDate(0, 1, 1, date));
    EXPECT_FALSE(TryEncodeTime(24, 0, 0, 0, date));
    EXPECT_THROW(EncodeDate(2023, 13, 1), EConvertError);

    // Before the epoch the days count back while the hours count forward.
    const TDateTimeParts before = DecodeDateTime(-1.25);
    // -1.25 splits into the whole day -1, which is 1899-12-29, plus a positive quarter day, which
    // is 06:00.
    EXPECT_EQ(before.day, 29);
    EXPECT_EQ(before.hour, 6);
}

// Before 1899-12-30 the whole days count down while the time of day counts up: the composition, the
// reading of the parts, the scanner and moves along the time line all follow that one rule.
TEST_P(FormatLayer, DateTimesOnBothSidesOf1899)
{
    // Each text must come through scan, format, decode and recompose unchanged, from year 1 to
    // 9999 and on both sides of the epoch.
    const char *pattern = "yyyy-mm-dd hh:nn:ss.zzz";
    for (const char *text :
         {"0001-01-01 00:00:00.001", "1850-06-15 10:00:00.000", "1899-12-29 06:00:00.000", "1899-12-29 23:59:59.999",
          "1899-12-30 06:00:00.000", "1900-01-01 23:59:59.000", "2100-02-28 12:00:00.000", "9999-12-31 23:59:59.999"}) {
        const TDateTime value = ScanDateTime(pattern, text);
        EXPECT_EQ(FormatDateTime(pattern, value), text);
        const TDateTimeParts p = DecodeDateTime(value);
        EXPECT_EQ(value, ComposeDateTime(EncodeDate(p.year, p.month, p.day),
                                         EncodeTime(p.hour, p.minute, p.second, p.millisecond)))
            << text;
    }
    // Composing day -1 with 06:00 moves away from zero, giving -1.25 rather than -0.75, which
    // matches the decoding above.
    EXPECT_EQ(ComposeDateTime(EncodeDate(1899, 12, 29), EncodeTime(6, 0, 0, 0)), -1.25);

    // A time a hair before midnight rounds up into the next day, on either side.
    for (const int year : {1850, 2024}) {
        // 1E-10 of a day is about 8.64 microseconds, so formatting to whole seconds carries it to
        // midnight of the next day; 1850 checks the same carry on a negative serial.
        const TDateTime late = ComposeDateTime(EncodeDate(year, 6, 15), 1 - 1E-10);
        EXPECT_EQ(FormatDateTime("yyyy-mm-dd hh:nn:ss", late), std::to_string(year) + "-06-16 00:00:00");
    }

    // Moves follow real time across the epoch: 90000000 ms is 25 hours, taking 10:00 to 11:00 on
    // the next day, and -36000001 ms is 10 hours and 1 ms back, landing on 23:59:59.999 of the day
    // before.
    const std::tuple<const char *, int64_t, const char *> moves[] = {
        {"1899-12-29 23:59:59.999", 1, "1899-12-30 00:00:00.000"},
        {"1899-12-30 00:00:00.000", -1, "1899-12-29 23:59:59.999"},
        {"1850-06-15 10:00:00.000", 90000000, "1850-06-16 11:00:00.000"},
        {"1850-06-15 10:00:00.000", -36000001, "1850-06-14 23:59:59.999"},
        {"2024-03-01 00:00:00.000", -1, "2024-02-29 23:59:59.999"},
        {"1899-12-31 00:00:00.000", -2 * 86400000LL - 1, "1899-12-28 23:59:59.999"},
    };
    for (const auto &[from, milliseconds, expected] : moves)
        EXPECT_EQ(FormatDateTime(pattern, IncMilliseconds(ScanDateTime(pattern, from), milliseconds)), expected)
            << from << " " << milliseconds;
}

TEST_P(FormatLayer, DateTimesFormatByPattern)
{
    const TDateTime value = EncodeDate(2023, 7, 14) + EncodeTime(18, 5, 9, 42);
    TFormatSettings slashes;
    slashes.DateSeparator = '/';
    slashes.TimeSeparator = '.';
    // In patterns, nn means minutes and zzz milliseconds, dddd and mmmm give full English names,
    // and text in single or double quotes passes through as it stands.
    const std::pair<std::string, std::string> cases[] = {
        {"yyyy-mm-dd hh:nn:ss", "2023-07-14 18:05:09"},
        {"yyyy:mm:dd hh:nn:ss", "2023:07:14 18:05:09"},
        {"d.m.yy h:n:s", "14.7.23 18:5:9"},
        {"dddd d mmmm yyyy", "Friday 14 July 2023"},
        {"ddd d mmm", "Fri 14 Jul"},
        {"hh:nn:ss.zzz", "18:05:09.042"},
        {"yyyymmdd'T'hhnnss", "20230714T180509"},
        {"\"at\" hh", "at 18"},
    };
    for (const auto &[pattern, expected] : cases)
        EXPECT_EQ(FormatDateTime(pattern, value), expected) << pattern;
    // The slash in the pattern prints as DateSeparator and the colon as TimeSeparator, so hh:nn
    // shows as 18.05.
    EXPECT_EQ(FormatDateTime("yyyy/mm/dd hh:nn", value, slashes), "2023/07/14 18.05");
    // A sum that lands a hair below a whole second still shows that second.
    EXPECT_EQ(FormatDateTime("hh:nn:ss", EncodeTime(18, 5, 8, 0) + 0.99999999 / 86400), "18:05:09");
}

TEST_P(FormatLayer, DateTimeToStrShowsTheTimeUnlessItIsMidnight)
{
    // The default settings give day-month-two-digit-year; the time is dropped only at exact
    // midnight, so 1 ms past midnight still shows 00:00:00.
    EXPECT_EQ(DateTimeToStr(EncodeDate(2023, 7, 14) + EncodeTime(18, 5, 9, 0)), "14-7-23 18:05:09");
    EXPECT_EQ(DateTimeToStr(EncodeDate(2023, 7, 14)), "14-7-23");
    EXPECT_EQ(DateTimeToStr(EncodeDate(2023, 7, 14) + EncodeTime(0, 0, 0, 1)), "14-7-23 00:00:00");
    TFormatSettings iso;
    iso.ShortDateFormat = "yyyy/mm/dd";
    iso.DateSeparator = '.';
    // ShortDateFormat supplies the date layout, and its slashes print as the DateSeparator.
    EXPECT_EQ(DateTimeToStr(EncodeDate(2001, 2, 3), iso), "2001.02.03");
}

TEST_P(FormatLayer, DateTimesScanByPattern)
{
    const TDateTime expected = EncodeDate(2023, 7, 14) + EncodeTime(18, 5, 9, 0);
    EXPECT_EQ(ScanDateTime("yyyy-mm-dd hh:nn:ss", "2023-07-14 18:05:09"), expected);
    // Unpadded fields, runs of blanks and a trailing blank are accepted; year 23 reads as 2023,
    // and a time-only pattern yields just the day fraction.
    EXPECT_EQ(ScanDateTime("yyyy-mm-dd hh:nn:ss", "2023-7-14  18:5:9 "), expected);
    EXPECT_EQ(ScanDateTime("d mmmm yyyy hh:nn:ss", "14 july 2023 18:05:09"), expected);
    EXPECT_EQ(ScanDateTime("yyyymmddhhnnss", "20230714180509"), expected);
    EXPECT_EQ(ScanDateTime("hh:nn", "06:30"), EncodeTime(6, 30, 0, 0));
    EXPECT_EQ(ScanDateTime("yy-mm-dd", "23-07-14"), EncodeDate(2023, 7, 14));

    // An impossible date or hour, a missing field, trailing characters and empty text each raise
    // EConvertError.
    for (const char *text : {"2023-02-30 00:00:00", "2023-07-14", "2023-07-14 18:05:09x", "", "2023-07-14 25:00:00"})
        EXPECT_THROW(ScanDateTime("yyyy-mm-dd hh:nn:ss", text), EConvertError) << text;
}

class DateTextsInTurkish : public PerLocale {};
RUN_IN_TURKISH_LOCALES(DateTextsInTurkish);

// Month names and quoted pattern text are compared letter for letter.
TEST_P(DateTextsInTurkish, ScanAsInEveryOtherLocale)
{
    EXPECT_EQ(ScanDateTime("d mmmm yyyy", "14 APRIL 2023"), EncodeDate(2023, 4, 14));
    EXPECT_EQ(ScanDateTime("'IN' d mmm yyyy", "in 1 Jul 2024"), EncodeDate(2024, 7, 1));
}

} // namespace
