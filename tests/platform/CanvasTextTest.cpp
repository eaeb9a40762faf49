// Text on the canvas against rsvg-convert (outlines) and hb-shape (advances), both run under the
// pinned fonts of tests/support/fonts.conf.in, as this test program is.
#include "CanvasText.h"
#include "Canvas2D.h"
#include "ReferenceComparison.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QRawFont>
#include <QTemporaryDir>
#include <cmath>

using testsupport::CompareWithReference;
using testsupport::FlatToleranceAgainstCairo;
using testsupport::LoadReferencePicture;
using testsupport::RunProgram;

namespace {

// rsvg-convert's cairo and the canvas's painter agree on flat colours within rounding, and on
// 99% of edge pixels within 32 levels with a mean under 4.
// Joined scripts come out of two shapers with small differences at the joins.
constexpr double JoinedScriptEdgeShare = 0.98;

const char *const Hebrew = "\u05E9\u05DC\u05D5\u05DD \u05E2\u05D5\u05DC\u05DD";
// Arabic letters, which join to their neighbours. The outline rows that use this text set
// joinedScript, so they need only JoinedScriptEdgeShare of edge pixels to agree.
const char *const Arabic = "\u0645\u0631\u062D\u0628\u0627 \u0628\u0627\u0644\u0639\u0627\u0644\u0645";

// One row of the outline table. Configure hands every field to the canvas, and MatchesRsvg writes
// the same fields into the SVG text element, so both renderers get the same family, size, style
// and transform.
struct TextCase {
    const char *name;
    std::string text;
    std::string family; // as written in font-family
    float em;
    TFontStyle style;
    TAffineMatrix transform; // about the picture's origin
    // When set, the share of edge pixels that must agree drops from 0.99 to JoinedScriptEdgeShare.
    bool joinedScript = false;
};

// gtest finds this overload by argument lookup and prints a failing parameter as its case name
// instead of raw bytes.
void PrintTo(const TextCase &c, std::ostream *os)
{
    *os << c.name;
}

// toHtmlEscaped turns <, >, & and " into entities. Family names and text can then sit inside an
// SVG attribute or element, and the trip through QString keeps the UTF-8 intact.
std::string XmlEscaped(const std::string &text)
{
    return QString::fromStdString(text).toHtmlEscaped().toStdString();
}

// Builds the text-decoration value from the style flags. Both flags give "underline line-through",
// underline alone gives "underline " with a trailing blank, and no flag gives "none".
std::string SvgDecoration(TFontStyle style)
{
    std::string words;
    if (style.Contains(fsUnderline))
        words += "underline ";
    if (style.Contains(fsStrikeOut))
        words += "line-through";
    return words.empty() ? "none" : words;
}

// The box the text covers before the transform: from its ascent above the baseline to its
// descent below, with a margin for the bars and the slant.
struct Placement {
    int width = 0, height = 0;
    TAffineMatrix matrix; // transform then shift into the picture
    float x = 0, y = 0;   // left end of the baseline
};

// The margin grows with the em: 4 + 0.3 em, so 13.6 at 32 px. The box from the origin to (right,
// bottom) goes corner by corner through the case's transform, and the bounds of the four results
// size the picture. Worked example with an untransformed case, em 32, a measured ascent of 30 and
// a width of 100: x is 13.6, y is 43.6, right is 127.2, so the picture is 128 wide.
Placement Place(const TextCase &c, const TCanvasTextMetrics &metrics)
{
    const float margin = 4 + c.em * 0.3f;
    const float x = margin, y = margin + metrics.fontBoundingBoxAscent;
    const float right = x + metrics.width + margin, bottom = y + metrics.fontBoundingBoxDescent + margin;
    // Sentinels far outside any coordinate a case produces; the first corner replaces all four.
    float minX = 1e9f, minY = 1e9f, maxX = -1e9f, maxY = -1e9f;
    // The box starts at the origin rather than at the ascent line. The left and top margins come
    // from x and y having the margin added.
    for (const TPointF corner : {TPointF{0, 0}, TPointF{right, 0}, TPointF{0, bottom}, TPointF{right, bottom}}) {
        const TPointF p = c.transform * corner;
        minX = std::min(minX, p.x), minY = std::min(minY, p.y), maxX = std::max(maxX, p.x), maxY = std::max(maxY, p.y);
    }
    Placement placement;
    placement.width = static_cast<int>(std::ceil(maxX - minX));
    placement.height = static_cast<int>(std::ceil(maxY - minY));
    // The translation is on the left, so it applies after the case's transform. It moves the
    // turned box back by its floored minimum, leaving its top-left within one pixel of the origin.
    placement.matrix = AffineMatrixTranslation(-std::floor(minX), -std::floor(minY)) * c.transform;
    placement.x = x;
    placement.y = y;
    return placement;
}

// Wraps the text element in an SVG whose group carries the placement matrix, writes it into dir,
// and has rsvg-convert turn it into a PNG, which it then loads. It returns an empty bitmap when
// the program fails, and both callers assert against that.
TBGRABitmap RsvgDrawing(const std::string &textElement, const Placement &p, const QTemporaryDir &dir)
{
    const TAffineMatrix &m = p.matrix;
    // SVG's matrix(a b c d e f) lists the first column, then the second, then the translation.
    // Hence the order m11 m21 m12 m22 m13 m23.
    const std::string svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + std::to_string(p.width) +
                            "\" height=\"" + std::to_string(p.height) + "\"><g transform=\"matrix(" +
                            std::to_string(m.m11) + " " + std::to_string(m.m21) + " " + std::to_string(m.m12) + " " +
                            std::to_string(m.m22) + " " + std::to_string(m.m13) + " " + std::to_string(m.m23) + ")\">" +
                            textElement + "</g></svg>";
    // Each call overwrites the same two file names in dir. The files go away when the
    // QTemporaryDir is destroyed.
    const QString svgPath = dir.filePath("text.svg"), pngPath = dir.filePath("text.png");
    testsupport::WriteFileBytes(svgPath.toStdString(), std::vector<uint8_t>(svg.begin(), svg.end()));
    if (RunProgram("rsvg-convert", {"-o", pngPath, svgPath}) != 0)
        return {};
    return LoadReferencePicture(pngPath.toStdString());
}

// Applied to both the measuring canvas and the drawing canvas. The box that Place sizes is
// therefore measured in exactly the font that is then drawn.
void Configure(Canvas2D &canvas, const TextCase &c, TFontBidiMode direction = TFontBidiMode::fbmLeftToRight)
{
    canvas.fontEmHeight(c.em);
    canvas.fontName(c.family);
    canvas.fontStyle(c.style);
    canvas.direction(direction);
}

// Defaults: DejaVu Sans at 32 px, no style flags, a default-constructed transform, and not a
// joined script.
TextCase Case(const char *name, std::string text, std::string family = "DejaVu Sans", float em = 32,
              TFontStyle style = {}, TAffineMatrix transform = {}, bool joined = false)
{
    return {name, std::move(text), std::move(family), em, style, transform, joined};
}

// A function-local static, so the table is built once, on the first call, when the suite is
// instantiated.
const std::vector<TextCase> &OutlineCases()
{
    static const std::vector<TextCase> cases = {
        Case("LatinKerning", "AVAWay To Tyre"),
        Case("Greek", "\u039A\u03B1\u03BB\u03B7\u03BC\u03AD\u03C1\u03B1 \u03BA\u03CC\u03C3\u03BC\u03B5"),
        Case("Cyrillic", "\u041F\u0440\u0438\u0432\u0435\u0442, \u043C\u0438\u0440"),
        Case("Digits", "0123456789", "DejaVu Sans", 9),
        Case("CombiningAccents", "e\u0301a\u0308o\u0302\u0323", "DejaVu Serif", 32),
        Case("HebrewLeftToRightBase", Hebrew),
        Case("Arabic", Arabic, "DejaVu Sans", 32, {}, {}, true),
        Case("ArabicItalic", Arabic, "DejaVu Sans", 32, fsItalic, {}, true),
        Case("ArabicBoldItalic", Arabic, "DejaVu Sans", 32, fsBold | fsItalic, {}, true),
        Case("Serif", "Quartz glyph", "serif", 12.25f),
        Case("SansSerif", "Quartz glyph", "sans-serif", 6.5f),
        Case("Monospace", "Quartz glyph", "monospace", 12.25f),
        Case("Cursive", "Quartz glyph", "cursive", 12.25f),
        Case("Fantasy", "Quartz glyph", "fantasy", 12.25f),
        Case("QuotedName", "Quartz glyph", "'DejaVu Serif'", 32),
        Case("FirstFamilyMissing", "Quartz glyph", "No Such Family, DejaVu Serif", 32),
        Case("HebrewInSerifFallsBack", Hebrew, "DejaVu Serif", 32),
        Case("Large", "Wave", "DejaVu Sans", 200),
        Case("Bold", "Bold Wave", "DejaVu Sans", 32, fsBold),
        Case("Italic", "Italic Wave", "DejaVu Serif", 32, fsItalic),
        Case("BoldItalic", "Bold Italic", "DejaVu Sans Mono", 32, fsBold | fsItalic),
        Case("Underline", "Under ground", "DejaVu Sans", 32, fsUnderline),
        Case("LineThrough", "Struck out", "DejaVu Serif", 32, fsStrikeOut),
        Case("Rotated", "Turned text", "DejaVu Sans", 24, {}, AffineMatrixRotation(0.4f)),
        Case("ScaledNonUniformly", "Stretched", "DejaVu Sans", 24, {}, AffineMatrixScale(1.8f, 0.6f)),
    };
    return cases;
}

// Fixture with no state of its own. Each row of OutlineCases becomes one MatchesRsvg test.
class TextOutline : public ::testing::TestWithParam<TextCase> {};

TEST_P(TextOutline, MatchesRsvg)
{
    // A missing rsvg-convert fails the test rather than skipping it.
    ASSERT_TRUE(testsupport::HaveProgram("rsvg-convert"));
    const TextCase &c = GetParam();
    // Measuring needs a canvas set up like the drawing one, but not a picture of any real size.
    TBGRABitmap probe(1, 1);
    Canvas2D measuring(probe);
    Configure(measuring, c);
    // Width, ascent and descent are measured first, because they fix the picture size before
    // anything is drawn.
    const Placement p = Place(c, measuring.measureText(c.text));

    // Starts fully transparent, so any pixel with alpha afterwards came from the text.
    TBGRABitmap ours(p.width, p.height, BGRAPixelTransparent);
    {
        Canvas2D canvas(ours);
        Configure(canvas, c);
        // The same placement matrix goes to the SVG group in RsvgDrawing, which lines the two
        // pictures up.
        canvas.setTransform(p.matrix);
        canvas.beginPath();
        canvas.addText(c.text, p.x, p.y);
        canvas.fill();
    }
    // std::to_string writes six decimals (12.25 becomes 12.250000), so fractional em sizes and
    // positions reach rsvg-convert unchanged.
    const std::string element = "<text x=\"" + std::to_string(p.x) + "\" y=\"" + std::to_string(p.y) +
                                "\" font-family=\"" + XmlEscaped(c.family) + "\" font-size=\"" + std::to_string(c.em) +
                                "\" font-weight=\"" + (c.style.Contains(fsBold) ? "bold" : "normal") +
                                "\" font-style=\"" + (c.style.Contains(fsItalic) ? "italic" : "normal") +
                                "\" text-decoration=\"" + SvgDecoration(c.style) + "\">" + XmlEscaped(c.text) +
                                "</text>";
    QTemporaryDir dir;
    const TBGRABitmap reference = RsvgDrawing(element, p, dir);
    ASSERT_FALSE(reference.Empty());
    const auto comparison = CompareWithReference(ours, reference);
    // Flat colours use the cairo tolerance. Edge pixels must agree in 0.99 of cases, or in
    // JoinedScriptEdgeShare for joined scripts.
    EXPECT_TRUE(comparison.Passes(FlatToleranceAgainstCairo, c.joinedScript ? JoinedScriptEdgeShare : 0.99))
        << comparison.Summary();
}

// The generator names each test after its case, for example Table/TextOutline.MatchesRsvg/Arabic.
// gtest requires these names to be unique and made only of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Table, TextOutline, ::testing::ValuesIn(OutlineCases()),
                         [](const auto &info) { return std::string(info.param.name); });

// Right to left, the canvas puts the left end of the text at x; SVG puts its start, the right
// end, there.
TEST(TextOutline, RightToLeftMatchesRsvg)
{
    ASSERT_TRUE(testsupport::HaveProgram("rsvg-convert"));
    // Two texts: plain Hebrew, and Hebrew with digits, a hyphen and brackets mixed in. The mixed
    // one makes both renderers apply bidi reordering and bracket mirroring.
    for (const std::string &text : {std::string(Hebrew), std::string("\u05E9\u05DC\u05D5\u05DD (1-2) \u05D0")}) {
        const TextCase c = Case("RightToLeft", text);
        TBGRABitmap probe(1, 1);
        Canvas2D measuring(probe);
        Configure(measuring, c, TFontBidiMode::fbmRightToLeft);
        // The metrics are kept because the SVG x below needs the measured width.
        const TCanvasTextMetrics metrics = measuring.measureText(text);
        const Placement p = Place(c, metrics);
        TBGRABitmap ours(p.width, p.height, BGRAPixelTransparent);
        {
            Canvas2D canvas(ours);
            Configure(canvas, c, TFontBidiMode::fbmRightToLeft);
            canvas.setTransform(p.matrix);
            canvas.addText(text, p.x, p.y);
            canvas.fill();
        }
        QTemporaryDir dir;
        // Worked example: with p.x at 13.6 and a width of 150, the SVG text starts at 163.6, and
        // its right-to-left run ends at 13.6, where the canvas began.
        const TBGRABitmap reference = RsvgDrawing(
            "<text x=\"" + std::to_string(p.x + metrics.width) + "\" y=\"" + std::to_string(p.y) +
                "\" direction=\"rtl\" font-family=\"DejaVu Sans\" font-size=\"32\">" + XmlEscaped(text) + "</text>",
            p, dir);
        ASSERT_FALSE(reference.Empty());
        const auto comparison = CompareWithReference(ours, reference);
        // Uses the default edge share. The text is printed too, to tell which of the two failed.
        EXPECT_TRUE(comparison.Passes(FlatToleranceAgainstCairo)) << text << ": " << comparison.Summary();
    }
}

// Advances as HarfBuzz gives them for the font file fontconfig picks, in font units.
double HarfBuzzAdvance(const std::string &fontFile, const std::string &text, bool rightToLeft, const QTemporaryDir &dir)
{
    // The text travels through a file, so a 700,000-character case never goes on the command line.
    const QString textPath = dir.filePath("text.txt");
    testsupport::WriteFileBytes(textPath.toStdString(), std::vector<uint8_t>(text.begin(), text.end()));
    QByteArray output;
    if (RunProgram("hb-shape",
                   {"--no-glyph-names", "--text-file=" + textPath, rightToLeft ? "--direction=rtl" : "--direction=ltr",
                    QString::fromStdString(fontFile)},
                   &output, 240000) != 0)
        return -1;
    // Each glyph reads "[gid=cluster+advance|...": the numbers after each "+".
    double sum = 0;
    // strtod reads the digits after each '+' and stops at the following '|' or ']'. The sum is the
    // total advance in font units whatever the direction.
    for (qsizetype plus = output.indexOf('+'); plus >= 0; plus = output.indexOf('+', plus + 1))
        sum += std::strtod(output.constData() + plus + 1, nullptr);
    return sum;
}

// With -f %{file}, fc-match prints only the path of the best match for the pattern, with no
// newline, so the output is the file name itself. The result is empty if fc-match fails.
std::string FontFileFor(const std::string &pattern)
{
    QByteArray output;
    if (RunProgram("fc-match", {"-f", "%{file}", QString::fromStdString(pattern)}, &output) != 0)
        return {};
    return output.toStdString();
}

// family is what the canvas is told, while fontPattern is what fc-match resolves for HarfBuzz.
// They differ where the canvas falls back, as in HebrewFallback.
struct AdvanceCase {
    const char *name;
    std::string text;
    std::string family;
    TFontStyle style;
    TFontBidiMode direction;
    std::string fontPattern; // a face that holds every character of the text
};

void PrintTo(const AdvanceCase &c, std::ostream *os)
{
    *os << c.name;
}

// Appends whole pieces until there are at least length bytes, then cuts to exactly length. The
// 16-byte piece used for 700,000 characters fits 43,750 times exactly. An empty piece never grows
// the text, so the piece must not be empty.
std::string Repeated(const std::string &piece, size_t length)
{
    std::string text;
    text.reserve(length);
    while (text.size() < length)
        text += piece;
    text.resize(length);
    return text;
}

// Built once on first call, like OutlineCases.
const std::vector<AdvanceCase> &AdvanceCases()
{
    static const std::vector<AdvanceCase> cases = {
        {"LatinKerning", "AVAWay To Tyre, Yves", "DejaVu Sans", {}, TFontBidiMode::fbmLeftToRight, "DejaVu Sans"},
        {"BoldSerif", "Quartz glyph VAT", "DejaVu Serif", fsBold, TFontBidiMode::fbmLeftToRight, "DejaVu Serif:bold"},
        {"ItalicMono", "Quartz 0123", "monospace", fsItalic, TFontBidiMode::fbmLeftToRight, "DejaVu Sans Mono:italic"},
        {"Greek",
         "\u039A\u03B1\u03BB\u03B7\u03BC\u03AD\u03C1\u03B1",
         "DejaVu Serif",
         {},
         TFontBidiMode::fbmLeftToRight,
         "DejaVu Serif"},
        {"Combining", "e\u0301a\u0308o\u0302\u0323", "DejaVu Sans", {}, TFontBidiMode::fbmLeftToRight, "DejaVu Sans"},
        {"Hebrew", Hebrew, "DejaVu Sans", {}, TFontBidiMode::fbmRightToLeft, "DejaVu Sans"},
        // DejaVu Serif has no Hebrew: the text is measured in the fallback, DejaVu Sans.
        {"HebrewFallback", Hebrew, "DejaVu Serif", {}, TFontBidiMode::fbmRightToLeft, "DejaVu Sans"},
        {"Arabic", Arabic, "DejaVu Sans", {}, TFontBidiMode::fbmRightToLeft, "DejaVu Sans"},
        // Past Qt's fixed-point range at one pixel per font unit.
        {"SevenHundredThousandCharacters",
         Repeated("AVAWay To Tyre. ", 700000),
         "DejaVu Sans",
         {},
         TFontBidiMode::fbmLeftToRight,
         "DejaVu Sans"},
    };
    return cases;
}

class TextAdvance : public ::testing::TestWithParam<AdvanceCase> {};

TEST_P(TextAdvance, MatchesHarfBuzz)
{
    ASSERT_TRUE(testsupport::HaveProgram("hb-shape"));
    const AdvanceCase &c = GetParam();
    const std::string file = FontFileFor(c.fontPattern);
    ASSERT_FALSE(file.empty());
    // The 12 px size matters only for opening the face; unitsPerEm is a property of the font file.
    // Worked example: 2048 units per em and an advance sum of 20480 give 10 em.
    const double unitsPerEm = QRawFont(QString::fromStdString(file), 12).unitsPerEm();
    QTemporaryDir dir;
    const double expectedEm =
        HarfBuzzAdvance(file, c.text, c.direction == TFontBidiMode::fbmRightToLeft, dir) / unitsPerEm;
    // A failed hb-shape returns -1, which fails here instead of being compared.
    ASSERT_GT(expectedEm, 0);

    // Dividing the canvas width at 32 px by 32 gives ems. Comparison is then within an absolute
    // 0.01 em, whatever the length of the text.
    constexpr float Em = 32;
    TBGRABitmap probe(1, 1);
    Canvas2D canvas(probe);
    canvas.fontEmHeight(Em);
    canvas.fontName(c.family);
    canvas.fontStyle(c.style);
    canvas.direction(c.direction);
    const TCanvasTextMetrics metrics = canvas.measureText(c.text);
    EXPECT_NEAR(metrics.width / Em, expectedEm, 0.01);
    EXPECT_GT(metrics.fontBoundingBoxAscent, 0);
    EXPECT_GT(metrics.fontBoundingBoxDescent, 0);
    // height() must be exactly the sum of the font box's ascent and descent.
    EXPECT_DOUBLE_EQ(metrics.height(), metrics.fontBoundingBoxAscent + metrics.fontBoundingBoxDescent);
}

INSTANTIATE_TEST_SUITE_P(Table, TextAdvance, ::testing::ValuesIn(AdvanceCases()),
                         [](const auto &info) { return std::string(info.param.name); });

// Going from 10 to 25 px is a factor of 2.5. Width, ascent and descent must each scale by it
// within 1e-3 px, so neither size may round them to whole pixels.
TEST(CanvasText, MetricsScaleWithTheEmHeight)
{
    TBGRABitmap probe(1, 1);
    Canvas2D canvas(probe);
    canvas.fontName("DejaVu Sans");
    canvas.fontEmHeight(10);
    const TCanvasTextMetrics small = canvas.measureText("Wave");
    canvas.fontEmHeight(25);
    const TCanvasTextMetrics large = canvas.measureText("Wave");
    EXPECT_NEAR(large.width, small.width * 2.5, 1e-3);
    EXPECT_NEAR(large.fontBoundingBoxAscent, small.fontBoundingBoxAscent * 2.5, 1e-3);
    EXPECT_NEAR(large.fontBoundingBoxDescent, small.fontBoundingBoxDescent * 2.5, 1e-3);
    // The box from the ascent above the baseline holds the tallest and deepest glyphs.
    TBGRABitmap ink(200, 60, BGRAPixelTransparent);
    {
        Canvas2D c(ink);
        c.fontName("DejaVu Sans");
        c.fontEmHeight(25);
        // A capital with a ring, letters with descenders and a bar, drawn on the baseline at y 40
        // to reach as high and as low as the font goes.
        c.addText("\u00C5jg|", 10, 40);
        c.fill();
    }
    for (int y = 0; y < ink.Height(); ++y)
        for (int x = 0; x < ink.Width(); ++x) {
            if (ink.GetPixelAt(x, y).alpha) {
                // Pixel row y spans y to y+1. Ink may touch the row that reaches the ascent line,
                // and rows that start at or above the descent line.
                ASSERT_TRUE(y + 1 >= 40 - large.fontBoundingBoxAscent && y <= 40 + large.fontBoundingBoxDescent)
                    << x << "," << y;
            }
        }
}

// save stores em height, family list, style and direction, and restore brings all four back.
// Setting "top" leaves textBaseline reading "alphabetic", because the setter keeps alphabetic as
// the only baseline.
TEST(CanvasText, TextStateIsSavedAndRestored)
{
    TBGRABitmap probe(1, 1);
    Canvas2D canvas(probe);
    canvas.fontEmHeight(12.5f);
    canvas.fontName("DejaVu Serif, serif");
    canvas.fontStyle(fsBold);
    canvas.direction(TFontBidiMode::fbmRightToLeft);
    canvas.save();
    canvas.fontEmHeight(30);
    canvas.fontName("monospace");
    canvas.fontStyle(fsItalic | fsUnderline);
    canvas.direction(TFontBidiMode::fbmAuto);
    canvas.textBaseline("top");
    EXPECT_EQ(canvas.textBaseline(), "alphabetic");
    canvas.restore();
    EXPECT_EQ(canvas.fontEmHeight(), 12.5f);
    EXPECT_EQ(canvas.fontName(), "DejaVu Serif, serif");
    EXPECT_EQ(canvas.fontStyle(), TFontStyle(fsBold));
    EXPECT_EQ(canvas.direction(), TFontBidiMode::fbmRightToLeft);
}

// Scans row by row and stops at the first pixel with any alpha.
bool HasInk(const TBGRABitmap &bitmap)
{
    for (int y = 0; y < bitmap.Height(); ++y)
        for (int x = 0; x < bitmap.Width(); ++x)
            if (bitmap.GetPixelAt(x, y).alpha)
                return true;
    return false;
}

TEST(CanvasText, UnusableEmHeightsMeasureZeroAndAddNothing)
{
    // Zero, negative, NaN and infinite em heights must each give zero width and height, and no
    // pixels from either fill or stroke.
    for (const float em : {0.0f, -1.0f, NAN, INFINITY}) {
        TBGRABitmap bitmap(64, 64, BGRAPixelTransparent);
        Canvas2D canvas(bitmap);
        canvas.fontEmHeight(em);
        const TCanvasTextMetrics metrics = canvas.measureText("Wave");
        EXPECT_EQ(metrics.width, 0) << em;
        EXPECT_EQ(metrics.height(), 0) << em;
        canvas.addText("Wave", 4, 40);
        canvas.fill();
        canvas.stroke();
        EXPECT_FALSE(HasInk(bitmap)) << em;
    }
}

// An em of 1e30 px and a start at ±1e29. The only checks are a finite measured width and that
// drawing returns.
TEST(CanvasText, HugeEmHeightDrawsWithoutFault)
{
    TBGRABitmap bitmap(64, 64, BGRAPixelTransparent);
    Canvas2D canvas(bitmap);
    canvas.fontEmHeight(1e30f);
    EXPECT_TRUE(std::isfinite(canvas.measureText("Wave").width));
    canvas.addText("Wave", -1e29f, 1e29f);
    canvas.fill();
    canvas.stroke();
}

// Ten million path elements would be built for all the glyphs; only those that can reach the
// picture become outlines.
TEST(CanvasText, MillionCharactersMeasureAndDraw)
{
    // One million characters. Starting at minus half the width puts the middle of the line over
    // the picture, so nearly all glyphs fall far outside it.
    const std::string text = Repeated("Lorem ipsum dolor sit amet. ", 1000000);
    TBGRABitmap bitmap(256, 256, BGRAPixelTransparent);
    Canvas2D canvas(bitmap);
    canvas.fontName("DejaVu Sans");
    canvas.fontEmHeight(16);
    const double width = canvas.measureText(text).width;
    // At least 0.4 em per character on average: 16 × 0.4 × 1e6 = 6.4 million px.
    EXPECT_GT(width, 16 * 0.4 * 1e6);
    canvas.addText(text, static_cast<float>(-width / 2), 100);
    // The same path is stroked 3 px wide and then filled; both must reach the picture.
    canvas.lineWidth(3);
    canvas.stroke();
    canvas.fill();
    EXPECT_TRUE(HasInk(bitmap));
}

// Each of a thousand different unknown names must measure exactly like sans-serif, the fallback.
TEST(CanvasText, UnknownFamiliesFallBackAndAreNotKeptForever)
{
    TBGRABitmap probe(1, 1);
    Canvas2D canvas(probe);
    canvas.fontEmHeight(20);
    canvas.fontName("sans-serif");
    const double expected = canvas.measureText("Wave").width;
    ASSERT_GT(expected, 0);
    for (int i = 0; i < 1000; ++i) {
        canvas.fontName("No Such Family " + std::to_string(i));
        ASSERT_EQ(canvas.measureText("Wave").width, expected) << i;
    }
}

// Outlines and boxes are kept by face and glyph: the same glyph number in another family, weight
// or size is another shape, and the cache, bounded, starts anew when full without changing one.
TEST(CanvasText, KeptGlyphsAreEachFacesOwn)
{
    // Builds an unhinted raw face at a pixel size, so outlines depend only on family, weight and
    // size.
    auto face = [](const char *family, QFont::Weight weight, int pixels) {
        QFont font(QString::fromLatin1(family));
        font.setWeight(weight);
        font.setPixelSize(pixels);
        font.setHintingPreference(QFont::PreferNoHinting);
        return QRawFont::fromFont(font);
    };
    const std::vector<QRawFont> faces = {
        face("DejaVu Sans", QFont::Normal, 2048), face("DejaVu Sans", QFont::Normal, 20),
        face("DejaVu Serif", QFont::Normal, 2048), face("DejaVu Sans", QFont::Bold, 2048)};
    for (const QRawFont &f : faces)
        ASSERT_TRUE(f.isValid());
    const quint32 letterA = faces[0].glyphIndexesForString(QStringLiteral("a")).value(0);
    // The same glyph number at 2048 px and at 20 px gives different paths, so a cache keyed by
    // glyph number alone would return wrong shapes.
    ASSERT_NE(faces[0].pathForGlyph(letterA), faces[1].pathForGlyph(letterA));
    // More glyphs than the cache keeps, asked for face after face so each number is asked for
    // once per face, then the first ones again.
    std::vector<quint32> glyphs;
    for (quint32 g = 0; g < 5000; ++g)
        glyphs.push_back(g);
    // 0, 1 and the letter a are asked for again after the cache has filled and started anew.
    glyphs.insert(glyphs.end(), {0, 1, letterA});
    for (const quint32 g : glyphs) {
        for (size_t k = 0; k < faces.size(); ++k) {
            // Every cached outline and box must equal what QRawFont gives directly for that face
            // and number.
            ASSERT_EQ(GlyphOutline(faces[k], g), faces[k].pathForGlyph(g)) << "face " << k << ", glyph " << g;
            ASSERT_EQ(GlyphBox(faces[k], g), faces[k].boundingRect(g)) << "face " << k << ", glyph " << g;
        }
    }
}

} // namespace
