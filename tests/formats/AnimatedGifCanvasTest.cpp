// The animated picture drawn on a QImage canvas in each background mode.
#include "BGRAAnimatedGif.h"

#include <QPainter>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// Distinct colours let each check tell whether a canvas pixel was left alone (Yellow), repainted
// by the test (Gray), erased (Black) or drawn by the animation (Red).
const QColor Yellow(255, 255, 0), Red(255, 0, 0), Black(0, 0, 0), Gray(90, 90, 90);

// A 2 x 1 animation on a canvas of 4 x 3: frame 0 paints both pixels red, frame 1 only the
// first (the second is transparent), frame 2 only the second.
class CanvasFixture : public ::testing::Test {
protected:
    // All three frames last 100 ms. The canvas is filled Yellow so that untouched pixels can be
    // recognised.
    void SetUp() override
    {
        animation.ResizeCanvas(2, 1);
        // first and second start fully transparent, and each then gets one red pixel.
        TBGRABitmap both(2, 1, BGRA(255, 0, 0)), first(2, 1), second(2, 1);
        first.SetPixelAt(0, 0, BGRA(255, 0, 0));
        second.SetPixelAt(1, 0, BGRA(255, 0, 0));
        for (const TBGRABitmap *frame : {&both, &first, &second})
            animation.AddFullFrame(*frame, 100);
        // The clock reads the fixture's now field, so tests move time by assigning now. The lambda
        // captures this, and the animation is a member of the same fixture, so the two are
        // destroyed together.
        animation.SetClock([this] { return now; });
        canvas.fill(Yellow);
    }

    // A fresh QPainter each time, so its drawing is finished when it goes out of scope, before any
    // check reads the canvas.
    void Update(int frame)
    {
        animation.SetCurrentFrame(frame);
        QPainter painter(&canvas);
        animation.UpdateOnCanvas(painter, rect);
    }
    QColor At(int x, int y) const { return canvas.pixelColor(x, y); }

    double now = 0;
    TBGRAAnimatedGif animation;
    QImage canvas{4, 3, QImage::Format_ARGB32};
    // Same size as the 2 x 1 animation, so no resampling happens: canvas (1, 1) shows animation
    // pixel x = 0 and canvas (2, 1) shows x = 1.
    const QRect rect{1, 1, 2, 1};
};

} // namespace

TEST_F(CanvasFixture, DrawInRectArmsTheTimerForTheNextFrame)
{
    QPainter painter(&canvas);
    animation.DrawInRect(painter, rect);
    EXPECT_EQ(At(1, 1), Red);
    EXPECT_EQ(At(0, 1), Yellow);
    EXPECT_TRUE(animation.AnimationTimer().isActive());
    // With a 100 ms frame, the timer is expected to be armed at 105 ms.
    EXPECT_EQ(animation.AnimationTimer().interval(), 105);

    int repaints = 0;
    animation.OnChange = [&](TGraphic &) { ++repaints; };
    // At 60 ms the frame is not yet due, so no OnChange fires. At 100 ms it is due, OnChange fires
    // once, and the timer is left inactive.
    now = 60;
    animation.OnAnimationTimer();
    EXPECT_EQ(repaints, 0);
    EXPECT_EQ(animation.AnimationTimer().interval(), 105) << "re-armed, the frame is not due yet";
    now = 100;
    animation.OnAnimationTimer();
    EXPECT_EQ(repaints, 1);
    EXPECT_FALSE(animation.AnimationTimer().isActive());
}

TEST_F(CanvasFixture, SingleFrameLeavesTheTimerOff)
{
    // Has only one frame, so there is nothing to advance to.
    TBGRAAnimatedGif still;
    still.ResizeCanvas(1, 1);
    still.AddFullFrame(TBGRABitmap(1, 1, BGRA(1, 2, 3)), 100);
    QPainter painter(&canvas);
    still.DrawInRect(painter, rect);
    EXPECT_FALSE(still.AnimationTimer().isActive());
}

TEST_F(CanvasFixture, SimplePaintDrawsOnlyChanges)
{
    animation.BackgroundMode = TGifBackgroundMode::gbmSimplePaint;
    Update(0);
    EXPECT_EQ(At(2, 1), Red);
    // Gray marks every pixel, so any pixel the next draw touches would show up.
    canvas.fill(Gray);
    {
        QPainter painter(&canvas);
        animation.UpdateOnCanvas(painter, rect);
    }
    EXPECT_EQ(At(2, 1), Gray) << "nothing changed since the last drawing";
    Update(1);
    EXPECT_EQ(At(1, 1), Red);
    EXPECT_EQ(At(2, 1), Gray) << "transparent pixels leave the canvas as it is";
}

// BackgroundMode is left at its default, which the test name gives as save-background-once. Frame
// 1 puts Yellow back where frame 0's second pixel was, and frame 2 does the same for the first
// pixel.
TEST_F(CanvasFixture, SaveBackgroundOncePaintsTheBackgroundBack)
{
    Update(0);
    EXPECT_EQ(At(2, 1), Red);
    Update(1);
    EXPECT_EQ(At(1, 1), Red);
    EXPECT_EQ(At(2, 1), Yellow);
    Update(2);
    EXPECT_EQ(At(1, 1), Yellow);
    EXPECT_EQ(At(2, 1), Red);
}

TEST_F(CanvasFixture, UpdateContinuouslyStartsAsSaveOnceAndAdoptsNewBackground)
{
    animation.BackgroundMode = TGifBackgroundMode::gbmUpdateBackgroundContinuously;
    Update(0);
    // The first update is expected to drop to save-once mode, so continuous mode is set again
    // before the next update.
    EXPECT_EQ(animation.BackgroundMode, TGifBackgroundMode::gbmSaveBackgroundOnce);
    animation.BackgroundMode = TGifBackgroundMode::gbmUpdateBackgroundContinuously;
    // Someone paints over the animation's opaque pixel: that becomes the background under it.
    canvas.setPixelColor(2, 1, Gray);
    Update(1);
    EXPECT_EQ(animation.BackgroundMode, TGifBackgroundMode::gbmUpdateBackgroundContinuously);
    EXPECT_EQ(At(2, 1), Gray);
    EXPECT_EQ(At(1, 1), Red);
}

TEST_F(CanvasFixture, EraseBackgroundUsesTheEraseColour)
{
    animation.BackgroundMode = TGifBackgroundMode::gbmEraseBackground;
    Update(0);
    Update(1);
    // The area is erased to Black, which is what the default erase colour gives here.
    EXPECT_EQ(At(2, 1), Black);
    EXPECT_EQ(At(1, 1), Red);

    // clNone turns erasing off, so frame 2 is drawn over frame 1's red at (1, 1).
    animation.EraseColor = clNone;
    Update(2);
    EXPECT_EQ(At(1, 1), Red) << "without an erase colour the composition is only drawn over";
    EXPECT_EQ(At(2, 1), Red);
}

TEST_F(CanvasFixture, HideFromCanvas)
{
    animation.BackgroundMode = TGifBackgroundMode::gbmSimplePaint;
    Update(1);
    {
        QPainter painter(&canvas);
        animation.HideFromCanvas(painter, rect);
    }
    // In simple-paint mode, hiding paints Black over the pixel frame 1 covered.
    EXPECT_EQ(At(1, 1), Black);
    EXPECT_EQ(At(2, 1), Yellow) << "a pixel the animation did not cover stays";

    canvas.fill(Yellow);
    animation.BackgroundMode = TGifBackgroundMode::gbmSaveBackgroundOnce;
    Update(0);
    {
        QPainter painter(&canvas);
        animation.HideFromCanvas(painter, rect);
    }
    // In save-once mode, hiding restores the saved Yellow background.
    EXPECT_EQ(At(1, 1), Yellow);
    EXPECT_EQ(At(2, 1), Yellow);
}

TEST_F(CanvasFixture, OtherRectangleSizesUseAResampledComposition)
{
    QPainter painter(&canvas);
    // A 4 x 2 rectangle for the 2 x 1 composition, so each source pixel spans 2 x 2 canvas pixels.
    // Row 2 lies outside the rectangle.
    animation.ShowOnCanvas(painter, QRect(0, 0, 4, 2));
    EXPECT_EQ(At(0, 0), Red);
    EXPECT_EQ(At(3, 1), Red);
    EXPECT_EQ(At(3, 2), Yellow);
}
