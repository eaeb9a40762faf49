/*
 * Small helpers around metadata tags: little-endian stream reads and writes, UTF-16 byte-order
 * conversion, lookup-list scanning, text splitting, rational approximation of doubles, GPS degree
 * parsing and splitting, JPEG frame-size probing, IPTC date and time parsing and local time-zone
 * text. Most functions stand alone. LookupText and LookupCode share ScanLookupList and differ only
 * in which side of an item they compare. FloatToRational raises through CheckIntegerRange, and
 * StrToRational falls back to 1/0 when TryStrToRational fails.
 */
#include "fpeUtils.h"

#include "AsciiCase.h"
#include "ByteReader.h"
#include "ByteWriter.h"
#include "Format.h"
#include "JpegScaler.h"
#include "NumberText.h"

#include <cctype>
#include <cmath>
#include <ctime>
#include <limits>

namespace {

bool IsUpper(char c)
{
    return c >= 'A' && c <= 'Z';
}
bool IsLetter(char c)
{
    return IsUpper(c) || (c >= 'a' && c <= 'z');
}
bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

bool FitsInt32(int64_t value)
{
    return value >= std::numeric_limits<int32_t>::min() && value <= std::numeric_limits<int32_t>::max();
}

// Swaps the two bytes of every unit, so 0x0041 becomes 0x4100. The swap is its own inverse, so the
// same call serves both directions.
std::u16string SwapUnits(std::u16string_view text)
{
    std::u16string swapped(text);
    for (char16_t &unit : swapped)
        unit = static_cast<char16_t>((unit >> 8) | (unit << 8));
    return swapped;
}

// A field of exactly `count` decimal digits starting at `pos`.
bool FixedDigits(const std::string &text, size_t pos, size_t count, int &value)
{
    // Does not check bounds: the caller must make sure pos + count fits the text, as the IPTC
    // parsers do by checking the length first.
    value = 0;
    for (size_t i = pos; i < pos + count; ++i) {
        if (!IsDigit(text[i]))
            return false;
        value = value * 10 + (text[i] - '0');
    }
    return true;
}

} // namespace

uint8_t ReadByteFrom(TStream &stream)
{
    // Starts at 0, so any byte the read does not fill stays 0 instead of holding garbage.
    uint8_t value = 0;
    stream.Read(&value, 1);
    return value;
}

uint16_t ReadWordFrom(TStream &stream)
{
    uint8_t bytes[2] = {0, 0};
    stream.Read(bytes, 2);
    return LoadU16LE(bytes);
}

uint32_t ReadDWordFrom(TStream &stream)
{
    uint8_t bytes[4] = {0, 0, 0, 0};
    stream.Read(bytes, 4);
    return LoadU32LE(bytes);
}

void WriteByteTo(TStream &stream, uint8_t value)
{
    stream.WriteBuffer(&value, 1);
}

void WriteWordTo(TStream &stream, uint16_t value)
{
    WriteU16LE(stream, value);
}

void WriteDWordTo(TStream &stream, uint32_t value)
{
    WriteU32LE(stream, value);
}

std::u16string Utf16FromBigEndian(std::u16string_view text)
{
    return SwapUnits(text);
}
std::u16string Utf16ToBigEndian(std::u16string_view text)
{
    return SwapUnits(text);
}
// Little-endian text is kept unit for unit; only the big-endian variants swap.
std::u16string Utf16FromLittleEndian(std::u16string_view text)
{
    return std::u16string(text);
}
std::u16string Utf16ToLittleEndian(std::u16string_view text)
{
    return std::u16string(text);
}

bool CompareIntegerText(const std::string &AValue1, const std::string &AValue2)
{
    int64_t a = 0;
    int64_t b = 0;
    // Both sides must parse as 64-bit integers after trimming, so " 3" matches "03", while any
    // non-numeric text never matches.
    return TryStrToInt64(Trim(AValue1), a) && TryStrToInt64(Trim(AValue2), b) && a == b;
}

bool CompareTextIgnoreCase(const std::string &AValue1, const std::string &AValue2)
{
    return EqualIgnoringAsciiCase(AValue1, AValue2);
}

// The list holds items joined by LookupItemSeparator, each made of a code, LookupKeySeparator and
// a text. Direction 0 compares codes with the key and yields the text; direction 1 compares texts
// and yields the trimmed code.
bool ScanLookupList(const std::string &key, const std::string &list, TLookupCompareFunc compare, int direction,
                    std::string &result)
{
    std::string code;
    std::string text;
    bool haveItem = false;
    const auto itemMatches = [&] {
        if (direction == 0 && compare(code, key)) {
            result = text;
            return true;
        }
        if (direction == 1 && compare(text, key)) {
            result = std::string(Trim(code));
            return true;
        }
        return false;
    };
    size_t start = 0;
    // The bound is <= so that the final piece, which ends at the list's end, is read too; start
    // then becomes size + 1 and the loop ends. An empty list gives no item and false.
    while (start <= list.size()) {
        size_t end = list.find(LookupItemSeparator, start);
        if (end == std::string::npos)
            end = list.size();
        const std::string_view piece(list.data() + start, end - start);
        start = end + 1;
        // Empty pieces, such as those between doubled separators, are skipped.
        if (piece.empty())
            continue;
        // A piece with no key separator continues the previous item's text, with the separator put
        // back, so texts may contain it. For that reason an item is only tested once the next real
        // item begins, or after the loop.
        if (haveItem && piece.find(LookupKeySeparator) == std::string_view::npos) {
            text += LookupItemSeparator;
            text += piece;
            continue;
        }
        if (haveItem && itemMatches())
            return true;
        code.clear();
        text.clear();
        bool readingCode = true;
        // Everything before the first key separator is the code. Each later key separator restarts
        // the text, so "1=a=b" gives code "1" and text "b" (with "=" as the key separator).
        for (char c : piece) {
            if (c == LookupKeySeparator) {
                readingCode = false;
                text.clear();
            } else {
                (readingCode ? code : text) += c;
            }
        }
        haveItem = true;
    }
    return haveItem && itemMatches();
}

std::string LookupText(const std::string &code, const std::string &list, TLookupCompareFunc compare)
{
    std::string text;
    // An unmatched code comes back unchanged, so a caller can always show the result.
    return ScanLookupList(code, list, compare, 0, text) ? text : code;
}

std::string LookupCode(const std::string &text, const std::string &list, TLookupCompareFunc compare)
{
    std::string code;
    return ScanLookupList(text, list, compare, 1, code) ? code : std::string();
}

std::vector<std::string> SplitText(const std::string &text, const std::string &separator)
{
    std::vector<std::string> parts;
    // Empty text gives no parts. Otherwise every separator yields a part, so "a,,b," split on ","
    // gives "a", "", "b" and "".
    if (text.empty())
        return parts;
    if (separator.empty())
        return {text};
    size_t start = 0;
    for (;;) {
        const size_t found = text.find(separator, start);
        if (found == std::string::npos)
            break;
        parts.push_back(text.substr(start, found - start));
        start = found + separator.size();
    }
    parts.push_back(text.substr(start));
    return parts;
}

int CountChar(char c, const std::string &text)
{
    int count = 0;
    for (char t : text)
        count += t == c;
    return count;
}

std::string SplitIntoWords(const std::string &name)
{
    // Inserts a space before an upper-case letter or "/" unless both neighbours are capital-like,
    // which keeps acronyms whole: "ISOSpeed" becomes "ISO Speed" and "GPSVersionID" becomes "GPS
    // Version ID". Existing spaces suppress insertion on either side.
    if (name.size() <= 2)
        return name;
    const auto capitalLike = [](char c) { return IsUpper(c) || c == '/' || c == '\0'; };
    std::string result(1, name[0]);
    for (size_t i = 1; i < name.size(); ++i) {
        const char c = name[i];
        const char p = name[i - 1];
        const char n = i + 1 < name.size() ? name[i + 1] : '\0';
        const bool startsWord =
            (IsUpper(c) || c == '/') && !(capitalLike(p) && capitalLike(n)) && c != ' ' && p != ' ' && n != ' ';
        if (startsWord)
            result += ' ';
        result += c;
    }
    return result;
}

std::string LeadingAlphaNumeric(const std::string &text)
{
    size_t n = 0;
    while (n < text.size() && (IsLetter(text[n]) || IsDigit(text[n])))
        ++n;
    return text.substr(0, n);
}

std::string LettersOnly(const std::string &text)
{
    std::string letters;
    for (char c : text)
        if (IsLetter(c))
            letters += c;
    return letters;
}

std::string DigitsOnly(const std::string &text)
{
    std::string digits;
    for (char c : text)
        if (IsDigit(c))
            digits += c;
    return digits;
}

int64_t PosInBytes(const std::string &text, const std::vector<uint8_t> &bytes)
{
    // Compares characters as bytes. It returns the offset of the first match, or -1 when either
    // side is empty or nothing matches.
    if (text.empty() || bytes.empty() || text.size() > bytes.size())
        return -1;
    for (size_t i = 0; i + text.size() <= bytes.size(); ++i)
        if (std::equal(text.begin(), text.end(), bytes.begin() + static_cast<std::ptrdiff_t>(i),
                       [](char c, uint8_t b) { return static_cast<uint8_t>(c) == b; }))
            return static_cast<int64_t>(i);
    return -1;
}

TExifRational FloatToRational(double value, double precision)
{
    constexpr double MaxInt32 = 2147483647.0;
    constexpr double SmallestFraction = 4.656612873077393E-10;      // 2^-31
    constexpr double HalfSmallestFraction = 2.3283064365386963E-10; // 2^-32
    // NaN maps to 1/0, the same value StrToRational gives for unreadable text.
    if (std::isnan(value))
        return {1, 0};
    CheckIntegerRange(value);

    precision = std::fabs(precision);
    // The precision is raised to about 16 significant digits of the value, since asking for more
    // than a double holds would never converge. It is also kept at least 2^-31.
    if (std::fabs(value) / precision > 1E15)
        precision = std::fabs(value) / 1E16;
    if (precision < SmallestFraction)
        precision = SmallestFraction;

    // Values too small for any 32-bit fraction round to 0/1 below 2^-32, and otherwise to
    // ±1/2147483647.
    if (std::fabs(value) <= SmallestFraction) {
        if (std::fabs(value) < HalfSmallestFraction)
            return {0, 1};
        return {value > 0 ? 1 : -1, 2147483647};
    }

    // Convergents of the continued fraction, in 64 bits so that a term past the
    // 32-bit range is seen (in either sign) before it is taken.
    int64_t h1 = 1, h0 = 0, k1 = 0, k0 = 1;
    double x = value;
    auto a = static_cast<int64_t>(std::floor(x));
    // The loop stops when a convergent would leave the 32-bit range, when it is within precision,
    // or when the next term would overflow. For 0.5 it produces 0/1 and then 1/2. For -0.5 the
    // floor gives -1, producing -1/1 and then -1/2, so the denominator stays positive.
    for (;;) {
        const int64_t h = a * h1 + h0;
        const int64_t k = a * k1 + k0;
        if (!FitsInt32(h) || !FitsInt32(k))
            break;
        h0 = h1;
        h1 = h;
        k0 = k1;
        k1 = k;
        if (std::fabs(static_cast<double>(h1) / static_cast<double>(k1) - value) < precision)
            break;
        // A remainder of almost 0 becomes 1E30, which the range test right after turns into a
        // stop.
        x = std::fabs(x - static_cast<double>(a)) < 1E-30 ? 1E30 : 1 / (x - static_cast<double>(a));
        if (std::fabs(static_cast<double>(h1) * x + static_cast<double>(h0)) > MaxInt32 ||
            std::fabs(static_cast<double>(k1) * x + static_cast<double>(k0)) > MaxInt32 || x > MaxInt32)
            break;
        a = static_cast<int64_t>(std::floor(x));
    }
    return {static_cast<int32_t>(h1), static_cast<int32_t>(k1)};
}

bool TryStrToRational(const std::string &text, TExifRational &rational)
{
    // Text without "/" is read as an integer n and gives n/1. With "/", both trimmed sides must be
    // non-empty integers; a denominator of 0 is accepted.
    if (text.empty())
        return false;
    const size_t slash = text.find('/');
    if (slash == std::string::npos) {
        int32_t numerator = 0;
        if (!TryStrToInt(Trim(text), numerator))
            return false;
        rational = {numerator, 1};
        return true;
    }
    const std::string_view numeratorText = Trim(std::string_view(text).substr(0, slash));
    const std::string_view denominatorText = Trim(std::string_view(text).substr(slash + 1));
    int32_t numerator = 0;
    int32_t denominator = 0;
    if (numeratorText.empty() || denominatorText.empty() || !TryStrToInt(numeratorText, numerator) ||
        !TryStrToInt(denominatorText, denominator))
        return false;
    rational = {numerator, denominator};
    return true;
}

TExifRational StrToRational(const std::string &text)
{
    TExifRational rational;
    if (!TryStrToRational(text, rational))
        return {1, 0};
    return rational;
}

bool InIntegerRange(double value)
{
    // Written as a negation, so NaN counts as in range.
    return !(value < -2147483648.0 || value > 2147483647.0);
}

void CheckIntegerRange(double value)
{
    if (!InIntegerRange(value))
        throw ERangeError("Range check error.");
}

// Euclid's algorithm, recursing until one side is 0 or divides the other: (12, 18) goes to (18,
// 12), then (12, 6), then (6, 0), giving 6.
int64_t GCD(int64_t a, int64_t b)
{
    if (a == 0)
        return b < 0 ? -b : b;
    if (b == 0)
        return a < 0 ? -a : a;
    if (b % a == 0)
        return a;
    return GCD(b, a % b);
}

void SplitGps(double value, double &degrees, double &minutes, double &seconds)
{
    // The sign is dropped: 12.5125 splits into 12 degrees, 30 minutes and about 45 seconds.
    value = std::fabs(value);
    degrees = std::trunc(value);
    const double allMinutes = (value - degrees) * 60;
    minutes = std::trunc(allMinutes);
    seconds = (allMinutes - minutes) * 60;
}

void SplitGpsDegMin(double value, double &degrees, double &minutes)
{
    value = std::fabs(value);
    degrees = std::trunc(value);
    minutes = (value - degrees) * 60;
}

bool TryStrToGps(const std::string &text, double &degrees)
{
    // Takes up to three runs of number characters as degrees, minutes and seconds, reading "," as
    // a decimal point: "12° 30' 45"" gives 12.5125. Text with no number returns true and leaves
    // NaN.
    const auto numberChar = [](char c) { return IsDigit(c) || c == '+' || c == ',' || c == '-' || c == '.'; };
    degrees = std::numeric_limits<double>::quiet_NaN();
    double fields[3] = {0, 0, 0};
    int found = 0;
    size_t i = 0;
    while (found < 3) {
        while (i < text.size() && !numberChar(text[i]))
            ++i;
        if (i == text.size())
            break;
        std::string run;
        for (; i < text.size() && numberChar(text[i]); ++i)
            run += text[i] == ',' ? '.' : text[i];
        if (!TryStrToFloat(run, fields[found]))
            return false;
        ++found;
    }
    if (found == 0)
        return true;
    const double deg = fields[0], min = fields[1], sec = fields[2];
    if (min < 0 || sec < 0)
        return false;
    // Only the last non-zero field may have a fraction. Minutes and seconds must lie in 0 to under
    // 60.
    const auto hasPositiveFraction = [](double v) { return v - std::trunc(v) > 0; };
    if (sec != 0 && (hasPositiveFraction(deg) || hasPositiveFraction(min)))
        return false;
    if (sec == 0 && min != 0 && hasPositiveFraction(deg))
        return false;
    if (min >= 60 || sec >= 60)
        return false;
    degrees = std::fabs(deg) + min / 60 + sec / 3600;
    return true;
}

bool GetJpegImageSize(TStream &stream, int &width, int &height)
{
    StreamPositionGuard restore(stream);
    width = 0;
    height = 0;
    uint8_t head[4];
    // The stream must start with the JPEG start-of-image marker FF D8; on any failure width and
    // height stay 0.
    if (stream.Read(head, 2) != 2 || head[0] != 0xFF || head[1] != 0xD8)
        return false;
    bool segmentHeadOk = true;
    while (stream.Position() < stream.Size() && segmentHeadOk) {
        if (stream.Read(head, 4) != 4)
            return false;
        // The segment length counts its own two bytes, so the next segment begins at the length
        // field plus the length.
        const int64_t lengthPosition = stream.Position() - 2;
        const uint16_t length = LoadU16BE(head + 2);
        segmentHeadOk = head[0] == 0xFF;
        const uint8_t marker = head[1];
        // A start-of-frame segment (C0 to C3) holds a precision byte, then the height and width as
        // big-endian words.
        if (marker >= 0xC0 && marker <= 0xC3 && length > 3) {
            ReadByteFrom(stream);
            uint8_t size[4] = {0, 0, 0, 0};
            stream.Read(size, 4);
            height = LoadU16BE(size);
            width = LoadU16BE(size + 2);
            return true;
        }
        // Reaching the end-of-image marker without a frame header means there is no size. A
        // segment whose head does not begin with FF ends the loop after the jump.
        if (marker == 0xD9)
            return false;
        stream.SetPosition(lengthPosition + length);
    }
    return false;
}

void ScaleJpegImage(TStream &source, TStream &target, int size)
{
    // The scaled bytes are written at the target's current position.
    const std::vector<uint8_t> scaled = ScaleJpegBytes(source.ReadAll(), size);
    target.WriteBuffer(scaled.data(), static_cast<int64_t>(scaled.size()));
}

TDateTime IptcDateStrToDate(const std::string &text)
{
    // Expects "yyyymmdd"; characters past the eighth are ignored. Non-digits or an impossible date
    // give 0.
    int year = 0, month = 0, day = 0;
    TDateTime date = 0;
    if (text.size() < 8 || !FixedDigits(text, 0, 4, year) || !FixedDigits(text, 4, 2, month) ||
        !FixedDigits(text, 6, 2, day) || !TryEncodeDate(year, month, day, date))
        return 0;
    return date;
}

TDateTime IptcTimeStrToTime(const std::string &text)
{
    // Expects "hhnnss"; characters past the sixth are ignored, and invalid fields give 0.
    int hour = 0, minute = 0, second = 0;
    TDateTime time = 0;
    if (text.size() < 6 || !FixedDigits(text, 0, 2, hour) || !FixedDigits(text, 2, 2, minute) ||
        !FixedDigits(text, 4, 2, second) || !TryEncodeTime(hour, minute, second, 0, time))
        return 0;
    return time;
}

std::string LocalTimeZoneText()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    // tm_gmtoff is in seconds east of UTC, so an offset of -330 minutes becomes "-0530".
    const long offsetMinutes = local.tm_gmtoff / 60;
    const long magnitude = offsetMinutes < 0 ? -offsetMinutes : offsetMinutes;
    return (offsetMinutes < 0 ? "-" : "+") + Format("%.2d%.2d", {magnitude / 60, magnitude % 60});
}
