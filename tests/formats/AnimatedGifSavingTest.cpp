// Saving animations as GIF, APNG and still pictures, and the registry's GIF reader and writer,
// checked by reloading and with gifsicle and apngdis.
#include "AnimationTestSupport.h"
#include "BGRAAnimatedGif.h"
#include "BGRAGifReaderWriter.h"
#include "GifTestSupport.h"
#include "ImageFormatDetection.h"
#include "ImageFormatRegistry.h"
#include "MessageOf.h"
#include "PictureFormats.h"
#include "RegisterFormats.h"
#include "TestSupport.h"
#include "UniversalDrawer.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace animtest;

namespace {

// The reader test compares Blue with FPColor8(0, 0, 255), so BGRA takes red, green and blue in
// that order.
const TBGRAPixel Red = BGRA(255, 0, 0), Blue = BGRA(0, 0, 255), Green = BGRA(0, 255, 0);

// A 6 x 4 animation with a partial frame that clears only its area, a restoring frame and a
// frame drawn over what is kept.
std::unique_ptr<TBGRAAnimatedGif> SampleAnimation(std::unique_ptr<TBGRAAnimatedGif> animation)
{
    animation->ResizeCanvas(6, 4);
    // Three plays in all: the GIF test expects gifsicle to report 2, the repeats after the first
    // play.
    animation->LoopCount = 3;
    TBGRABitmap backdrop(6, 4, Red);
    // The corner pixel stays transparent, so frame 0 is not fully opaque.
    backdrop.SetPixelAt(5, 3, BGRAPixelTransparent);
    // Delays of 70, 120, 250 and 30 ms are whole hundredths, so the GIF test can expect 7, 12, 25
    // and 3 with no rounding.
    animation->AddFrame(backdrop, 0, 0, 70, TDisposeMode::dmKeep, false, TDrawMode::dmSetExceptTransparent);
    animation->AddFrame(TBGRABitmap(2, 2, Blue), 1, 1, 120, TDisposeMode::dmEraseArea, false,
                        TDrawMode::dmSetExceptTransparent);
    // The GIF test expects gifsicle to show this third frame with a local colour table, and its
    // restore disposal as GIF disposal 3.
    animation->AddFrame(TBGRABitmap(3, 1, Green), 3, 2, 250, TDisposeMode::dmRestore, true,
                        TDrawMode::dmSetExceptTransparent);
    // Only two pixels are set. Placed at (2, 2), this frame spans x 2 to 5 and y 2 to 3, which
    // reaches the canvas corner.
    TBGRABitmap dots(4, 2);
    dots.SetPixelAt(0, 0, Blue);
    dots.SetPixelAt(3, 1, Green);
    animation->AddFrame(dots, 2, 2, 30, TDisposeMode::dmKeep, false, TDrawMode::dmSetExceptTransparent);
    return animation;
}

// Frame counts are asserted first so the loop can index both animations. Only the canvas width is
// compared. Each frame is checked as composed, after SetCurrentFrame on both animations, and not
// as its raw image.
void ExpectSameFrames(TBGRAAnimatedGif &saved, TBGRAAnimatedGif &reloaded)
{
    ASSERT_EQ(reloaded.CountFrames(), saved.CountFrames());
    EXPECT_EQ(reloaded.LoopCount, saved.LoopCount);
    EXPECT_EQ(reloaded.Width(), saved.Width());
    for (int i = 0; i < saved.CountFrames(); ++i) {
        EXPECT_EQ(reloaded.FrameDelayMs(i), saved.FrameDelayMs(i)) << i;
        saved.SetCurrentFrame(i);
        reloaded.SetCurrentFrame(i);
        EXPECT_EQ(ComparePictures(reloaded.ComposedBitmap(), PictureOf(saved.ComposedBitmap())), "") << "frame " << i;
    }
}

// Pixel x gets red x % 256 (the cast keeps the low byte), green x / 256 and blue 7, so every
// colour differs for counts up to 65536. For example, x = 300 gives 44, 1, 7. With a transparent
// pixel, pixel 0 is replaced, which leaves count - 1 opaque colours.
TBGRABitmap ManyColors(int count, bool withTransparentPixel)
{
    TBGRABitmap picture(count, 1);
    for (int x = 0; x < count; ++x)
        picture.SetPixelAt(x, 0, BGRA(static_cast<uint8_t>(x), static_cast<uint8_t>(x / 256), 7));
    if (withTransparentPixel)
        picture.SetPixelAt(0, 0, BGRAPixelTransparent);
    return picture;
}

class Saving : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Every test here saves or loads through the registry, so the formats are registered
        // before each test.
        RegisterImageFormats();
        ASSERT_TRUE(dir.isValid());
    }
    // Files are put in the fixture's temporary directory, which QTemporaryDir removes along with
    // the fixture.
    std::string Path(const char *name) const { return dir.filePath(name).toStdString(); }
    QTemporaryDir dir;
};

} // namespace

TEST_F(Saving, GifKeepsFramesDelaysAndLoopCount)
{
    // If gifsicle is missing, the test fails instead of being skipped.
    if (!testsupport::HaveProgram("gifsicle"))
        GTEST_FAIL() << "gifsicle is needed";
    auto animation = SampleAnimation(std::make_unique<TBGRAAnimatedGif>());
    // The extension is not a known one, yet the saved bytes are still GIF, as the next check
    // confirms.
    animation->SaveToFile(Path("out.txt"));
    EXPECT_EQ(GuessImageFormat(Path("out.txt")), ifGif) << "an unknown extension saves GIF";
    auto reloaded = TBGRAAnimatedGif::CreateWithFile(Path("out.txt"));
    ExpectSameFrames(*animation, *reloaded);
    // Besides the composed pixels, the erase-area disposal of frame 1 survives the round trip.
    EXPECT_EQ(reloaded->FrameDisposeMode(1), TDisposeMode::dmEraseArea);

    const giftest::GifsicleInfo info = giftest::ReadGifsicleInfo(dir.filePath("out.txt"));
    EXPECT_EQ(info.loopCount, 2) << "GIF stores the repeats after the first play";
    ASSERT_EQ(info.frames.size(), 4u);
    const int delays[] = {7, 12, 25, 3};
    // Keep, erase area and restore become GIF disposal methods 1, 2 and 3.
    const int disposals[] = {1, 2, 3, 1};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(info.frames[i].delayHundredths, delays[i]) << i;
        EXPECT_EQ(info.frames[i].disposal, disposals[i]) << i;
    }
    EXPECT_TRUE(info.frames[2].localTable);
    EXPECT_EQ(info.frames[1].left, 1);
}

TEST_F(Saving, ApngKeepsFramesDelaysAndLoopCount)
{
    if (!testsupport::HaveProgram("apngdis"))
        GTEST_FAIL() << "apngdis is needed";
    auto animation = SampleAnimation(std::make_unique<TBGRAAnimatedPng>());
    // 70000 ms does not fit a 16-bit numerator over 1000, and apngdis is expected to report it as
    // 7000/100, while frame 0 stays 70/1000.
    animation->SetFrameDelayMs(3, 70000);
    std::string path = Path("out.apng");
    animation->SaveToFile(path);
    auto reloaded = TBGRAAnimatedPng::CreateWithFile(path);
    ExpectSameFrames(*animation, *reloaded);

    const auto frames = ApngdisFrames(QString::fromStdString(path));
    ASSERT_EQ(frames.size(), 4u);
    // The frames that apngdis composes must match ours, so another reader agrees with the file,
    // not only our own loader.
    for (int i = 0; i < 4; ++i) {
        animation->SetCurrentFrame(i);
        EXPECT_EQ(ComparePictures(animation->ComposedBitmap(), frames[static_cast<size_t>(i)]), "") << "frame " << i;
    }
    const auto delays = ApngdisDelays(QString::fromStdString(path));
    ASSERT_EQ(delays.size(), 4u);
    EXPECT_EQ(delays[0].numerator, 70);
    EXPECT_EQ(delays[0].denominator, 1000);
    EXPECT_EQ(delays[3].numerator, 7000);
    EXPECT_EQ(delays[3].denominator, 100);
}

TEST(ApngDelays, LongDelaysLosePrecisionNotTheirLength)
{
    RegisterImageFormats();
    struct Case {
        int32_t delayMs;
        int32_t reloadedMs;
    };
    // APNG stores each delay as two 16-bit numbers. 65535 fits as 65535/1000. 65536 reloads as
    // 65540, which is 6554 hundredths. 655354 is 65535.4 hundredths and reloads as 655350. 700000
    // comes back whole. 80000000 ms is 80000 s, past 65535, so it stops at 65535000.
    for (const Case c : {Case{65535, 65535}, Case{65536, 65540}, Case{655354, 655350}, Case{700000, 700000},
                         Case{80000000, 65535000}}) {
        TBGRAAnimatedPng animation;
        animation.ResizeCanvas(1, 1);
        animation.AddFullFrame(TBGRABitmap(1, 1, Red), c.delayMs);
        animation.AddFullFrame(TBGRABitmap(1, 1, Blue), 10);
        TMemoryStream stream;
        animation.SaveToStream(stream);
        // The save leaves the stream at its end, so the GIF class reads it back from position 0.
        stream.SetPosition(0);
        const auto reloaded = TBGRAAnimatedGif::CreateWithStream(&stream);
        EXPECT_EQ(reloaded->FrameDelayMs(0), c.reloadedMs) << c.delayMs;
        // No LoopCount is set before saving, and the reload is expected to report 0.
        EXPECT_EQ(reloaded->LoopCount, 0) << "endless";
    }
}

TEST_F(Saving, RefusedSaveLeavesTheExistingFileUntouched)
{
    TBGRAAnimatedGif animation;
    animation.ResizeCanvas(2, 1);
    // Both full frames use dmSet, and the GIF save refuses that with the message checked below.
    animation.AddFullFrame(TBGRABitmap(2, 1, Red), 10, false, TDrawMode::dmSet);
    animation.AddFullFrame(TBGRABitmap(2, 1, Blue), 10, false, TDrawMode::dmSet);
    // The test expects these bytes to come through the refused save unchanged.
    const std::vector<uint8_t> original{'k', 'e', 'e', 'p'};
    testsupport::WriteFileBytes(Path("old.gif"), original);
    EXPECT_EQ(MessageOf([&] { animation.SaveToFile(Path("old.gif")); }), "Draw mode not supported by GIF");
    EXPECT_EQ(testsupport::ReadFileBytes(Path("old.gif")), original);
    // The same animation saves as PNG and reloads with both frames.
    animation.SaveToFile(Path("fine.png"));
    EXPECT_EQ(TBGRAAnimatedGif::CreateWithFile(Path("fine.png"))->CountFrames(), 2);
}

TEST(SaveFormatCheck, RefusesWhatGifCannotHold)
{
    TBGRAAnimatedGif animation;
    // MessageOf gives the text of the exception, or "(no exception)" when the call returns
    // normally.
    EXPECT_EQ(MessageOf([&] { animation.CheckSaveFormat(ifGif); }), "No frame defined");
    animation.AddFrame(TBGRABitmap(1, 1), 0, 0, 10, TDisposeMode::dmKeep, false, TDrawMode::dmSet);
    // The canvas was never resized, and the PNG check refuses its zero size.
    EXPECT_EQ(MessageOf([&] { animation.CheckSaveFormat(ifPng); }), "Image of zero size");

    animation.ResizeCanvas(4, 4);
    TBGRABitmap binary(2, 2, Red);
    binary.SetPixelAt(0, 0, BGRAPixelTransparent);
    // The 2 x 2 frame holds only fully transparent and fully opaque pixels, so blending it and
    // erasing only its area both pass the GIF check.
    animation.AddFrame(binary, 1, 1, 10, TDisposeMode::dmEraseArea, false, TDrawMode::dmLinearBlend);
    EXPECT_EQ(MessageOf([&] { animation.CheckSaveFormat(ifGif); }), "(no exception)")
        << "blending without half-transparent pixels, and erasing a partial area, are GIF's own";
    // Alpha 100 is half transparent: the GIF check refuses the frame now, and the PNG check still
    // accepts it.
    animation.SetFrameImage(1, TBGRABitmap(2, 2, BGRA(1, 2, 3, 100)));
    EXPECT_EQ(MessageOf([&] { animation.CheckSaveFormat(ifGif); }), "Draw mode not supported by GIF");
    EXPECT_EQ(MessageOf([&] { animation.CheckSaveFormat(ifPng); }), "(no exception)");
}

TEST_F(Saving, OtherFormatsGetAStillOfTheComposition)
{
    auto animation = SampleAnimation(std::make_unique<TBGRAAnimatedGif>());
    // Frame 1 composes the red backdrop with the blue square at (1, 1), and this is the still the
    // BMP file should hold.
    animation->SetCurrentFrame(1);
    animation->SaveToFile(Path("still.bmp"));
    EXPECT_EQ(GuessImageFormat(Path("still.bmp")), ifBmp);
    TBGRABitmap still;
    TUniversalDrawer::LoadFromFile(still, Path("still.bmp"));
    EXPECT_EQ(still.GetPixelAt(1, 1), Blue);
    EXPECT_EQ(still.GetPixelAt(0, 0), Red);

    TMemoryStream stream;
    // The file save above produced a still, but WriteInFormat refuses BMP and names the format.
    EXPECT_EQ(
        MessageOf([&] { animation->WriteInFormat(stream, nullptr, TDitheringAlgorithm::daNearestNeighbor, ifBmp); }),
        "Unhandled image format (bmp)");
}

TEST_F(Saving, PalettedApngNeedsAQuantizer)
{
    auto animation = SampleAnimation(std::make_unique<TBGRAAnimatedPng>());
    TMemoryStream stream;
    // With no quantizer factory, the APNG encoder throws instead of writing.
    EXPECT_THROW(animation->EncodeApng(stream, nullptr, TDitheringAlgorithm::daNearestNeighbor),
                 EColorQuantizerMissing);
    // The global BGRAColorQuantizerFactory with Floyd-Steinberg dithering is expected to throw the
    // same exception here.
    EXPECT_THROW(
        animation->WriteInFormat(stream, BGRAColorQuantizerFactory, TDitheringAlgorithm::daFloydSteinberg, ifPng),
        EColorQuantizerMissing);

    // This factory ignores its bool and int arguments and builds the test's FirstColorsQuantizer
    // from the source palette.
    const TColorQuantizerFactory firstColors = [](const TBGRAPalette &source, bool, int) {
        return std::make_unique<giftest::FirstColorsQuantizer>(source);
    };
    animation->EncodeApng(stream, firstColors, TDitheringAlgorithm::daNearestNeighbor);
    const std::vector<uint8_t> &bytes = stream.Bytes();
    ASSERT_GT(bytes.size(), 26u);
    // After the 8-byte signature and the IHDR length and type, width and height take bytes 16 to
    // 23, bit depth byte 24 and colour type byte 25; colour type 3 means indexed colour.
    EXPECT_EQ(bytes[25], 3) << "colour type: palette";
    stream.SetPosition(0);
    auto reloaded = TBGRAAnimatedGif::CreateWithStream(&stream);
    // Paletted frames must still compose to the same pixels as before encoding.
    ExpectSameFrames(*animation, *reloaded);
}

TEST(GifRegistry, ReaderGivesTheFirstFrameComposed)
{
    RegisterImageFormats();
    giftest::GifBytes gif;
    // A 3 x 2 screen with the four-colour global table, then a one-pixel image of index 2 at (1,
    // 0) and a second one of index 1 at (0, 0).
    gif.Screen(3, 2, 0x81).ColorTable(giftest::FourColors);
    gif.Image(1, 0, 1, 1, 0, giftest::EncodedImageData({2}, 1, 1, 2));
    gif.Image(0, 0, 1, 1, 0, giftest::EncodedImageData({1}, 1, 1, 2));
    TMemoryStream stream(gif.Trailer().data);
    TBGRABitmap bitmap;
    TUniversalDrawer::LoadFromStream(bitmap, stream);
    ASSERT_EQ(bitmap.Width(), 3);
    ASSERT_EQ(bitmap.Height(), 2);
    // Only the first image is composed: its pixel is blue, and the rest of the screen, (0, 0)
    // included, stays transparent.
    EXPECT_EQ(bitmap.GetPixelAt(1, 0), Blue);
    EXPECT_EQ(bitmap.GetPixelAt(0, 0), BGRAPixelTransparent);

    stream.SetPosition(0);
    TFPMemoryImage generic;
    // The generic reader from the registry gives the same pixel as an FP colour.
    CreateImageFormatReader(ifGif)->ReadImage(&stream, &generic);
    EXPECT_EQ(generic.GetColor(1, 0), FPColor8(0, 0, 255));
}

TEST_F(Saving, RegistryWriterWritesOneFrameOrExplainsTheMissingQuantizer)
{
    // 300 colours exceed the 256 a GIF palette holds, so a quantizer is needed, and the writer's
    // message explains how to set one.
    TBGRABitmap tooMany = ManyColors(300, false);
    EXPECT_EQ(MessageOf([&] {
                  TMemoryStream stream;
                  TUniversalDrawer::SaveToStreamInFormat(tooMany, stream, ifGif);
              }),
              "Please define the color quantizer factory. You can do that with the following statements: Uses "
              "BGRAPalette, BGRAColorQuantization; BGRAColorQuantizerFactory:= TBGRAColorQuantizer;");

    if (!testsupport::HaveProgram("gifsicle"))
        GTEST_FAIL() << "gifsicle is needed";
    // 199 opaque colours plus one transparent pixel fit a single palette with no quantizer.
    TBGRABitmap fits = ManyColors(200, true);
    TUniversalDrawer::SaveToFile(fits, Path("fits.gif"));
    const giftest::GifsicleInfo info = giftest::ReadGifsicleInfo(dir.filePath("fits.gif"));
    EXPECT_EQ(info.loopCount, 0) << "a NETSCAPE2.0 extension asking to repeat forever";
    ASSERT_EQ(info.frames.size(), 1u);
    EXPECT_EQ(info.frames[0].delayHundredths, 0);
    // The transparent pixel gives the frame a transparent index.
    EXPECT_GE(info.frames[0].transparentIndex, 0);
    const std::vector<uint8_t> bytes = testsupport::ReadFileBytes(Path("fits.gif"));
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 6), "GIF89a");
}

TEST(PictureFileFormats, GifAndApngOpenAsAnimations)
{
    RegisterImageFormats();
    // An upper-case extension inside a file name is found, as is the bare extension "apng" below.
    const TPictureFileFormat *gif = FindPictureFileFormat("movie.GIF");
    ASSERT_NE(gif, nullptr);
    EXPECT_EQ(gif->Description, "Animated GIF");
    const TPictureFileFormat *apng = FindPictureFileFormat("apng");
    ASSERT_NE(apng, nullptr);
    EXPECT_EQ(apng->Description, "Animated PNG");
    // The unique_ptr from Create lives until the end of the full expression, so the cast checks a
    // live object.
    EXPECT_NE(dynamic_cast<TBGRAAnimatedPng *>(apng->Create().get()), nullptr);
    EXPECT_EQ(MessageOf([] { LoadPictureFromFile("/nowhere/x.unknownext"); }),
              "Unknown picture extension (unknownext)");
}
