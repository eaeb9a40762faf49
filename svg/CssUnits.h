#pragma once

#include "AffineMatrix.h"

#include <array>
#include <string>
#include <string_view>
#include <vector>

// Units of CSS lengths; cuCustom is a plain number (user units).
enum class TCSSUnit {
    cuCustom,
    cuPixel,
    cuCentimeter,
    cuMillimeter,
    cuInch,
    cuPica,
    cuPoint,
    cuFontEmHeight,
    cuFontXHeight,
    cuPercent
};
inline constexpr int CssUnitCount = 10;

// The suffix of each unit in text ("" for cuCustom).
std::string_view CssUnitSuffix(TCSSUnit unit);

struct TFloatWithCSSUnit {
    float value = 0;
    TCSSUnit unit = TCSSUnit::cuCustom;
    bool operator==(const TFloatWithCSSUnit &) const = default;
};

using ArrayOfTFloatWithCSSUnit = std::vector<TFloatWithCSSUnit>;
using ArrayOfSingle = std::vector<float>;
using ArrayOfTSVGNumber = ArrayOfSingle;

// A number of SVG text: optional sign, digits with an optional fraction, optional exponent, nothing
// after it. Infinity, not-a-number and values outside the single range are no numbers.
bool TryParseSvgNumber(std::string_view text, float &value);

// Converts lengths between CSS units for one drawing context: its resolution, its font size for em
// and ex, and the reference box that percentages refer to. Results are computed in double and held
// within the single range, so a huge length never turns into infinity.
class TCSSUnitConverter {
public:
    TCSSUnitConverter();
    virtual ~TCSSUnitConverter() = default;
    TCSSUnitConverter(const TCSSUnitConverter &) = delete;
    TCSSUnitConverter &operator=(const TCSSUnitConverter &) = delete;

    virtual TFloatWithCSSUnit GetDefaultUnitHeight() const;
    virtual TFloatWithCSSUnit GetDefaultUnitWidth() const;
    virtual float GetDpiX() const;
    virtual float GetDpiY() const;
    virtual TFloatWithCSSUnit GetFontEmHeight() const;
    virtual TFloatWithCSSUnit GetFontXHeight() const;

    TFloatWithCSSUnit CurrentFontEmHeight() const { return fontEmHeight_; }
    void SetCurrentFontEmHeight(TFloatWithCSSUnit height) { fontEmHeight_ = height; }

    TFloatWithCSSUnit ReferenceWidth() const { return referenceWidth_; }
    TFloatWithCSSUnit ReferenceHeight() const { return referenceHeight_; }
    void SetReferenceWidth(TFloatWithCSSUnit width);
    void SetReferenceHeight(TFloatWithCSSUnit height);

    float Convert(float value, TCSSUnit source, TCSSUnit target, float dpi, float containerSize = 0) const;

    float ConvertWidth(float value, TCSSUnit source, TCSSUnit target, float containerWidth) const;
    float ConvertHeight(float value, TCSSUnit source, TCSSUnit target, float containerHeight) const;
    TFloatWithCSSUnit ConvertWidth(TFloatWithCSSUnit value, TCSSUnit target, float containerWidth) const;
    TFloatWithCSSUnit ConvertHeight(TFloatWithCSSUnit value, TCSSUnit target, float containerHeight) const;
    ArrayOfTFloatWithCSSUnit ConvertWidth(const ArrayOfTFloatWithCSSUnit &values, TCSSUnit target,
                                          float containerWidth) const;
    ArrayOfTFloatWithCSSUnit ConvertHeight(const ArrayOfTFloatWithCSSUnit &values, TCSSUnit target,
                                           float containerHeight) const;
    TFloatWithCSSUnit ConvertOrtho(TFloatWithCSSUnit value, TCSSUnit target, float containerWidth,
                                   float containerHeight) const;
    float ConvertOrtho(float value, TCSSUnit source, TCSSUnit target, float containerWidth,
                       float containerHeight) const;
    TPointF ConvertCoord(TPointF point, TCSSUnit source, TCSSUnit target, float containerWidth,
                         float containerHeight) const;
    TAffineMatrix GetUnitMatrix(TCSSUnit source, TCSSUnit target, float containerWidth, float containerHeight) const;

    // The same with the reference box, expressed in the target unit, as container.
    float ConvertWidth(float value, TCSSUnit source, TCSSUnit target) const;
    float ConvertHeight(float value, TCSSUnit source, TCSSUnit target) const;
    TFloatWithCSSUnit ConvertWidth(TFloatWithCSSUnit value, TCSSUnit target) const;
    TFloatWithCSSUnit ConvertHeight(TFloatWithCSSUnit value, TCSSUnit target) const;
    ArrayOfTFloatWithCSSUnit ConvertWidth(const ArrayOfTFloatWithCSSUnit &values, TCSSUnit target) const;
    ArrayOfTFloatWithCSSUnit ConvertHeight(const ArrayOfTFloatWithCSSUnit &values, TCSSUnit target) const;
    TFloatWithCSSUnit ConvertOrtho(TFloatWithCSSUnit value, TCSSUnit target) const;
    float ConvertOrtho(float value, TCSSUnit source, TCSSUnit target) const;
    TPointF ConvertCoord(TPointF point, TCSSUnit source, TCSSUnit target) const;
    TAffineMatrix GetUnitMatrix(TCSSUnit source, TCSSUnit target) const;

    // Text forms, shared by the whole SVG reader. Numbers are written with "." whatever the locale.
    static TFloatWithCSSUnit ParseValue(std::string_view text, TFloatWithCSSUnit defaultValue);
    static bool TryParseValue(std::string_view text, TFloatWithCSSUnit &value);
    static float ParseFloat(std::string_view text, float defaultValue);
    static ArrayOfSingle ParseArrayOfFloat(std::string_view text);
    static ArrayOfTFloatWithCSSUnit ParseArrayOfValues(std::string_view text);
    static std::string FormatFloat(float value, int precision = 7);
    static std::string FormatValue(TFloatWithCSSUnit value, int precision = 7);
    static std::string FormatArrayOfFloat(const ArrayOfSingle &values, int precision = 7);
    static std::string FormatArrayOfValues(const ArrayOfTFloatWithCSSUnit &values, int precision = 7);

private:
    enum class Axis { Horizontal, Vertical };
    double ConvertInDouble(double value, TCSSUnit source, TCSSUnit target, double dpi, double containerSize) const;
    double ConvertAlong(Axis axis, double value, TCSSUnit source, TCSSUnit target, double containerSize) const;
    float StoredContainer(Axis axis, TCSSUnit target) const;

    TFloatWithCSSUnit referenceHeight_{0, TCSSUnit::cuPixel};
    TFloatWithCSSUnit referenceWidth_{0, TCSSUnit::cuPixel};
    std::array<float, CssUnitCount> referenceHeightIn_{};
    std::array<float, CssUnitCount> referenceWidthIn_{};
    TFloatWithCSSUnit fontEmHeight_{12, TCSSUnit::cuPoint};
};
