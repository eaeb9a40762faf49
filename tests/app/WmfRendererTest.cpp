#include "WmfRenderer.h"
#include "WmfBytes.h"

#include <gtest/gtest.h>

namespace {

const TBGRAPixel White = BGRA(255, 255, 255);
const TBGRAPixel Red = BGRA(255, 0, 0);

TEST(WmfRenderer, APlaceableFrameGivesThePageAtNinetySixPixelsPerInch)
{
    // The font takes slot 0, so the brush is object 1.
    const WmfBytes wmf = WmfBytes::Placeable(0, 0, 1440, 720, 1440)
                             .Font()
                             .SolidBrush(255, 0, 0)
                             .NullPen()
                             .Select(1)
                             .Select(2)
                             .Record(0x0521, {1, 'A', 10, 10}) // text is passed over
                             .Rectangle(0, 0, 720, 720)
                             .End();
    const std::optional<TBGRABitmap> page = RenderWmf(wmf.bytes);
    ASSERT_TRUE(page);
    EXPECT_EQ(page->Width(), 96);
    EXPECT_EQ(page->Height(), 48);
    EXPECT_EQ(page->GetPixelAt(10, 24), Red);
    EXPECT_EQ(page->GetPixelAt(80, 24), White);
}

TEST(WmfRenderer, TheWindowSetsThePageAndAnUpwardAxisIsTurned)
{
    // y runs from 20 at the top down to 0 at the bottom.
    const WmfBytes wmf = WmfBytes::Plain()
                             .WindowOrigin(0, 20)
                             .WindowExtent(40, -20)
                             .SolidBrush(255, 0, 0)
                             .Select(0)
                             .NullPen()
                             .Select(1)
                             .Rectangle(0, 0, 40, 5)
                             .End();
    const std::optional<TBGRABitmap> page = RenderWmf(wmf.bytes);
    ASSERT_TRUE(page);
    EXPECT_EQ(page->Width(), 40);
    EXPECT_EQ(page->Height(), 20);
    EXPECT_EQ(page->GetPixelAt(20, 18), Red);
    EXPECT_EQ(page->GetPixelAt(20, 2), White);
}

TEST(WmfRenderer, WithoutFrameOrWindowThePageIsWhatIsDrawn)
{
    const WmfBytes wmf = WmfBytes::Plain().SolidBrush(0, 0, 255).Select(0).Rectangle(10, 10, 40, 30).End();
    const std::optional<TBGRABitmap> page = RenderWmf(wmf.bytes);
    ASSERT_TRUE(page);
    EXPECT_EQ(page->Width(), 30);
    EXPECT_EQ(page->Height(), 20);
    EXPECT_EQ(page->GetPixelAt(15, 10), BGRA(0, 0, 255));
}

TEST(WmfRenderer, ABigPageIsScaledDownToFit)
{
    const WmfBytes wmf = WmfBytes::Plain().WindowExtent(20000, 10000).End();
    const std::optional<TBGRABitmap> page = RenderWmf(wmf.bytes);
    ASSERT_TRUE(page);
    EXPECT_EQ(page->Width(), 4096);
    EXPECT_EQ(page->Height(), 2048);
}

TEST(WmfRenderer, DamagedOrEmptyFilesGiveNothing)
{
    const std::vector<uint8_t> whole = WmfBytes::Plain().SolidBrush(1, 2, 3).Rectangle(0, 0, 5, 5).End().bytes;
    const std::vector<uint8_t> cases[] = {
        {},
        std::vector<uint8_t>(whole.begin(), whole.begin() + 10), // header cut short
        std::vector<uint8_t>(whole.begin(), whole.end() - 12),   // record cut short
        WmfBytes::Plain().End().bytes,                           // nothing drawn, no page
        WmfBytes::Placeable(0, 0, 0, 100, 1440).End().bytes,     // a page without width
        {0x89, 'P', 'N', 'G', 13, 10, 26, 10, 0, 0, 0, 13, 'I', 'H', 'D', 'R', 0, 0, 0, 1, 0, 0, 0, 1},
    };
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_FALSE(RenderWmf(cases[i])) << "case " << i;
}

} // namespace

namespace {

// Red rectangles on a 4096 x 4096 window, drawn with `pen` (a style and a width) or none.
std::vector<uint8_t> Rectangles(int count, int16_t side, std::initializer_list<uint16_t> pen = {5, 0, 0, 0, 0})
{
    WmfBytes wmf =
        WmfBytes::Plain().WindowExtent(4096, 4096).SolidBrush(255, 0, 0).Record(0x02FA, pen).Select(0).Select(1);
    for (int i = 0; i < count; ++i)
        wmf.Rectangle(0, 0, side, side);
    return wmf.End().bytes;
}

std::vector<uint8_t> FullPageRectangles(int count)
{
    return Rectangles(count, 4096);
}

} // namespace

// A rectangle record of 14 bytes can cover the whole page; a file of many is drawn smaller, so the
// painter's work stays within a fixed number of pixels whatever the number of records.
TEST(WmfRenderer, ThePageShrinksWhenItsRecordsWouldCoverItTooOften)
{
    constexpr int64_t PixelsPaintedAtMost = int64_t{1} << 28;
    const struct {
        int rectangles;
        int width;
    } cases[] = {{1, 4096}, {10, 4096}, {1000, 0}, {20000, 0}};
    for (const auto &c : cases) {
        const std::optional<TBGRABitmap> page = RenderWmf(FullPageRectangles(c.rectangles));
        ASSERT_TRUE(page) << c.rectangles;
        if (c.width) {
            EXPECT_EQ(page->Width(), c.width) << c.rectangles;
        }
        EXPECT_EQ(page->Width(), page->Height()) << c.rectangles;
        EXPECT_LE(page->PixelCount() * c.rectangles, PixelsPaintedAtMost) << c.rectangles;
        EXPECT_EQ(page->GetPixelAt(page->Width() / 2, page->Height() / 2), Red) << c.rectangles;
    }
}

// Past about a hundred spans (rows and edge pixels) a fill is handed to Qt's fill threads, at a cost many
// times that of its pixels: tens of thousands of page-covering records are drawn on a page where no fill is
// handed over (three spans a row for a rectangle), as they took seconds at the size their pixels allowed.
// Each record's fixed cost alone does not shrink a page whose records are small.
TEST(WmfRenderer, EachRecordIsPricedWithItsFixedCostAndItsSpans)
{
    constexpr int UnhandedSide = 32;
    const struct {
        const char *file;
        std::vector<uint8_t> bytes;
        int widthAtLeast;
        int widthBelow;
    } cases[] = {
        {"25,000 full-page rectangles", Rectangles(25000, 4096), 1, UnhandedSide},
        {"40,000 of a pen 200 wide", Rectangles(40000, 4096, {0, 200, 0, 0, 0}), 1, UnhandedSide},
        {"20,000 small rectangles", Rectangles(20000, 2), 4096, 4097},
    };
    for (const auto &c : cases) {
        const std::optional<TBGRABitmap> page = RenderWmf(c.bytes);
        ASSERT_TRUE(page) << c.file;
        EXPECT_GE(page->Width(), c.widthAtLeast) << c.file;
        EXPECT_LT(page->Width(), c.widthBelow) << c.file;
    }
}
