/*
 * Checks the owner-drawn menu painter TV_popupDrawItem pixel by pixel, and checks the icon-width
 * scaling of AppImgList16GetWidthForPPI against a table. DrawItem paints one item onto a
 * magenta-filled image with a fixed MenuItemPaint, so any pixel the painter leaves untouched reads
 * as magenta, not as the menu background. The tests then compare exact colours at chosen
 * coordinates, or the columns that carry ink. From the tests, the last three MenuItemLook values
 * act as enabled, highlighted and checked.
 */
#include "OwnerDrawnMenu.h"
#include "AppIcons.h"

#include <QPainter>
#include <gtest/gtest.h>

namespace {

// These are the exact colours the painter must produce for the menu background, the highlight
// fill, and the separator and enabled text.
const QRgb Background = qRgb(29, 29, 32);
const QRgb Highlight = qRgb(40, 106, 141);
const QRgb White = qRgb(255, 255, 255);

MenuItemPaint TestPaint()
{
    MenuItemPaint paint;
    paint.font = QFont("DejaVu Sans", 10);
    paint.captionIndent = 15;
    // A solid red 16x16 mark makes placement easy to find, because any red pixel can only come
    // from the mark.
    paint.checkMark = QImage(16, 16, QImage::Format_ARGB32);
    paint.checkMark.fill(qRgb(255, 0, 0));
    // The mark's left column must land here: the checked test expects x=3 to be red and x=2 to be
    // background.
    paint.checkMarkX = 3;
    return paint;
}

QImage DrawItem(const MenuItemLook &item, QSize size = QSize(120, 24))
{
    QImage image(size, QImage::Format_RGB32);
    // Magenta appears in no expected colour, so the checks below catch any pixel the painter
    // misses.
    image.fill(Qt::magenta);
    QPainter painter(&image);
    TV_popupDrawItem(painter, image.rect(), item, TestPaint());
    return image;
}

// The columns that hold at least one pixel other than `background`.
std::vector<int> InkedColumns(const QImage &image, QRgb background)
{
    // Columns are scanned left to right, and the scan of each column stops at its first differing
    // pixel, so each column is listed at most once and in ascending order.
    std::vector<int> columns;
    for (int x = 0; x < image.width(); ++x)
        for (int y = 0; y < image.height(); ++y)
            if (image.pixel(x, y) != background) {
                columns.push_back(x);
                break;
            }
    return columns;
}

TEST(OwnerDrawnMenu, SeparatorIsOneWhiteLineAndNoText)
{
    // In the default 24-pixel-high item, only row 12 (height/2) may be white and every other pixel
    // must be background, so the "-" caption is never drawn as text.
    const QImage image = DrawItem({"-", true, false, false});
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            ASSERT_EQ(image.pixel(x, y), y == 12 ? White : Background) << x << "," << y;
}

TEST(OwnerDrawnMenu, CaptionStartsAfterTheImageListAndAGap)
{
    const QImage image = DrawItem({"Refresh", true, false, false});
    const std::vector<int> inked = InkedColumns(image, Background);
    ASSERT_FALSE(inked.empty());
    // The caption's first inked column must fall from 25 to 27 inclusive.
    EXPECT_GE(inked.front(), 25);
    EXPECT_LT(inked.front(), 28);
    // The corner shows that the painter fills the whole rect with the background, not just the
    // text area.
    EXPECT_EQ(image.pixel(0, 0), Background);
}

TEST(OwnerDrawnMenu, HighlightedAndDisabledItems)
{
    const QImage highlighted = DrawItem({"Refresh", true, true, false});
    // (5,12) lies inside the highlight bar, away from the caption.
    EXPECT_EQ(highlighted.pixel(5, 12), Highlight);
    // The outline keeps the menu's colour around the highlight.
    EXPECT_EQ(highlighted.pixel(0, 0), Background);

    const QImage disabled = DrawItem({"Refresh", false, false, false});
    // A disabled caption is drawn in grey 128: no pixel may be pure white, and at least one must
    // be that grey.
    bool anyWhite = false, anyGrey = false;
    for (int y = 0; y < disabled.height(); ++y)
        for (int x = 0; x < disabled.width(); ++x) {
            anyWhite |= disabled.pixel(x, y) == White;
            anyGrey |= disabled.pixel(x, y) == qRgb(128, 128, 128);
        }
    EXPECT_FALSE(anyWhite);
    EXPECT_TRUE(anyGrey);
}

TEST(OwnerDrawnMenu, CheckedItemShowsTheCheckMarkCentred)
{
    // With a 30-pixel height the 16-pixel mark is centred at top (30-16)/2 = 7 and bottom 22,
    // spanning columns 3 to 18 (3+16-1). The checks hit opposite corners inside the mark and one
    // pixel outside on the left, top and bottom.
    const QImage image = DrawItem({"Refresh", true, false, true}, QSize(120, 30));
    EXPECT_EQ(image.pixel(3, 7), qRgb(255, 0, 0));
    EXPECT_EQ(image.pixel(18, 22), qRgb(255, 0, 0));
    EXPECT_EQ(image.pixel(2, 7), Background);
    EXPECT_EQ(image.pixel(3, 6), Background);
    EXPECT_EQ(image.pixel(3, 23), Background);
    // Without the check flag, the spot where the mark's corner would be stays background.
    EXPECT_EQ(DrawItem({"Refresh", true, false, false}, QSize(120, 30)).pixel(3, 7), Background);
}

struct WidthCase {
    int width, pixelsPerInch, expected;
};

// Lets gtest print a case as "24 pixels at 144 ppi" in failure messages instead of raw bytes.
void PrintTo(const WidthCase &c, std::ostream *os)
{
    *os << c.width << " pixels at " << c.pixelsPerInch << " ppi";
}

class IconWidthForPPI : public testing::TestWithParam<WidthCase> {};

TEST_P(IconWidthForPPI, ScalesAndTruncates)
{
    EXPECT_EQ(AppImgList16GetWidthForPPI(GetParam().width, GetParam().pixelsPerInch), GetParam().expected);
}

// Width scales by ppi/96 and truncates. For example, 24 at 144 gives 36, 24 at 100 gives 25, 24 at
// 72 gives 18, and 16 at 110 gives 18.33, which truncates to 18.
INSTANTIATE_TEST_SUITE_P(Table, IconWidthForPPI,
                         testing::Values(WidthCase{24, 96, 24}, WidthCase{24, 144, 36}, WidthCase{24, 120, 30},
                                         WidthCase{24, 100, 25}, WidthCase{24, 72, 18}, WidthCase{16, 110, 18}));

} // namespace
