/*
 * Tests the sprite that plays an animation over a picture view. Fake animations give it one frame
 * and a fixed delay. The sprite draws each frame fitted as FittedPictureRect fits the view's
 * picture, keeps asking for frames until Stop, and when a frame throws bad_alloc it stops, hides
 * and reports. The last test goes through the image loader fixture: GIF and PNG files play in the
 * sprite in the image view and show their first frame in the preview.
 */
#include "FakePrompts.h"
#include "ImageLoaderFixture.h"
#include "TestSupport.h"

#include <QFile>
#include <QTest>
#include <new>

namespace {

// Counts how often its frame is asked for; each frame is due `frameMs` after the one before.
class CountingAnimation : public FakeAnimation {
public:
    // The counter is held by reference, so it must outlive the animation.
    CountingAnimation(TBGRABitmap frame, int frameMs, int &requests)
        : FakeAnimation(std::move(frame)), frameMs_(frameMs), requests_(requests)
    {
    }
    const TBGRABitmap &ComposedBitmap() override
    {
        ++requests_;
        return FakeAnimation::ComposedBitmap();
    }
    int TimeUntilNextFrameMs() override { return frameMs_; }

private:
    int frameMs_;
    int &requests_;
};

// The bounding box of the pixels of one colour in a grabbed widget.
QRect AreaOf(const QImage &image, QRgb colour)
{
    // A default QRect is null, and uniting it with a one-pixel rect gives that rect. An absent
    // colour therefore yields a null rect.
    QRect area;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) == colour)
                area |= QRect(x, y, 1, 1);
    return area;
}

TEST(SpriteAnimation, FramesAreFittedLikeTheViewsPicture)
{
    TPictureView view(false, nullptr);
    view.resize(100, 50);
    // The view owns the sprite and deletes it with itself.
    auto *sprite = new TBGRASpriteAnimation(&view);
    sprite->resize(view.size());
    struct Case {
        QSize frame;
        QRect expected;
    };
    // In a 100 x 50 view a 20 x 10 frame sits at ((100-20)/2, (50-10)/2) = (40, 20). A 400 x 100
    // frame scales to 100 x 25 at y = (50-25)/2, which is 12.
    const Case cases[] = {
        {{20, 10}, {40, 20, 20, 10}},   // smaller: its own size, centred
        {{400, 100}, {0, 12, 100, 25}}, // larger: shrunk to the width, centred
    };
    for (const Case &c : cases) {
        sprite->Play(std::make_unique<FakeAnimation>(TBGRABitmap(c.frame.width(), c.frame.height(), BGRA(255, 0, 0))));
        const QImage drawn = sprite->grab().toImage();
        EXPECT_EQ(AreaOf(drawn, qRgb(255, 0, 0)), c.expected);
        // The helper must give the same rectangle the sprite drew.
        EXPECT_EQ(FittedPictureRect(c.frame, view.size(), false), c.expected);
    }
}

TEST(SpriteAnimation, PlaysUntilStopped)
{
    TPictureView view(false, nullptr);
    view.resize(60, 40);
    auto *sprite = new TBGRASpriteAnimation(&view);
    sprite->resize(view.size());
    view.show();
    int requests = 0;
    sprite->Play(std::make_unique<CountingAnimation>(TBGRABitmap(4, 4, BGRA(0, 0, 255)), 20, requests));
    // Four frame requests at 20 ms each show that the sprite kept playing on its own.
    EXPECT_TRUE(QTest::qWaitFor([&] { return requests >= 4; }, 3000));
    sprite->Stop();
    EXPECT_TRUE(sprite->isHidden());
    EXPECT_EQ(sprite->Animation(), nullptr);
}

// Its second frame cannot be made: no memory for it.
class FailingAnimation : public FakeAnimation {
public:
    explicit FailingAnimation(int &requests) : FakeAnimation(TBGRABitmap(4, 4, BGRA(0, 0, 255))), requests_(requests) {}
    const TBGRABitmap &ComposedBitmap() override
    {
        // The first request succeeds and the second throws, so exactly one frame is shown before
        // the failure.
        if (++requests_ == 2)
            throw std::bad_alloc();
        return FakeAnimation::ComposedBitmap();
    }
    int TimeUntilNextFrameMs() override { return 10; }

private:
    int &requests_;
};

TEST(SpriteAnimation, AFrameThatCannotBeMadeStopsTheAnimationAndIsReported)
{
    FakePrompts prompts;
    TPictureView view(false, nullptr);
    view.resize(60, 40);
    auto *sprite = new TBGRASpriteAnimation(&view);
    sprite->resize(view.size());
    view.show();
    int requests = 0;
    sprite->Play(std::make_unique<FailingAnimation>(requests), "/pictures/moving.gif");
    EXPECT_TRUE(QTest::qWaitFor([&] { return !prompts.messages.empty(); }, 5000));
    EXPECT_EQ(prompts.messages,
              std::vector<QString>{
                  QStringLiteral("The animation of \"\u2068/pictures/moving.gif\u2069\" stopped:\nNot enough memory")});
    EXPECT_TRUE(sprite->isHidden());
    EXPECT_EQ(sprite->Animation(), nullptr);
    // The view below goes on showing its picture.
    EXPECT_FALSE(view.grab().isNull());
    // No frame is asked for after the one that failed.
    EXPECT_EQ(requests, 2);
}

class AnimatedShowFileTest : public ImageLoaderFixture {};

TEST_F(AnimatedShowFileTest, GifAndPngFilesPlayInTheSpriteAndPreviewAsTheirFirstFrame)
{
    WriteTable({".GIF=0", ".PNG=0"});
    // A looping GIF of two 4 x 3 frames, red then blue.
    ASSERT_EQ(testsupport::RunProgram("/usr/bin/convert", {"-delay", "10", "-size", "4x3", "xc:red", "xc:blue", "-loop",
                                                           "0", Path("two.gif")}),
              0);
    WritePng("still.png", 5, 2, BGRA(0, 255, 0));

    loader_->ShowFile(Path("two.gif"), ShowInPreview);
    // In the preview only the first frame is shown, the sprite stays hidden and nothing becomes
    // the current picture.
    EXPECT_TRUE(image3_.Picture().Width() == 4 && image3_.Picture().GetPixelAt(0, 0) == BGRA(255, 0, 0));
    EXPECT_TRUE(sprite_->isHidden());
    EXPECT_TRUE(current_->Empty());

    loader_->ShowFile(Path("two.gif"), ShowInImageView);
    ASSERT_NE(sprite_->Animation(), nullptr);
    EXPECT_EQ(sprite_->Animation()->CountFrames(), 2);
    EXPECT_FALSE(sprite_->isHidden());
    EXPECT_EQ(current_->GetPixelAt(0, 0), BGRA(255, 0, 0));
    EXPECT_EQ(image8_.Picture().GetPixelAt(0, 0), BGRA(255, 0, 0));
    EXPECT_EQ(&image8_.Picture(), current_.get()) << "the view shows the picture on display, not a copy";

    // A PNG of one frame takes the same road.
    loader_->ShowFile(Path("still.png"), ShowInImageView);
    // A single-frame PNG also plays in the sprite, with a count of one.
    ASSERT_NE(sprite_->Animation(), nullptr);
    EXPECT_EQ(sprite_->Animation()->CountFrames(), 1);
    EXPECT_EQ(current_->Width(), 5);
    EXPECT_EQ(&image8_.Picture(), current_.get());
}

} // namespace
