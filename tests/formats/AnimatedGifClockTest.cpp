// The animation clock and composition, driven by a fake clock.
#include "BGRAAnimatedGif.h"

#include <gtest/gtest.h>

namespace {

// Puts 40 × index in the first (red) component, so frames 0 to 4 get 0, 40, 80, 120 and 160 and
// can be told apart.
TBGRAPixel Shade(int index)
{
    return BGRA(static_cast<uint8_t>(40 * index), 100, 200);
}

// Full-screen frames of one colour each, clearing the screen after themselves.
class ClockedAnimation {
public:
    // Each delay becomes a full 2 x 2 frame of its own shade. A loopCount of 0 is the default used
    // by most tests.
    explicit ClockedAnimation(const std::vector<int> &delays, uint16_t loopCount = 0)
    {
        animation.ResizeCanvas(2, 2);
        animation.LoopCount = loopCount;
        for (size_t i = 0; i < delays.size(); ++i)
            animation.AddFullFrame(TBGRABitmap(2, 2, Shade(static_cast<int>(i))), delays[i]);
        // The fake clock starts at 1000 ms; tests move it through now or ShownAt.
        animation.SetClock([this] { return now; });
    }
    // Composing is what advances the animation to the current clock, so the frame index is read
    // after ComposedBitmap.
    int ShownAt(double time)
    {
        now = time;
        animation.ComposedBitmap();
        return animation.CurrentFrame();
    }

    double now = 1000;
    TBGRAAnimatedGif animation;
};

} // namespace

TEST(AnimationClock, AccumulatedTimeWalksThroughTheFrames)
{
    ClockedAnimation c({100, 200, 300});
    EXPECT_EQ(c.ShownAt(1000), 0);
    // 250 ms after the first composition: frame 0 took 100 ms, leaving 150 ms spent in frame 1.
    EXPECT_EQ(c.ShownAt(1250), 1);
    EXPECT_EQ(c.animation.TimeUntilNextFrameMs(), 50) << "150 of 200 ms spent in frame 1";
    EXPECT_EQ(c.animation.ComposedBitmap().GetPixelAt(0, 0), Shade(1));
}

TEST(AnimationClock, WholePeriodsAreDroppedWithoutCountingLoops)
{
    ClockedAnimation c({100, 200, 300});
    c.ShownAt(1000);
    // The period is 100 + 200 + 300 = 600 ms. 650 ms elapsed drops one whole period and lands 50
    // ms into frame 0, leaving 50 ms.
    EXPECT_EQ(c.ShownAt(1650), 0);
    EXPECT_EQ(c.animation.LoopDone, 0);
    EXPECT_EQ(c.animation.TimeUntilNextFrameMs(), 50);
}

TEST(AnimationClock, StopsOnTheLastFrameOnceTheLoopsAreDone)
{
    ClockedAnimation c({100, 100, 100}, 2);
    std::vector<int> shown;
    // 21 samples, 50 ms apart. The expected list shows frame 0 for 1000, 1050 and 1100 and each
    // later frame for two samples over two passes, then frame 2 held to the end.
    for (double t = 1000; t <= 2000; t += 50)
        shown.push_back(c.ShownAt(t));
    const std::vector<int> expected{0, 0, 0, 1, 1, 2, 2, 0, 0, 1, 1, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2};
    EXPECT_EQ(shown, expected);
    EXPECT_EQ(c.animation.LoopDone, 2);
}

TEST(AnimationClock, ZeroDelaysAdvanceOneFramePerComposition)
{
    ClockedAnimation c({0, 0, 0});
    EXPECT_EQ(c.ShownAt(1000), 0);
    EXPECT_EQ(c.ShownAt(1000), 0) << "no time has passed";
    // With zero delays, any elapsed time advances exactly one frame per composition, even the 499
    // ms before 1500.
    EXPECT_EQ(c.ShownAt(1001), 1);
    EXPECT_EQ(c.ShownAt(1500), 2);
    EXPECT_EQ(c.ShownAt(1501), 0);
}

TEST(AnimationClock, PauseStopsTimeButARequestIsHonoured)
{
    ClockedAnimation c({100, 100, 100});
    c.ShownAt(1000);
    c.animation.Pause();
    // Paused for 150 ms, the frame stays at 0 and the full 100 ms still remains.
    EXPECT_EQ(c.ShownAt(1150), 0);
    EXPECT_EQ(c.animation.TimeUntilNextFrameMs(), 100);
    c.animation.SetCurrentFrame(2);
    EXPECT_EQ(c.animation.TimeUntilNextFrameMs(), 0) << "a requested frame is due at once";
    EXPECT_EQ(c.ShownAt(1200), 2);
    c.animation.Resume();
    // Counting from frame 2 shown at 1200, 150 ms later frame 2's 100 ms has passed and the
    // animation wraps to frame 0.
    EXPECT_EQ(c.ShownAt(1350), 0);
}

TEST(AnimationClock, TimeUntilNextFrame)
{
    ClockedAnimation single({100});
    // A single frame has no next frame, and reports 60000 ms.
    EXPECT_EQ(single.animation.TimeUntilNextFrameMs(), 60000);
    ClockedAnimation c({100, 100});
    EXPECT_EQ(c.animation.TimeUntilNextFrameMs(), 0) << "nothing composed yet";
    c.ShownAt(1000);
    c.now = 1040;
    // The time since the last composition only decides whether the frame is due.
    EXPECT_EQ(c.animation.TimeUntilNextFrameMs(), 100);
    c.now = 1100;
    EXPECT_EQ(c.animation.TimeUntilNextFrameMs(), 0);
}

// Five 1 x 1 frames placed at x = 0..4, each kept under the next, so frame 4's composition holds
// all five shades.
TEST(AnimationComposition, RequestingAnEarlierFrameRecomposesFromTheStart)
{
    TBGRAAnimatedGif animation;
    animation.ResizeCanvas(5, 1);
    for (int i = 0; i < 5; ++i)
        animation.AddFrame(TBGRABitmap(1, 1, Shade(i)), i, 0, 100, TDisposeMode::dmKeep, false,
                           TDrawMode::dmSetExceptTransparent);
    animation.SetCurrentFrame(4);
    for (int x = 0; x < 5; ++x)
        EXPECT_EQ(animation.ComposedBitmap().GetPixelAt(x, 0), Shade(x));
    // Going back cannot undo kept frames, so composing frame 2 starts over from frame 0, and x = 3
    // and 4 come out transparent.
    animation.SetCurrentFrame(2);
    const TBGRABitmap &composed = animation.ComposedBitmap();
    EXPECT_EQ(animation.CurrentFrame(), 2);
    for (int x = 0; x < 5; ++x)
        EXPECT_EQ(composed.GetPixelAt(x, 0), x <= 2 ? Shade(x) : BGRAPixelTransparent) << x;
}

struct DisposalCase {
    const char *name;
    TDisposeMode disposal;
    // Pixels (0, 0) and (1, 0) once the frame after it is shown.
    TBGRAPixel first, second;
};

// Lets gtest print a case by its name in failure messages.
void PrintTo(const DisposalCase &c, std::ostream *os)
{
    *os << c.name;
}

class Disposals : public ::testing::TestWithParam<DisposalCase> {};

// Frame 0 fills the canvas red, frame 1 puts blue at (0, 0) with the disposal under test, and
// frame 2 puts green at (2, 0). Keep and none leave blue; restore brings back red; erase_area
// clears only frame 1's pixel; erase clears the whole canvas, so frame 0's red at (1, 0) goes too.
TEST_P(Disposals, ShapeWhatTheNextFrameIsDrawnOver)
{
    const DisposalCase c = GetParam();
    const TBGRAPixel red = BGRA(255, 0, 0), blue = BGRA(0, 0, 255), green = BGRA(0, 255, 0);
    TBGRAAnimatedGif animation;
    animation.ResizeCanvas(3, 1);
    animation.AddFrame(TBGRABitmap(3, 1, red), 0, 0, 100, TDisposeMode::dmKeep, false, TDrawMode::dmSet);
    animation.AddFrame(TBGRABitmap(1, 1, blue), 0, 0, 100, c.disposal, false, TDrawMode::dmSet);
    animation.AddFrame(TBGRABitmap(1, 1, green), 2, 0, 100, TDisposeMode::dmKeep, false, TDrawMode::dmSet);
    animation.SetCurrentFrame(2);
    const TBGRABitmap &composed = animation.ComposedBitmap();
    EXPECT_EQ(composed.GetPixelAt(0, 0), c.first);
    EXPECT_EQ(composed.GetPixelAt(1, 0), c.second);
    EXPECT_EQ(composed.GetPixelAt(2, 0), green);
}

// The name generator uses each case's name as the test suffix.
INSTANTIATE_TEST_SUITE_P(
    EveryDisposal, Disposals,
    ::testing::Values(DisposalCase{"keep", TDisposeMode::dmKeep, BGRA(0, 0, 255), BGRA(255, 0, 0)},
                      DisposalCase{"none", TDisposeMode::dmNone, BGRA(0, 0, 255), BGRA(255, 0, 0)},
                      DisposalCase{"restore", TDisposeMode::dmRestore, BGRA(255, 0, 0), BGRA(255, 0, 0)},
                      DisposalCase{"erase_area", TDisposeMode::dmEraseArea, BGRAPixelTransparent, BGRA(255, 0, 0)},
                      DisposalCase{"erase", TDisposeMode::dmErase, BGRAPixelTransparent, BGRAPixelTransparent}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(AnimationComposition, OtherSizesAreResampled)
{
    TBGRAAnimatedGif animation;
    animation.ResizeCanvas(2, 1);
    TBGRABitmap picture(2, 1);
    picture.SetPixelAt(0, 0, BGRA(255, 0, 0));
    picture.SetPixelAt(1, 0, BGRA(0, 0, 255));
    animation.AddFullFrame(picture, 100);
    const TBGRABitmap &large = animation.RenderComposition(8, 4);
    ASSERT_EQ(large.Width(), 8);
    ASSERT_EQ(large.Height(), 4);
    EXPECT_EQ(large.GetPixelAt(0, 0), BGRA(255, 0, 0));
    EXPECT_EQ(large.GetPixelAt(7, 3), BGRA(0, 0, 255));
    // Rendering at another size leaves the 2 x 1 composition in place.
    EXPECT_EQ(animation.ComposedBitmap().Width(), 2);
}

TEST(AnimationComposition, EmptyAnimationShowsItsBackgroundColour)
{
    TBGRAAnimatedGif animation;
    animation.ResizeCanvas(2, 2);
    animation.BackgroundColor = 0x0000FF;
    // The low byte of 0x0000FF lands in BGRA's first component, the one the other tests use for
    // red.
    EXPECT_EQ(animation.ComposedBitmap().GetPixelAt(1, 1), BGRA(255, 0, 0));
}
