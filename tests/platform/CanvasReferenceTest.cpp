// The canvas against other renderers: Chromium's canvas for what HTML defines (pictures made by
// tests/data/canvas/make-references.sh and committed), rsvg-convert for strokes a pixel wide or
// less, which browsers draw as hairlines.
#include "Canvas2D.h"
#include "CanvasCases.h"
#include "ReferenceComparison.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <cmath>

using testsupport::CanvasCase;
using testsupport::CompareWithReference;
using testsupport::DataPath;
using testsupport::FlatToleranceAgainstCairo;
using testsupport::LoadReferencePicture;

namespace {

// Exact within one level where the browser's picture is flat. At edges the browser is the
// looser of the two: measured against exact area coverage (32 x 32 samples per pixel) on a
// rotated rectangle, Chromium's edge pixels are off by 13 levels on average, always towards
// more ink, where ours are off by 0.9 (ExactCoverage below). So the browser's edges are held
// to a looser share and mean than cairo's; a shape out of place by a pixel still fails both.
constexpr int FlatToleranceAgainstBrowser = 1;
constexpr double BrowserEdgeShareWithin32 = 0.9;
constexpr double BrowserEdgeMean = 8;

class BrowserCanvas : public ::testing::TestWithParam<CanvasCase> {};

std::vector<CanvasCase> Cases()
{
    return testsupport::LoadCanvasCases(DataPath("canvas/cases.txt"));
}

} // namespace

TEST_P(BrowserCanvas, MatchesChromium)
{
    const CanvasCase &c = GetParam();
    const TBGRABitmap reference = LoadReferencePicture(DataPath("canvas/" + c.name + ".png"));
    ASSERT_FALSE(reference.Empty()) << "no picture for " << c.name << ": run make-references.sh";
    const auto comparison = CompareWithReference(testsupport::DrawCanvasCase(c), reference);
    EXPECT_TRUE(comparison.Passes(FlatToleranceAgainstBrowser, BrowserEdgeShareWithin32, BrowserEdgeMean))
        << comparison.Summary();
}

INSTANTIATE_TEST_SUITE_P(CaseTable, BrowserCanvas, ::testing::ValuesIn(Cases()),
                         [](const auto &info) { return info.param.name; });

TEST(CanvasReference, LinearRgbGradientMatchesCss)
{
    const TBGRABitmap reference = LoadReferencePicture(DataPath("canvas/linear_rgb_css.png"));
    ASSERT_EQ(reference.Width(), 256);
    TBGRABitmap ours(256, 1);
    {
        Canvas2D c(ours);
        CanvasGradientPtr g = c.createLinearGradient({0, 0}, {256, 0});
        g->addColorStop(0, BGRA(0, 0, 0));
        g->addColorStop(1, BGRA(255, 255, 255));
        g->setLinearRGB(true);
        c.fillStyle(g);
        c.roundRect(0, 0, 256, 1, 0, 0);
        c.fill();
    }
    // The browser dithers by one level from row to row. Near black the sRGB curve climbs more
    // than a level per 1/1024 of the gradient, the step of the painter's colour table, so
    // the first pixels may be off by two.
    for (int x = 0; x < 256; ++x)
        EXPECT_NEAR(ours.GetPixelAt(x, 0).green, reference.GetPixelAt(x, 8).green, x < 4 ? 2 : 1) << "at " << x;
}

TEST(CanvasReference, SubPixelStrokesMatchRsvg)
{
    ASSERT_TRUE(testsupport::HaveProgram("rsvg-convert"));
    const char *svg = R"svg(<svg xmlns="http://www.w3.org/2000/svg" width="64" height="64">
<path d="M4.3 6.7 L59.6 12.2 M5.5 20.25 L58.5 20.25 M6.2 40.8 L57.9 26.1" stroke="black" stroke-width="0.5" fill="none"/>
<path transform="scale(0.5)" d="M10.6 90.3 L118.4 100.9 M20.2 120.7 L110.8 122.1 M60.3 70.5 L66.9 126.6"
      stroke="black" stroke-width="1" fill="none"/>
</svg>)svg";
    QTemporaryDir dir;
    const QString svgPath = dir.filePath("lines.svg"), pngPath = dir.filePath("lines.png");
    testsupport::WriteFileBytes(svgPath.toStdString(), std::vector<uint8_t>(svg, svg + strlen(svg)));
    ASSERT_EQ(testsupport::RunProgram("rsvg-convert", {"-o", pngPath, svgPath}), 0);

    TBGRABitmap ours(64, 64, BGRAPixelTransparent);
    {
        Canvas2D c(ours);
        c.lineWidth(0.5f);
        c.beginPath();
        for (const auto &[x0, y0, x1, y1] :
             {std::array{4.3f, 6.7f, 59.6f, 12.2f}, {5.5f, 20.25f, 58.5f, 20.25f}, {6.2f, 40.8f, 57.9f, 26.1f}}) {
            c.moveTo(x0, y0);
            c.lineTo(x1, y1);
        }
        c.stroke();
        c.scale(0.5f, 0.5f);
        c.lineWidth(1);
        c.beginPath();
        for (const auto &[x0, y0, x1, y1] : {std::array{10.6f, 90.3f, 118.4f, 100.9f},
                                             {20.2f, 120.7f, 110.8f, 122.1f},
                                             {60.3f, 70.5f, 66.9f, 126.6f}}) {
            c.moveTo(x0, y0);
            c.lineTo(x1, y1);
        }
        c.stroke();
    }
    const auto comparison = CompareWithReference(ours, LoadReferencePicture(pngPath.toStdString()));
    EXPECT_TRUE(comparison.Passes(FlatToleranceAgainstCairo)) << comparison.Summary();
}

namespace {

// Share of a pixel inside a shape, from 32 x 32 samples.
template <typename Inside> int ExactCoverage(int x, int y, Inside inside)
{
    constexpr int Samples = 32;
    int count = 0;
    for (int j = 0; j < Samples; ++j)
        for (int i = 0; i < Samples; ++i)
            count += inside(x + (i + 0.5) / Samples, y + (j + 0.5) / Samples);
    return static_cast<int>(std::lround(255.0 * count / (Samples * Samples)));
}

template <typename Inside>
void ExpectAreaCoverage(const TBGRABitmap &ours, Inside inside, double meanBound, int worstBound)
{
    double sum = 0;
    int edges = 0, worst = 0;
    for (int y = 0; y < ours.Height(); ++y)
        for (int x = 0; x < ours.Width(); ++x) {
            const int exact = ExactCoverage(x, y, inside);
            const int difference = std::abs(ours.GetPixelAt(x, y).alpha - exact);
            worst = std::max(worst, difference);
            if (exact > 0 && exact < 255) {
                sum += difference;
                ++edges;
            }
        }
    ASSERT_GT(edges, 0);
    EXPECT_LE(sum / edges, meanBound);
    EXPECT_LE(worst, worstBound);
}

} // namespace

TEST(CanvasReference, FillEdgesCarryExactAreaCoverage)
{
    TBGRABitmap ours(64, 64, BGRAPixelTransparent);
    {
        Canvas2D c(ours);
        c.fillStyle(BGRA(0, 0, 0));
        c.translate(32.5f, 31.5f);
        c.rotate(0.5f);
        c.roundRect(-18, -10, 36, 20, 0, 0);
        c.fill();
    }
    const double cosine = std::cos(0.5), sine = std::sin(0.5);
    ExpectAreaCoverage(
        ours,
        [&](double x, double y) {
            x -= 32.5;
            y -= 31.5;
            const double u = cosine * x + sine * y, v = -sine * x + cosine * y;
            return std::abs(u) <= 18 && std::abs(v) <= 10;
        },
        1.5, 8);
}

// Measured: the outline Qt's stroker gives a circle lies a little inside the true inner edge
// (mean 3.7 levels, worst 14 on the edge pixels of this ring), where a filled ring of the same
// radii is exact to 0.9.
constexpr double StrokeCoverageMean = 4;
constexpr int StrokeCoverageWorst = 16;

TEST(CanvasReference, StrokeEdgesCarryExactAreaCoverage)
{
    TBGRABitmap ours(64, 64, BGRAPixelTransparent);
    {
        Canvas2D c(ours);
        c.lineWidth(2.5f);
        c.arc(32.3f, 31.7f, 20.2f);
        c.stroke();
    }
    ExpectAreaCoverage(
        ours, [](double x, double y) { return std::abs(std::hypot(x - 32.3, y - 31.7) - 20.2) <= 1.25; },
        StrokeCoverageMean, StrokeCoverageWorst);
}
