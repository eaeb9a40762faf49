/*
 * Checks TQorToogleButton's defaults, the geometry of its track, knob and caption, its disabled
 * colour, how it scales with resolution, the order of click and state change, its repaint rules
 * and its cursor. Each test builds a SwitchOnScreen 200 by 30 with a yellow background, black ink
 * and the caption "MMMM", so the track, the knob and the caption's ink are told apart by colour.
 * Expected coordinates come from the 30-pixel height, and repaints are counted through
 * PaintCounting.
 */
#include "Qor.ToogleButton.h"
#include "QorTestSupport.h"

#include <QSignalSpy>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>

using namespace qortest;

namespace {

const QColor Background(255, 255, 0);
const QColor Ink(0, 0, 0);
const QColor Track(0x04, 0x7D, 0xE1); // the default $E17D04
// The knob is white when checked and black when unchecked, and both are far from the blue of the
// track.
const QColor KnobOn(255, 255, 255);
const QColor KnobOff(0, 0, 0);

// The fixed height of 30 is what every expected coordinate in the layout test is worked out from.
struct SwitchOnScreen {
    PaintCounting<TQorToogleButton> toggle;

    explicit SwitchOnScreen(int width = 200)
    {
        toggle.resize(width, 30);
        toggle.SetColor(Background);
        toggle.SetFontColor(Ink);
        // A caption is set because the default one is a single space, which leaves no ink to find.
        toggle.SetCaption("MMMM");
    }
};

} // namespace

TEST(QorToogleButton, StartsUncheckedWithItsOwnColoursAndSize)
{
    TQorToogleButton toggle;
    EXPECT_FALSE(toggle.Checked());
    EXPECT_EQ(toggle.Caption(), " ");
    EXPECT_EQ(toggle.ButtonColor(), Track);
    EXPECT_EQ(toggle.ButtonCheckedColor(), KnobOn);
    EXPECT_EQ(toggle.ButtonUnCheckedColor(), KnobOff);
    EXPECT_EQ(toggle.size(), QSize(60, 30));
}

// H = 30 on a 200-pixel switch: the track is 60 wide with caps of radius 15, the knob has radius 10.
TEST(QorToogleButton, TrackKnobAndCaptionSitWhereTheLayoutPutsThem)
{
    struct Case {
        bool textBeforeButton;
        bool checked;
        int trackLeft;  // first track pixel
        int knobCentre; // x of the knob's centre
        int otherCapCentre;
        int captionLeft;
    };
    // With the button first, the track spans x 0 to 59, the knob sits at 45 when checked and 15
    // when not, and the caption starts at 65; with the text first, the track spans 140 to 199, the
    // knob sits at 185 or 155, and the caption starts at 5.
    const Case cases[] = {
        {false, true, 0, 45, 15, 65},
        {false, false, 0, 15, 45, 65},
        {true, true, 140, 185, 155, 5},
        {true, false, 140, 155, 185, 5},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "before " << c.textBeforeButton << " checked " << c.checked);
        SwitchOnScreen on;
        on.toggle.SetTextBeforeButton(c.textBeforeButton);
        on.toggle.SetChecked(c.checked);
        const QImage image = Grab(on.toggle);
        const QColor knob = c.checked ? KnobOn : KnobOff;
        // Knob of radius 10: pixels whose centre is 9.5 from the knob's centre are in, 10.5 out.
        EXPECT_EQ(PixelName(image, c.knobCentre, 15), knob.name().toStdString());
        // Offsets -10 and 9 are the knob's outermost pixels, with antialiasing allowed, while -11
        // and 10 already show the track.
        for (const int dx : {-10, 9})
            EXPECT_TRUE(PixelNear(image, c.knobCentre + dx, 15, knob))
                << dx << " " << PixelName(image, c.knobCentre + dx, 15);
        for (const int dx : {-11, 10})
            EXPECT_EQ(PixelName(image, c.knobCentre + dx, 15), Track.name().toStdString()) << dx;
        EXPECT_EQ(PixelName(image, c.otherCapCentre, 15), Track.name().toStdString());
        // Track from trackLeft to trackLeft + 59, round at both ends.
        EXPECT_TRUE(PixelNear(image, c.trackLeft + 1, 15, Track));
        EXPECT_TRUE(PixelNear(image, c.trackLeft + 58, 15, Track));
        // The middle of the track shows track colour on both the top and the bottom row, so the
        // track spans the full 30-pixel height.
        EXPECT_EQ(PixelName(image, c.trackLeft + 30, 0), Track.name().toStdString());
        EXPECT_EQ(PixelName(image, c.trackLeft + 30, 29), Track.name().toStdString());
        // The corner pixel falls outside the rounded cap and so shows Background.
        EXPECT_EQ(PixelName(image, c.trackLeft, 0), Background.name().toStdString());
        // The pixel just left of a track placed on the right, or at x 60 just past a track on the
        // left, must show background.
        const int outsideTrack = c.trackLeft > 0 ? c.trackLeft - 1 : c.trackLeft + 60;
        EXPECT_EQ(PixelName(image, outsideTrack, 15), Background.name().toStdString());

        // Caption ink is searched only beside the track: to its left when the text comes first,
        // otherwise from x 61 on.
        const QRect captionArea = c.textBeforeButton ? QRect(0, 0, c.trackLeft, 30) : QRect(61, 0, 139, 30);
        const QRect caption = InkBounds(image, captionArea, Background);
        ASSERT_FALSE(caption.isEmpty());
        EXPECT_GE(caption.left(), c.captionLeft);
        EXPECT_LE(caption.left(), c.captionLeft + 2);
        EXPECT_NEAR(caption.center().y(), 15, 3);
    }
}

TEST(QorToogleButton, DisabledTrackIsGreyWhateverItsColour)
{
    SwitchOnScreen on;
    on.toggle.SetButtonColor(QColor(255, 0, 0));
    on.toggle.setEnabled(false);
    const QImage image = Grab(on.toggle);
    // The middle of the track and the spot a checked knob would take both read grey, while the
    // unchecked knob at x 15 keeps its own colour.
    EXPECT_EQ(PixelName(image, 30, 15), "#808080");
    EXPECT_EQ(PixelName(image, 45, 15), "#808080");
    EXPECT_EQ(PixelName(image, 15, 15), KnobOff.name().toStdString());
}

// The caption's height in pixels is the font's point size scaled by pixels per inch over 96.
TEST(QorToogleButton, CaptionGrowsWithTheScreenResolution)
{
    auto captionHeightAt = [](int pixelsPerInch) {
        SwitchOnScreen on;
        QFont font = on.toggle.font();
        // A fixed point size makes the caption's height depend only on pixels per inch.
        font.setPointSize(12);
        on.toggle.setFont(font);
        on.toggle.SetPixelsPerInch(pixelsPerInch);
        const QImage image = Grab(on.toggle);
        return InkBounds(image, QRect(61, 0, 139, 30), Background).height();
    };
    const int atNormal = captionHeightAt(96);
    ASSERT_GT(atNormal, 4);
    // Going from 96 to 192 pixels per inch should about double the height of the ink, within 2
    // pixels.
    EXPECT_NEAR(captionHeightAt(192), 2 * atNormal, 2);
}

TEST(QorToogleButton, ClickHandlerSeesTheStateFromBeforeTheClick)
{
    SwitchOnScreen on;
    ShowExposed(on.toggle);
    std::vector<bool> seen;
    // The handler records Checked when the signal fires, so the first click sees false even though
    // the switch is on right after it.
    QObject::connect(&on.toggle, &TQorToogleButton::OnClick, [&] { seen.push_back(on.toggle.Checked()); });
    QTest::mouseClick(&on.toggle, Qt::LeftButton, {}, QPoint(30, 15));
    EXPECT_EQ(seen, std::vector<bool>{false});
    EXPECT_TRUE(on.toggle.Checked());
    // The screen image shows the knob moved to x 45 after the click, without a fresh grab.
    EXPECT_EQ(PixelName(ScreenImage(on.toggle), 45, 15), KnobOn.name().toStdString());
    QTest::mouseClick(&on.toggle, Qt::LeftButton, {}, QPoint(30, 15));
    EXPECT_EQ(seen, (std::vector<bool>{false, true}));
    EXPECT_FALSE(on.toggle.Checked());
}

TEST(QorToogleButton, SettingCheckedFiresNothingAndAlwaysRepaints)
{
    SwitchOnScreen on;
    QSignalSpy clicks(&on.toggle, &TQorToogleButton::OnClick);
    // Setting the same checked state twice paints twice, unlike the other setters.
    EXPECT_EQ(PaintsWhenSetTwice(on.toggle, on.toggle, [](TQorToogleButton &t) { t.SetChecked(true); }), 2);
    EXPECT_EQ(PaintsWhenSetTwice(on.toggle, on.toggle, [](TQorToogleButton &t) { t.SetChecked(false); }), 2);
    // Neither pair of SetChecked calls emits OnClick.
    EXPECT_EQ(clicks.count(), 0);
}

TEST(QorToogleButton, OtherSettersRepaintOnlyWhenTheValueChanges)
{
    struct Case {
        const char *name;
        std::function<void(TQorToogleButton &)> set;
    };
    const Case cases[] = {
        {"Caption", [](TQorToogleButton &t) { t.SetCaption("other"); }},
        {"TextBeforeButton", [](TQorToogleButton &t) { t.SetTextBeforeButton(true); }},
        {"ButtonColor", [](TQorToogleButton &t) { t.SetButtonColor(QColor(1, 2, 3)); }},
        {"ButtonCheckedColor", [](TQorToogleButton &t) { t.SetButtonCheckedColor(QColor(1, 2, 3)); }},
        {"ButtonUnCheckedColor", [](TQorToogleButton &t) { t.SetButtonUnCheckedColor(QColor(1, 2, 3)); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SwitchOnScreen on;
        // One paint for two identical calls: the first changes the value and the second is
        // expected to change nothing.
        EXPECT_EQ(PaintsWhenSetTwice(on.toggle, on.toggle, c.set), 1);
    }
}

TEST(QorToogleButton, PointsWithAHandButHasNoHoverLook)
{
    SwitchOnScreen on;
    ShowExposed(on.toggle);
    const QImage before = ScreenImage(on.toggle);
    QTest::mouseMove(&on.toggle, QPoint(30, 15));
    EXPECT_EQ(on.toggle.cursor().shape(), Qt::PointingHandCursor);
    // The screen image is the same after the mouse moves in, so hovering changes only the cursor.
    EXPECT_EQ(ScreenImage(on.toggle), before);
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&on.toggle, &leave);
    EXPECT_EQ(on.toggle.cursor().shape(), Qt::ArrowCursor);
}
