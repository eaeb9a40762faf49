// Lengths between CSS units, checked against tables worked out by hand from the CSS definitions
// (1 in = 96 px = 2.54 cm = 25.4 mm = 72 pt = 6 pc), and the text forms of numbers and lengths.
#include "CssUnits.h"
#include "ScopedLocale.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <clocale>
#include <cmath>

using U = TCSSUnit;

namespace {

// A converter at another resolution, with a user unit of another size when asked.
class TestConverter : public TCSSUnitConverter {
public:
    // The user unit defaults to one pixel, which is what InchesIn assumes for cuCustom.
    explicit TestConverter(float dpi, TFloatWithCSSUnit userUnit = {1, U::cuPixel}) : dpi_(dpi), userUnit_(userUnit) {}
    float GetDpiX() const override { return dpi_; }
    float GetDpiY() const override { return dpi_; }
    TFloatWithCSSUnit GetDefaultUnitWidth() const override { return userUnit_; }
    TFloatWithCSSUnit GetDefaultUnitHeight() const override { return userUnit_; }

private:
    float dpi_;
    TFloatWithCSSUnit userUnit_;
};

// Every unit but cuPercent, which has no length without a container and so no entry in InchesIn.
constexpr U FixedUnits[] = {U::cuCustom, U::cuPixel, U::cuCentimeter,   U::cuMillimeter, U::cuInch,
                            U::cuPica,   U::cuPoint, U::cuFontEmHeight, U::cuFontXHeight};

// Inches in one unit, from the definitions; a user unit is a pixel and em is 12 pt until a font
// size is entered.
double InchesIn(U unit, double dpi)
{
    // At 96 dpi a pixel is 1/96 in, so 2.5 pt gives 2.5 × (1/72) / (1/96) ≈ 3.333 px.
    switch (unit) {
    case U::cuCustom:
    case U::cuPixel:
        return 1 / dpi;
    case U::cuCentimeter:
        return 1 / 2.54;
    case U::cuMillimeter:
        return 1 / 25.4;
    case U::cuInch:
        return 1;
    case U::cuPica:
        return 1.0 / 6;
    case U::cuPoint:
        return 1.0 / 72;
    case U::cuFontEmHeight:
        return 12.0 / 72;
    case U::cuFontXHeight:
        return 6.0 / 72;
    case U::cuPercent:
        break;
    }
    // cuPercent lands here; it is never in FixedUnits, so no expected value divides by this 0.
    return 0;
}

void ExpectClose(double expected, float actual, const std::string &what)
{
    // A relative margin of one part in a million, plus 1e-9 so an expected 0 still has one; for 96
    // the margin is about 9.6e-5.
    EXPECT_NEAR(actual, expected, std::fabs(expected) * 1e-6 + 1e-9) << what;
}

} // namespace

class UnitPairs : public ::testing::TestWithParam<float> {};

TEST_P(UnitPairs, EveryPairConvertsBothWaysByTheDefinitions)
{
    const float dpi = GetParam();
    const TestConverter units(dpi);
    for (U source : FixedUnits) {
        for (U target : FixedUnits) {
            // Width and height share one resolution here, so both must match the same value; at
            // 300 dpi, 2.5 em is 2.5 × (12/72) × 300 = 125 px.
            const double expected = 2.5 * InchesIn(source, dpi) / InchesIn(target, dpi);
            const std::string what = std::string(CssUnitSuffix(source)) + " to " + std::string(CssUnitSuffix(target)) +
                                     " at " + std::to_string(dpi);
            ExpectClose(expected, units.ConvertWidth(2.5f, source, target), what);
            ExpectClose(expected, units.ConvertHeight(2.5f, source, target), what);
        }
    }
}

// 300 dpi checks that pixel factors follow the converter's resolution rather than a fixed 96.
INSTANTIATE_TEST_SUITE_P(Resolutions, UnitPairs, ::testing::Values(96.0f, 300.0f));

TEST(CssUnitConverter, TheStatedEdgeCases)
{
    TCSSUnitConverter units;
    EXPECT_FLOAT_EQ(units.ConvertWidth(1, U::cuInch, U::cuPixel), 96);
    EXPECT_FLOAT_EQ(units.ConvertWidth(96, U::cuPixel, U::cuCentimeter), 2.54f);
    EXPECT_FLOAT_EQ(units.ConvertHeight(72, U::cuPoint, U::cuInch), 1);
    // With a 12 pt em at 96 dpi an em is 16 px, so 2 em is 32 px, and an ex, half of it, 8 px.
    EXPECT_FLOAT_EQ(units.ConvertHeight(2, U::cuFontEmHeight, U::cuPixel), 32);
    EXPECT_FLOAT_EQ(units.ConvertHeight(1, U::cuFontXHeight, U::cuPixel), 8);
    EXPECT_FLOAT_EQ(units.ConvertWidth(7, U::cuCustom, U::cuPixel), 7);
    EXPECT_EQ(units.CurrentFontEmHeight(), (TFloatWithCSSUnit{12, U::cuPoint}));

    // Into percent is always 0; out of it is a share of the container given.
    for (U source : FixedUnits)
        EXPECT_EQ(units.ConvertWidth(5, source, U::cuPercent, 100), 0) << CssUnitSuffix(source);
    EXPECT_FLOAT_EQ(units.ConvertWidth(10, U::cuPercent, U::cuPixel, 200), 20);
    // The last argument is the container in the target unit: 10% of 50 mm is 5 mm, with no
    // resolution involved.
    EXPECT_FLOAT_EQ(units.Convert(10, U::cuPercent, U::cuMillimeter, 96, 50), 5);
}

TEST(CssUnitConverter, StoredFormsReadTheReferenceBoxInTheTargetUnit)
{
    TCSSUnitConverter units;
    // With no reference width set, percent converts to 0.
    EXPECT_EQ(units.ConvertWidth(50, U::cuPercent, U::cuPixel), 0);
    units.SetReferenceWidth({200, U::cuPixel});
    units.SetReferenceHeight({1, U::cuInch});
    EXPECT_FLOAT_EQ(units.ConvertWidth(10, U::cuPercent, U::cuPixel), 20);
    // The 1 in height reference is taken in the target unit: 96 px, so 50% is 48 px; in cm it is
    // 2.54, so 50% is 1.27 cm.
    EXPECT_FLOAT_EQ(units.ConvertHeight(50, U::cuPercent, U::cuPixel), 48);
    EXPECT_FLOAT_EQ(units.ConvertHeight(50, U::cuPercent, U::cuCentimeter), 1.27f);
    // The mean of the two axes, in both forms.
    EXPECT_FLOAT_EQ(units.ConvertOrtho(10, U::cuPercent, U::cuPixel), (20 + 9.6f) / 2);
    EXPECT_EQ(units.ConvertOrtho(TFloatWithCSSUnit{10, U::cuPercent}, U::cuPixel),
              (TFloatWithCSSUnit{(20 + 9.6f) / 2, U::cuPixel}));
    // x uses the width reference (50% of 200 px) and y the height one (50% of 96 px).
    EXPECT_EQ(units.ConvertCoord({50, 50}, U::cuPercent, U::cuPixel), (TPointF{100, 48}));
    const TAffineMatrix matrix = units.GetUnitMatrix(U::cuInch, U::cuPixel);
    EXPECT_EQ(matrix, AffineMatrixScale(96, 96));
    const ArrayOfTFloatWithCSSUnit lengths{{1, U::cuInch}, {25, U::cuPercent}};
    // Each element converts by its own unit, 25% of 200 px giving 50 px.
    EXPECT_EQ(units.ConvertWidth(lengths, U::cuPixel), (ArrayOfTFloatWithCSSUnit{{96, U::cuPixel}, {50, U::cuPixel}}));
}

TEST(CssUnitConverter, UserUnitsGoThroughTheDefaultUnit)
{
    const TestConverter units(96, {2, U::cuMillimeter});
    // With a 2 mm user unit, 3 user units are 6 mm, and 1 in, 25.4 mm, is 12.7 user units.
    EXPECT_FLOAT_EQ(units.ConvertWidth(3, U::cuCustom, U::cuMillimeter), 6);
    EXPECT_FLOAT_EQ(units.ConvertHeight(6, U::cuMillimeter, U::cuCustom), 3);
    EXPECT_FLOAT_EQ(units.ConvertWidth(1, U::cuInch, U::cuCustom), 12.7f);
    // A user unit given in user units is taken as pixels rather than followed without end.
    const TestConverter selfReferring(96, {2, U::cuCustom});
    EXPECT_FLOAT_EQ(selfReferring.ConvertWidth(3, U::cuCustom, U::cuPixel), 6);
}

TEST(CssUnitConverter, ZeroResolutionAndZeroFontSizeGiveZero)
{
    const TestConverter noDpi(0);
    // At 0 dpi any conversion through pixels or user units gives 0 instead of dividing by zero;
    // inch to point needs no resolution and still gives 72.
    EXPECT_EQ(noDpi.ConvertWidth(5, U::cuInch, U::cuPixel), 0);
    EXPECT_EQ(noDpi.ConvertWidth(5, U::cuPixel, U::cuInch), 0);
    EXPECT_EQ(noDpi.ConvertWidth(5, U::cuMillimeter, U::cuCustom), 0);
    EXPECT_FLOAT_EQ(noDpi.ConvertWidth(1, U::cuInch, U::cuPoint), 72);

    TCSSUnitConverter units;
    units.SetCurrentFontEmHeight({0, U::cuPoint});
    // A zero em makes font-relative conversions 0 in either direction, ex included.
    EXPECT_EQ(units.ConvertWidth(3, U::cuFontEmHeight, U::cuPixel), 0);
    EXPECT_EQ(units.ConvertWidth(3, U::cuPixel, U::cuFontEmHeight), 0);
    EXPECT_EQ(units.ConvertWidth(3, U::cuPixel, U::cuFontXHeight), 0);
    // A font size relative to itself means nothing; it must not recurse.
    units.SetCurrentFontEmHeight({2, U::cuFontEmHeight});
    EXPECT_EQ(units.ConvertWidth(3, U::cuFontEmHeight, U::cuPixel), 0);
    EXPECT_EQ(units.ConvertWidth(3, U::cuPixel, U::cuFontXHeight), 0);
}

TEST(CssUnitConverter, HugeLengthsSaturateInsteadOfOverflowing)
{
    TCSSUnitConverter units;
    // 1e38 in × 96 is about 9.6e39, past FLT_MAX (about 3.4e38), so the result is clamped there,
    // with the sign kept for -1e38.
    EXPECT_EQ(units.ConvertWidth(1e38f, U::cuInch, U::cuPixel), FLT_MAX);
    EXPECT_EQ(units.ConvertHeight(-1e38f, U::cuInch, U::cuPixel), -FLT_MAX);
    // Pica to point multiplies by 12, which overflows from FLT_MAX as well.
    EXPECT_EQ(units.Convert(FLT_MAX, U::cuPica, U::cuPoint, 96), FLT_MAX);
    EXPECT_EQ(units.ConvertOrtho(FLT_MAX, U::cuPixel, U::cuPixel), FLT_MAX);
    EXPECT_EQ(units.ConvertWidth(FLT_MAX, U::cuFontEmHeight, U::cuPixel), FLT_MAX);
    units.SetReferenceWidth({FLT_MAX, U::cuInch});
    // A FLT_MAX-inch reference overflows once taken in pixels, and 100% of it is clamped.
    EXPECT_EQ(units.ConvertWidth(100, U::cuPercent, U::cuPixel), FLT_MAX);
    EXPECT_TRUE(IsAffineMatrixFinite(units.GetUnitMatrix(U::cuInch, U::cuPixel, 0, 0)));
    const TestConverter tinyDpi(1e-30f);
    // 1e30 px at 1e-30 dpi is 1e60 in, beyond float range, so it too is clamped.
    EXPECT_EQ(tinyDpi.ConvertWidth(1e30f, U::cuPixel, U::cuInch), FLT_MAX);
}

namespace {

struct ValueCase {
    const char *text;
    TFloatWithCSSUnit expected;
};

// No valid case yields this value, so getting it back shows the text was refused.
const TFloatWithCSSUnit Fallback{-1, U::cuPica};

// Units match regardless of case and surrounding whitespace is ignored, but a space before the
// unit, a bare unit, a comma decimal, a number past float range, NaN and infinities are refused.
const ValueCase ValueCases[] = {
    {" 12.5mm ", {12.5f, U::cuMillimeter}},
    {"12.5MM", {12.5f, U::cuMillimeter}},
    {"50%", {50, U::cuPercent}},
    {"12PX", {12, U::cuPixel}},
    {"1.5", {1.5f, U::cuCustom}},
    {"1e2px", {100, U::cuPixel}},
    {"-3cm", {-3, U::cuCentimeter}},
    {"4In", {4, U::cuInch}},
    {"5pc", {5, U::cuPica}},
    {"6pt", {6, U::cuPoint}},
    {"2em", {2, U::cuFontEmHeight}},
    {".5ex", {0.5f, U::cuFontXHeight}},
    {"\t7mm\n", {7, U::cuMillimeter}},
    {"5 px", Fallback},
    {"abc", Fallback},
    {"auto", Fallback},
    {"px", Fallback},
    {"", Fallback},
    {"5e", Fallback},
    {"+-5px", Fallback},
    {"10-5", Fallback},
    {"1e39px", Fallback},
    {"1e999", Fallback},
    {"NaN", Fallback},
    {"-Inf", Fallback},
    {"5,5px", Fallback},
};

struct FloatCase {
    const char *text;
    float expected;
};

// -99 plays Fallback's part; a leading plus and a trailing point are accepted, while doubled
// signs, a bare exponent, two numbers or out-of-range values are refused.
const FloatCase FloatCases[] = {
    {" 3.5 ", 3.5f}, {"1e-5", 1e-5f}, {"+7", 7},    {".5", 0.5f}, {"5.", 5},    {"-0", 0}, {"+-5", -99},
    {"5e", -99},     {"1e39", -99},   {"inf", -99}, {"nan", -99}, {"3,5", -99}, {"", -99}, {"1 2", -99},
};

void CheckTextForms()
{
    for (const ValueCase &c : ValueCases)
        EXPECT_EQ(TCSSUnitConverter::ParseValue(c.text, Fallback), c.expected) << '"' << c.text << '"';
    for (const FloatCase &c : FloatCases)
        EXPECT_EQ(TCSSUnitConverter::ParseFloat(c.text, -99), c.expected) << '"' << c.text << '"';

    // Spaces and commas both separate and empty fields are skipped, but a field that does not
    // parse becomes 0 rather than being dropped.
    EXPECT_EQ(TCSSUnitConverter::ParseArrayOfFloat("10 20,30"), (ArrayOfSingle{10, 20, 30}));
    EXPECT_EQ(TCSSUnitConverter::ParseArrayOfFloat(",,5,"), (ArrayOfSingle{5}));
    EXPECT_EQ(TCSSUnitConverter::ParseArrayOfFloat(" \t "), ArrayOfSingle{});
    EXPECT_EQ(TCSSUnitConverter::ParseArrayOfFloat("1\r\nx\t2.5"), (ArrayOfSingle{1, 0, 2.5f}));
    // A bare number comes back as cuCustom, and so does a refused field, with value 0.
    EXPECT_EQ(TCSSUnitConverter::ParseArrayOfValues("10px, 5%,x ,2"),
              (ArrayOfTFloatWithCSSUnit{{10, U::cuPixel}, {5, U::cuPercent}, {0, U::cuCustom}, {2, U::cuCustom}}));
    EXPECT_EQ(TCSSUnitConverter::ParseArrayOfValues(""), ArrayOfTFloatWithCSSUnit{});

    // Seven significant digits without trailing zeros, an exponent with a capital E once the
    // digits would not fit, as for 123456789; each text must parse back to its value.
    const std::pair<float, const char *> formats[] = {
        {12.5f, "12.5"},         {100, "100"},    {0.25f, "0.25"},           {1e-5f, "1E-5"},
        {1.0f / 3, "0.3333333"}, {-2.5f, "-2.5"}, {123456789, "1.234568E8"}, {0, "0"},
    };
    for (const auto &[value, text] : formats) {
        EXPECT_EQ(TCSSUnitConverter::FormatFloat(value, 7), text);
        EXPECT_FLOAT_EQ(TCSSUnitConverter::ParseFloat(text, -99), value) << text;
    }
    // The unit suffix follows the number directly; cuCustom has none.
    EXPECT_EQ(TCSSUnitConverter::FormatValue({12.5f, U::cuPoint}, 7), "12.5pt");
    EXPECT_EQ(TCSSUnitConverter::FormatValue({50, U::cuPercent}, 7), "50%");
    EXPECT_EQ(TCSSUnitConverter::FormatValue({3.5f, U::cuCustom}, 7), "3.5");
    // Elements are joined by a comma and a space.
    EXPECT_EQ(TCSSUnitConverter::FormatArrayOfFloat({1, 2.5f, 3}, 7), "1, 2.5, 3");
    EXPECT_EQ(TCSSUnitConverter::FormatArrayOfFloat({}, 7), "");
    EXPECT_EQ(TCSSUnitConverter::FormatArrayOfValues({{1, U::cuMillimeter}, {0.5f, U::cuFontEmHeight}}, 7),
              "1mm, 0.5em");
}

} // namespace

TEST(CssTextForms, ReadAndWriteTheSameUnderEveryLocale)
{
    // The text forms are checked under the starting locale first, then again after the switch; the
    // assert stops the test if the German locale is not installed.
    CheckTextForms();
    const ScopedLocale locale;
    // A German locale writes "12,5" with the C library's own conversions.
    ASSERT_NE(std::setlocale(LC_ALL, "de_DE.UTF-8"), nullptr);
    CheckTextForms();
}

TEST(CssTextForms, HostileTextGivesTheDefault)
{
    // 2^20 digits: as a whole number far beyond float range, so refused; after "0." they form a
    // small fraction that parses, rounded to float.
    const std::string digits(1 << 20, '7');
    EXPECT_EQ(TCSSUnitConverter::ParseValue(digits + "px", Fallback), Fallback);
    EXPECT_EQ(TCSSUnitConverter::ParseFloat(digits, -99), -99);
    EXPECT_FLOAT_EQ(TCSSUnitConverter::ParseFloat("0." + digits, -99), 0.7777778f);
    // The string holds an embedded NUL, so the parse sees all four characters and refuses them
    // rather than stopping at the 5.
    EXPECT_EQ(TCSSUnitConverter::ParseValue(std::string("5\0px", 4), Fallback), Fallback);
    // The result shows \x01 ending the first number while \x7f spoils the second, which becomes 0.
    EXPECT_EQ(TCSSUnitConverter::ParseArrayOfFloat(std::string("1\x01,2\x7f")), (ArrayOfSingle{1, 0}));
}
