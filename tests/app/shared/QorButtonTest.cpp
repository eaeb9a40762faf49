/*
 * Checks how TQorButton paints, hovers, lays out caption, description and image, repaints from its
 * setters and fires OnClick, by reading single pixels and ink bounds from images of the button.
 * Each test builds a ButtonOnScreen whose colours are far apart, so InkBounds and PixelName can
 * tell face, hover, border, background and ink from one another. Grab paints the button afresh,
 * while ScreenImage shows only what earlier paints left, so the hover test reads the screen to
 * keep the hover look it is watching. Layout tests search for ink in areas chosen to skip the
 * image column, and setter tests count paints through PaintsWhenSetTwice.
 */
#include "ImageList.h"
#include "Qor.Button.h"
#include "QorTestSupport.h"

#include <QFontMetrics>
#include <QSignalSpy>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>

using namespace qortest;

namespace {

// Face colour when not hovered: white, so it differs from the yellow Background that rounded
// corners let through.
const QColor Fill(255, 255, 255);
// Pure blue, so one pixel near the top edge at (100, 2) tells the hover look from the normal one.
const QColor Hover(0, 0, 255);
// Set through SetColor, this is what shows outside the curve of rounded corners, apart from the
// face Fill.
const QColor Background(255, 255, 0);
const QColor Border(0, 160, 0);
const QColor Ink(0, 0, 0);

// A button on its own window with colours far apart, so that every part can be told from the others.
struct ButtonOnScreen {
    // PaintCounting lets the setter test count paintEvent calls, and the button is its own
    // top-level window here.
    PaintCounting<TQorButton> button;

    // The default 200 by 32 matches the points the hover and click tests use, so (100, 16) is the
    // centre.
    explicit ButtonOnScreen(int width = 200, int height = 32)
    {
        button.resize(width, height);
        button.SetColorNormal(Fill);
        button.SetColorHover(Hover);
        button.SetColor(Background);
        button.SetFontColor(Ink);
        button.SetFontDescriptionColor(Ink);
        button.SetBorderColor(Border);
    }
};

// An opaque square of one colour, used as the only picture in a TImageList so its pixels are easy
// to find.
QImage SolidPicture(int size, const QColor &color)
{
    QImage picture(size, size, QImage::Format_ARGB32);
    picture.fill(color);
    return picture;
}

// The advance width of the text in the given font, used to work out the expected arrow and
// description widths.
int TextWidth(const QFont &font, const QString &text)
{
    return QFontMetrics(font).horizontalAdvance(text);
}

} // namespace

TEST(QorButton, DefaultsToTheButtonColourOfThePaletteAndAGreyHover)
{
    TQorButton button;
    // The test expects the normal colour to follow the palette's Button role, and Color to equal
    // it until set.
    EXPECT_EQ(button.ColorNormal(), button.palette().color(QPalette::Button));
    EXPECT_EQ(button.Color(), button.ColorNormal());
    EXPECT_EQ(button.ColorHover(), QColor(0xC0, 0xC0, 0xC0));
    EXPECT_EQ(button.BorderColor(), QColor(0, 0, 0));
    EXPECT_EQ(button.ImageIndex(), -1);
    // ImageIndex -1 means no image is chosen, and the height starts at 32.
    EXPECT_EQ(button.height(), 32);
}

TEST(QorButton, MouseMovePaintsTheHoverLookUntilTheMouseLeavesOrTheNextPaint)
{
    ButtonOnScreen on;
    ShowExposed(on.button);
    // ScreenImage is read rather than Grab, because a grab would paint again and so drop the hover
    // look under test.
    EXPECT_EQ(PixelName(ScreenImage(on.button), 100, 2), Fill.name().toStdString());
    EXPECT_EQ(on.button.cursor().shape(), Qt::ArrowCursor);

    // Moving the mouse in should switch the face to Hover and the cursor to a pointing hand with
    // no other call.
    QTest::mouseMove(&on.button, QPoint(100, 16));
    EXPECT_EQ(PixelName(ScreenImage(on.button), 100, 2), Hover.name().toStdString());
    EXPECT_EQ(on.button.cursor().shape(), Qt::PointingHandCursor);

    // A Leave event sent by hand stands for the mouse going away, and it should bring back Fill
    // and the arrow cursor.
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&on.button, &leave);
    EXPECT_EQ(PixelName(ScreenImage(on.button), 100, 2), Fill.name().toStdString());
    EXPECT_EQ(on.button.cursor().shape(), Qt::ArrowCursor);

    QTest::mouseMove(&on.button, QPoint(110, 16));
    ASSERT_EQ(PixelName(ScreenImage(on.button), 100, 2), Hover.name().toStdString());
    // A plain repaint while hovered returns the face to Fill, which shows the hover look lasts
    // only until the next paint.
    on.button.repaint();
    EXPECT_EQ(PixelName(ScreenImage(on.button), 100, 2), Fill.name().toStdString());
}

TEST(QorButton, BorderRunsAlongTheOutermostPixels)
{
    // On 100 by 32, x 99 and y 31 are the last column and row, so the probes cover every edge and
    // two corners.
    ButtonOnScreen on(100, 32);
    on.button.SetShowBorder(true);
    const QImage image = Grab(on.button);
    for (const QPoint p : {QPoint(0, 0), QPoint(50, 0), QPoint(99, 16), QPoint(50, 31), QPoint(0, 16), QPoint(99, 31)})
        EXPECT_EQ(PixelName(image, p.x(), p.y()), Border.name().toStdString()) << p.x() << "," << p.y();
    // One pixel in from the top and right edges is face colour, so the border is exactly one pixel
    // wide.
    EXPECT_EQ(PixelName(image, 50, 1), Fill.name().toStdString());
    EXPECT_EQ(PixelName(image, 98, 16), Fill.name().toStdString());
}

TEST(QorButton, RoundedCornersShowTheBackgroundColourOutsideTheCurve)
{
    ButtonOnScreen on(100, 32);
    // Without a border, the four corner pixels show Background while the midpoints of the edges
    // stay Fill.
    on.button.SetRoundedCorners(true);
    QImage image = Grab(on.button);
    for (const QPoint corner : {QPoint(0, 0), QPoint(99, 0), QPoint(0, 31), QPoint(99, 31)})
        EXPECT_EQ(PixelName(image, corner.x(), corner.y()), Background.name().toStdString());
    EXPECT_EQ(PixelName(image, 50, 0), Fill.name().toStdString());
    EXPECT_EQ(PixelName(image, 0, 16), Fill.name().toStdString());

    // With both border and rounded corners the outline is antialiased, hence PixelNear rather than
    // an exact match at (50, 0) and (99, 16).
    on.button.SetShowBorder(true);
    image = Grab(on.button);
    EXPECT_EQ(PixelName(image, 0, 0), Background.name().toStdString());
    EXPECT_TRUE(PixelNear(image, 50, 0, Border)) << PixelName(image, 50, 0);
    EXPECT_TRUE(PixelNear(image, 99, 16, Border)) << PixelName(image, 99, 16);
    // The outline bends away from the corner: a pixel a little way in along the diagonal is on the curve.
    EXPECT_FALSE(PixelNear(image, 1, 1, Border, 60));
}

TEST(QorButton, ArrowStandsTenPixelsFromTheRightEdge)
{
    ButtonOnScreen on(200, 32);
    on.button.SetShowArrow(true);
    const QImage image = Grab(on.button);
    // The search keeps one pixel in from each edge so any border is left out, and any pixel
    // clearly unlike Fill counts as arrow ink.
    const QRect ink = InkBounds(image, image.rect().adjusted(1, 1, -1, -1), Fill);
    const int arrowWidth = TextWidth(on.button.font(), ">");
    ASSERT_FALSE(ink.isEmpty());
    // On a 200-pixel button the arrow must lie between 200 - arrowWidth - 10 and 190; with an
    // 8-pixel ">", that is from 182 to 190.
    EXPECT_GE(ink.left(), 200 - arrowWidth - 10);
    EXPECT_LE(ink.right(), 200 - 10);
    EXPECT_NEAR(ink.center().y(), 16, 3);
}

// Where the caption's ink starts, for each way of laying out text and image; -1 means neither caption nor image.
TEST(QorButton, CaptionPlacementFollowsTheFirstMatchingCase)
{
    // The list holds one 16 by 16 picture at index 0, so index 1 is past its end.
    TImageList images(16, 16);
    images.Add({SolidPicture(16, QColor(255, 0, 0))});
    // captionLeft is the least x where caption ink may start, with three pixels of slack; centred
    // cases check the middle of the ink instead.
    struct Case {
        const char *name;
        std::function<void(TQorButton &)> setUp;
        int captionLeft;
        bool centred;
    };
    const int width = 200;
    // The cases run from the plain layout to ones where a description or an image overrides
    // centring, and then to image lists whose index picks no picture.
    const Case cases[] = {
        {"plain", [](TQorButton &) {}, 8, false},
        {"centred title", [](TQorButton &b) { b.SetTitleOnCenter(true); }, -1, true},
        {"centred title ignored with description",
         [](TQorButton &b) {
             b.SetTitleOnCenter(true);
             b.SetShowDescription(true);
         },
         8, false},
        {"centred title ignored with image list",
         [&](TQorButton &b) {
             // With an image drawn, the caption is expected from x 32, which is 16 for the image's
             // width plus 16 more, and centring no longer applies.
             b.SetTitleOnCenter(true);
             b.SetImages(&images);
             b.SetImageIndex(0);
         },
         16 + 16, false},
        {"image list without image index",
         [&](TQorButton &b) {
             // An image list without a valid index is expected to draw neither the image nor the
             // caption.
             b.SetImages(&images);
             b.SetImageIndex(-1);
         },
         -1, false},
        {"image index past the list",
         [&](TQorButton &b) {
             b.SetImages(&images);
             b.SetImageIndex(1);
         },
         -1, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ButtonOnScreen on(width, 32);
        on.button.SetCaption("MMMM");
        // The caption is set before each case's setup, so cases differ only in their layout flags.
        c.setUp(on.button);
        const QImage image = Grab(on.button);
        // Text ink only: left of the picture and right of the image column are searched apart.
        const QRect textArea(on.button.Images() ? 30 : 0, 0, width - (on.button.Images() ? 30 : 0), 32);
        const QRect ink = InkBounds(image, textArea, Fill);
        if (c.centred) {
            ASSERT_FALSE(ink.isEmpty());
            EXPECT_NEAR(ink.center().x(), width / 2, 3);
        } else if (c.captionLeft < 0) {
            EXPECT_TRUE(ink.isEmpty()) << ink.left() << "," << ink.top();
            // (12, 16) is where the picture would be, so Fill there means no image was drawn.
            EXPECT_EQ(PixelName(image, 12, 16), Fill.name().toStdString()) << "no image drawn";
        } else {
            ASSERT_FALSE(ink.isEmpty());
            EXPECT_GE(ink.left(), c.captionLeft);
            EXPECT_LE(ink.left(), c.captionLeft + 3);
        }
    }
}

TEST(QorButton, DescriptionGoesBelowTheMiddleAndTheCaptionAbove)
{
    // On a 40-pixel height the middle is y 20, so caption ink is searched above it and description
    // ink below it.
    ButtonOnScreen on(300, 40);
    on.button.SetCaption("MMMM");
    on.button.SetDescription("MMMM");
    on.button.SetShowDescription(true);
    const QImage image = Grab(on.button);
    const QRect caption = InkBounds(image, QRect(0, 0, 300, 20), Fill);
    const QRect description = InkBounds(image, QRect(0, 20, 300, 20), Fill);
    ASSERT_FALSE(caption.isEmpty());
    ASSERT_FALSE(description.isEmpty());
    // Caption ink must end by y 18, two rows above the middle, and description ink must start at y
    // 21 or later.
    EXPECT_LE(caption.bottom(), 20 - 1 - 1);
    EXPECT_GE(description.top(), 20 + 1);
    // Both lines start about 8 pixels in, the same left margin as a plain caption.
    EXPECT_NEAR(caption.left(), 8, 2);
    EXPECT_NEAR(description.left(), 8, 2);
}

// With an image, a description needs less than the width minus the image and 32 pixels; else "..." stands in.
TEST(QorButton, DescriptionTooWideBesideAnImageBecomesThreeDots)
{
    TImageList images(16, 16);
    images.Add({SolidPicture(16, QColor(255, 0, 0))});
    const QString description = "MMMMMMMMMMMMMMMM";
    // Each pass measures the description in the default font and sizes the button around that
    // width.
    for (const bool withImage : {true, false}) {
        SCOPED_TRACE(withImage ? "with image" : "without image");
        const int descriptionWidth = TextWidth(QFont(), description);
        const int width = descriptionWidth + 16 + 32; // exactly too narrow beside a 16-pixel image
        ButtonOnScreen on(width, 40);
        // The description font is set to the default font so that the width measured above matches
        // what is drawn.
        on.button.SetFontDescription(QFont());
        on.button.SetShowDescription(true);
        on.button.SetDescription(description);
        if (withImage) {
            on.button.SetImages(&images);
            on.button.SetImageIndex(0);
        }
        QImage image = Grab(on.button);
        // With an image the search starts at x 30 so the red picture is not taken for text, and
        // rows 21 to 39 hold the description.
        const QRect line = InkBounds(image, QRect(withImage ? 30 : 0, 21, width, 19), Fill);
        ASSERT_FALSE(line.isEmpty());
        // Beside the image, the ink may be no wider than "..." plus two pixels; without an image,
        // nearly the whole text must show.
        if (withImage)
            EXPECT_LE(line.width(), TextWidth(QFont(), "...") + 2);
        else
            EXPECT_GE(line.width(), descriptionWidth - 4);

        if (withImage) {
            // One more pixel of width is expected to let the whole description show beside the
            // image, which pins the limit exactly.
            on.button.resize(width + 1, 40);
            image = Grab(on.button);
            EXPECT_GE(InkBounds(image, QRect(30, 21, width + 1, 19), Fill).width(), descriptionWidth - 4);
        }
    }
}

// A 16-pixel list at 144 pixels per inch: the 24-pixel set, drawn 12 pixels in.
TEST(QorButton, ImageScalesWithTheScreenResolution)
{
    const QColor red(255, 0, 0);
    TImageList images(16, 16);
    images.Add({SolidPicture(16, red)});
    struct Case {
        int pixelsPerInch, left, size;
    };
    // The picture's size is 16 scaled by pixelsPerInch over 96, and its left edge sits at half
    // that size: 96 gives size 16 at x 8, and 192 gives size 32 at x 16.
    for (const Case c : {Case{96, 8, 16}, Case{144, 12, 24}, Case{192, 16, 32}}) {
        SCOPED_TRACE(c.pixelsPerInch);
        ButtonOnScreen on(200, 48);
        on.button.SetPixelsPerInch(c.pixelsPerInch);
        on.button.SetImages(&images);
        on.button.SetImageIndex(0);
        const QImage image = Grab(on.button);
        const QRect picture = InkBounds(image, QRect(0, 0, 100, 48), Fill);
        // The picture is centred on the 48-pixel height, so its top is 24 minus half its size,
        // which is 12 for size 24.
        EXPECT_EQ(picture, QRect(c.left, 24 - c.size / 2, c.size, c.size));
        // One pixel inside the left edge, on the middle row, must be exactly red.
        EXPECT_EQ(PixelName(image, c.left + 1, 24), red.name().toStdString());
    }
}

TEST(QorButton, SettersRepaintOnlyWhenTheValueChangesAndSomeOnlyStore)
{
    // The list is only handed over; its contents do not matter, because setting it is expected not
    // to paint.
    TImageList images(16, 16);
    struct Case {
        const char *name;
        std::function<void(TQorButton &)> set;
        bool repaints;
    };
    // repaints tells whether a change is expected to paint once; the hover colour, the image list
    // and the image index are expected only to be stored.
    const Case cases[] = {
        {"Description", [](TQorButton &b) { b.SetDescription("d"); }, true},
        {"ColorNormal", [](TQorButton &b) { b.SetColorNormal(QColor(1, 2, 3)); }, true},
        {"Caption", [](TQorButton &b) { b.SetCaption("c"); }, true},
        {"ShowDescription", [](TQorButton &b) { b.SetShowDescription(true); }, true},
        {"ShowBorder", [](TQorButton &b) { b.SetShowBorder(true); }, true},
        {"BorderColor", [](TQorButton &b) { b.SetBorderColor(QColor(1, 2, 3)); }, true},
        {"RoundedCorners", [](TQorButton &b) { b.SetRoundedCorners(true); }, true},
        {"TitleOnCenter", [](TQorButton &b) { b.SetTitleOnCenter(true); }, true},
        {"ShowArrow", [](TQorButton &b) { b.SetShowArrow(true); }, true},
        {"ColorHover", [](TQorButton &b) { b.SetColorHover(QColor(1, 2, 3)); }, false},
        {"Images", [&](TQorButton &b) { b.SetImages(&images); }, false},
        {"ImageIndex", [](TQorButton &b) { b.SetImageIndex(3); }, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ButtonOnScreen on;
        // Two calls with the same new value should paint once if the first changes it and the
        // second does nothing, or not at all for setters that only store.
        EXPECT_EQ(PaintsWhenSetTwice(on.button, on.button, c.set), c.repaints ? 1 : 0);
    }
}

TEST(QorButton, ClickNeedsPressAndReleaseInside)
{
    ButtonOnScreen on;
    ShowExposed(on.button);
    // The spy counts OnClick, and a full left click inside the button should count once.
    QSignalSpy clicks(&on.button, &TQorButton::OnClick);
    QTest::mouseClick(&on.button, Qt::LeftButton, {}, QPoint(20, 16));
    EXPECT_EQ(clicks.count(), 1);
    QTest::mousePress(&on.button, Qt::LeftButton, {}, QPoint(20, 16));
    // A press inside with the release outside at x 500, and then a right click, are each expected
    // to add no click.
    QTest::mouseRelease(&on.button, Qt::LeftButton, {}, QPoint(500, 16));
    QTest::mouseClick(&on.button, Qt::RightButton, {}, QPoint(20, 16));
    EXPECT_EQ(clicks.count(), 1);
}
