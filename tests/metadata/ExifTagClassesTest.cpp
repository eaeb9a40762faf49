/*
 * Tests for the EXIF tag classes that turn raw tag bytes into display text and back: version
 * numbers, component order, date/times, GPS positions, exposure, shutter speed and aperture
 * values, user comments, Windows XP texts and maker-note tags. Each case builds a tag from a
 * `Definition` plus raw bytes or a typed setter. It then checks `GetAsString`, the raw bytes
 * written back, and `Count`. The `TEST_P` cases run once for each parameter `RUN_IN_EVERY_LOCALE`
 * supplies, so the results must not depend on the locale. The last test installs a Qt translator
 * to check that lookup lists keep the text read while it was installed.
 */
#include "Exceptions.h"
#include "PerLocale.h"
#include "TagTestSupport.h"
#include "fpeExifData.h"
#include "fpestrconsts.h"

#include <QCoreApplication>
#include <cmath>
#include <limits>
#include <tuple>

namespace {

class ExifTagClasses : public LocaleIndependent {};
RUN_IN_EVERY_LOCALE(ExifTagClasses);

// Argument 0 is whole degrees, 1 whole minutes and 2 seconds with three decimals, so the rationals
// 48/1, 51/1, 2412/100 show as 48° 51' 24.120".
const std::string GpsPositionFormat = "%0:.0f° %1:.0f' %2:.3f\"";

TEST_P(ExifTagClasses, VersionTags)
{
    // A `ttUInt8` tag holds each digit as a number byte, while a `ttBinary` one holds the ASCII
    // characters; both show as the same four-digit text.
    EXPECT_EQ(TagWithData<TVersionTag>(Definition("GPSVersionID", ttUInt8, 4), {2, 3, 0, 0})->GetAsString(), "2300");
    EXPECT_EQ(TagWithData<TVersionTag>(Definition("ExifVersion", ttBinary, 4), Bytes("0230"))->GetAsString(), "0230");
    TVersionTag bytes(Definition("GPSVersionID", ttUInt8, 4), {});
    bytes.SetAsString("2201");
    EXPECT_EQ(bytes.RawData(), (std::vector<uint8_t>{2, 2, 0, 1}));
    TVersionTag characters(Definition("ExifVersion", ttBinary, 4), {});
    characters.SetAsString("0231");
    EXPECT_EQ(characters.RawData(), Bytes("0231"));
    EXPECT_EQ(characters.Count(), 4);
}

TEST_P(ExifTagClasses, ComponentsConfiguration)
{
    const TTagDef definition = Definition("ComponentsConfiguration", ttBinary, 4);
    // Bytes 1 to 6 stand for Y, Cb, Cr, R, G, B. A 0 ends the list, so the trailing 1 in the
    // second case is ignored, and the unknown 9 in the third is skipped, leaving "Y".
    EXPECT_EQ(TagWithData<TComponentsConfigTag>(definition, {1, 2, 3, 0})->GetAsString(), "YCbCr");
    EXPECT_EQ(TagWithData<TComponentsConfigTag>(definition, {4, 5, 6, 0, 1})->GetAsString(), "RGB");
    EXPECT_EQ(TagWithData<TComponentsConfigTag>(definition, {9, 1})->GetAsString(), "Y");

    // Parsing ignores spaces and the unknown letter Q. Components past the fourth are dropped, so
    // "YYYYY" writes four 1s. Positions not reached are expected to still hold 9, the value each
    // tag starts with.
    const std::pair<std::string, std::vector<uint8_t>> cases[] = {
        {"YCbCr", {1, 2, 3, 9}},  {"RGB", {4, 5, 6, 9}},   {"Cr Y", {3, 1, 9, 9}},
        {"Y Q Cb", {1, 2, 9, 9}}, {"YYYYY", {1, 1, 1, 1}},
    };
    for (const auto &[text, bytes] : cases) {
        const auto tag = TagWithData<TComponentsConfigTag>(definition, {9, 9, 9, 9});
        tag->SetAsString(text);
        EXPECT_EQ(tag->RawData(), bytes) << text;
        EXPECT_EQ(tag->Count(), 4);
    }
}

TEST_P(ExifTagClasses, DateTimes)
{
    const TTagDef definition = Definition("DateTimeOriginal", ttString, 20);
    // EXIF stores "YYYY:MM:DD HH:MM:SS" plus a terminating NUL, 20 bytes in all, and the text
    // shows with dashes in the date part.
    const auto tag = TagWithData<TDateTimeTag>(definition, Bytes(std::string("2023:07:14 18:05:09\0", 20)));
    EXPECT_EQ(tag->DateTimeValue(), EncodeDate(2023, 7, 14) + EncodeTime(18, 5, 9, 0));
    EXPECT_EQ(tag->GetAsString(), "2023-07-14 18:05:09");

    // A date without a time part still yields the date at midnight.
    EXPECT_EQ(TagWithData<TDateTimeTag>(definition, Bytes("2023:07:14"))->DateTimeValue(), EncodeDate(2023, 7, 14));
    // An all-zero date gives `DateTimeValue` 0 but still shows its digits instead of an empty
    // text.
    const auto zero = TagWithData<TDateTimeTag>(definition, Bytes("0000:00:00 00:00:00"));
    EXPECT_EQ(zero->DateTimeValue(), 0);
    EXPECT_EQ(zero->GetAsString(), "0000-00-00 00:00:00");
    // Each case reads as 0: a day that does not exist, a missing seconds field, hour 25, and
    // blanks in place of digits.
    for (const char *text : {"2023:02:30 00:00:00", "2023:07:14 18:05", "2023:07:14 25:00:00", "    :  :     :  :  "})
        EXPECT_EQ(TagWithData<TDateTimeTag>(definition, Bytes(text))->DateTimeValue(), 0) << text;

    tag->SetAsString("2024-02-29 23:59:59");
    EXPECT_EQ(tag->RawData(), Bytes(std::string("2024:02:29 23:59:59\0", 20)));
    EXPECT_EQ(tag->Count(), 20);
    // Adding 1 h 1 min 1 s to 23:59:59 gives 25:01:00, which rolls to 01:01:00 on the next day.
    // The extra day then lands on 2024-03-02, since 2024 is a leap year.
    tag->AdjustDateTime(1, 1, 1, 1);
    EXPECT_EQ(tag->GetAsString(), "2024-03-02 01:01:00");
    // From 01:01:00, minus one hour gives 00:01:00 and minus 61 seconds crosses midnight back to
    // the previous day at 23:59:59.
    tag->AdjustDateTime(0, -1, 0, -61);
    EXPECT_EQ(tag->GetAsString(), "2024-03-01 23:59:59");
    // Text in a layout other than the definition's format raises `EConvertError` instead of being
    // stored as zero.
    EXPECT_THROW(tag->SetAsString("29.02.2024"), EConvertError);

    // Moves keep to the time line across 1899-12-30 as anywhere else.
    const std::tuple<const char *, int, int, int, int, const char *> moves[] = {
        {"1850-06-15 10:00:00", 1, 1, 0, 0, "1850-06-16 11:00:00"},
        {"1850-06-15 00:00:00", 0, 0, 0, -1, "1850-06-14 23:59:59"},
        {"1899-12-29 23:00:00", 0, 2, 0, 0, "1899-12-30 01:00:00"},
        {"1899-12-30 01:00:00", 0, -2, 0, 0, "1899-12-29 23:00:00"},
        {"1899-12-31 12:00:00", -2, 0, 0, 0, "1899-12-29 12:00:00"},
        {"1899-12-29 12:00:00", 0, 0, 1440, 0, "1899-12-30 12:00:00"},
    };
    // Setting `from` each round replaces whatever the previous round left in the tag.
    for (const auto &[from, days, hours, minutes, seconds, expected] : moves) {
        tag->SetAsString(from);
        tag->AdjustDateTime(days, hours, minutes, seconds);
        EXPECT_EQ(tag->GetAsString(), expected) << from;
    }

    TTagDef german = definition;
    // `FormatString` governs both parsing and display. The stored bytes keep the EXIF layout, with
    // time 00:00:00 for a date-only text.
    german.FormatString = "dd.mm.yyyy";
    TDateTimeTag customFormat(german, {});
    customFormat.SetAsString("15.08.2023");
    EXPECT_EQ(customFormat.RawData(), Bytes(std::string("2023:08:15 00:00:00\0", 20)));
    EXPECT_EQ(customFormat.GetAsString(), "15.08.2023");
}

TEST_P(ExifTagClasses, GpsPositions)
{
    TGPSPositionTag tag(Definition("GPSLatitude", ttURational, 3, GpsPositionFormat), {});
    tag.SetAsRationalArray({{48, 1}, {51, 1}, {2412, 100}});
    EXPECT_EQ(tag.GetAsString(), "48° 51' 24.120\"");
    // 48 + 51/60 + 24.12/3600 = 48 + 0.85 + 0.0067 = 48.8567 decimal degrees.
    EXPECT_NEAR(tag.GetAsFloat(), 48.8567, 1E-12);

    // -2.5 is stored as 2°, 30', 0"; the array carries no sign.
    tag.SetAsFloat(-2.5);
    EXPECT_EQ(tag.GetAsRationalArray(), (TExifRationalArray{{2, 1}, {30, 1}, {0, 1}}));
    tag.SetAsString("48° 51' 24.12\"");
    EXPECT_EQ(tag.GetAsString(), "48° 51' 24.120\"");
    // Two numbers without degree, minute and second marks are rejected with a message that quotes
    // the input.
    EXPECT_EQ(MessageOf([&] { tag.SetAsString("10 75"); }), "\"10 75\" is not a valid GPS position string.");
    // An empty string leaves the previous position in place instead of clearing it.
    tag.SetAsString("");
    EXPECT_EQ(tag.GetAsString(), "48° 51' 24.120\"");

    // Argument 3 is minutes with the seconds folded in (51 + 24.12/60 = 51.402), and argument 4 is
    // decimal degrees.
    TGPSPositionTag all(Definition("P", ttURational, 3, "%3:.4f|%4:.5f"), {});
    all.SetAsRationalArray({{48, 1}, {51, 1}, {2412, 100}});
    EXPECT_EQ(all.GetAsString(), "51.4020|48.85670");

    // Shorter data counts the missing parts as 0; no data has no value.
    TGPSPositionTag shorter(Definition("P", ttURational, 3, GpsPositionFormat), {});
    shorter.SetAsRationalArray({{48, 1}, {30, 1}});
    EXPECT_EQ(shorter.GetAsFloat(), 48.5);
    EXPECT_EQ(shorter.GetAsString(), "48° 30' 0.000\"");
    TGPSPositionTag none(Definition("P", ttURational, 3, GpsPositionFormat), {});
    // With no rationals at all, the float value is NaN and the text is empty.
    EXPECT_TRUE(std::isnan(none.GetAsFloat()));
    EXPECT_EQ(none.GetAsString(), "");
    TGPSPositionTag noFormat(Definition("P", ttURational, 3), {});
    noFormat.SetAsRationalArray({{48, 1}, {51, 1}, {2412, 100}});
    // Without a format, each rational is shown as a decimal and the values are joined by commas.
    EXPECT_EQ(noFormat.GetAsString(), "48,51,24.12");
}

TEST_P(ExifTagClasses, ExposureTimes)
{
    // Times below one second show as 1 over the rounded reciprocal, so 8/10 gives 1/1.25, which
    // rounds to "1/1s". A zero numerator means "(manual)" and a zero denominator gives no text.
    const std::pair<TExifRational, std::string> cases[] = {
        {{1, 200}, "1/200s"}, {{1, 250}, "1/250s"}, {{8, 10}, "1/1s"}, {{0, 1}, "(manual)"},
        {{25, 10}, "2.5s"},   {{15, 1}, "15s"},     {{1, 0}, ""},
    };
    for (const auto &[value, expected] : cases) {
        TExposureTimeTag tag(Definition("ExposureTime", ttURational), {});
        tag.SetAsRational(value);
        EXPECT_EQ(tag.GetAsString(), expected) << value.Numerator << "/" << value.Denominator;
    }

    // Before the semicolon is the format for times below one second, filled with the reciprocal;
    // after it is the format for longer times, filled with the seconds.
    TExposureTimeTag formatted(Definition("ExposureTime", ttURational, 1, "1/%.0f;%.1f sec"), {});
    formatted.SetAsRational({1, 250});
    EXPECT_EQ(formatted.GetAsString(), "1/250");
    formatted.SetAsRational({5, 2});
    EXPECT_EQ(formatted.GetAsString(), "2.5 sec");

    TExposureTimeTag tag(Definition("ExposureTime", ttURational), {});
    tag.SetAsString("1/250 s");
    EXPECT_EQ(tag.GetAsRational(), (TExifRational{1, 250}));
    // A comma is accepted as the decimal mark, and 0.5 is stored as 1/2.
    tag.SetAsString("0,5s");
    EXPECT_EQ(tag.GetAsRational(), (TExifRational{1, 2}));
    // "none" stores the value that displays as "(manual)".
    tag.SetAsString("none");
    EXPECT_EQ(tag.GetAsString(), "(manual)");
    // A fraction missing its denominator raises `EConvertError`.
    EXPECT_THROW(tag.SetAsString("1/"), EConvertError);
}

TEST_P(ExifTagClasses, ShutterSpeedShowsTheExposureTime)
{
    TShutterSpeedTag tag(Definition("ShutterSpeedValue", ttSRational), {});
    // The stored value is the APEX time value, 7.643856. The exposure is 2^-7.643856 s, which is
    // 1/200 s, and that is also what `GetAsFloat` returns.
    tag.TFloatTag::SetRational(0, {7643856, 1000000});
    EXPECT_EQ(tag.GetAsString(), "1/200s");
    EXPECT_NEAR(tag.GetAsFloat(), 0.005, 1E-9);

    // Setting an exposure of 1/250 s must store its time value, log2(250) ≈ 7.9658, as the
    // rational read back below.
    tag.SetAsFloat(1.0 / 250);
    EXPECT_NEAR(
        std::log2(250.0),
        [&] {
            TExifRational stored;
            tag.TFloatTag::GetRational(0, stored);
            return static_cast<double>(stored.Numerator) / stored.Denominator;
        }(),
        1E-8);
    EXPECT_EQ(tag.GetAsString(), "1/250s");
    tag.SetAsString("1/60");
    EXPECT_EQ(tag.GetAsString(), "1/60s");

    // The numerator bytes 00 00 00 80 over a denominator of 1 are expected to show as "(manual)".
    const auto manual = TagWithData<TShutterSpeedTag>(Definition("ShutterSpeedValue", ttSRational),
                                                      {0x00, 0x00, 0x00, 0x80, 1, 0, 0, 0});
    EXPECT_EQ(manual->GetAsString(), "(manual)");
    // 2^100 seconds fit no rational: shown as no value, never raised.
    TShutterSpeedTag huge(Definition("ShutterSpeedValue", ttSRational), {});
    // A time value of -100 means an exposure of 2^100 seconds.
    huge.TFloatTag::SetRational(0, {-100, 1});
    EXPECT_EQ(huge.GetAsString(), "");
}

TEST_P(ExifTagClasses, ApertureShowsTheFNumber)
{
    TApertureTag tag(Definition("ApertureValue", ttURational, 1, "F/%2:.1f"), {});
    // The aperture value 5 means an f-number of 2^(5/2) ≈ 5.657, shown with one decimal as
    // "F/5.7". `GetAsFloat` returns the f-number, not the stored APEX value.
    tag.TFloatTag::SetRational(0, {5, 1});
    EXPECT_EQ(tag.GetAsString(), "F/5.7");
    EXPECT_NEAR(tag.GetAsFloat(), std::pow(2.0, 2.5), 1E-12);
    tag.SetAsFloat(5.6);
    EXPECT_EQ(tag.GetAsString(), "F/5.6");
    EXPECT_NEAR(tag.GetAsFloat(), 5.6, 1E-6);

    TApertureTag huge(Definition("ApertureValue", ttURational, 1, "F/%2:.1f"), {});
    // An aperture value of 200 means an f-number of 2^100, which is shown as "undef".
    huge.TFloatTag::SetRational(0, {200, 1});
    EXPECT_EQ(huge.GetAsString(), "undef");
}

TEST_P(ExifTagClasses, UserComments)
{
    const TTagDef definition = Definition("UserComment", ttBinary);
    const std::string zeros(8, '\0');
    struct Case {
        std::string bytes;
        bool bigEndian;
        std::string expected;
    };
    // The first eight bytes name the encoding. With eight NULs the text is read byte by byte (0xE9
    // becomes é) and trailing NULs are dropped. "UNICODE" reads UTF-16 in the byte order the tag
    // options give, and a lone odd byte at the end is ignored. An unpaired surrogate becomes
    // U+FFFD. An unknown header, or data shorter than a header, gives an empty text.
    const Case cases[] = {
        {zeros + std::string("abc\0\0", 5), false, "abc"},
        {zeros + "caf\xE9", false, "café"},
        {std::string("ASCII\0\0\0Hello\0", 14), false, "Hello"},
        {std::string("UNICODE\0H\0\xE9\0", 12), false, "Hé"},
        {std::string("UNICODE\0\0H\0\xE9\0", 13), true, "Hé"},
        {std::string("UNICODE\0=\xD8", 10), false, "\uFFFD"},
        {"XYZ12345text", false, ""},
        {"ASC", false, ""},
    };
    for (const Case &c : cases) {
        const TTagOptions options = c.bigEndian ? TTagOptions{toBigEndian} : TTagOptions{};
        EXPECT_EQ(TagWithData<TUserCommentTag>(definition, Bytes(c.bytes), options)->GetAsString(), c.expected)
            << c.bytes;
    }
    const auto jis = TagWithData<TUserCommentTag>(definition, Bytes(std::string("JIS\0\0\0\0\0text", 12)));
    // A JIS header raises an error carrying this message instead of returning text.
    EXPECT_EQ(MessageOf([&] { jis->GetAsString(); }), "JIS-encoded user comment is not supported.");

    TUserCommentTag tag(definition, {});
    // Pure ASCII text is written with the "ASCII" header and no terminating NUL: 8 + 5 = 13 bytes.
    tag.SetAsString("Hello");
    EXPECT_EQ(tag.RawData(), Bytes(std::string("ASCII\0\0\0Hello", 13)));
    EXPECT_EQ(tag.Count(), 13);
    // Text outside ASCII is written with the "UNICODE" header as UTF-16 in the tag's byte order,
    // so the first byte after the header is 'G' when little-endian and 0 when big-endian.
    for (bool bigEndian : {false, true}) {
        TUserCommentTag unicode(definition, bigEndian ? TTagOptions{toBigEndian} : TTagOptions{});
        unicode.SetAsString("Grüße €");
        EXPECT_EQ(std::string(unicode.RawData().begin(), unicode.RawData().begin() + 8), std::string("UNICODE\0", 8));
        EXPECT_EQ(unicode.RawData()[8], bigEndian ? 0 : 'G');
        EXPECT_EQ(unicode.GetAsString(), "Grüße €");
    }
    // Setting an empty string removes the data entirely, header included.
    tag.SetAsString("");
    EXPECT_FALSE(tag.HasData());
    EXPECT_EQ(tag.Count(), 0);
}

TEST_P(ExifTagClasses, WindowsXPTexts)
{
    const TTagDef definition = Definition("XPTitle", ttBinary);
    // XP texts are UTF-16 little-endian. A trailing NUL pair is kept as a NUL character in the
    // result.
    EXPECT_EQ(TagWithData<TXPTag>(definition, {'H', 0, 'i', 0, 0, 0})->GetAsString(), std::string("Hi\0", 3));
    // `toBigEndian` does not change the reading here, and the odd last byte 'x' is dropped.
    EXPECT_EQ(TagWithData<TXPTag>(definition, {'H', 0, 'i', 0, 'x'}, {toBigEndian})->GetAsString(), "Hi");
    // The unpaired surrogate becomes U+FFFD, while the pair in the next case joins into one
    // character beyond the basic plane.
    EXPECT_EQ(TagWithData<TXPTag>(definition, {0x3D, 0xD8, 'A', 0})->GetAsString(), "\uFFFDA");
    EXPECT_EQ(TagWithData<TXPTag>(definition, {0x3D, 0xD8, 0x00, 0xDE})->GetAsString(), "\U0001F600");
}

TEST_P(ExifTagClasses, MakerNoteTags)
{
    // The arguments are the ID, the index, the name, the value, the lookup list, the description,
    // the type and the options. The big-endian option makes 300 come out as bytes 01 2C, and
    // "300:Fine" maps the value to its display text.
    TMakerNoteIntegerTag integer(0x927C0001, 3, "Quality", 300, "300:Fine", "", ttUInt16, {toBigEndian});
    EXPECT_EQ(integer.GetAsInteger(), 300);
    EXPECT_EQ(integer.RawData(), (std::vector<uint8_t>{0x01, 0x2C}));
    EXPECT_EQ(integer.GetAsString(), "Fine");
    EXPECT_EQ(integer.Index(), 3);
    EXPECT_EQ(integer.Group(), tgExifMakerNote);
    EXPECT_EQ(integer.Description(), "");
    // The constructor adds `toReadOnly` and `toVolatile` to the options it is given.
    EXPECT_EQ(integer.Options(), (TTagOptions{toBigEndian, toReadOnly, toVolatile}));
    EXPECT_EQ(MessageOf([] { TMakerNoteIntegerTag(1, 0, "X", 1, "", "", ttURational, {}); }),
              "Tag type not allowed for TMakerNoteIntegerTag");

    // The float 2.5 is stored as the rational 5/2. Argument 2 of the format fills "%2:.1fx".
    TMakerNoteFloatTag rational(0x927C0002, 4, "Zoom", "%2:.1fx", 2.5, ttURational, {});
    EXPECT_EQ(rational.GetAsRational(), (TExifRational{5, 2}));
    EXPECT_EQ(rational.GetAsString(), "2.5x");
    EXPECT_TRUE(rational.Volatile() && rational.ReadOnly());
    EXPECT_EQ(MessageOf([] { TMakerNoteFloatTag(1, 0, "X", "", 1, ttUInt16, {}); }),
              "Tag type not allowed for TMakerNoteFloatTag");

    TMakerNoteStringTag text(0x927C0003, 5, "Owner", Bytes("Canon"), 8, "", {});
    // The text is padded with NULs up to the count of 8; with a count of 3 it is cut to "Can".
    EXPECT_EQ(text.RawData(), (std::vector<uint8_t>{'C', 'a', 'n', 'o', 'n', 0, 0, 0}));
    EXPECT_EQ(text.GetAsString(), "Canon");
    EXPECT_EQ(text.TagType(), ttString);
    EXPECT_EQ(TMakerNoteStringTag(0x927C0003, 5, "Owner", Bytes("Canon"), 3, "", {}).GetAsString(), "Can");
}

// A catalogue that knows one text of the context the metadata texts use.
TEST(MetadataTexts, LookupListsFollowTheInstalledTranslation)
{
    // The catalogue maps the English flash lookup list to a German one. It is installed only while
    // the definition reads `rsflashlkup`, so the tag keeps the German list after removal, while a
    // later call returns English again.
    OneMetadataTranslation german("0:No flash,", "0:Kein Blitz,48:Aus, keine Blitzfunktion");
    QCoreApplication::installTranslator(&german);
    TTagDef definition = Definition("Flash", ttUInt16);
    definition.LookupList = fpestrconsts::rsflashlkup();
    QCoreApplication::removeTranslator(&german);
    TIntegerTag tag(definition, {});
    tag.SetAsInteger(48);
    EXPECT_EQ(tag.GetAsString(), "Aus, keine Blitzfunktion");
    EXPECT_EQ(fpestrconsts::rsflashlkup().substr(0, 10), "0:No flash");
}

} // namespace
