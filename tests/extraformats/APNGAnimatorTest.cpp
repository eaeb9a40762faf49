/*
 * Tests TAPNGAnimator::Compose, which rewrites the decoded frames of an animated PNG in place into
 * whole pictures, one per animation frame, applying each frame's offset, blend op and the previous
 * frame's dispose op; two ImagingCanvas helpers are tested at the end. Frame builds a frame
 * record, Filled a solid A8R8G8B8 image, Animation pairs frames with images and keeps Index and
 * acTL.NumFrames in step, and ExpectRect and At read the composed pixels back. Each test adds
 * frames, calls Compose once, then checks the outputs in images.
 */
#include "ImagingCanvas.h"
#include "ImagingNetworkGraphics.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace Imaging;

namespace {

// Pixel values as A8R8G8B8 numbers: alpha in the top byte.
constexpr uint32_t Red = 0xFFFF0000, Green = 0xFF00FF00, Blue = 0xFF0000FF, HalfBlue = 0x800000FF, Clear = 0;

// The canvas is square, with IHDR width and height both equal to canvas. Frame(20, 5, 5, 10, 10,
// ...) is a 5x5 patch at (10,10) on a 20x20 picture; FrameWidth and FrameHeight repeat the fcTL
// size.
TFrameInfo Frame(uint32_t canvas, uint32_t width, uint32_t height, uint32_t x, uint32_t y, uint8_t dispose,
                 uint8_t blend)
{
    TFrameInfo frame;
    frame.IHDR.Width = frame.IHDR.Height = canvas;
    frame.fcTL.Width = width;
    frame.fcTL.Height = height;
    frame.fcTL.XOffset = x;
    frame.fcTL.YOffset = y;
    frame.fcTL.DisposeOp = dispose;
    frame.fcTL.BlendOp = blend;
    frame.FrameWidth = static_cast<int32_t>(width);
    frame.FrameHeight = static_cast<int32_t>(height);
    return frame;
}

// Each pixel is copied as a uint32 in host byte order, the same way At reads it back, so
// comparisons with Red or Blue hold whatever the byte order.
TImageData Filled(int width, int height, uint32_t pixel)
{
    TImageData image;
    AllocateImage(width, height, ifA8R8G8B8, image);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            std::memcpy(image.Row(y) + x * 4, &pixel, 4);
    return image;
}

uint32_t At(const TImageData &image, int x, int y)
{
    uint32_t pixel;
    std::memcpy(&pixel, image.Row(y) + x * 4, 4);
    return pixel;
}

struct Animation {
    std::vector<TFrameInfo> frames;
    TDynImageDataArray images;
    TacTL acTL;

    // Index stays equal to the frame's position and NumFrames equal to the count. A test that
    // wants a default image left out of the animation lowers NumFrames afterwards.
    void Add(const TFrameInfo &frame, const TImageData &image)
    {
        frames.push_back(frame);
        frames.back().Index = static_cast<int32_t>(frames.size() - 1);
        images.push_back(image);
        acTL.NumFrames = static_cast<uint32_t>(frames.size());
    }
    void Compose() { TAPNGAnimator::Compose(images, acTL, frames); }
};

// The rectangle's pixels equal `inside`, every other pixel `outside`.
void ExpectRect(const TImageData &image, int x0, int y0, int x1, int y1, uint32_t inside, uint32_t outside)
{
    // The bounds are half-open, [x0,x1) by [y0,y1), so an empty rectangle such as 0,0,0,0 checks
    // that the whole image equals `outside`.
    for (int y = 0; y < image.Height; ++y)
        for (int x = 0; x < image.Width; ++x) {
            const bool in = x >= x0 && x < x1 && y >= y0 && y < y1;
            ASSERT_EQ(At(image, x, y), in ? inside : outside) << x << "," << y;
        }
}

TEST(APNGAnimator, WholeFramesWithoutBlendingComeBackUncomposed)
{
    Animation a;
    a.Add(Frame(4, 4, 4, 0, 0, DisposeOpNone, BlendOpSource), Filled(4, 4, Red));
    a.Add(Frame(4, 4, 4, 0, 0, DisposeOpBackground, BlendOpSource), Filled(4, 4, HalfBlue));
    a.Add(Frame(4, 4, 4, 0, 0, DisposeOpBackground, BlendOpOver), Filled(4, 4, HalfBlue));
    a.Compose();
    ASSERT_EQ(a.images.size(), 3u);
    // Frame 1 replaces the red with its own half-transparent pixels, and frame 2, blended over,
    // lands on a canvas that frame 1 disposed to the background, so it also keeps HalfBlue
    // unchanged.
    ExpectRect(a.images[1], 0, 0, 4, 4, HalfBlue, 0);
    ExpectRect(a.images[2], 0, 0, 4, 4, HalfBlue, 0);
}

TEST(APNGAnimator, PatchOverTheFirstFrame)
{
    Animation a;
    a.Add(Frame(20, 20, 20, 0, 0, DisposeOpNone, BlendOpSource), Filled(20, 20, Red));
    a.Add(Frame(20, 5, 5, 10, 10, DisposeOpNone, BlendOpSource), Filled(5, 5, Green));
    a.Compose();
    ASSERT_EQ(a.images.size(), 2u);
    ExpectRect(a.images[0], 0, 0, 20, 20, Red, 0);
    ExpectRect(a.images[1], 10, 10, 15, 15, Green, Red);
}

TEST(APNGAnimator, DisposeOpsPrepareTheNextPicture)
{
    Animation background;
    background.Add(Frame(8, 8, 8, 0, 0, DisposeOpNone, BlendOpSource), Filled(8, 8, Red));
    background.Add(Frame(8, 3, 3, 2, 2, DisposeOpBackground, BlendOpSource), Filled(3, 3, Green));
    background.Add(Frame(8, 1, 1, 0, 0, DisposeOpNone, BlendOpSource), Filled(1, 1, Blue));
    background.Compose();
    ASSERT_EQ(background.images.size(), 3u);
    // Output 2 starts as output 1 with frame 1's rectangle transparent black.
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            // Frame 1 covered (2,2) to (5,5) and disposed to the background; frame 2 then draws
            // Blue at (0,0).
            const bool cleared = x >= 2 && x < 5 && y >= 2 && y < 5;
            const uint32_t expected = x == 0 && y == 0 ? Blue : cleared ? Clear : Red;
            ASSERT_EQ(At(background.images[2], x, y), expected) << x << "," << y;
        }

    Animation previous;
    previous.Add(Frame(8, 8, 8, 0, 0, DisposeOpNone, BlendOpSource), Filled(8, 8, Red));
    previous.Add(Frame(8, 3, 3, 2, 2, DisposeOpPrevious, BlendOpSource), Filled(3, 3, Green));
    previous.Add(Frame(8, 1, 1, 7, 7, DisposeOpNone, BlendOpSource), Filled(1, 1, Blue));
    previous.Compose();
    // Output 2 starts as output 0: the picture before frame 1 was drawn.
    ExpectRect(previous.images[1], 2, 2, 5, 5, Green, Red);
    ExpectRect(previous.images[2], 7, 7, 8, 8, Blue, Red);
}

TEST(APNGAnimator, PreviousAfterABackgroundDisposalRestoresTheDisposedPicture)
{
    // As apngdis shows it: the picture frame 1 restores is the one it was drawn on, after frame
    // 0 was disposed to the background.
    Animation a;
    // Frame 0 is disposed to the background, leaving a clear canvas. Frame 1 is drawn on that
    // canvas and its Previous disposal restores it, so output 2 shows only the green pixel.
    a.Add(Frame(4, 4, 4, 0, 0, DisposeOpBackground, BlendOpSource), Filled(4, 4, Red));
    a.Add(Frame(4, 2, 2, 1, 1, DisposeOpPrevious, BlendOpSource), Filled(2, 2, Blue));
    a.Add(Frame(4, 1, 1, 0, 0, DisposeOpNone, BlendOpSource), Filled(1, 1, Green));
    a.Compose();
    ASSERT_EQ(a.images.size(), 3u);
    ExpectRect(a.images[1], 1, 1, 3, 3, Blue, Clear);
    ExpectRect(a.images[2], 0, 0, 1, 1, Green, Clear);
}

TEST(APNGAnimator, OverAfterAKeptPictureShowsThePictureThrough)
{
    // (none, source) then (background, over) looks plain frame by frame, but frame 1's
    // transparent half shows frame 0.
    Animation a;
    a.Add(Frame(2, 2, 2, 0, 0, DisposeOpNone, BlendOpSource), Filled(2, 2, Red));
    TImageData half = Filled(2, 2, HalfBlue);
    // Zeroes row 1, making the bottom row fully transparent while row 0 stays HalfBlue.
    std::memset(half.Row(1), 0, half.RowBytes());
    a.Add(Frame(2, 2, 2, 0, 0, DisposeOpBackground, BlendOpOver), half);
    a.Compose();
    ASSERT_EQ(a.images.size(), 2u);
    // Half blue over red: (0*255*128 + 255*127*255) / (128*255 + 127*255) and alpha 255.
    const uint32_t mixed = 0xFF000000u | (255u * 127 / 255) << 16 | 128u * 255 / 255;
    // (0,0) lies in the half-blue row and mixes, while (1,1) lies in the transparent row, where
    // output 0's red shows through.
    EXPECT_EQ(At(a.images[1], 0, 0), mixed);
    EXPECT_EQ(At(a.images[1], 1, 1), Red);
}

TEST(APNGAnimator, IndexedFramesBlendedOverBecomeTrueColour)
{
    Animation a;
    TImageData indexed;
    // The fresh pixels are taken to be index 0, Red. The overlay's single index-1 pixel is fully
    // transparent, so blending it over changes nothing, yet both outputs must come back as
    // A8R8G8B8.
    AllocateImage(4, 4, ifIndex8, indexed);
    indexed.Palette[0] = Red;
    indexed.Palette[1] = 0x00000000;
    TImageData overlay;
    AllocateImage(4, 4, ifIndex8, overlay);
    overlay.Palette = indexed.Palette;
    overlay.Row(0)[0] = 1;
    a.Add(Frame(4, 4, 4, 0, 0, DisposeOpNone, BlendOpSource), indexed);
    a.Add(Frame(4, 4, 4, 0, 0, DisposeOpNone, BlendOpOver), overlay);
    a.Compose();
    ASSERT_EQ(a.images.size(), 2u);
    for (const TImageData &image : a.images) {
        EXPECT_EQ(image.Format, ifA8R8G8B8);
        ExpectRect(image, 0, 0, 4, 4, Red, 0);
    }
}

TEST(APNGAnimator, IndexedOutputsKeepTheirFramesPalette)
{
    Animation a;
    TImageData first, patch;
    AllocateImage(4, 4, ifIndex8, first);
    AllocateImage(2, 2, ifIndex8, patch);
    first.Palette[0] = Red;
    patch.Palette[0] = Red;
    patch.Palette[1] = Green;
    // Every patch pixel is index 1, Green. Placed at (1,1) it covers (2,2) while (0,0) keeps index
    // 0, and output 1 takes the patch's palette, where index 1 is Green.
    std::memset(patch.Bits.data(), 1, patch.Bits.size());
    a.Add(Frame(4, 4, 4, 0, 0, DisposeOpNone, BlendOpSource), first);
    a.Add(Frame(4, 2, 2, 1, 1, DisposeOpNone, BlendOpSource), patch);
    a.Compose();
    ASSERT_EQ(a.images.size(), 2u);
    EXPECT_EQ(a.images[1].Format, ifIndex8);
    EXPECT_EQ(a.images[1].Palette[1], Green);
    EXPECT_EQ(a.images[1].Row(2)[2], 1);
    EXPECT_EQ(a.images[1].Row(0)[0], 0);
}

TEST(APNGAnimator, DefaultImageOutsideTheAnimationIsLeftOut)
{
    Animation a;
    // The fcTL size is 0 but the frame size is 4x4. With NumFrames set to 2 below, three images
    // and two animation frames leave this blue image out of the outputs.
    TFrameInfo defaultImage = Frame(4, 0, 0, 0, 0, 0, 0);
    defaultImage.FrameWidth = defaultImage.FrameHeight = 4;
    a.Add(defaultImage, Filled(4, 4, Blue));
    a.Add(Frame(4, 4, 4, 0, 0, DisposeOpNone, BlendOpSource), Filled(4, 4, Red));
    a.Add(Frame(4, 2, 2, 0, 0, DisposeOpNone, BlendOpSource), Filled(2, 2, Green));
    a.acTL.NumFrames = 2;
    a.Compose();
    ASSERT_EQ(a.images.size(), 2u);
    ExpectRect(a.images[0], 0, 0, 4, 4, Red, 0);
    ExpectRect(a.images[1], 0, 0, 2, 2, Green, Red);
}

TEST(APNGAnimator, FramesReachingPastThePictureAreClipped)
{
    Animation a;
    a.Add(Frame(6, 6, 6, 0, 0, DisposeOpBackground, BlendOpSource), Filled(6, 6, Red));
    a.Add(Frame(6, 5, 5, 4, 3, DisposeOpBackground, BlendOpOver), Filled(5, 5, Green));
    // An X offset of 0xFFFFFFF0 puts frame 2 wholly outside the 6-pixel canvas, while frame 1, at
    // (4,3) with size 5, reaches to (9,8) and is cut to (6,6).
    a.Add(Frame(6, 4, 4, 0xFFFFFFF0u, 5, DisposeOpNone, BlendOpSource), Filled(4, 4, Blue));
    a.Add(Frame(6, 1, 1, 0, 0, DisposeOpNone, BlendOpSource), Filled(1, 1, Blue));
    a.Compose();
    ASSERT_EQ(a.images.size(), 4u);
    // Frame 0 was disposed to the background, so only frame 1's clipped green area is not clear.
    ExpectRect(a.images[1], 4, 3, 6, 6, Green, Clear);
    // A frame wholly outside draws nothing; frame 1's clipped rectangle was cleared.
    ExpectRect(a.images[2], 0, 0, 0, 0, Clear, Clear);
    // Frame 3 lands on the still-clear picture left by output 2.
    ExpectRect(a.images[3], 0, 0, 1, 1, Blue, Clear);
}

TEST(ImagingCanvas, BlendingOnSixteenBitSamples)
{
    TImageData dest, source;
    AllocateImage(1, 1, ifA16Gray16, dest);
    AllocateImage(2, 1, ifA16Gray16, source);
    // Each pixel is a value followed by its alpha: the destination holds 40000 at full alpha, and
    // the source's first pixel holds 1000 at alpha 32768.
    const uint16_t below[2] = {40000, 65535};
    const uint16_t above[4] = {1000, 32768, 9, 0};
    std::memcpy(dest.Bits.data(), below, 4);
    std::memcpy(source.Bits.data(), above, 8);
    BlendImage(source, dest, 0, 0);
    uint16_t result[2];
    std::memcpy(result, dest.Bits.data(), 4);
    // u weighs the source by its alpha and v weighs the destination by what the source leaves, so
    // the result is about halfway, near 20500, and alpha stays full. Only the first source pixel
    // lands on the 1x1 destination.
    const uint64_t u = 32768ull * 65535, v = (65535ull - 32768) * 65535;
    EXPECT_EQ(result[0], (1000 * u + 40000 * v) / (u + v));
    EXPECT_EQ(result[1], 65535);
}

TEST(ImagingCanvas, ReplaceColorWithinARectangle)
{
    TImageData image = Filled(3, 3, Red);
    const uint32_t from = Red, to = Clear;
    // The rectangle reaches past the 3x3 image, and the replacement covers only from (1,1) to the
    // image's edge.
    ReplaceColor(image, {1, 1, 5, 5}, reinterpret_cast<const uint8_t *>(&from), reinterpret_cast<const uint8_t *>(&to));
    ExpectRect(image, 1, 1, 3, 3, Clear, Red);
}

} // namespace
