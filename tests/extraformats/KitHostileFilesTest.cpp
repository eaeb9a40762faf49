#include "ImagingNetworkGraphics.h"
#include "KitLoading.h"
#include "PngChunkWriter.h"
#include "TestSupport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>

using namespace Imaging;
using testing::HasSubstr;
using testsupport::KitLoad;
using testsupport::LoadThroughKit;

namespace {

using Bytes = std::vector<uint8_t>;

// Files found by fuzzing the kit's readers. Those that hold no pixel data for the picture they
// declare must be refused with their format's message before the picture is made: these tests
// also run under an allocation limit far below the declared sizes.
struct HostileFile {
    const char *name;
    const char *message; // a part of the message; null when a picture is shown
    int width, height;   // of the picture shown
};

const HostileFile HostileFiles[] = {
    {"kit-png-actl-zero-frames-wellformed.png", nullptr, 1, 1},
    {"kit-png-actl-zero-frames-overflow-1.png", "Error when reading IDAT chunk data.", 0, 0},
    {"kit-png-actl-zero-frames-overflow-2.png", "Error when reading IDAT chunk data.", 0, 0},
    {"kit-png-no-image-data-16384x16384.png", "Error when reading IDAT chunk data.", 0, 0},
    {"kit-png-slow-no-image-data.png", "Error when reading IDAT chunk data.", 0, 0},
    {"kit-png-slow-corrupt-image-data.png", "zlib: ", 0, 0},
    {"kit-pgm-16384x16384-no-data.pgm", "Truncated PNM data", 0, 0},
    {"kit-pnm-timeout-1.pnm", nullptr, 6044, 157},
    {"kit-pnm-timeout-2.pnm", nullptr, 57, 168304},
    {"kit-pnm-timeout-3.pnm", nullptr, 57, 168304},
    {"kit-dds-bc4-16384x16384-no-data.dds", "DDS file holds no surface data.", 0, 0},
    {"kit-dds-bc4-16x1048576-slow.dds", nullptr, 16, 1048576},
};

TEST(KitHostileFiles, EndWithTheirMessageOrAPicture)
{
    for (const HostileFile &file : HostileFiles) {
        SCOPED_TRACE(file.name);
        const KitLoad loaded =
            LoadThroughKit(testsupport::ReadFileBytes(testsupport::DataPath(std::string("kit-hostile/") + file.name)));
        if (file.message) {
            EXPECT_FALSE(loaded.accepted);
            EXPECT_THAT(loaded.message, HasSubstr(file.message));
            continue;
        }
        ASSERT_TRUE(loaded.accepted) << loaded.message;
        EXPECT_TRUE(TestImage(loaded.image));
        EXPECT_EQ(loaded.image.Width, file.width);
        EXPECT_EQ(loaded.image.Height, file.height);
    }
}

// An animation control declaring no frames leaves the file's one image the picture.
TEST(KitHostileFiles, AnAnimationOfNoFramesShowsItsDefaultImage)
{
    const Bytes bytes =
        testsupport::ReadFileBytes(testsupport::DataPath("kit-hostile/kit-png-actl-zero-frames-wellformed.png"));
    const KitLoad shown = LoadThroughKit(bytes);
    ASSERT_TRUE(shown.accepted) << shown.message;
    EXPECT_EQ(shown.image.Format, ifR8G8B8);
    EXPECT_EQ(shown.image.Bits, (Bytes{0, 0, 255}));

    auto png = TImageFileFormat::CreateFileFormat<TPNGFileFormat>();
    TDynImageDataArray all;
    ASSERT_TRUE(png->LoadFromMemory(bytes.data(), static_cast<int64_t>(bytes.size()), all));
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(all[0].Bits, (Bytes{0, 0, 255}));

    TFrameInfo frame;
    TacTL none;
    EXPECT_EQ(TAPNGAnimator::FirstShownFrame(none, {frame}), 0u);
}

// The blocks a truncated DDS file holds stand in its first surface; the rest stays zero.
TEST(KitHostileFiles, ATruncatedBlockSurfaceKeepsItsBlocks)
{
    const Bytes bytes =
        testsupport::ReadFileBytes(testsupport::DataPath("kit-hostile/kit-dds-bc4-16x1048576-slow.dds"));
    const KitLoad loaded = LoadThroughKit(bytes);
    ASSERT_TRUE(loaded.accepted) << loaded.message;
    ASSERT_EQ(loaded.image.Format, ifATI1N);
    const size_t present = bytes.size() - 128;
    EXPECT_TRUE(std::equal(bytes.begin() + 128, bytes.end(), loaded.image.Bits.begin()));
    EXPECT_EQ(std::count(loaded.image.Bits.begin() + static_cast<ptrdiff_t>(present), loaded.image.Bits.end(), 0),
              static_cast<ptrdiff_t>(loaded.image.Bits.size() - present));
}

// Data that ends early fills the rows it reaches, interlaced or not, and leaves the others zero.
TEST(KitHostileFiles, TruncatedDataFillsTheRowsItReaches)
{
    struct Case {
        const char *name;
        Bytes bytes;
        Bytes bits;
    };
    const Bytes interlacedPasses = {0, 11, 0, 22, 0, 33, 44};
    Bytes interlaced(64, 0);
    interlaced[0] = 11;
    interlaced[4] = 22;
    interlaced[32] = 33;
    interlaced[36] = 44;
    const auto text = [](const std::string &s) { return Bytes(s.begin(), s.end()); };
    const auto append = [](Bytes bytes, const Bytes &more) {
        bytes.insert(bytes.end(), more.begin(), more.end());
        return bytes;
    };
    const Case cases[] = {
        {"PNG rows and a part of one",
         PngChunkWriter().Header(2, 3, 8, 0).ImageData({0, 1, 2, 0, 3}).End().Data(),
         {1, 2, 3, 0, 0, 0}},
        {"interlaced PNG, three passes of seven",
         PngChunkWriter().Header(8, 8, 8, 0, 1).ImageData(interlacedPasses).End().Data(), interlaced},
        {"PGM samples of one and a half rows", append(text("P5\n2 3\n100\n"), {100, 50, 10}), {255, 127, 25, 0, 0, 0}},
        {"PPM of one pixel and a part of the next", append(text("P6\n2 1\n255\n"), {1, 2, 3, 4}), {3, 2, 1, 0, 0, 4}},
        {"float map of its bottom row", append(text("Pf\n1 2\n-1\n"), {0, 0, 128, 63}), {0, 0, 0, 0, 0, 0, 128, 63}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const KitLoad loaded = LoadThroughKit(c.bytes);
        ASSERT_TRUE(loaded.accepted) << loaded.message;
        EXPECT_EQ(loaded.image.Bits, c.bits);
    }
}

// A grey 1 x 1 JPEG made by hand: one mid-grey block whose DC difference and end of block are
// each the one-bit code 0.
Bytes GreyJpegOfOnePixel()
{
    Bytes jpeg = {0xFF, 0xD8, 0xFF, 0xDB, 0x00, 0x43, 0x00};
    jpeg.insert(jpeg.end(), 64, 1);
    const Bytes rest = {0xFF, 0xC0, 0x00, 0x0B, 0x08, 0x00, 0x01, 0x00, 0x01, 0x01, 0x01, 0x11, 0x00, 0xFF,
                        0xC4, 0x00, 0x26, 0x00, 1,    0,    0,    0,    0,    0,    0,    0,    0,    0,
                        0,    0,    0,    0,    0,    0,    0x00, 0x10, 1,    0,    0,    0,    0,    0,
                        0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0x00, 0xFF, 0xDA, 0x00,
                        0x08, 0x01, 0x01, 0x00, 0x00, 0x3F, 0x00, 0x3F, 0xFF, 0xD9};
    jpeg.insert(jpeg.end(), rest.begin(), rest.end());
    return jpeg;
}

// Pictures of more pixels than a bitmap may hold are refused before they are made, also when
// their one-byte or one-bit pixels fit the byte limit; an alpha picture declared far larger than
// its colour picture is decoded no larger than the colour picture. The declared pictures are
// gigabytes: under the allocation limit, making one fails.
TEST(KitHostileFiles, DeclaredPicturesPastTheColourOrThePixelLimit)
{
    const auto text = [](const std::string &s) { return Bytes(s.begin(), s.end()); };
    Bytes pgm = text("P5\n32768 32768\n255\n");
    pgm.resize(pgm.size() + 16, 0x7F);
    Bytes oneBitRow(1 + 131072 / 8, 0xAA);
    oneBitRow[0] = 0;
    Bytes jngHeader = PngChunkWriter::U32(32768);
    const Bytes height = PngChunkWriter::U32(32768);
    jngHeader.insert(jngHeader.end(), height.begin(), height.end());
    jngHeader.insert(jngHeader.end(), {12, 8, 8, 0, 8, 0, 0, 0});
    Bytes alphaRow(1 + 32768, 0xC0);
    alphaRow[0] = 0;
    PngChunkWriter jng = PngChunkWriter::Jng();
    jng.Chunk("JHDR", jngHeader).Chunk("JDAT", GreyJpegOfOnePixel()).ImageData(alphaRow).End();

    const KitLoad grey = LoadThroughKit(pgm);
    EXPECT_FALSE(grey.accepted);
    EXPECT_THAT(grey.message, HasSubstr("Image too large: 32768 x 32768"));
    const KitLoad oneBit =
        LoadThroughKit(PngChunkWriter().Header(131072, 65536, 1, 0).ImageData(oneBitRow).End().Data());
    EXPECT_FALSE(oneBit.accepted);
    EXPECT_THAT(oneBit.message, HasSubstr("Image too large: 131072 x 65536"));
    const KitLoad alpha = LoadThroughKit(jng.Data());
    ASSERT_TRUE(alpha.accepted) << alpha.message;
    ASSERT_EQ(alpha.image.Format, ifA8Gray8);
    EXPECT_EQ(alpha.image.Width, 1);
    EXPECT_EQ(alpha.image.Height, 1);
    EXPECT_NEAR(alpha.image.Bits[0], 128, 1);
    EXPECT_EQ(alpha.image.Bits[1], 0xC0);
}

// Lowers the kit's picture and load limits for the life of the object.
class KitLimits {
public:
    explicit KitLimits(TImagingAllocationLimits limits) : saved_(ImagingAllocationLimits())
    {
        SetImagingAllocationLimits(limits);
    }
    ~KitLimits() { SetImagingAllocationLimits(saved_); }

private:
    TImagingAllocationLimits saved_;
};

// A picture at the limits still opens when it is composed of a small animation frame, or shown
// after frames that cannot be decoded: nothing but the shown picture counts against the load.
TEST(KitHostileFiles, APictureAtTheLimitsOpensWhateverFramesCameBefore)
{
    // 300 x 300 RGBA pictures are the largest one picture may be, two of them what one load may hold.
    const KitLimits limits({360000, 720000});
    const Bytes red = {0, 255, 0, 0, 255};
    PngChunkWriter animation;
    animation.Header(300, 300, 8, 6).AnimationControl(2, 0);
    animation.FrameControl(0, 1, 1, 0, 0, 1, 10, 2).ImageData(red);
    animation.FrameControl(1, 1, 1, 1, 1, 1, 10, 2).FrameData(2, red).End();

    // Forty undecodable frames of the screen's size (minimum code size 0), then a good one-pixel frame.
    Bytes gif = {'G', 'I', 'F', '8', '9', 'a', 0x2C, 0x01, 0x2C, 0x01, 0x80, 0, 0, 0, 0, 0, 0, 255, 0};
    for (int frame = 0; frame < 40; ++frame)
        gif.insert(gif.end(), {0x2C, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    gif.insert(gif.end(), {0x2C, 0, 0, 0, 0, 1, 0, 1, 0, 0, 2, 2, 0x4C, 0x01, 0, 0x3B});

    for (const Bytes &file : {animation.Data(), gif}) {
        const KitLoad shown = LoadThroughKit(file);
        ASSERT_TRUE(shown.accepted) << shown.message;
        EXPECT_EQ(shown.image.Width, 300);
        EXPECT_EQ(shown.image.Height, 300);
        ASSERT_EQ(shown.image.Format, ifA8R8G8B8);
        EXPECT_EQ(shown.image.Bits[3], 255);
    }
}

} // namespace
