// Loading, frame editing and copying of the animated picture.
#include "AnimationTestSupport.h"
#include "BGRAAnimatedGif.h"
#include "GifTestSupport.h"
#include "MessageOf.h"
#include "RegisterFormats.h"
#include "TestSupport.h"
#include "UniversalDrawer.h"

#include <cstring>
#include <gtest/gtest.h>

using giftest::GifBytes;

namespace {

// These match the tests' BGRA arguments with red first.
const TBGRAPixel Red = BGRA(255, 0, 0), Blue = BGRA(0, 0, 255), Green = BGRA(0, 255, 0);

// Registers the image formats first, so CreateWithStream can recognise non-GIF data such as BMP.
std::unique_ptr<TBGRAAnimatedGif> Load(const std::vector<uint8_t> &bytes)
{
    RegisterImageFormats();
    TMemoryStream stream(bytes);
    return TBGRAAnimatedGif::CreateWithStream(&stream);
}

// A 4 x 2 screen; frame 0 fills it, frame 1 covers the top-left 2 x 1, frame 2 the right column.
std::vector<uint8_t> SmallGif(int secondFrameDisposal, int aspect = 0)
{
    // A screen flag byte of 0x81 sets the global colour table flag with size bits 1, giving
    // 2^(1+1) = 4 colours to match FourColors. In the graphic control byte, the disposal method
    // sits in bits 2–4, so 0x08 is disposal 2 and 0x04 is disposal 1. The delay of 10 hundredths
    // gives 100 ms.
    GifBytes gif;
    gif.Screen(4, 2, 0x81, 0, aspect).ColorTable(giftest::FourColors);
    gif.GraphicControl(0x08, 10, 0).Image(0, 0, 4, 2, 0, giftest::EncodedImageData({3, 3, 3, 3, 3, 3, 3, 3}, 4, 2, 2));
    // Shifting by 2 puts the caller's disposal method into its bit field.
    gif.GraphicControl(secondFrameDisposal << 2, 10, 0)
        .Image(0, 0, 2, 1, 0, giftest::EncodedImageData({1, 2}, 2, 1, 2));
    gif.GraphicControl(0x04, 10, 0).Image(3, 0, 1, 2, 0, giftest::EncodedImageData({2, 2}, 1, 2, 2));
    return gif.Trailer().data;
}

// Every frame's composition, for checks that an edit keeps what the animation shows.
std::vector<TBGRABitmap> Compositions(TBGRAAnimatedGif &animation)
{
    // Calls SetCurrentFrame on the animation it is given, leaving it on the last frame, and copies
    // each composition.
    std::vector<TBGRABitmap> result;
    for (int i = 0; i < animation.CountFrames(); ++i) {
        animation.SetCurrentFrame(i);
        result.push_back(animation.ComposedBitmap());
    }
    return result;
}

// Frames drawn over each other: each adds a pixel, the third restores, the fourth and the sixth
// clear their areas (the sixth is larger than what it changes).
std::unique_ptr<TBGRAAnimatedGif> LayeredAnimation()
{
    auto animation = std::make_unique<TBGRAAnimatedGif>();
    animation->ResizeCanvas(3, 2);
    animation->AddFrame(TBGRABitmap(3, 2, Red), 0, 0, 100, TDisposeMode::dmKeep, false, TDrawMode::dmSet);
    animation->AddFrame(TBGRABitmap(1, 1, Blue), 1, 0, 40, TDisposeMode::dmKeep, false,
                        TDrawMode::dmSetExceptTransparent);
    animation->AddFrame(TBGRABitmap(2, 1, Green), 0, 1, 60, TDisposeMode::dmRestore, false,
                        TDrawMode::dmSetExceptTransparent);
    animation->AddFrame(TBGRABitmap(1, 2, BGRA(9, 9, 9, 128)), 2, 0, 80, TDisposeMode::dmEraseArea, false,
                        TDrawMode::dmLinearBlend);
    animation->AddFrame(TBGRABitmap(1, 1, Blue), 0, 0, 20, TDisposeMode::dmKeep, false,
                        TDrawMode::dmSetExceptTransparent);
    TBGRABitmap mostlyUnchanged(2, 2, Red);
    mostlyUnchanged.SetPixelAt(0, 0, Blue);
    mostlyUnchanged.SetPixelAt(1, 0, Blue);
    mostlyUnchanged.SetPixelAt(1, 1, Green);
    animation->AddFrame(mostlyUnchanged, 0, 0, 10, TDisposeMode::dmEraseArea, false, TDrawMode::dmSetExceptTransparent);
    animation->AddFrame(TBGRABitmap(1, 1, Red), 2, 1, 10, TDisposeMode::dmKeep, false,
                        TDrawMode::dmSetExceptTransparent);
    return animation;
}

void ExpectSameCompositions(const std::vector<TBGRABitmap> &before, const std::vector<TBGRABitmap> &after)
{
    ASSERT_EQ(before.size(), after.size());
    // ComparePictures is expected to return an empty string when the pictures match.
    for (size_t i = 0; i < before.size(); ++i)
        EXPECT_EQ(animtest::ComparePictures(after[i], animtest::PictureOf(before[i])), "") << "frame " << i;
}

} // namespace

TEST(AnimatedGif, StartsEmpty)
{
    TBGRAAnimatedGif animation;
    EXPECT_EQ(animation.CountFrames(), 0);
    EXPECT_EQ(animation.Width(), 0);
    EXPECT_EQ(animation.Height(), 0);
    EXPECT_TRUE(animation.IsEmpty());
    EXPECT_TRUE(animation.GetTransparent());
    EXPECT_EQ(animation.AverageDelayMs(), 100);
    EXPECT_EQ(animation.GetFileExtensions(), "gif");
    EXPECT_EQ(TBGRAAnimatedPng().GetFileExtensions(), "apng");
}

TEST(AnimatedGif, GifDisposalTwoClearsOnlyThePartialFramesArea)
{
    const auto partial = Load(SmallGif(2));
    // The full-screen frame's disposal 2 reads as dmErase, and the partial frame's as dmEraseArea.
    EXPECT_EQ(partial->FrameDisposeMode(0), TDisposeMode::dmErase) << "a full-screen frame may clear it all";
    EXPECT_EQ(partial->FrameDisposeMode(1), TDisposeMode::dmEraseArea);
    partial->SetCurrentFrame(2);
    const TBGRABitmap &composed = partial->ComposedBitmap();
    EXPECT_EQ(composed.GetPixelAt(0, 0), BGRAPixelTransparent);
    EXPECT_EQ(composed.GetPixelAt(1, 0), BGRAPixelTransparent);
    EXPECT_EQ(composed.GetPixelAt(2, 0), BGRAPixelTransparent) << "frame 0 cleared the whole screen";
    EXPECT_EQ(composed.GetPixelAt(3, 1), Blue);
    // Three frames of 10 hundredths each give 300 ms.
    EXPECT_EQ(partial->TotalAnimationTime(), 300);
}

// A graphic control block governs the one image after it: an image without one keeps what lies beneath
// it and has no transparent index, whatever the image before had.
TEST(AnimatedGif, FramesWithoutAControlBlockKeepWhatIsBeneathThem)
{
    const TBGRAPixel White = giftest::White;
    GifBytes gif;
    gif.Screen(4, 2, 0x81).ColorTable(giftest::FourColors);
    gif.Image(0, 0, 4, 2, 0, giftest::EncodedImageData({3, 3, 3, 3, 3, 3, 3, 3}, 4, 2, 2));
    // 0x04 | 1 is disposal 1 plus the transparent flag, with transparent index 1. Of indices {0,
    // 1}, only (1, 1) is drawn, and (2, 1) keeps White.
    gif.GraphicControl(0x04 | 1, 10, 1).Image(1, 1, 2, 1, 0, giftest::EncodedImageData({0, 1}, 2, 1, 2));
    // No control block here, so index 1 is drawn (Green) and the disposal and delay fall back to
    // dmNone and 100 ms.
    gif.Image(0, 0, 2, 1, 0, giftest::EncodedImageData({1, 2}, 2, 1, 2));
    const auto animation = Load(gif.Trailer().data);
    ASSERT_EQ(animation->CountFrames(), 3);
    const std::vector<std::vector<TBGRAPixel>> expected{
        {White, White, White, White, White, White, White, White},
        {White, White, White, White, White, Red, White, White},
        {Green, Blue, White, White, White, Red, White, White},
    };
    for (int i = 0; i < 3; ++i) {
        animation->SetCurrentFrame(i);
        const TBGRABitmap &composed = animation->ComposedBitmap();
        EXPECT_EQ(std::vector<TBGRAPixel>(composed.Data(), composed.Data() + composed.PixelCount()),
                  expected[static_cast<size_t>(i)])
            << "frame " << i;
    }
    EXPECT_EQ(animation->FrameDisposeMode(2), TDisposeMode::dmNone);
    EXPECT_EQ(animation->FrameDelayMs(2), 100);
}

// A logical screen without pixels grows to hold the first frame where it stands.
TEST(AnimatedGif, AnEmptyScreenGrowsToHoldTheFirstFrame)
{
    struct Case {
        const char *name;
        int screenWidth, screenHeight, left, top;
        int width, height;
        int shownWidth, shownHeight;
        std::vector<TBGRAPixel> expected;
    };
    // A frame at (1, 1) makes the screen grow to 4 x 3, with a transparent margin above and to the
    // left. A 0 x 3 screen takes the frame's width but keeps its height of 3.
    const Case cases[] = {
        {"0 x 0", 0, 0, 0, 0, 3, 2, 3, 2, {Red, Green, Blue, Red, Green, Blue}},
        {"0 x 0, frame at (1, 1)",
         0,
         0,
         1,
         1,
         3,
         2,
         4,
         3,
         {BGRAPixelTransparent, BGRAPixelTransparent, BGRAPixelTransparent, BGRAPixelTransparent, BGRAPixelTransparent,
          Red, Green, Blue, BGRAPixelTransparent, Red, Green, Blue}},
        {"0 wide",
         0,
         3,
         0,
         0,
         3,
         2,
         3,
         3,
         {Red, Green, Blue, Red, Green, Blue, BGRAPixelTransparent, BGRAPixelTransparent, BGRAPixelTransparent}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        GifBytes gif;
        gif.Screen(c.screenWidth, c.screenHeight, 0x81).ColorTable(giftest::FourColors);
        gif.Image(c.left, c.top, c.width, c.height, 0,
                  giftest::EncodedImageData({0, 1, 2, 0, 1, 2}, c.width, c.height, 2));
        const auto animation = Load(gif.Trailer().data);
        const TBGRABitmap &composed = animation->ComposedBitmap();
        EXPECT_EQ(composed.Width(), c.shownWidth);
        EXPECT_EQ(composed.Height(), c.shownHeight);
        EXPECT_EQ(std::vector<TBGRAPixel>(composed.Data(), composed.Data() + composed.PixelCount()), c.expected);
    }
}

TEST(AnimatedGif, AspectRatioIsKeptAsReadButClampedWhenSet)
{
    const auto animation = Load(SmallGif(1, 255));
    // The GIF aspect byte 255 gives (255 + 15) / 64 = 4.21875.
    EXPECT_FLOAT_EQ(animation->AspectRatio(), 4.21875f);
    // The setter clamps to the range 0.25..4, so 10 becomes 4 and 0.1 becomes 0.25.
    animation->SetAspectRatio(10);
    EXPECT_FLOAT_EQ(animation->AspectRatio(), 4.0f);
    animation->SetAspectRatio(0.1f);
    EXPECT_FLOAT_EQ(animation->AspectRatio(), 0.25f);
}

TEST(AnimatedGif, OtherPicturesLoadAsOneFrameAndUnknownDataKeepsTheOldContent)
{
    RegisterImageFormats();
    TBGRABitmap picture(3, 2, Green);
    TMemoryStream bmp;
    // A BMP loads as one frame with a 100 ms delay, dmKeep and dmSet.
    TUniversalDrawer::SaveToStreamInFormat(picture, bmp, ifBmp);
    const auto animation = Load(bmp.Bytes());
    ASSERT_EQ(animation->CountFrames(), 1);
    EXPECT_EQ(animation->Width(), 3);
    EXPECT_EQ(animation->FrameDelayMs(0), 100);
    EXPECT_EQ(animation->FrameDisposeMode(0), TDisposeMode::dmKeep);
    EXPECT_EQ(animation->FrameDrawMode(0), TDrawMode::dmSet);
    EXPECT_EQ(animation->ComposedBitmap().GetPixelAt(2, 1), Green);

    TMemoryStream garbage(std::vector<uint8_t>(64, 0x11));
    EXPECT_EQ(MessageOf([&] { animation->LoadFromStream(garbage); }), "Unknown image format");
    // A GIF header that stops after the screen descriptor, with its colour table missing.
    TMemoryStream brokenGif(std::vector<uint8_t>{'G', 'I', 'F', '8', '9', 'a', 4, 0, 2, 0, 0x81, 0, 0});
    EXPECT_NE(MessageOf([&] { animation->LoadFromStream(brokenGif); }).find("GIF format: "), std::string::npos);
    // After both failed loads, the earlier BMP frame is still there.
    EXPECT_EQ(animation->CountFrames(), 1);
    EXPECT_EQ(animation->Width(), 3);
}

TEST(AnimatedGif, InsertingChecksTheIndex)
{
    TBGRAAnimatedGif animation;
    animation.ResizeCanvas(1, 1);
    EXPECT_EQ(animation.AddFrame(TBGRABitmap(1, 1, Red), 0, 0, 10, TDisposeMode::dmKeep, false, TDrawMode::dmSet), 0);
    // Index 1 equals CountFrames, so it appends. The negative delay is stored as 0.
    animation.InsertFrame(1, TBGRABitmap(1, 1, Blue), 0, 0, -3, TDisposeMode::dmKeep, false, TDrawMode::dmSet);
    EXPECT_EQ(animation.CountFrames(), 2);
    EXPECT_EQ(animation.FrameDelayMs(1), 0);
    const auto insertAt = [&](int index) {
        return MessageOf([&] {
            animation.InsertFrame(index, TBGRABitmap(1, 1), 0, 0, 10, TDisposeMode::dmKeep, false, TDrawMode::dmSet);
        });
    };
    // Valid indices run from 0 to CountFrames (here 2), so 3 and -1 are rejected.
    EXPECT_EQ(insertAt(3), "Index out of bounds");
    EXPECT_EQ(insertAt(-1), "Index out of bounds");
    EXPECT_THROW(animation.FrameImage(2), ERangeError);
    // SetFrameDrawMode rejects dmDrawWithTransparency, even though AddFrame accepts it later in
    // this file.
    EXPECT_EQ(MessageOf([&] { animation.SetFrameDrawMode(0, TDrawMode::dmDrawWithTransparency); }),
              "Unhandled draw mode");
    // A full frame must match the 1 x 1 canvas.
    EXPECT_EQ(MessageOf([&] { animation.AddFullFrame(TBGRABitmap(2, 1), 10); }), "Size mismatch");
}

TEST(AnimatedGif, TakingOverAPictureKeepsThatBitmap)
{
    TBGRAAnimatedGif animation;
    animation.ResizeCanvas(2, 1);
    auto picture = std::make_unique<TBGRABitmap>(2, 1, Red);
    const TBGRABitmap *address = picture.get();
    // Handing over the unique_ptr keeps the same bitmap object as the frame's image.
    animation.AddFullFrame(std::move(picture), 50);
    EXPECT_EQ(&animation.FrameImage(0), address);
    TFPMemoryImage generic(2, 1);
    generic.SetColor(1, 0, colWhite);
    // A generic image is converted, with colWhite becoming 255, 255, 255.
    animation.AddFullFrame(std::make_unique<TFPMemoryImage>(generic), 50);
    EXPECT_EQ(animation.FrameImage(1).GetPixelAt(1, 0), BGRA(255, 255, 255));
    // Frame 0, added by AddFullFrame, is expected to dispose with dmErase.
    EXPECT_EQ(animation.FrameDisposeMode(0), TDisposeMode::dmErase);
}

// The still picture of a file that does not play is the first composition; a lone frame that covers the
// screen gives its own pixels, every other one is drawn on a canvas. Either way the pixels are those the
// composition shows, to the colour of invisible ones, and the canvas's resolution.
TEST(AnimatedGif, FirstCompositionMovesOutAsTheCompositionShowsIt)
{
    struct Case {
        const char *name;
        int width, height, x, y;
        TDrawMode mode;
        bool framesOwnPixels;
    } const cases[] = {
        {"set", 3, 2, 0, 0, TDrawMode::dmSet, true},
        {"set except transparent", 3, 2, 0, 0, TDrawMode::dmSetExceptTransparent, true},
        {"blended", 3, 2, 0, 0, TDrawMode::dmLinearBlend, false},
        {"drawn with transparency", 3, 2, 0, 0, TDrawMode::dmDrawWithTransparency, false},
        {"smaller than the screen", 2, 2, 1, 0, TDrawMode::dmSet, false},
    };
    const auto make = [](const Case &c) {
        auto frame = std::make_unique<TBGRABitmap>(c.width, c.height, BGRA(200, 100, 50, 128));
        frame->SetPixelAt(0, 0, BGRA(10, 20, 30, 0));
        frame->SetPixelAt(1, 1, Blue);
        frame->ResolutionX = 300;
        frame->ResolutionUnit = TResolutionUnit::ruPixelsPerInch;
        frame->SetExtra("comment", "kept by the frame");
        auto animation = std::make_unique<TBGRAAnimatedGif>();
        animation->ResizeCanvas(3, 2);
        animation->AddFrame(std::move(frame), c.x, c.y, 100, TDisposeMode::dmKeep, false, c.mode);
        return animation;
    };
    for (const Case &c : cases) {
        // The reference composition comes from a separate animation, because the move empties the
        // one under test.
        const TBGRABitmap composed = make(c)->ComposedBitmap();
        const auto animation = make(c);
        const TBGRAPixel *framePixels = animation->FrameImage(0).Data();
        TBGRABitmap still;
        animation->MoveFirstCompositionInto(still);
        ASSERT_EQ(still.Width(), 3) << c.name;
        ASSERT_EQ(still.Height(), 2) << c.name;
        // 3 x 2 = 6 pixels, compared byte for byte.
        EXPECT_EQ(std::memcmp(still.Data(), composed.Data(), 6 * sizeof(TBGRAPixel)), 0) << c.name;
        EXPECT_EQ(still.Data() == framePixels, c.framesOwnPixels) << c.name;
        EXPECT_EQ(still.ResolutionX, composed.ResolutionX) << c.name;
        EXPECT_EQ(still.ResolutionUnit, composed.ResolutionUnit) << c.name;
        // Extras such as the frame's comment are not carried over.
        EXPECT_EQ(still.ExtraCount(), 0) << c.name;
        EXPECT_EQ(animation->CountFrames(), 0) << c.name;
    }
}

TEST(AnimatedGif, DelaysKeepTheTotalUpToDate)
{
    auto animation = LayeredAnimation();
    EXPECT_EQ(animation->TotalAnimationTime(), 320);
    // The -5 is stored as 0, which lowers the total from 320 to 280 ms; 280 / 7 frames gives an
    // average of 40 ms.
    animation->SetFrameDelayMs(1, -5);
    EXPECT_EQ(animation->FrameDelayMs(1), 0);
    EXPECT_EQ(animation->TotalAnimationTime(), 280);
    EXPECT_EQ(animation->AverageDelayMs(), 40);
}

TEST(AnimatedGif, DeletingTheOnlyComposedFrameSignalsAChange)
{
    TBGRAAnimatedGif animation;
    animation.ResizeCanvas(1, 1);
    animation.AddFullFrame(TBGRABitmap(1, 1, Red), 10);
    // Composing first means there is a composition whose removal must be signalled.
    animation.ComposedBitmap();
    int changes = 0;
    animation.OnChange = [&](TGraphic &) { ++changes; };
    animation.DeleteFrame(0, false);
    EXPECT_EQ(animation.CountFrames(), 0);
    EXPECT_EQ(changes, 1);
    EXPECT_TRUE(animation.Modified());
    animation.AddFullFrame(TBGRABitmap(1, 1, Blue), 10);
    // The new frame shows, so the composition of the deleted frame was not kept.
    EXPECT_EQ(animation.ComposedBitmap().GetPixelAt(0, 0), Blue);
}

TEST(AnimatedGif, EditsKeepWhatTheOtherFramesShow)
{
    auto animation = LayeredAnimation();
    const auto before = Compositions(*animation);

    // Each edit works on its own duplicate, so every edit starts from the same frames.
    auto flattened = animation->Duplicate();
    // Merges frame 1 into frame 2: frame 2 becomes full-screen at (0, 0) with a local palette, and
    // frame 1 disposes with dmErase.
    flattened->FlattenNextFrame(1);
    EXPECT_EQ(flattened->FramePosition(2), (TPoint{0, 0}));
    EXPECT_EQ(flattened->FrameImage(2).Width(), 3);
    EXPECT_TRUE(flattened->FrameHasLocalPalette(2));
    EXPECT_EQ(flattened->FrameDisposeMode(1), TDisposeMode::dmErase);
    ExpectSameCompositions(before, Compositions(*flattened));

    auto optimized = animation->Duplicate();
    optimized->OptimizeFrames();
    ExpectSameCompositions(before, Compositions(*optimized));

    auto deleted = animation->Duplicate();
    // With its second argument true, the other frames are expected to show what they showed
    // before.
    deleted->DeleteFrame(1, true);
    std::vector<TBGRABitmap> expected = before;
    expected.erase(expected.begin() + 1);
    ExpectSameCompositions(expected, Compositions(*deleted));

    auto inserted = animation->Duplicate();
    // Only the inserted frame differs; the frames after it still compose as before.
    inserted->InsertFullFrame(2, TBGRABitmap(3, 2, Green), 30);
    expected = before;
    expected.insert(expected.begin() + 2, TBGRABitmap(3, 2, Green));
    ExpectSameCompositions(expected, Compositions(*inserted));

    auto replaced = animation->Duplicate();
    replaced->ReplaceFullFrame(3, TBGRABitmap(3, 2, Blue), 30);
    expected = before;
    expected[3] = TBGRABitmap(3, 2, Blue);
    ExpectSameCompositions(expected, Compositions(*replaced));
}

TEST(AnimatedGif, OptimizingIdenticalFullFramesLeavesAnEmptySecondFrame)
{
    TBGRAAnimatedGif animation;
    animation.ResizeCanvas(2, 2);
    animation.AddFullFrame(TBGRABitmap(2, 2, Red), 10);
    animation.AddFullFrame(TBGRABitmap(2, 2, Red), 10);
    // The second frame adds nothing, so it becomes 0 x 0, and frame 0 switches to dmKeep so its
    // pixels stay under frame 1.
    animation.OptimizeFrames();
    EXPECT_EQ(animation.FrameDisposeMode(0), TDisposeMode::dmKeep);
    EXPECT_EQ(animation.FrameImage(1).Width(), 0);
    EXPECT_EQ(animation.FrameImage(1).Height(), 0);
}

TEST(AnimatedGif, DuplicateSharesFramesAndAssignCopiesThem)
{
    TBGRAAnimatedPng png;
    png.ResizeCanvas(1, 1);
    png.AddFullFrame(TBGRABitmap(1, 1, Red), 10);
    png.LoopCount = 4;
    const auto duplicate = png.Duplicate();
    // Duplicate of an animated PNG is not a TBGRAAnimatedPng. It shares the frame images, as the
    // equal addresses show, and does not carry LoopCount over.
    EXPECT_EQ(dynamic_cast<TBGRAAnimatedPng *>(duplicate.get()), nullptr);
    EXPECT_EQ(&duplicate->FrameImage(0), &png.FrameImage(0));
    EXPECT_EQ(duplicate->LoopCount, 0);

    TBGRAAnimatedGif copy;
    // Assign makes its own copy of the frames and does take LoopCount.
    copy.Assign(static_cast<const TGraphic &>(png));
    EXPECT_NE(&copy.FrameImage(0), &png.FrameImage(0));
    EXPECT_EQ(copy.FrameImage(0).GetPixelAt(0, 0), Red);
    EXPECT_EQ(copy.LoopCount, 4);

    // Assigning a plain bitmap replaces everything with one frame of its size.
    copy.Assign(TBGRABitmap(2, 3, Blue));
    EXPECT_EQ(copy.CountFrames(), 1);
    EXPECT_EQ(copy.Height(), 3);
}

TEST(AnimatedGif, CopyIntoAnyImage)
{
    auto animation = LayeredAnimation();
    // Frame 1's composition has Blue at (1, 0), and both targets receive that composition.
    animation->SetCurrentFrame(1);
    TFPMemoryImage generic;
    animation->CopyInto(generic);
    ASSERT_EQ(generic.Width(), 3);
    EXPECT_EQ(generic.GetColor(1, 0), BGRAToFPColor(Blue));
    TBGRABitmap bitmap;
    animation->CopyInto(bitmap);
    EXPECT_EQ(bitmap.GetPixelAt(1, 0), Blue);

    TBGRAAnimatedGif translucent;
    translucent.ResizeCanvas(2, 1);
    TBGRABitmap picture(2, 1);
    picture.SetPixelAt(0, 0, BGRA(0, 0, 0, 200));
    translucent.AddFullFrame(picture, 10);
    QImage gui;
    // A QImage target gets an opaque pixel for alpha 200 and a masked one for alpha 0.
    translucent.CopyInto(gui);
    EXPECT_EQ(qAlpha(gui.pixel(0, 0)), 255);
    EXPECT_GT(qRed(gui.pixel(0, 0)), 0) << "blended over silver";
    EXPECT_EQ(qAlpha(gui.pixel(1, 0)), 0) << "masked";
}

// The frames together get one picture's worth of pixels; a file whose frames need more shows its
// first frame alone, and the log says why.
TEST(AnimatedGif, FramesPastThePixelLimitTogetherShowTheFirstFrameAlone)
{
    struct Case {
        int frames;
        int expectedFrames;
    } cases[] = {{2, 2}, {3, 1}};
    for (const Case &c : cases) {
        GifBytes gif;
        gif.Screen(8, 8, 0x81).ColorTable(giftest::FourColors);
        for (int i = 0; i < c.frames; ++i)
            gif.GraphicControl(0x04, 10, 0)
                .Image(0, 0, 8, 8, 0,
                       giftest::EncodedImageData(std::vector<uint8_t>(64, static_cast<uint8_t>(i)), 8, 8, 2));
        // Both are locals of the loop body, so each case gets fresh ones.
        const testsupport::PictureLimit limit(128);
        const animtest::LogCapture log;
        const auto animation = Load(gif.Trailer().data);
        ASSERT_EQ(animation->CountFrames(), c.expectedFrames) << c.frames;
        // Frame 0 is all index 0, which must show as giftest::Red.
        EXPECT_EQ(animation->FrameImage(0).GetPixelAt(7, 7), giftest::Red);
        if (c.expectedFrames == 1) {
            ASSERT_EQ(log.Lines().size(), 1u);
            EXPECT_EQ(log.Lines()[0],
                      "GIF animation shown as its first frame: its frames together pass the limit of 128 pixels");
        } else {
            EXPECT_TRUE(log.Lines().empty());
        }
    }
}
