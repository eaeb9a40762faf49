/*
 * Checks the metadata helpers: little-endian stream reads and writes, UTF-16 byte-order
 * conversion, code lookup lists, text splitting, float-to-rational conversion, GPS and IPTC
 * parsing, local zone offset text, and JPEG size reading and scaling. TEST_P cases run once per
 * locale through the LocaleIndependent fixture, while plain TEST cases run once. ScopedTimeZone
 * sets TZ for the length of one case. The JPEG tests call ImageMagick's convert to make real files
 * and to read pixel colours back.
 */
#include "fpeUtils.h"
#include "DateTime.h"
#include "PerLocale.h"
#include "Streams.h"
#include "TestSupport.h"
#include "fpestrconsts.h"

#include <QTemporaryDir>
#include <cmath>
#include <cstdlib>
#include <ctime>

using namespace fpestrconsts;

namespace {

class MetadataUtilities : public LocaleIndependent {};
RUN_IN_EVERY_LOCALE(MetadataUtilities);

TEST(MetadataStreams, ShortReadsGiveZerosAndWritesAreLittleEndian)
{
    TMemoryStream stream({0x01, 0x02, 0x03});
    // Only three bytes remain, so the 32-bit read takes them little-endian with a zero top byte;
    // reads past the end then give 0 instead of failing.
    EXPECT_EQ(ReadDWordFrom(stream), 0x00030201u);
    EXPECT_EQ(ReadWordFrom(stream), 0u);
    EXPECT_EQ(ReadByteFrom(stream), 0u);

    TMemoryStream written;
    WriteByteTo(written, 0xAB);
    WriteWordTo(written, 0x1234);
    WriteDWordTo(written, 0x89ABCDEF);
    EXPECT_EQ(written.Bytes(), (std::vector<uint8_t>{0xAB, 0x34, 0x12, 0xEF, 0xCD, 0xAB, 0x89}));
    // Starting at position 1 skips the single byte, so the word and dword read back from where
    // each write began.
    written.SetPosition(1);
    EXPECT_EQ(ReadWordFrom(written), 0x1234u);
    EXPECT_EQ(ReadDWordFrom(written), 0x89ABCDEFu);
}

TEST(MetadataStreams, Utf16ByteOrderHelpers)
{
    const std::u16string bigEndianAB{0x4100, 0x4200};
    // Utf16FromBigEndian swaps the bytes of each unit, so 0x4100 becomes 'A'; the little-endian
    // forms are expected to leave units unchanged.
    EXPECT_EQ(Utf16FromBigEndian(bigEndianAB), u"AB");
    EXPECT_EQ(Utf16ToBigEndian(u"AB"), bigEndianAB);
    EXPECT_EQ(Utf16FromLittleEndian(u"AB"), u"AB");
    EXPECT_EQ(Utf16ToLittleEndian(u"AB"), u"AB");
}

TEST_P(MetadataUtilities, LookupTextFindsCodes)
{
    // Lists are code:text pairs joined by commas; a code that is not found returns the code
    // itself, as does an empty list.
    const std::string shortFlash = "0:No flash,1:Fired,5:Fired; return not detected";
    struct Case {
        std::string code;
        std::string list;
        std::string expected;
    };
    // CompareIntegerText lets list codes match after trimming blanks. Entries whose text holds a
    // comma, as for codes 20, 48 and 79, must come back whole and not be cut at the comma.
    const Case cases[] = {
        {"5", shortFlash, "Fired; return not detected"},
        {"6", shortFlash, "6"},
        {"0", shortFlash, "No flash"},
        {"25", rsflashlkup(), "Auto; fired"},
        {"29", rsflashlkup(), "Auto; fired; return not detected"},
        // Texts holding a comma show whole.
        {"20", rsflashlkup(), "Off; did not fire, return not detected"},
        {"48", rsflashlkup(), "Off, no flash function"},
        {"77", rsflashlkup(), "On; red-eye reduction, return not detected"},
        {"79", rsflashlkup(), "On, red-eye reduction, return detected"},
        {"80", rsflashlkup(), "Off; red-eye reduction"},
        {"95", rsflashlkup(), "Auto; fired; red-eye reduction, return detected"},
        {"7", rssensitivitytypelkup(), "Standard output sensitivity, recommended exposure index and ISO speed"},
        {"1", rssensitivitytypelkup(), "Standard Output Sensitivity"},
        // A blank after the comma does not hide a code.
        {"17", rslightsourcelkup(), "Standard light A"},
        {"18", rslightsourcelkup(), "Standard light B"},
        {"8", rsexposureprogramlkup(), "Landscape"},
        {"9", rsexposureprogramlkup(), "Bulb"},
        {"65535", rscompressionlkup(), "Pentax PEF Compressed"},
        {"5", "", "5"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(LookupText(c.code, c.list, CompareIntegerText), c.expected) << c.code;
    // With CompareTextIgnoreCase the codes are letters, so "s" finds the South entry, while an
    // unknown letter comes back unchanged.
    EXPECT_EQ(LookupText("s", rsgpslatitudereflkup(), CompareTextIgnoreCase), "South");
    EXPECT_EQ(LookupText("X", rsgpslatitudereflkup(), CompareTextIgnoreCase), "X");
}

TEST_P(MetadataUtilities, LookupCodeFindsTexts)
{
    const std::string list = "0:No flash,1:Fired";
    // LookupCode goes from text to code and, unlike LookupText, gives empty text when nothing
    // matches; it also finds texts that hold commas.
    EXPECT_EQ(LookupCode("fired", list, CompareTextIgnoreCase), "1");
    EXPECT_EQ(LookupCode("Maybe", list, CompareTextIgnoreCase), "");
    EXPECT_EQ(LookupCode("Off, no flash function", rsflashlkup(), CompareTextIgnoreCase), "48");
    EXPECT_EQ(LookupCode("Standard light B", rslightsourcelkup(), CompareTextIgnoreCase), "18");
    EXPECT_EQ(LookupCode("south", rsgpslatitudereflkup(), CompareTextIgnoreCase), "S");
}

TEST_P(MetadataUtilities, CompareFunctions)
{
    // Integer texts match around blanks but not with trailing letters, and two empty texts do not
    // match; accented letters are not folded, so É and é differ.
    EXPECT_TRUE(CompareIntegerText(" 18", "18"));
    EXPECT_TRUE(CompareIntegerText("-3", "-3 "));
    EXPECT_FALSE(CompareIntegerText("18", "18a"));
    EXPECT_FALSE(CompareIntegerText("", ""));
    EXPECT_TRUE(CompareTextIgnoreCase("ExposureTime", "exposuretime"));
    EXPECT_FALSE(CompareTextIgnoreCase("É", "é"));
}

TEST_P(MetadataUtilities, SplitText)
{
    // Empty text gives no parts, a trailing or leading separator gives an empty part, and a
    // two-character separator must match whole, so the single bar in "a|b" does not split.
    const std::tuple<std::string, std::string, std::vector<std::string>> cases[] = {
        {"", "|", {}},          {"%d", "|", {"%d"}},        {"a|b|", "|", {"a", "b", ""}},
        {"|a", "|", {"", "a"}}, {"a||b", "||", {"a", "b"}}, {"a|b", "||", {"a|b"}},
    };
    for (const auto &[text, separator, parts] : cases)
        EXPECT_EQ(SplitText(text, separator), parts) << text;
}

TEST_P(MetadataUtilities, TextHelpers)
{
    // A blank goes before a capital that starts a lower-case word, so an upper-case run stays
    // together except for its last letter: GPSLatitude gives GPS Latitude and XResolution gives X
    // Resolution. All-capital names and names that already have blanks stay as they are.
    const std::pair<std::string, std::string> words[] = {
        {"ExposureTime", "Exposure Time"},
        {"GPSLatitude", "GPS Latitude"},
        {"ISO", "ISO"},
        {"XResolution", "X Resolution"},
        {"FNumber", "F Number"},
        {"ShutterSpeedValue", "Shutter Speed Value"},
        {"WhiteBalance", "White Balance"},
        {"Make", "Make"},
        {"ID", "ID"},
        {"IPTC/NAA", "IPTC/NAA"},
        {"Already Split", "Already Split"},
    };
    for (const auto &[name, expected] : words)
        EXPECT_EQ(SplitIntoWords(name), expected);

    // CountChar counts every bar, the adjacent pair included; PosInBytes gives a zero-based index,
    // and -1 when the text is absent or the search text is empty.
    EXPECT_EQ(CountChar('|', "a|b||"), 3);
    EXPECT_EQ(LeadingAlphaNumeric("Exif2 rest"), "Exif2");
    EXPECT_EQ(LettersOnly("a1-b2"), "ab");
    EXPECT_EQ(DigitsOnly("a1-b2"), "12");
    const std::vector<uint8_t> bytes{'x', 'E', 'x', 'i', 'f', 0};
    EXPECT_EQ(PosInBytes("Exif", bytes), 1);
    EXPECT_EQ(PosInBytes("JFIF", bytes), -1);
    EXPECT_EQ(PosInBytes("", bytes), -1);
    EXPECT_EQ(PosInBytes("Exif", {}), -1);
}

TEST_P(MetadataUtilities, FloatToRational)
{
    struct Case {
        double value;
        TExifRational expected;
    };
    // Results stay within the 1E-9 tolerance: 0.333333333 accepts 1/3, pi gives 103993/33102, and
    // 1E-10 falls to 0/1. 3E-10 is above the tolerance, so it becomes 1 over the largest int32
    // denominator. NaN maps to 1/0, and -2147483648 fits as the int32 minimum.
    const Case cases[] = {
        {0.5, {1, 2}},
        {0.333333333, {1, 3}},
        {2.8, {14, 5}},
        {0.004, {1, 250}},
        {-0.75, {-3, 4}},
        {3.14159265358979, {103993, 33102}},
        {0, {0, 1}},
        {1E-10, {0, 1}},
        {3E-10, {1, 2147483647}},
        {-3E-10, {-1, 2147483647}},
        {std::nan(""), {1, 0}},
        {72, {72, 1}},
        {-2147483648.0, {-2147483647 - 1, 1}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(FloatToRational(c.value, 1E-9), c.expected) << c.value;
    try {
        // 3000000000 is beyond the int32 range, so ERangeError is raised with this exact message
        // instead of a wrapped numerator.
        FloatToRational(3000000000.0, 1E-9);
        FAIL() << "no range error";
    } catch (const ERangeError &e) {
        EXPECT_STREQ(e.what(), "Range check error.");
    }
    EXPECT_THROW(FloatToRational(-3000000000.0, 1E-9), ERangeError);
}

TEST_P(MetadataUtilities, FloatToRationalKeepsLargeNegativeValuesInRange)
{
    // Large magnitudes of either sign must keep a positive denominator, carry the sign in the
    // numerator, and stay within one millionth relative error.
    for (double value : {123456789.123456, 2000000000.7, 1234567.891, 98765.4321})
        for (double signedValue : {value, -value}) {
            const TExifRational r = FloatToRational(signedValue, 1E-9);
            ASSERT_GT(r.Denominator, 0) << signedValue;
            EXPECT_NEAR(static_cast<double>(r.Numerator) / r.Denominator, signedValue, 1E-6 * value)
                << signedValue << " -> " << r.Numerator << "/" << r.Denominator;
        }
}

TEST_P(MetadataUtilities, RationalTexts)
{
    TExifRational r;
    // Blanks around the parts are accepted and a lone integer gets denominator 1; decimals, a
    // missing side or a second slash fail, and StrToRational turns such a failure into 1/0.
    EXPECT_TRUE(TryStrToRational(" 3 / 4 ", r));
    EXPECT_EQ(r, (TExifRational{3, 4}));
    EXPECT_TRUE(TryStrToRational("7", r));
    EXPECT_EQ(r, (TExifRational{7, 1}));
    EXPECT_TRUE(TryStrToRational("-3/4", r));
    EXPECT_EQ(r, (TExifRational{-3, 4}));
    for (const char *text : {"3/", "/4", "", "a/b", "1.5", "3/4/5"})
        EXPECT_FALSE(TryStrToRational(text, r)) << text;
    EXPECT_EQ(StrToRational("x"), (TExifRational{1, 0}));

    // InIntegerRange covers exactly the int32 bounds; GCD works on magnitudes, so a zero paired
    // with -5 gives 5.
    EXPECT_TRUE(InIntegerRange(-2147483648.0));
    EXPECT_TRUE(InIntegerRange(2147483647.0));
    EXPECT_FALSE(InIntegerRange(2147483648.0));
    EXPECT_NO_THROW(CheckIntegerRange(-2147483648.0));
    EXPECT_EQ(GCD(0, -5), 5);
    EXPECT_EQ(GCD(-4, 0), 4);
    EXPECT_EQ(GCD(12, 18), 6);
    EXPECT_EQ(GCD(3, 9), 3);
    EXPECT_EQ(GCD(17, 5), 1);
}

TEST_P(MetadataUtilities, GpsDegrees)
{
    double degrees = 0, minutes = 0, seconds = 0;
    // The sign is dropped and the fraction split by sixties: 0.8567 degree is 51.402 minutes, and
    // the remaining 0.402 minute is 24.12 seconds. SplitGpsDegMin stops at decimal minutes.
    SplitGps(-48.8567, degrees, minutes, seconds);
    EXPECT_EQ(degrees, 48);
    EXPECT_EQ(minutes, 51);
    EXPECT_NEAR(seconds, 24.12, 1E-9);
    SplitGpsDegMin(48.8567, degrees, minutes);
    EXPECT_EQ(degrees, 48);
    EXPECT_NEAR(minutes, 51.402, 1E-9);

    struct Case {
        std::string text;
        bool ok;
        double value;
    };
    // Up to three numbers are read, signs and letters such as N are ignored, and a comma works as
    // a decimal point. Minutes of 60 or more, fractional degrees followed by minutes, seconds
    // after fractional minutes and any minus on the minutes all fail.
    const Case cases[] = {
        {"48° 51' 24.12\"", true, 48 + 51 / 60.0 + 24.12 / 3600},
        {"12,5", true, 12.5},
        {"-48.5", true, 48.5},
        {"48 30.5", true, 48 + 30.5 / 60},
        {"N 48 30", true, 48.5},
        {"10 75", false, 0},
        {"48 60", false, 0},
        {"48.5 30", false, 0},
        {"48 30.5 10", false, 0},
        {"48 -5", false, 0},
        {"48 - 5", false, 0},
    };
    for (const Case &c : cases) {
        double value = 0;
        EXPECT_EQ(TryStrToGps(c.text, value), c.ok) << c.text;
        if (c.ok) {
            EXPECT_NEAR(value, c.value, 1E-12) << c.text;
        }
    }
    double value = 0;
    // Text without any number still succeeds but gives NaN, so success alone does not mean that a
    // value was read.
    EXPECT_TRUE(TryStrToGps("no number", value));
    EXPECT_TRUE(std::isnan(value));
}

TEST_P(MetadataUtilities, IptcDatesAndTimes)
{
    // IPTC dates are eight digits, CCYYMMDD, and any invalid, short or non-digit date gives 0.
    // Times take HHMMSS with the zone suffix left unapplied; hour 24, minute 60, a short text or a
    // letter give 0.
    EXPECT_EQ(IptcDateStrToDate("20230714"), EncodeDate(2023, 7, 14));
    EXPECT_EQ(IptcDateStrToDate("20240229"), EncodeDate(2024, 2, 29));
    for (const char *text : {"20230229", "2023071", "2023x714", "20231301", "20230700", ""})
        EXPECT_EQ(IptcDateStrToDate(text), 0) << text;
    EXPECT_EQ(IptcTimeStrToTime("180509+0100"), EncodeTime(18, 5, 9, 0));
    for (const char *text : {"240000", "1805", "186000", "18a509"})
        EXPECT_EQ(IptcTimeStrToTime(text), 0) << text;
}

// Sets TZ for one scope and restores the previous zone afterwards.
class ScopedTimeZone {
public:
    // tzset makes the C library read the changed TZ at once; without it the zone functions could
    // keep the previous zone.
    explicit ScopedTimeZone(const char *zone)
    {
        if (const char *old = std::getenv("TZ"))
            saved_ = old;
        setenv("TZ", zone, 1);
        tzset();
    }
    ~ScopedTimeZone()
    {
        // With nothing saved, TZ is removed; in either case tzset then applies the restored
        // setting.
        if (saved_.empty())
            unsetenv("TZ");
        else
            setenv("TZ", saved_.c_str(), 1);
        tzset();
    }

private:
    std::string saved_;
};

TEST_P(MetadataUtilities, LocalTimeZoneText)
{
    // POSIX TZ offsets count westward, so UTC-1 is one hour ahead of UTC and prints +0100, and
    // UTC-5:30 prints +0530.
    const std::pair<const char *, const char *> cases[] = {
        {"UTC-1", "+0100"}, {"UTC+5", "-0500"}, {"UTC-5:30", "+0530"}, {"UTC0", "+0000"}};
    for (const auto &[zone, expected] : cases) {
        ScopedTimeZone scoped(zone);
        EXPECT_EQ(LocalTimeZoneText(), expected) << zone;
    }
}

// A JPEG header with an APP0 segment before the frame header `marker`.
std::vector<uint8_t> JpegHead(uint8_t marker, uint16_t width, uint16_t height)
{
    // SOI, then an APP0 segment of length 6 holding JFIF, then a frame header of length 11:
    // precision 8, big-endian height then width, and one component with id 1, sampling 0x11 and
    // table 0.
    return {0xFF,
            0xD8,
            0xFF,
            0xE0,
            0x00,
            0x06,
            'J',
            'F',
            'I',
            'F',
            0xFF,
            marker,
            0x00,
            0x0B,
            0x08,
            static_cast<uint8_t>(height >> 8),
            static_cast<uint8_t>(height),
            static_cast<uint8_t>(width >> 8),
            static_cast<uint8_t>(width),
            0x01,
            0x01,
            0x11,
            0x00};
}

TEST(JpegSize, FrameHeadersGiveTheSize)
{
    // Two junk bytes come before the header and reading starts at position 2, so the size must be
    // read from the current position, which is restored afterwards, for each of markers C0 to C3.
    for (uint8_t marker : {0xC0, 0xC1, 0xC2, 0xC3}) {
        std::vector<uint8_t> bytes{0x55, 0x55};
        const std::vector<uint8_t> head = JpegHead(marker, 640, 480);
        bytes.insert(bytes.end(), head.begin(), head.end());
        TMemoryStream stream(bytes);
        stream.SetPosition(2);
        int width = 0, height = 0;
        EXPECT_TRUE(GetJpegImageSize(stream, width, height)) << int(marker);
        EXPECT_EQ(width, 640);
        EXPECT_EQ(height, 480);
        EXPECT_EQ(stream.Position(), 2);
    }
}

TEST(JpegSize, BaselineAndProgressiveFilesFromAnEncoder)
{
    ASSERT_TRUE(testsupport::HaveProgram("convert"));
    QTemporaryDir dir;
    // Interlace None gives a baseline file and JPEG a progressive one, so both kinds of frame
    // header come from a real encoder.
    for (const char *interlace : {"None", "JPEG"}) {
        const QString path = dir.filePath(QString("%1.jpg").arg(interlace));
        ASSERT_EQ(testsupport::RunProgram("convert", {"-size", "37x23", "xc:orange", "-interlace", interlace, path}),
                  0);
        TMemoryStream stream(testsupport::ReadFileBytes(path.toStdString()));
        int width = 0, height = 0;
        EXPECT_TRUE(GetJpegImageSize(stream, width, height)) << interlace;
        EXPECT_EQ(width, 37);
        EXPECT_EQ(height, 23);
    }
}

TEST(JpegSize, OtherDataFails)
{
    std::vector<std::vector<uint8_t>> inputs;
    // The other frame markers from C5 to CF, leaving out C8 and CC, must fail like the truncated
    // data, the missing FF before a marker, the EOI-only file, the PNG and the empty input; each
    // case must leave the position at 0.
    for (uint8_t marker = 0xC5; marker <= 0xCF; ++marker)
        if (marker != 0xC8 && marker != 0xCC)
            inputs.push_back(JpegHead(marker, 10, 10));
    inputs.push_back({0xFF, 0xD8, 0xFF, 0xD9, 0x00, 0x00});
    inputs.push_back({0x89, 'P', 'N', 'G'});
    inputs.push_back({0xFF, 0xD8, 0xFF});
    inputs.push_back({0xFF, 0xD8, 0x00, 0xC0, 0x00, 0x00, 0xFF, 0xC0});
    inputs.push_back({});
    for (const std::vector<uint8_t> &bytes : inputs) {
        TMemoryStream stream(bytes);
        int width = 1, height = 1;
        EXPECT_FALSE(GetJpegImageSize(stream, width, height)) << bytes.size();
        EXPECT_EQ(stream.Position(), 0);
    }
}

TEST(JpegScaling, LongerSideTakesTheSize)
{
    ASSERT_TRUE(testsupport::HaveProgram("convert"));
    QTemporaryDir dir;
    const QString source = dir.filePath("source.jpg");
    // Red on the left, blue on the right.
    ASSERT_EQ(testsupport::RunProgram("convert", {"-size", "100x200", "gradient:red-blue", "-rotate", "-90", source}),
              0);
    TMemoryStream input(testsupport::ReadFileBytes(source.toStdString()));

    // After rotation the source is 200x100, so the longer side takes the size and the height
    // halves: 300 enlarges to 300x150, 1 gives 1x1, and 3 gives 3x2.
    const std::tuple<int, int, int> cases[] = {{50, 50, 25}, {300, 300, 150}, {1, 1, 1}, {3, 3, 2}};
    for (const auto &[size, expectedWidth, expectedHeight] : cases) {
        // The one input stream is reused, so each pass rewinds it before scaling.
        input.SetPosition(0);
        TMemoryStream output;
        ScaleJpegImage(input, output, size);
        output.SetPosition(0);
        int width = 0, height = 0;
        ASSERT_TRUE(GetJpegImageSize(output, width, height));
        EXPECT_EQ(width, expectedWidth);
        EXPECT_EQ(height, expectedHeight);
    }

    // The colours survive the round trip.
    input.SetPosition(0);
    TMemoryStream output;
    ScaleJpegImage(input, output, 40);
    const QString scaled = dir.filePath("scaled.jpg");
    testsupport::WriteFileBytes(scaled.toStdString(), output.Bytes());
    QByteArray channels;
    // At 40x20, pixels (1,10) and (38,10) lie near the left and right edges; fx prints their red
    // and blue channels on a 0 to 255 scale, so the left must read mostly red and the right mostly
    // blue.
    ASSERT_EQ(testsupport::RunProgram("convert",
                                      {scaled, "-format",
                                       "%[fx:int(255*p{1,10}.r)] %[fx:int(255*p{1,10}.b)] "
                                       "%[fx:int(255*p{38,10}.r)] %[fx:int(255*p{38,10}.b)]",
                                       "info:"},
                                      &channels),
              0);
    const QStringList values = QString::fromLatin1(channels).split(' ');
    ASSERT_EQ(values.size(), 4) << channels.constData();
    EXPECT_GT(values[0].toInt(), 200);
    EXPECT_LT(values[1].toInt(), 60);
    EXPECT_LT(values[2].toInt(), 60);
    EXPECT_GT(values[3].toInt(), 200);
}

TEST(JpegScaling, DataThatIsNoJpegRaises)
{
    // A PNG signature and an empty stream both raise FPImageException, and the output stream gets
    // no bytes.
    TMemoryStream input({0x89, 'P', 'N', 'G', 0, 0, 0, 0});
    TMemoryStream output;
    EXPECT_THROW(ScaleJpegImage(input, output, 10), FPImageException);
    TMemoryStream empty;
    EXPECT_THROW(ScaleJpegImage(empty, output, 10), FPImageException);
    EXPECT_EQ(output.Size(), 0);
}

} // namespace
