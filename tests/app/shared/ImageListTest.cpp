/*
 * Tests TImageList, which keeps one picture per size for each added image and hands out a
 * TImageListResolution for each width. A width with no given set is made by scaling an existing
 * set. Sets made earlier still receive images added later, so a reference taken from Resolution
 * stays usable while the list grows.
 */
#include "ImageList.h"

#include <QPainter>
#include <gtest/gtest.h>
#include <stdexcept>

namespace {

// Fills a fresh ARGB32 image with one colour, so only its size and centre colour matter to the
// checks.
QImage Solid(int width, int height, const QColor &color)
{
    QImage picture(width, height, QImage::Format_ARGB32);
    picture.fill(color);
    return picture;
}

// Samples the middle pixel, which scaling leaves at the source colour, as a hex name such as
// "#ff0000".
std::string CentreColour(const QImage &image)
{
    return image.pixelColor(image.width() / 2, image.height() / 2).name().toStdString();
}

} // namespace

// A list with 16- and 32-pixel pictures: a missing width is scaled from the narrowest wider set, else the widest.
TEST(ImageList, ResolutionForAWidthUsesOrMakesTheRightSet)
{
    TImageList list(16, 16);
    EXPECT_EQ(list.Add({Solid(16, 16, Qt::red), Solid(32, 32, Qt::blue)}), 0);
    EXPECT_EQ(list.Count(), 1);
    struct Case {
        int width;
        const char *colour;
    };
    // Example: width 24 has no set, so it is scaled from 32, the narrowest wider set, and comes
    // out blue. Width 8 comes from 16. Width 48 is wider than every set, so it comes from 32, the
    // widest.
    for (const Case c :
         {Case{16, "#ff0000"}, Case{32, "#0000ff"}, Case{24, "#0000ff"}, Case{8, "#ff0000"}, Case{48, "#0000ff"}}) {
        SCOPED_TRACE(c.width);
        const TImageListResolution &resolution = list.Resolution(c.width);
        EXPECT_EQ(resolution.Width(), c.width);
        EXPECT_EQ(resolution.Height(), c.width);
        ASSERT_EQ(resolution.Count(), 1);
        EXPECT_EQ(resolution.Image(0).size(), QSize(c.width, c.width));
        EXPECT_EQ(CentreColour(resolution.Image(0)), c.colour);
    }
}

TEST(ImageList, EverySetGetsEveryImageIncludingSetsMadeEarlier)
{
    TImageList list(16, 16);
    list.Add({Solid(16, 16, Qt::red)});
    const TImageListResolution &made = list.Resolution(24);
    EXPECT_EQ(list.Add({Solid(16, 16, Qt::green)}), 1);
    // A 48-pixel picture still goes into the existing 24 set, scaled down to 24.
    EXPECT_EQ(list.Add({Solid(48, 48, Qt::blue)}), 2);
    EXPECT_EQ(list.Count(), 3);
    ASSERT_EQ(made.Count(), 3);
    EXPECT_EQ(CentreColour(made.Image(1)), "#00ff00");
    EXPECT_EQ(made.Image(2).size(), QSize(24, 24));
    EXPECT_EQ(CentreColour(made.Image(2)), "#0000ff");
    const TImageListResolution &large = list.Resolution(48);
    ASSERT_EQ(large.Count(), 3);
    EXPECT_EQ(CentreColour(large.Image(0)), "#ff0000");
}

TEST(ImageList, MadeSetsKeepTheListsProportions)
{
    TImageList list(16, 8);
    list.Add({Solid(20, 20, Qt::red)});
    // The list's height is half its width, so each made set keeps 2:1 whatever the source
    // picture's shape: 20 wide gives 20 by 10.
    EXPECT_EQ(list.Resolution(16).Image(0).size(), QSize(16, 8));
    EXPECT_EQ(list.Resolution(32).Height(), 16);
    EXPECT_EQ(list.Resolution(20).Image(0).size(), QSize(20, 10));
}

TEST(ImageList, RefusesMissingPictures)
{
    TImageList list(16, 16);
    EXPECT_THROW(list.Add({}), std::invalid_argument);
    // One bad picture anywhere in the call rejects the whole call, so the count stays 0.
    EXPECT_THROW(list.Add({Solid(16, 16, Qt::red), QImage()}), std::invalid_argument);
    EXPECT_EQ(list.Count(), 0);
}

TEST(ImageList, DrawPutsTheImageAtItsCornerAndIgnoresIndicesOutsideTheList)
{
    TImageList list(4, 4);
    list.Add({Solid(4, 4, Qt::red)});
    QImage canvas = Solid(10, 10, Qt::white);
    {
        QPainter painter(&canvas);
        const TImageListResolution &resolution = list.Resolution(4);
        resolution.Draw(painter, 3, 2, 0);
        resolution.Draw(painter, 0, 0, 1);
        resolution.Draw(painter, 0, 0, -1);
    }
    // The 4 by 4 red square starts at (3,2) and ends at (6,5), so (2,2) and (7,6), just outside
    // it, stay white.
    EXPECT_EQ(canvas.pixelColor(3, 2).name(), "#ff0000");
    EXPECT_EQ(canvas.pixelColor(6, 5).name(), "#ff0000");
    EXPECT_EQ(canvas.pixelColor(2, 2).name(), "#ffffff");
    EXPECT_EQ(canvas.pixelColor(0, 0).name(), "#ffffff");
    EXPECT_EQ(canvas.pixelColor(7, 6).name(), "#ffffff");
}
