#pragma once

#include "DateTime.h"
#include "Streams.h"
#include "fpeGlobal.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Small stateless helpers shared by the metadata units.

// Single values in the order they are stored (little-endian); callers swap. A read
// that meets the end of the stream counts the missing bytes as 0 and raises nothing.
uint8_t ReadByteFrom(TStream &stream);
uint16_t ReadWordFrom(TStream &stream);
uint32_t ReadDWordFrom(TStream &stream);
void WriteByteTo(TStream &stream, uint8_t value);
void WriteWordTo(TStream &stream, uint16_t value);
void WriteDWordTo(TStream &stream, uint32_t value);

// UTF-16 code units between file byte order and the program's (little-endian) order.
std::u16string Utf16FromBigEndian(std::u16string_view text);
std::u16string Utf16ToBigEndian(std::u16string_view text);
std::u16string Utf16FromLittleEndian(std::u16string_view text);
std::u16string Utf16ToLittleEndian(std::u16string_view text);

// Lookup compare functions: both texts decimal integers of equal value (blanks
// around them ignored), or equal when ASCII letters are compared without case.
bool CompareIntegerText(const std::string &AValue1, const std::string &AValue2);
bool CompareTextIgnoreCase(const std::string &AValue1, const std::string &AValue2);

// Searches a "code:text,code:text" list: direction 0 finds the text of the code `key`,
// direction 1 the code of the text `key`. A comma-separated piece without ":" belongs
// to the text of the item before it, so texts may contain commas.
bool ScanLookupList(const std::string &key, const std::string &list, TLookupCompareFunc compare, int direction,
                    std::string &result);
// The text for a code, or the code itself when the list has none.
std::string LookupText(const std::string &code, const std::string &list, TLookupCompareFunc compare);
// The code for a text, or an empty text when the list has none.
std::string LookupCode(const std::string &text, const std::string &list, TLookupCompareFunc compare);

// Parts between the occurrences of `separator`; an empty text has no parts.
std::vector<std::string> SplitText(const std::string &text, const std::string &separator);
int CountChar(char c, const std::string &text);
// "ExposureTime" -> "Exposure Time", "GPSLatitude" -> "GPS Latitude"; runs of capitals stay together.
std::string SplitIntoWords(const std::string &name);
std::string LeadingAlphaNumeric(const std::string &text);
std::string LettersOnly(const std::string &text);
std::string DigitsOnly(const std::string &text);
// 0-based position of the text's bytes in `bytes`; -1 when absent or either is empty.
int64_t PosInBytes(const std::string &text, const std::vector<uint8_t> &bytes);

// The nearest fraction with 32-bit terms within `precision`; NaN gives 1/0 and values
// outside the 32-bit range raise ERangeError.
TExifRational FloatToRational(double value, double precision);
// "n/d" (blanks around the numbers allowed) or "n" (denominator 1).
bool TryStrToRational(const std::string &text, TExifRational &rational);
// 1/0 for text that is no rational.
TExifRational StrToRational(const std::string &text);
// Raises ERangeError "Range check error." outside -2147483648 .. 2147483647.
void CheckIntegerRange(double value);
bool InIntegerRange(double value);
int64_t GCD(int64_t a, int64_t b);

// Degrees, minutes and seconds of |value|.
void SplitGps(double value, double &degrees, double &minutes, double &seconds);
// Degrees and minutes with their fraction.
void SplitGpsDegMin(double value, double &degrees, double &minutes);
// Up to three numbers (degrees, minutes, seconds) in any surrounding text; only the
// last non-zero one may have a fraction. Text without numbers succeeds with NaN.
bool TryStrToGps(const std::string &text, double &degrees);

// Size from the first frame header (C0 to C3) of the JPEG at the stream's position;
// the position is left unchanged.
bool GetJpegImageSize(TStream &stream, int &width, int &height);
// Writes the JPEG of `source` to `target` scaled so that its longer side is `size` pixels.
void ScaleJpegImage(TStream &source, TStream &target, int size);

// IPTC "CCYYMMDD" and "HHMMSS" texts; 0 when the text is too short or names no valid date or time.
TDateTime IptcDateStrToDate(const std::string &text);
TDateTime IptcTimeStrToTime(const std::string &text);
// The local zone's offset from UTC now, "+HHMM" for zones ahead of UTC.
std::string LocalTimeZoneText();
