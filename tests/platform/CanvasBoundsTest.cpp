// What a drawing may cost the canvas: curves cut where they can be seen, pictures resampled where they
// can be seen, font-family lists resolved once, clip chains rasterised once, large clipped paintings
// laid band by band through one kept layer; a drawing past the bounds
// is refused with the reader's error. These tests also run under an allocation limit, where one
// allocation of the sizes these drawings once made ends the program.
#include "Canvas2D.h"
#include "CanvasClip.h"
#include "CanvasText.h"
#include "CurveFlattening.h"
#include "Exceptions.h"
#include "ImageOracle.h"

#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

constexpr TBGRAPixel Black = BGRA(0, 0, 0), White = BGRA(255, 255, 255);

int Ink(const TBGRABitmap &b, int x, int y)
{
    return 255 - b.GetPixelAt(x, y).green;
}

struct CostCase {
    const char *name;
    std::function<void(Canvas2D &)> draw;
    // Lines the canvas may make; cutting every curve to the flatness it has within the picture made
    // the number in the comment.
    uint64_t mostLines;
    // A pixel and its ink, which the drawing must still give.
    int x, y, ink;
};

void PrintTo(const CostCase &c, std::ostream *os)
{
    *os << c.name;
}

class CurveCost : public testing::TestWithParam<CostCase> {};

std::vector<CostCase> CostCases()
{
    return {
        // 2,000 x 1,024 lines.
        {"curves far outside",
         [](Canvas2D &c) {
             c.moveTo(10, 10);
             c.lineTo(90, 10);
             c.lineTo(1e5f, 50);
             for (int i = 0; i < 2000; ++i)
                 c.bezierCurveTo(1e5f + 9000, 9000, 1e5f - 9000, 9000, 1e5f, 50);
             c.lineTo(90, 90);
             c.lineTo(10, 90);
             c.closePath();
             c.fill();
         },
         4000, 50, 50, 255},
        // 500 x 4 x 1,024 lines, crossing the picture on its middle row.
        {"arcs of radius 1e9",
         [](Canvas2D &c) {
             for (int i = 0; i < 500; ++i)
                 c.ellipse(50, 50 + 1e9f, 1e9f, 1e9f);
             c.fillMode(TFillMode::fmWinding);
             c.fill();
         },
         500 * 400, 50, 80, 255},
        // 3,000 round joins of four quarter circles of 1,024 lines each.
        {"a wide stroke with round joins",
         [](Canvas2D &c) {
             c.moveTo(10, 50);
             for (int i = 0; i < 1500; ++i) {
                 c.lineTo(15 + 10 * i % 80, 55);
                 c.lineTo(20 + 10 * i % 80, 50);
             }
             c.lineWidth(1e5f);
             c.lineJoin("round");
             c.stroke();
         },
         200000, 50, 50, 255},
        // Nothing to cut: a dashed line keeps the lengths of its curves, so it cuts them all.
        {"a dashed circle in sight",
         [](Canvas2D &c) {
             c.arc(50, 50, 40);
             c.lineWidth(4);
             c.setLineDash({2, 1});
             c.stroke();
         },
         4 * 60, 90, 50, 255},
    };
}

TEST_P(CurveCost, LinesAreMadeWhereTheyCanBeSeen)
{
    const CostCase &c = GetParam();
    TBGRABitmap bitmap(100, 100, White);
    Canvas2D canvas(bitmap);
    canvas.fillStyle(Black);
    canvas.strokeStyle(Black);
    c.draw(canvas);
    canvas.finishDeferredPainting();
    EXPECT_LE(canvas.flattenedLineCount(), c.mostLines);
    EXPECT_GT(canvas.flattenedLineCount(), 0u);
    EXPECT_GE(Ink(bitmap, c.x, c.y), c.ink - 8);
}

INSTANTIATE_TEST_SUITE_P(CanvasBounds, CurveCost, testing::ValuesIn(CostCases()), [](const auto &info) {
    std::string name = info.param.name;
    for (char &ch : name)
        if (!isalnum(static_cast<unsigned char>(ch)))
            ch = '_';
    return name;
});

// A curve out of sight becomes the line between its ends, which fills the same.
TEST(CanvasBounds, CurvesOutOfSightFillAsTheirChords)
{
    auto draw = [](bool curves) {
        TBGRABitmap bitmap(60, 40, White);
        Canvas2D canvas(bitmap);
        canvas.fillStyle(Black);
        canvas.moveTo(5, 5);
        canvas.lineTo(-300, 20);
        if (curves)
            canvas.bezierCurveTo(-900, 100, -200, -600, -300, 35);
        else
            canvas.lineTo(-300, 35);
        canvas.lineTo(55.5f, 37.25f);
        canvas.bezierCurveTo(70, 30, 40, 10, 55, 3);
        canvas.closePath();
        canvas.fill();
        return bitmap;
    };
    const TBGRABitmap withCurve = draw(true), withLine = draw(false);
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 60; ++x)
            ASSERT_EQ(withCurve.GetPixelAt(x, y), withLine.GetPixelAt(x, y)) << x << "," << y;
}

// Lines far outside are moved onto the sides of the area around the picture; a run of points
// along one side keeps only its ends, and the picture fills as before. The outline of a stroke
// as wide as a hundred pictures has all its joins out there.
TEST(CanvasBounds, PointsMovedOntoOneSideKeepOnlyTheEndsOfTheirRun)
{
    QPainterPath path;
    path.setFillRule(Qt::WindingFill);
    path.moveTo(50, 10);
    // A saw of 20,000 teeth far to the left, each crossing many of the picture's rows.
    for (int i = 0; i < 20000; ++i)
        path.lineTo(-1e5 - i, i % 2 ? 90 : 20 + i % 50);
    path.lineTo(80, 95);
    path.closeSubpath();
    const QPainterPath held = HeldWithin(path, QRectF(-2, -2, 104, 104));
    EXPECT_LE(held.elementCount(), 8);
    const auto filled = [](const QPainterPath &p) {
        QImage image(100, 100, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(Qt::black);
        painter.drawPath(p);
        return image;
    };
    EXPECT_LE(LargestAlphaDifference(filled(held), filled(path)), 1);
}

// Past the bound for one path the drawing is refused before the lines are made.
TEST(CanvasBounds, TooManyLinesForOnePathAreRefused)
{
    TBGRABitmap bitmap(100, 100, White);
    Canvas2D canvas(bitmap);
    canvas.fillStyle(Black);
    for (int i = 0; i < 20000; ++i)
        canvas.ellipse(50, 50, 45, 45);
    EXPECT_THROW(canvas.fill(), Exception);
    EXPECT_EQ(canvas.flattenedLineCount(), 0u);
}

// Glyphs added at one point become outlines only within the bound.
TEST(CanvasBounds, GlyphsPiledAtOnePointAreRefused)
{
    TBGRABitmap bitmap(200, 200, White);
    Canvas2D canvas(bitmap);
    canvas.fontName("DejaVu Sans");
    canvas.fontEmHeight(150);
    canvas.fillStyle(Black);
    for (int i = 0; i < 50000; ++i)
        canvas.addText("@", 20, 150);
    EXPECT_THROW(canvas.fill(), Exception);
}

// A picture enlarged far beyond the canvas is resampled where it is seen, pixel for pixel as the
// whole: the part seen through a smaller canvas is what a larger one shows there.
TEST(CanvasBounds, PicturesAreResampledWhereTheyAreSeen)
{
    TBGRABitmap picture(3, 2);
    const TBGRAPixel colours[] = {BGRA(255, 0, 0),   BGRA(0, 255, 0),  BGRA(0, 0, 255, 128),
                                  BGRA(255, 255, 0), BGRA(0, 0, 0, 0), BGRA(0, 255, 255)};
    for (int i = 0; i < 6; ++i)
        picture.SetPixelAt(i % 3, i / 3, colours[i]);
    for (TResampleFilter filter : {TResampleFilter::rfLinear, TResampleFilter::rfHalfCosine}) {
        TBGRABitmap whole(300, 200, White), part(60, 50, White);
        Canvas2D all(whole), seen(part);
        all.drawImage(picture, 0, 0, 300, 200, filter);
        seen.translate(-130, -70);
        seen.drawImage(picture, 0, 0, 300, 200, filter);
        EXPECT_EQ(all.resampledPixelCount(), 300u * 200u);
        EXPECT_LT(seen.resampledPixelCount(), 70u * 60u);
        for (int y = 0; y < 50; ++y)
            for (int x = 0; x < 60; ++x)
                ASSERT_EQ(part.GetPixelAt(x, y), whole.GetPixelAt(x + 130, y + 70)) << x << "," << y;
        // Enlarged a million times, the picture is resampled to no more than the few pixels seen.
        TBGRABitmap small(40, 40, White);
        Canvas2D far(small);
        far.scale(1e6f, 1e6f);
        far.drawImage(picture, -1, -1, 3, 2, filter);
        EXPECT_LE(far.resampledPixelCount(), 10u * 10u);
    }
}

// A family named again, in any case, makes no other face; a long list makes a few faces.
TEST(CanvasBounds, FontFamilyListsMakeEachFaceOnce)
{
    std::string list;
    for (int i = 0; i < 5000; ++i)
        list += i % 2 ? "'DejaVu Sans', " : "dejavu sans, ";
    list += "Bounded List Family";
    const uint64_t before = FontFacesMade();
    ResolveFonts(list, TFontStyle());
    EXPECT_LE(FontFacesMade() - before, 1u);

    std::string generics;
    for (int i = 0; i < 5000; ++i)
        generics += "serif, sans-serif, monospace, 'DejaVu Serif', \"DejaVu Sans Mono\", cursive, fantasy, ";
    generics += "Bounded Generic Family";
    const uint64_t beforeGenerics = FontFacesMade();
    ResolveFonts(generics, TFontStyle(fsItalic));
    EXPECT_LE(FontFacesMade() - beforeGenerics, 16u);
}

// Saving the state for each glyph drawn alone shares the font-family text instead of copying it.
TEST(CanvasBounds, SavedStatesShareTheFontFamilyText)
{
    TBGRABitmap bitmap(10, 10);
    Canvas2D canvas(bitmap);
    canvas.fontName(std::string(1 << 20, 'x') + ",sans-serif");
    const std::string *text = &canvas.fontName();
    for (int i = 0; i < 100; ++i) {
        canvas.save();
        canvas.fontName(canvas.fontName());
        ASSERT_EQ(&canvas.fontName(), text);
    }
    for (int i = 0; i < 100; ++i)
        canvas.restore();
    EXPECT_EQ(&canvas.fontName(), text);
}

// Clips nested on a picture whose masks cannot be kept: once the elements have covered the chain's
// pixels, its masks are rasterised once more and the product kept, the elements clipped as before.
TEST(CanvasBounds, LargeClipChainsAreRasterisedOnce)
{
    const QRect canvas(0, 0, 120, 80);
    CanvasClipChainPtr chain;
    for (int i = 0; i < 6; ++i) {
        QPainterPath path;
        path.addEllipse(QPointF(60 + i, 40), 58.5 - i, 38.5 - i);
        QPainterPath lines;
        for (const QPolygonF &polygon : path.toSubpathPolygons())
            lines.addPolygon(polygon);
        auto link = std::make_shared<CanvasClipChain>();
        link->outline = std::make_shared<const CanvasClipOutline>(lines);
        link->bounds = (chain ? chain->bounds : canvas) & link->outline->bounds();
        link->masked = true;
        link->parent = chain;
        chain = link;
    }
    CanvasClipMasks kept(canvas), tooLarge(canvas, 100);
    for (int element = 0; element < 40; ++element) {
        const QRect area = chain->bounds.adjusted(element % 3, element % 5, -(element % 2), 0);
        QImage expected(area.size(), QImage::Format_ARGB32_Premultiplied);
        expected.fill(QColor(20, 200, 60, 250));
        QImage layer = expected.copy();
        kept.Apply(chain, expected, area.topLeft());
        tooLarge.Apply(chain, layer, area.topLeft());
        ASSERT_EQ(layer, expected) << element;
    }
    // Each element rasterised the six outlines over its own layer: 240.
    EXPECT_LE(tooLarge.Rasterisations(), 6u * 2);
}

// Elements filling a picture under nested clips are each drawn band by band into the one layer the
// canvas keeps, and clipped as before: none allocates a layer of its whole area, which for a picture
// of tens of millions of pixels cost more than everything else the element did.
TEST(CanvasBounds, LargeClippedPaintingsShareOneBandLayer)
{
    constexpr int width = 1400, height = 1000, elements = 12;
    const TBGRAPixel colours[] = {BGRA(200, 30, 60), BGRA(20, 160, 90, 120), BGRA(0, 40, 220)};
    TBGRABitmap bitmap(width, height, White);
    Canvas2D canvas(bitmap);
    for (int i = 0; i < 4; ++i) {
        canvas.beginPath();
        canvas.ellipse(700.5f + float(i), 500, 690.25f - float(i), 495.5f - float(i));
        canvas.clip();
    }
    for (int i = 0; i < elements; ++i) {
        canvas.fillStyle(colours[i % 3]);
        canvas.beginPath();
        canvas.roundRect(0, 0, width, height, 0, 0);
        canvas.fill();
    }
    ASSERT_GT(690 * 2 * 495 * 2, int(CanvasClipLayers::BandPixels));
    // Each element allocated a layer of the clips' bounds: 12 x 1.36 million pixels.
    EXPECT_EQ(canvas.clipLayerPixelsAllocated(), 0u);
    EXPECT_EQ(bitmap.GetPixelAt(700, 500), colours[(elements - 1) % 3]);
    EXPECT_EQ(bitmap.GetPixelAt(700, 999), White);
    EXPECT_EQ(bitmap.GetPixelAt(5, 500), White);
    const TBGRAPixel edge = bitmap.GetPixelAt(16, 500);
    EXPECT_NE(edge, White);
    EXPECT_NE(edge, colours[(elements - 1) % 3]);
}

// A large layer is laid in bands of rows when drawing its painting again for each band costs less
// than its pixels; a small one, or one for a painting of more elements, is drawn whole.
TEST(CanvasBounds, LayerBandsFollowPixelsAndElements)
{
    struct Case {
        QRect area;
        size_t elements;
        int rows;
    };
    const Case cases[] = {
        {QRect(0, 0, 1000, 1000), 5, 1000},        {QRect(3, 7, 6000, 6000), 5, 174},
        {QRect(0, 0, 6000, 6000), 1'000'000, 174}, {QRect(0, 0, 6000, 6000), 2'000'000, 6000},
        {QRect(0, 0, 2'000'000, 3), 5, 1},
    };
    for (const Case &c : cases)
        EXPECT_EQ(CanvasClipLayers::BandRows(c.area, c.elements), c.rows) << c.area.width() << " x " << c.elements;
}

} // namespace
