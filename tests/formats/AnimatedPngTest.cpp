// Animated PNG files built chunk by chunk, loaded by the animated picture and composed frame by
// frame, against apngdis.
#include "AnimationTestSupport.h"
#include "BGRAAnimatedGif.h"
#include "PngChunkWriter.h"
#include "RegisterFormats.h"
#include "TestSupport.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace animtest;

namespace {

// Every frame spec below fits inside this 8 x 6 screen.
constexpr uint32_t ScreenWidth = 8, ScreenHeight = 6;

// Translucent and opaque pixels side by side so that every blend shows.
uint32_t Backdrop(int x, int y)
{
    // Pixels read as 0xRRGGBBAA, as the last test shows with Accent. Here red is 0x20 per x % 4,
    // green 0x40 per row, blue 0, and alpha is 0x40 plus 0x3F per (x + y) % 4. For example, (1, 2)
    // gives red 0x20, green 0x80 and alpha 0xFD.
    return 0x20000000u * static_cast<uint32_t>(x % 4) + 0x00400000u * static_cast<uint32_t>(y) + 0x40u +
           0x3Fu * static_cast<uint32_t>((x + y) % 4);
}
uint32_t Overlay(int x, int y)
{
    // Every third diagonal is fully transparent. The other pixels are green, with 0x60 or 0xC0
    // added to the low byte, so their alpha is 0x9F or 0xFF.
    return (x + y) % 3 == 0 ? 0x00000000u : 0x00FF0000u + 0x60u * static_cast<uint32_t>((x + y) % 3) + 0x3Fu;
}
uint32_t Accent(int x, int)
{
    // Odd columns are opaque blue, and even columns are yellow at alpha 0x80.
    return x % 2 ? 0x0000FFFFu : 0xFFFF0080u;
}

std::unique_ptr<TBGRAAnimatedGif> Load(const std::vector<uint8_t> &bytes)
{
    // Load registers the formats itself, so tests can load without a fixture.
    RegisterImageFormats();
    TMemoryStream stream(bytes);
    return TBGRAAnimatedGif::CreateWithStream(&stream);
}

// The APNG codes are dispose 0 none, 1 background and 2 previous, and blend 0 source and 1 over;
// partial shrinks the second frame.
struct OperationCase {
    uint8_t disposeOp;
    uint8_t blendOp;
    bool partial;
};

// This lets gtest show each case readably in failure messages.
void PrintTo(const OperationCase &c, std::ostream *os)
{
    *os << "dispose " << int(c.disposeOp) << ", blend " << int(c.blendOp) << (c.partial ? ", partial" : ", whole");
}

class ApngOperations : public ::testing::TestWithParam<OperationCase> {
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp fails each case and skips its body.
        if (!testsupport::HaveProgram("apngdis"))
            GTEST_FAIL() << "apngdis is needed";
    }
};

} // namespace

TEST_P(ApngOperations, ComposeLikeApngdis)
{
    const OperationCase c = GetParam();
    // The partial second frame is 4 x 3 at (3, 2), so its last pixel is at x = 6, y = 4, inside
    // the 8 x 6 screen.
    const uint32_t side = c.partial ? 4 : ScreenWidth, tall = c.partial ? 3 : ScreenHeight;
    const uint32_t offsetX = c.partial ? 3 : 0, offsetY = c.partial ? 2 : 0;
    // The first frame always uses blend 0 and the last always uses dispose 0; the frames between
    // take the case's operations.
    const std::vector<ApngFrameSpec> frames{
        {0, 0, ScreenWidth, ScreenHeight, Backdrop, c.disposeOp, 0},
        {offsetX, offsetY, side, tall, Overlay, c.disposeOp, c.blendOp},
        {1, 1, 3, 2, Accent, c.disposeOp, c.blendOp},
        {0, 3, 2, 3, Overlay, 0, c.blendOp},
    };
    // apngdis reads a file, so the bytes are written to a temporary file, while our loader reads
    // the same bytes from memory.
    const auto bytes = ApngBytes(ScreenWidth, ScreenHeight, frames);
    QTemporaryDir dir;
    const QString path = dir.filePath("case.png");
    testsupport::WriteFileBytes(path.toStdString(), bytes);
    const std::vector<Picture> expected = ApngdisFrames(path);

    const auto animation = Load(bytes);
    ASSERT_EQ(animation->CountFrames(), static_cast<int>(expected.size()));
    // Blending over may round one step differently from apngdis, so only in that case one unit per
    // channel is allowed.
    const int tolerance = c.blendOp == 1 ? 1 : 0;
    for (int i = 0; i < animation->CountFrames(); ++i) {
        animation->SetCurrentFrame(i);
        EXPECT_EQ(ComparePictures(animation->ComposedBitmap(), expected[static_cast<size_t>(i)], tolerance), "")
            << "frame " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(EveryDisposeAndBlend, ApngOperations,
                         ::testing::Values(OperationCase{0, 0, false}, OperationCase{0, 1, false},
                                           OperationCase{1, 0, false}, OperationCase{1, 1, false},
                                           OperationCase{2, 0, false}, OperationCase{2, 1, false},
                                           OperationCase{0, 0, true}, OperationCase{0, 1, true},
                                           OperationCase{1, 0, true}, OperationCase{1, 1, true},
                                           OperationCase{2, 0, true}, OperationCase{2, 1, true}));

TEST(AnimatedPng, FrameRecordsFollowTheControlChunks)
{
    const std::vector<ApngFrameSpec> frames{
        {0, 0, ScreenWidth, ScreenHeight, Backdrop, 2, 0, 1, 3},
        {2, 1, 4, 3, Overlay, 1, 1, 1, 2000},
        {0, 0, ScreenWidth, ScreenHeight, Accent, 1, 0, 3, 0},
        {1, 1, 2, 2, Accent, 2, 1, 1, 2},
    };
    const auto animation = Load(ApngBytes(ScreenWidth, ScreenHeight, frames, 3));
    ASSERT_EQ(animation->CountFrames(), 4);
    EXPECT_EQ(animation->Width(), 8);
    EXPECT_EQ(animation->Height(), 6);
    EXPECT_EQ(animation->LoopCount, 3);

    // Dispose "previous" on the first frame has nothing to go back to: the screen is cleared.
    EXPECT_EQ(animation->FrameDisposeMode(0), TDisposeMode::dmErase);
    EXPECT_EQ(animation->FrameDisposeMode(1), TDisposeMode::dmEraseArea);
    // Frame 2 covers the whole screen, so its background disposal reads as dmErase, while frame
    // 1's 4 x 3 area gives dmEraseArea.
    EXPECT_EQ(animation->FrameDisposeMode(2), TDisposeMode::dmErase);
    EXPECT_EQ(animation->FrameDisposeMode(3), TDisposeMode::dmRestore);
    EXPECT_EQ(animation->FrameDrawMode(0), TDrawMode::dmSet);
    EXPECT_EQ(animation->FrameDrawMode(1), TDrawMode::dmLinearBlend);

    EXPECT_EQ(animation->FrameDelayMs(0), 333);
    EXPECT_EQ(animation->FrameDelayMs(1), 0) << "half a millisecond rounds to the even 0";
    EXPECT_EQ(animation->FrameDelayMs(2), 30) << "a zero denominator means hundredths";
    EXPECT_EQ(animation->FrameDelayMs(3), 500);
    EXPECT_EQ(animation->TotalAnimationTime(), 863);
    EXPECT_EQ(animation->FramePosition(1), (TPoint{2, 1}));
    EXPECT_EQ(animation->FrameImage(1).Width(), 4);
}

// The frames together get one picture's worth of pixels; beyond it the file shows as its default
// picture, the first frame here, and the log says why.
TEST(AnimatedPng, FramesPastThePixelLimitTogetherShowTheFirstFrameAlone)
{
    const std::vector<ApngFrameSpec> frames{
        {0, 0, ScreenWidth, ScreenHeight, Backdrop},
        {0, 0, ScreenWidth, ScreenHeight, Accent},
        {2, 1, 4, 3, Overlay},
    };
    const auto bytes = ApngBytes(ScreenWidth, ScreenHeight, frames);
    struct Case {
        uint64_t limit;
        int expectedFrames;
    } cases[] = {{ScreenWidth * ScreenHeight * 2 + 12, 3}, {ScreenWidth * ScreenHeight * 2 + 11, 1}};
    const auto whole = Load(bytes);
    // The first frame of a load with no limit is the reference for both cases.
    const TBGRABitmap &firstFrame = whole->FrameImage(0);
    for (const Case &c : cases) {
        // The limit and the log capture are both set up before the load and end with each
        // iteration.
        const testsupport::PictureLimit limit(c.limit);
        const LogCapture log;
        const auto animation = Load(bytes);
        ASSERT_EQ(animation->CountFrames(), c.expectedFrames) << c.limit;
        EXPECT_TRUE(std::equal(firstFrame.Data(), firstFrame.Data() + firstFrame.PixelCount(),
                               animation->FrameImage(0).Data(),
                               animation->FrameImage(0).Data() + firstFrame.PixelCount()));
        if (c.expectedFrames == 1) {
            ASSERT_EQ(log.Lines().size(), 1u);
            EXPECT_EQ(log.Lines()[0], "PNG animation shown as its first frame: its frames together pass the limit of " +
                                          std::to_string(c.limit) + " pixels");
        } else {
            EXPECT_TRUE(log.Lines().empty());
        }
    }
}

TEST(AnimatedPng, PngWithoutAnimationIsOneFrame)
{
    PngChunkWriter png;
    // A plain PNG of bit depth 8 and colour type 6, RGBA, with no animation chunks.
    png.Header(3, 2, 8, 6).ImageData(PngChunkWriter::RgbaScanlines(3, 2, Accent)).End();
    const auto animation = Load(png.Data());
    ASSERT_EQ(animation->CountFrames(), 1);
    EXPECT_EQ(animation->Width(), 3);
    EXPECT_EQ(animation->Height(), 2);
    // A still PNG is expected to get a 100 ms delay, keep disposal and set drawing.
    EXPECT_EQ(animation->FrameDelayMs(0), 100);
    EXPECT_EQ(animation->FrameDisposeMode(0), TDisposeMode::dmKeep);
    EXPECT_EQ(animation->FrameDrawMode(0), TDrawMode::dmSet);
    EXPECT_EQ(animation->FramePosition(0), (TPoint{0, 0}));
    // Accent at x = 1 is 0x0000FFFF, which is read back as opaque blue.
    EXPECT_EQ(animation->ComposedBitmap().GetPixelAt(1, 0), BGRA(0, 0, 255, 255));
}
