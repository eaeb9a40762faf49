/*
 * Tests the GIF reader, writer and frame composer through byte streams built here. GifFile lays
 * down the header, loop and control extensions and frame descriptors, and LiteralLzw supplies
 * image data made only of literal codes at the widths a decoder reads. Load sets the global
 * LoadAnimated option to get either raw indexed frames or composed ARGB pictures, then restores
 * it. LoadedItem reads timing metadata from the same registered format instance, so it must follow
 * a load. The oracle tests build files with ImageMagick and gifsicle and compare decoded frames
 * and reported timing with those tools, and Written stores delays and loops as save-time metadata
 * before each writer check.
 */
#include "ByteReader.h"
#include "ImageOracle.h"
#include "ImagingConversion.h"
#include "ImagingFileFormat.h"
#include "ImagingGif.h"
#include "ImagingGifFrames.h"
#include "ImagingOptions.h"
#include "KitLoading.h"
#include "LittleEndianBytes.h"
#include "TestSupport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
// Clang reports the address sanitizer through __has_feature and GCC through __SANITIZE_ADDRESS__.
// Either one turns on the heap count that the composer test reads through the sanitizer's
// allocator interface.
#define GIF_TEST_COUNTS_HEAP 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define GIF_TEST_COUNTS_HEAP 1
#endif
#ifdef GIF_TEST_COUNTS_HEAP
#include <sanitizer/allocator_interface.h>
#endif

#include <QDir>
#include <QRegularExpression>
#include <cstring>
#include <map>
#include <optional>

using namespace Imaging;

namespace {

// Option id that Load sets around each read. Off, the reader returns raw ifIndex8 frames; on, it
// returns composed ifA8R8G8B8 pictures, as the tests below expect.
constexpr int LoadAnimatedOption = 56;

// Every test goes through this one registered instance, so its metadata holds what the last Load
// read or what Written set for saving.
TGIFFileFormat &Gif()
{
    return testsupport::RegisteredFormat<TGIFFileFormat>();
}

// Loads through the registered class with LoadAnimated as asked; raises what the kit raises.
TDynImageDataArray Load(const std::vector<uint8_t> &bytes, bool animated, bool onlyFirstImage = false)
{
    TGIFFileFormat &format = Gif();
    // The option is global, so the old value is restored on both the normal and the throwing path.
    // A load that raises, as in the budget test, therefore leaves later tests unaffected.
    const int32_t saved = GetOption(LoadAnimatedOption);
    SetOption(LoadAnimatedOption, OptionBool(animated));
    TDynImageDataArray images;
    try {
        format.LoadFromMemory(bytes.data(), static_cast<int64_t>(bytes.size()), images, onlyFirstImage);
    } catch (...) {
        SetOption(LoadAnimatedOption, saved);
        throw;
    }
    SetOption(LoadAnimatedOption, saved);
    return images;
}

// Reads the metadata of the most recent load, so it is called after Load. A missing item gives
// nullopt, and std::get throws if the stored value is not an int64_t.
std::optional<int64_t> LoadedItem(const char *id, int index)
{
    const TMetadataItem *item = Gif().Metadata().MetaItem(id, index);
    if (!item)
        return std::nullopt;
    return std::get<int64_t>(item->Value);
}

// A8R8G8B8 pixel of a picture as one value.
TColor32 PixelAt(const TImageData &image, int x, int y)
{
    // LoadU32LE reads the pixel's bytes blue, green, red, alpha as 0xAARRGGBB, the layout the
    // colour constants use.
    return LoadU32LE(image.Row(y) + 4 * x);
}

TImageData AsArgb(const TImageData &image)
{
    // Converts a copy so the caller's frame keeps its own format, for example an ifIndex8 frame
    // from a non-animated load.
    TImageData copy = image;
    ConvertPixelFormat(copy, ifA8R8G8B8);
    return copy;
}

// Literal codes only, each at the width the decoder reads it: the smallest honest LZW stream.
std::vector<uint8_t> LiteralLzw(const std::vector<uint8_t> &pixels, int minimumCodeSize, bool leadingClear = true,
                                bool endCode = true)
{
    std::vector<uint8_t> packed;
    uint32_t buffer = 0;
    int count = 0;
    // Packs codes least significant bit first: each code is ORed in above the bits already held,
    // and every full byte is flushed. Example with minimum size 2 and pixels {0, 1}: clear 4, 0, 1
    // and end 5 at 3 bits each make 12 bits, the bytes 0x44 and 0x0A. The result is {2, 2, 0x44,
    // 0x0A, 0}.
    const auto put = [&](int code, int bits) {
        buffer |= static_cast<uint32_t>(code) << count;
        for (count += bits; count >= 8; count -= 8, buffer >>= 8)
            packed.push_back(static_cast<uint8_t>(buffer));
    };
    // Clear is 2^minimumCodeSize and end is clear + 1. The first free table code is clear + 2, and
    // codes start one bit wider than the minimum.
    const int clear = 1 << minimumCodeSize;
    int codeSize = minimumCodeSize + 1;
    int next = clear + 2;
    if (leadingClear)
        put(clear, codeSize);
    for (size_t i = 0; i < pixels.size(); ++i) {
        put(pixels[i], codeSize);
        // An LZW decoder adds one entry for each code after the first, so next advances from the
        // second pixel on. When next reaches 2^codeSize the width grows, up to 12 bits; from 4096
        // on the table is full and the width stays. With minimum size 2, the third pixel makes
        // next 8, so the fourth is written in 4 bits.
        if (i > 0 && next < 4096 && ++next == 1 << codeSize && codeSize < 12)
            ++codeSize;
    }
    if (endCode)
        put(clear + 1, codeSize);
    // Flushes the last partial byte; its unused high bits stay zero.
    if (count > 0)
        packed.push_back(static_cast<uint8_t>(buffer));
    // The stream is the minimum code size byte, then sub-blocks of at most 255 bytes each preceded
    // by its length, then a zero-length block that ends the data.
    std::vector<uint8_t> data{static_cast<uint8_t>(minimumCodeSize)};
    for (size_t at = 0; at < packed.size(); at += 255) {
        const size_t size = std::min<size_t>(255, packed.size() - at);
        data.push_back(static_cast<uint8_t>(size));
        data.insert(data.end(), packed.begin() + static_cast<std::ptrdiff_t>(at),
                    packed.begin() + static_cast<std::ptrdiff_t>(at + size));
    }
    data.push_back(0);
    return data;
}

std::vector<uint8_t> Filled(int count, uint8_t index)
{
    return std::vector<uint8_t>(static_cast<size_t>(count), index);
}

void PutTable(std::vector<uint8_t> &out, const std::vector<TColor32> &colours)
{
    // Writes red, green and blue of each 0xAARRGGBB colour; a GIF colour table has no alpha.
    for (const TColor32 colour : colours)
        out.insert(out.end(), {uint8_t(colour >> 16), uint8_t(colour >> 8), uint8_t(colour)});
}

int TableSizeField(size_t entries)
{
    // Finds the smallest field f with 2^(f+1) >= entries: 2 entries give 0, 4 give 1, 16 give 3.
    // The table then has 2^(f+1) slots, so for a count that is not a power of two PutTable writes
    // fewer entries than the field names.
    int field = 0;
    while ((2u << field) < entries)
        ++field;
    return field;
}

// GIF files put together block by block. Colour tables hold 2, 4, 8 ... entries.
class GifFile {
public:
    explicit GifFile(int width, int height, const std::vector<TColor32> &global = {}, uint8_t background = 0,
                     const char *version = "GIF89a")
    {
        // Header: six version bytes, the logical screen width and height as 16-bit values, a flags
        // byte, the background index and a zero aspect byte, then the global table if there is
        // one.
        bytes_.assign(version, version + 6);
        PutU16(bytes_, static_cast<uint32_t>(width));
        PutU16(bytes_, static_cast<uint32_t>(height));
        // In the flags byte, 0x80 marks a global table and the low three bits give its size. The
        // colour resolution and sort bits stay zero.
        bytes_.push_back(global.empty() ? 0 : static_cast<uint8_t>(0x80 | TableSizeField(global.size())));
        bytes_.insert(bytes_.end(), {background, 0});
        PutTable(bytes_, global);
    }
    GifFile &Loop(int count)
    {
        // NETSCAPE2.0 application extension: an 11-byte identifier, a 3-byte sub-block holding id
        // 1 and the 16-bit loop count, then a terminator.
        bytes_.insert(bytes_.end(), {0x21, 0xFF, 11, 'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0', 3, 1});
        PutU16(bytes_, static_cast<uint32_t>(count));
        bytes_.push_back(0);
        return *this;
    }
    GifFile &Control(int disposal, int delay, int transparent = -1)
    {
        // Graphic control extension with a 4-byte block. Disposal goes in bits 2 to 4 and the
        // transparency flag in bit 0, so Control(2, 0, 1) gives 0x09. The delay follows in
        // hundredths of a second, then the transparent index, 0 when there is none.
        bytes_.insert(bytes_.end(), {0x21, 0xF9, 4, static_cast<uint8_t>(disposal << 2 | (transparent >= 0))});
        PutU16(bytes_, static_cast<uint32_t>(delay));
        bytes_.insert(bytes_.end(), {static_cast<uint8_t>(std::max(transparent, 0)), 0});
        return *this;
    }
    // A descriptor and its image data as given (empty: a frame with no data at all).
    GifFile &Frame(int left, int top, int width, int height, const std::vector<uint8_t> &data,
                   const std::vector<TColor32> &local = {})
    {
        // 0x2C opens an image descriptor. Its flags byte carries only the local table bit and
        // size, so frames are never interlaced. With empty data not even the code size byte
        // follows, and the next block starts at once.
        bytes_.push_back(0x2C);
        for (const int value : {left, top, width, height})
            PutU16(bytes_, static_cast<uint32_t>(value));
        bytes_.push_back(local.empty() ? 0 : static_cast<uint8_t>(0x80 | TableSizeField(local.size())));
        PutTable(bytes_, local);
        bytes_.insert(bytes_.end(), data.begin(), data.end());
        return *this;
    }
    std::vector<uint8_t> Bytes() const
    {
        // Appends the 0x3B trailer to a copy, so the builder can still be extended or read again.
        std::vector<uint8_t> file = bytes_;
        file.push_back(0x3B);
        return file;
    }

private:
    std::vector<uint8_t> bytes_;
};

// Opaque colours in 0xAARRGGBB, the form PixelAt returns.
constexpr TColor32 Red = 0xFFFF0000, Green = 0xFF00FF00, Blue = 0xFF0000FF, White = 0xFFFFFFFF;

TEST(GifProbe, AcceptsBothVersionsAndNothingElse)
{
    struct Case {
        std::string bytes;
        bool accepted;
    };
    // Six signature bytes plus seven zero bytes make thirteen, and one byte fewer is refused, so
    // the probe needs the signature and the whole logical screen descriptor. Only the 87a and 89a
    // signatures pass.
    const Case cases[] = {
        {std::string("GIF87a") + std::string(7, '\0'), true},
        {std::string("GIF89a") + std::string(7, '\0'), true},
        {std::string("GIF88a") + std::string(7, '\0'), false},
        {std::string("GIF89a") + std::string(6, '\0'), false},
    };
    for (const Case &c : cases) {
        TMemoryStream stream(std::vector<uint8_t>(c.bytes.begin(), c.bytes.end()));
        stream.SetPosition(0);
        EXPECT_EQ(Gif().ProbeStream(&stream), c.accepted) << c.bytes.substr(0, 6) << " " << c.bytes.size();
        // The probe must leave the stream where it found it.
        EXPECT_EQ(stream.Position(), 0);
    }
}

TEST(GifReader, LoopCountsAndDelaysAreStoredByTheirRules)
{
    struct Case {
        int loops;
        int64_t stored;
    };
    for (const Case c : {Case{0, 0}, Case{3, 4}}) {
        const auto file =
            GifFile(2, 1, {Red, Green}).Loop(c.loops).Control(1, 7).Frame(0, 0, 2, 1, LiteralLzw({0, 1}, 2)).Bytes();
        // The stored count is the file's count plus one, except that 0 stays 0. The delay of 7
        // hundredths is stored as 70, in milliseconds.
        Load(file, false);
        EXPECT_EQ(LoadedItem("AnimationLoops", 0), c.stored);
        EXPECT_EQ(LoadedItem("FrameDelay", 0), 70);
    }
}

TEST(GifReader, FrameSidesAreFittedToTheScreenWhichFramesGrow)
{
    // A 35 x 4 screen: a frame of width 0 takes the screen's width; a 50-wide frame is cut to 35;
    // a 30-wide frame at left 10 widens the screen of the composed pictures to 40.
    const auto file = GifFile(35, 4, {Red, Green})
                          .Frame(0, 0, 0, 4, LiteralLzw(Filled(35 * 4, 0), 2))
                          .Frame(0, 0, 50, 4, LiteralLzw(Filled(35 * 4, 1), 2))
                          .Frame(10, 0, 30, 4, LiteralLzw(Filled(30 * 4, 1), 2))
                          .Bytes();
    const TDynImageDataArray frames = Load(file, false);
    ASSERT_EQ(frames.size(), 3u);
    EXPECT_EQ(frames[0].Width, 35);
    EXPECT_EQ(frames[1].Width, 35);
    // Unmerged frames keep their own clipped width; only composed pictures take the grown screen.
    EXPECT_EQ(frames[2].Width, 30);
    for (const TImageData &frame : frames) {
        EXPECT_EQ(frame.Format, ifIndex8);
        EXPECT_EQ(frame.Height, 4);
    }
    const TDynImageDataArray pictures = Load(file, true);
    ASSERT_EQ(pictures.size(), 3u);
    for (const TImageData &picture : pictures) {
        EXPECT_EQ(picture.Format, ifA8R8G8B8);
        // 10 + 30 = 40: the third frame's right edge widens every composed picture, including the
        // earlier ones.
        EXPECT_EQ(picture.Width, 40);
        EXPECT_EQ(picture.Height, 4);
    }
    EXPECT_EQ(PixelAt(pictures[0], 0, 0), Red);
    // (39, 3) lies in the third frame, which spans x 10 to 39 in index 1, green.
    EXPECT_EQ(PixelAt(pictures[2], 39, 3), Green);
}

TEST(GifReader, DisposalToBackgroundClearsTheFramesRectangle)
{
    // Frame 0 fills a 4 x 4 screen in red, frame 1 paints 2 x 2 blue at (1, 1) and is disposed to
    // the background (white, entry 3), frame 2 paints one green pixel at (0, 0).
    for (const bool transparent : {false, true}) {
        SCOPED_TRACE(transparent);
        const auto file = GifFile(4, 4, {Red, Green, Blue, White}, 3)
                              .Control(1, 0)
                              .Frame(0, 0, 4, 4, LiteralLzw(Filled(16, 0), 2))
                              .Control(2, 0, transparent ? 1 : -1)
                              .Frame(1, 1, 2, 2, LiteralLzw(Filled(4, 2), 2))
                              .Control(1, 0)
                              .Frame(0, 0, 1, 1, LiteralLzw({1}, 2))
                              .Bytes();
        const TDynImageDataArray pictures = Load(file, true);
        ASSERT_EQ(pictures.size(), 3u);
        // Frame 1's own pixels show in the picture composed for it; its disposal acts only on the
        // next picture.
        EXPECT_EQ(PixelAt(pictures[1], 1, 1), Blue);
        EXPECT_EQ(PixelAt(pictures[2], 0, 0), Green);
        // Outside the disposed rectangle, frame 0's red survives two compositions.
        EXPECT_EQ(PixelAt(pictures[2], 3, 3), Red);
        // The disposed rectangle becomes the background colour, or fully transparent when the
        // disposed frame had a transparent index, even though that frame drew no pixel of the
        // index.
        for (const auto &[x, y] : {std::pair{1, 1}, {2, 1}, {1, 2}, {2, 2}}) {
            if (transparent)
                EXPECT_EQ(PixelAt(pictures[2], x, y) >> 24, 0u);
            else
                EXPECT_EQ(PixelAt(pictures[2], x, y), White);
        }
    }
}

// A graphic control block governs the next frame only: the frame after it keeps its colours whole.
TEST(GifReader, AFrameWithoutAControlBlockHasNoTransparentIndex)
{
    const auto file = GifFile(2, 1, {Red, Green})
                          .Control(1, 0, 1)
                          .Frame(0, 0, 2, 1, LiteralLzw({0, 1}, 2))
                          .Frame(0, 0, 2, 1, LiteralLzw({1, 0}, 2))
                          .Bytes();
    const TDynImageDataArray pictures = Load(file, true);
    ASSERT_EQ(pictures.size(), 2u);
    // Index 1 is transparent in frame 0, the frame that follows the control block.
    EXPECT_EQ(PixelAt(pictures[0], 1, 0) >> 24, 0u);
    // Frame 1 has no control block of its own, so its green is opaque.
    EXPECT_EQ(PixelAt(pictures[1], 0, 0), Green);
    EXPECT_EQ(PixelAt(pictures[1], 1, 0), Red);
}

TEST(GifReader, IndexedFramesCarryTheirPaletteWithTransparencyAndUnusedEntriesTransparentBlack)
{
    // Index 5 lies beyond the two-entry table.
    const auto file = GifFile(3, 1, {Red, Green}).Control(0, 0, 1).Frame(0, 0, 3, 1, LiteralLzw({0, 1, 5}, 3)).Bytes();
    const TDynImageDataArray frames = Load(file, false);
    ASSERT_EQ(frames.size(), 1u);
    // The minimum code size is 3 because with 2 the code 5 would be the end code. The transparent
    // entry keeps its RGB with alpha cleared, and slots past the table are all zero.
    EXPECT_EQ(frames[0].Palette[0], Red);
    EXPECT_EQ(frames[0].Palette[1], Green & 0x00FFFFFF);
    EXPECT_EQ(frames[0].Palette[5], 0u);
    const TDynImageDataArray pictures = Load(file, true);
    EXPECT_EQ(PixelAt(pictures[0], 0, 0), Red);
    // Index 5 maps to a zero slot, so the composed pixel is transparent.
    EXPECT_EQ(PixelAt(pictures[0], 2, 0) >> 24, 0u);
}

TEST(GifReader, WithoutColourTablesFramesUseTheThreeThreeTwoPalette)
{
    const auto file = GifFile(2, 1).Frame(0, 0, 2, 1, LiteralLzw({0, 1}, 2)).Bytes();
    const TDynImageDataArray frames = Load(file, false);
    ASSERT_EQ(frames.size(), 1u);
    // The header names no table, so its size field 0 gives two entries: black and a third of blue.
    EXPECT_EQ(frames[0].Palette[0], 0xFF000000u);
    EXPECT_EQ(frames[0].Palette[1], 0xFF000055u);
    // Slots beyond the two-entry table stay zero.
    EXPECT_EQ(frames[0].Palette[2], 0u);
}

TEST(GifReader, DamagedImageDataDropsOrShortensOnlyItsFrame)
{
    std::vector<uint8_t> badCodeSize = LiteralLzw({0, 1}, 2);
    // A minimum code size of 12 damages the first frame. It is dropped whole, so three frames give
    // two.
    badCodeSize[0] = 12;
    // Codes for the first row only, and no end code: the second row stays at index 0.
    const std::vector<uint8_t> endsEarly = LiteralLzw({1, 1, 1}, 2, true, false);
    const std::vector<uint8_t> noLeadingClear = LiteralLzw({1, 0, 1, 1, 0, 1}, 2, false);
    const auto file = GifFile(3, 2, {Red, Green})
                          .Frame(0, 0, 3, 2, badCodeSize)
                          .Frame(0, 0, 3, 2, endsEarly)
                          .Frame(0, 0, 3, 2, noLeadingClear)
                          .Bytes();
    const TDynImageDataArray frames = Load(file, false);
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_EQ(frames[0].Bits, (std::vector<uint8_t>{1, 1, 1, 0, 0, 0}));
    // Without a leading clear the stream still decodes fully.
    EXPECT_EQ(frames[1].Bits, (std::vector<uint8_t>{1, 0, 1, 1, 0, 1}));
}

TEST(GifReader, ForgedCodesNeverLeaveTheTables)
{
    // Codes far above the next free code, chains through entries never made, and codes after the
    // table is full: the decoder keeps within its tables and the frame ends with the data.
    std::vector<uint8_t> codes{2, 0};
    for (int i = 0; i < 600; ++i)
        codes.insert(codes.end(), {255, 0xFF, 0x0F});
    std::vector<uint8_t> data{2};
    for (size_t at = 1; at < codes.size(); at += 200) {
        const size_t size = std::min<size_t>(200, codes.size() - at);
        data.push_back(static_cast<uint8_t>(size));
        data.insert(data.end(), codes.begin() + static_cast<std::ptrdiff_t>(at),
                    codes.begin() + static_cast<std::ptrdiff_t>(at + size));
    }
    data.push_back(0);
    const testsupport::KitLoad loaded =
        testsupport::LoadThroughKit(GifFile(64, 64, {Red, Green}).Frame(0, 0, 64, 64, data).Bytes());
    // Rejection is allowed here. The test demands only that decoding finishes and, when the kit
    // accepts the file, that the screen width holds.
    if (loaded.accepted) {
        EXPECT_EQ(loaded.image.Width, 64);
    }
}

TEST(GifReader, FirstImageOnlyReadsLaterDescriptorsForTheScreenSize)
{
    // Frame 1 lies beyond the screen and has no data; frame 2 directly after it widens the screen.
    const auto file = GifFile(35, 2, {Red, Green})
                          .Frame(0, 0, 35, 2, LiteralLzw(Filled(70, 1), 2))
                          .Frame(200, 0, 10, 2, {})
                          .Frame(10, 0, 30, 2, LiteralLzw(Filled(60, 0), 2))
                          .Bytes();
    const TDynImageDataArray all = Load(file, true);
    const TDynImageDataArray first = Load(file, true, true);
    // Frame 1 yields no picture, so full decoding returns two.
    ASSERT_EQ(all.size(), 2u);
    ASSERT_EQ(first.size(), 1u);
    EXPECT_EQ(all[0].Width, 40);
    // Even when reading only the first image, the reader scans the later descriptors, so the width
    // is 40 and the pixels match full decoding.
    EXPECT_EQ(first[0].Width, 40);
    EXPECT_EQ(first[0].Bits, all[0].Bits);
}

TEST(GifReader, ComposedPicturesStayWithinTheLoadBudget)
{
    // A 300 x 300 screen (a frame of size 0 takes the screen's size) and fifty one-pixel frames:
    // composed, every frame costs a picture of 360,000 bytes.
    GifFile file(300, 300, {Red, Green});
    file.Frame(0, 0, 0, 0, LiteralLzw({}, 2));
    for (int i = 0; i < 50; ++i)
        file.Frame(i, i, 1, 1, LiteralLzw({1}, 2));
    struct LoweredLimits {
        // The old limits are restored in the destructor, so a failed assertion still leaves later
        // tests the normal budget. Fifty-one composed pictures of 360,000 bytes need about 18 MB,
        // far above either value set here.
        TImagingAllocationLimits saved = ImagingAllocationLimits();
        LoweredLimits() { SetImagingAllocationLimits({1u << 20, 3u << 20}); }
        ~LoweredLimits() { SetImagingAllocationLimits(saved); }
    } lowered;
    // Composing every frame exceeds the budget and raises. Composing only the first picture, or
    // returning the 51 unmerged indexed frames, stays within it.
    EXPECT_THROW(Load(file.Bytes(), true), EImagingError);
    const TDynImageDataArray first = Load(file.Bytes(), true, true);
    ASSERT_EQ(first.size(), 1u);
    EXPECT_EQ(first[0].Width, 300);
    EXPECT_EQ(Load(file.Bytes(), false).size(), 51u);
}

TEST(GifReader, ScreenOfSizeZeroOrNoFrameIsNotAPicture)
{
    // Covers a 0 x 0 screen whose only frame, of size 0, takes the screen's size, and a screen
    // with no frame at all. The kit refuses both but still names the format gif.
    for (const auto &file : {GifFile(0, 0, {Red, Green}).Frame(0, 0, 0, 0, LiteralLzw({0}, 2)).Bytes(),
                             GifFile(4, 4, {Red, Green}).Bytes()}) {
        const testsupport::KitLoad loaded = testsupport::LoadThroughKit(file);
        EXPECT_FALSE(loaded.accepted);
        EXPECT_EQ(loaded.format, "gif");
    }
}

// Files of outside programs against ImageMagick's decode of each frame.
class GifOracleTest : public testing::Test {
protected:
    void SetUp() override
    {
        // Each test here shells out to these tools, so if any is missing the test is skipped
        // rather than failed.
        for (const char *program : {"convert", "identify", "gifsicle"})
            if (!testsupport::HaveProgram(program))
                GTEST_SKIP() << program << " is missing";
    }

    std::string Shell(const std::string &command) const
    {
        // A chain of a dozen ImageMagick calls outlasts a minute on a loaded machine: the bound only
        // ends an oracle that never finishes.
        QByteArray output;
        // Runs inside the oracle directory, so commands use plain file names. A non-zero exit
        // fails the test and shows the command and its output, but the output is returned either
        // way.
        EXPECT_EQ(testsupport::RunProgram("sh",
                                          {"-c", QString::fromStdString("cd '" + dir_.Path("") + "' && " + command)},
                                          &output, 600000),
                  0)
            << command << "\n"
            << output.toStdString();
        return output.toStdString();
    }

    // ImageMagick's frame with its offset dropped.
    OraclePicture MagickFrame(const std::string &path, size_t index) const
    {
        const std::string out = path + "." + std::to_string(index) + ".pam";
        // path[index] picks one frame and +repage drops its page offset. Writing 8-bit PAM keeps
        // alpha for ReadNetpbm.
        dir_.Run("convert", {QString::fromStdString(path + "[" + std::to_string(index) + "]"), "+repage", "-depth", "8",
                             QString::fromStdString(out)});
        return ReadNetpbm(out);
    }

    size_t MagickFrameCount(const std::string &path) const
    {
        const std::string listing = Shell("identify '" + path + "'");
        // identify prints one line per frame, so counting newlines counts frames.
        return static_cast<size_t>(std::count(listing.begin(), listing.end(), '\n'));
    }

    OracleDir dir_;
};

// Pixels the oracle shows fully transparent are compared by alpha only.
void ExpectSamePixels(const TImageData &picture, const OraclePicture &oracle)
{
    // An ASSERT in a void helper returns at once on a size mismatch, before any pixel is read.
    ASSERT_EQ(picture.Width, oracle.width);
    ASSERT_EQ(picture.Height, oracle.height);
    int differing = 0;
    for (int y = 0; y < picture.Height; ++y)
        for (int x = 0; x < picture.Width; ++x) {
            const TColor32 ours = PixelAt(picture, x, y);
            const TBGRAPixel theirs = oracle.Pixel8(x, y);
            // The oracle's channels are packed into 0xAARRGGBB to compare with ours. Where its
            // alpha is 0 the colour is ignored, since fully transparent pixels may carry any RGB.
            const bool same = theirs.alpha == 0 ? ours >> 24 == 0
                                                : ours == (TColor32(theirs.alpha) << 24 | TColor32(theirs.red) << 16 |
                                                           TColor32(theirs.green) << 8 | theirs.blue);
            // Counting differences gives one failure per picture instead of one per pixel.
            differing += !same;
        }
    EXPECT_EQ(differing, 0);
}

// "AnimationLoops" and each "FrameDelay" as gifsicle reports them, under the reader's plus-one rule.
void ExpectTimingOfGifsicle(const std::string &info, size_t frames)
{
    const QString text = QString::fromStdString(info);
    std::optional<int64_t> loops;
    // 'loop forever' means the file count 0, stored as 0, and 'loop count N' is stored as N + 1.
    // If neither appears, no loop item may be present.
    if (text.contains("loop forever"))
        loops = 0;
    const QRegularExpressionMatch count = QRegularExpression("loop count (\\d+)").match(text);
    if (count.hasMatch())
        loops = count.captured(1).toLongLong() + 1;
    EXPECT_EQ(LoadedItem("AnimationLoops", 0), loops);
    auto delays = QRegularExpression("delay (\\d+)\\.(\\d\\d)s").globalMatch(text);
    size_t index = 0;
    while (delays.hasNext()) {
        const QRegularExpressionMatch delay = delays.next();
        // Delays are matched to frames in order: 'delay 0.07s' gives 0 * 1000 + 7 * 10 = 70
        // milliseconds.
        EXPECT_EQ(LoadedItem("FrameDelay", static_cast<int>(index)),
                  delay.captured(1).toLongLong() * 1000 + delay.captured(2).toLongLong() * 10);
        ++index;
    }
    // gifsicle may not list more delays than the reader found frames.
    EXPECT_LE(index, frames);
}

std::vector<std::string> SuiteFiles()
{
    std::vector<std::string> files;
    const QDir dir(QString::fromStdString(testsupport::DataPath("gif-test-suite/gifs")));
    // Takes only regular .gif files, in name order, so every run sees the same sequence.
    for (const QString &name : dir.entryList({"*.gif"}, QDir::Files, QDir::Name))
        files.push_back(dir.filePath(name).toStdString());
    return files;
}

TEST_F(GifOracleTest, EveryFrameMatchesImageMagickWithGifsiclesTiming)
{
    // Frames made by ImageMagick, combined and rewritten by gifsicle.
    Shell("convert -size 20x16 gradient:'#ff2010'-'#1040f0' -colors 16 a.gif && "
          "convert -size 20x16 gradient:'#20ff10'-'#f0f040' -rotate 90 -resize 20x16! -colors 24 b.gif && "
          "convert -size 20x16 pattern:checkerboard -fill '#8030c0' -opaque black -colors 8 c.gif && "
          "convert a.gif -fill '#ff2010' -draw 'rectangle 5,4 12,9' -colors 16 d.gif && "
          "convert a.gif b.gif c.gif local.gif && "
          "gifsicle --loopcount=0 --delay=7 a.gif b.gif c.gif > loop0.gif && "
          "gifsicle --loopcount=3 --delay=25 a.gif c.gif > loop3.gif && "
          "gifsicle --disposal=background a.gif b.gif c.gif > background.gif && "
          "gifsicle --disposal=previous a.gif b.gif c.gif > previous.gif && "
          "gifsicle --interlace a.gif b.gif > interlace.gif && "
          "gifsicle --transparent=0 a.gif b.gif > transparent.gif && "
          "gifsicle -O3 a.gif d.gif a.gif > optimised.gif");
    // The eight generated files come first, then every file of the suite.
    std::vector<std::string> files;
    for (const char *name : {"local.gif", "loop0.gif", "loop3.gif", "background.gif", "previous.gif", "interlace.gif",
                             "transparent.gif", "optimised.gif"})
        files.push_back(dir_.Path(name));
    // These checks confirm the generated files hold what the test relies on: local tables in
    // local.gif, and in optimised.gif a frame offset to 5,4, where d.gif's rectangle differs from
    // a.gif.
    EXPECT_THAT(Shell("gifsicle --info local.gif"), testing::HasSubstr("local color table"));
    EXPECT_THAT(Shell("gifsicle --info optimised.gif"), testing::HasSubstr("at 5,4"));
    for (const std::string &file : SuiteFiles())
        files.push_back(file);
    for (const std::string &path : files) {
        SCOPED_TRACE(path);
        const std::vector<uint8_t> bytes = testsupport::ReadFileBytes(path);
        // This suite file is checked on its own terms: the reader returns nothing and the kit
        // refuses it.
        if (path.ends_with("frames_out_of_bounds.gif")) {
            // Its first frame lies beyond the screen: dropped, and its code size byte ends the file.
            EXPECT_TRUE(Load(bytes, false).empty());
            EXPECT_FALSE(testsupport::LoadThroughKit(bytes).accepted);
            continue;
        }
        const TDynImageDataArray frames = Load(bytes, false);
        ExpectTimingOfGifsicle(Shell("gifsicle --info '" + path + "'"), frames.size());
        // Unmerged frames are compared, after conversion to A8R8G8B8, with ImageMagick's single
        // frames with their offset dropped.
        ASSERT_EQ(frames.size(), MagickFrameCount(path));
        for (size_t i = 0; i < frames.size(); ++i) {
            SCOPED_TRACE(i);
            ExpectSamePixels(AsArgb(frames[i]), MagickFrame(path, i));
        }
    }
}

TEST_F(GifOracleTest, ComposedOpaqueAnimationsMatchImageMagicksCoalescedFrames)
{
    // placed.gif puts two solid frames at offsets 3,4 and 14,2 with disposals none and asis, so
    // composition must place them and keep them.
    Shell("convert -size 24x18 gradient:'#ff2010'-'#1040f0' -colors 16 a.gif && "
          "convert -size 9x7 xc:'#30c060' b.gif && convert -size 6x11 xc:'#c0c020' c.gif && "
          "gifsicle --disposal=none a.gif --position 3,4 b.gif --disposal=asis --position 14,2 c.gif > placed.gif");
    std::vector<std::string> files{dir_.Path("placed.gif")};
    for (const char *name : {"animated_loop.gif", "animated_loop_interlaced.gif", "animated_noloop.gif",
                             "animated_loop_variable_delay.gif"})
        files.push_back(testsupport::DataPath(std::string("gif-test-suite/gifs/") + name));
    for (const std::string &path : files) {
        SCOPED_TRACE(path);
        const TDynImageDataArray pictures = Load(testsupport::ReadFileBytes(path), true);
        // Written as PAM: written as GIF again, ImageMagick would reduce the colours anew.
        Shell("rm -f coalesced-*.pam && convert '" + path + "' -coalesce +adjoin -depth 8 coalesced-%d.pam");
        ASSERT_EQ(pictures.size(), MagickFrameCount(path));
        for (size_t i = 0; i < pictures.size(); ++i) {
            SCOPED_TRACE(i);
            ExpectSamePixels(pictures[i], ReadNetpbm(dir_.Path("coalesced-" + std::to_string(i) + ".pam")));
        }
    }
}

TEST(GifReader, FirstImageOnlyGivesTheFirstPictureOfFullDecodingForTheSuite)
{
    for (const std::string &path : SuiteFiles()) {
        SCOPED_TRACE(path);
        const std::vector<uint8_t> bytes = testsupport::ReadFileBytes(path);
        // Checks both modes, raw frames and composed pictures.
        for (const bool animated : {true, false}) {
            const TDynImageDataArray all = Load(bytes, animated);
            const TDynImageDataArray first = Load(bytes, animated, true);
            // Only the file whose first frame lies beyond the screen has no picture.
            ASSERT_EQ(all.empty(), path.ends_with("frames_out_of_bounds.gif"));
            // First-image loading returns exactly one picture whenever full decoding returns any,
            // equal to the first in size, pixels and palette.
            ASSERT_EQ(first.size(), all.empty() ? 0u : 1u);
            if (all.empty())
                continue;
            EXPECT_EQ(first[0].Width, all[0].Width);
            EXPECT_EQ(first[0].Height, all[0].Height);
            EXPECT_EQ(first[0].Bits, all[0].Bits);
            EXPECT_EQ(first[0].Palette, all[0].Palette);
        }
    }
}

// Pictures to write: index patterns over a palette, so the exact colours are known.
TImageData IndexedPicture(int width, int height, int colours, uint32_t seed)
{
    TImageData image;
    AllocateImage(width, height, ifIndex8, image);
    // All 256 palette slots get distinct opaque colours from fixed formulas, so any index the
    // pattern uses has a known colour.
    for (int i = 0; i < 256; ++i)
        image.Palette[static_cast<size_t>(i)] = 0xFF000000u | static_cast<TColor32>((i * 97 + 13) % 256) << 16 |
                                                static_cast<TColor32>((i * 31) % 256) << 8 |
                                                static_cast<TColor32>(255 - i);
    uint32_t state = seed;
    for (uint8_t &pixel : image.Bits) {
        // A linear congruential step. The bits from 16 up, reduced modulo colours, give indexes 0
        // to colours - 1, and the same seed gives the same pattern.
        state = state * 1664525u + 1013904223u;
        pixel = static_cast<uint8_t>((state >> 16) % static_cast<uint32_t>(colours));
    }
    return image;
}

TImageData ManyColours(int width, int height)
{
    TImageData image;
    AllocateImage(width, height, ifA8R8G8B8, image);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // Bytes in memory are blue, green, red, alpha. The 64 x 64 positions give 4096
            // distinct opaque colours, more than a GIF table holds, so the writer must reduce
            // them.
            uint8_t *p = image.Row(y) + 4 * x;
            p[0] = static_cast<uint8_t>(x * 4);
            p[1] = static_cast<uint8_t>(y * 4);
            p[2] = static_cast<uint8_t>((x + y) * 2);
            p[3] = 255;
        }
    return image;
}

std::vector<uint8_t> Written(TDynImageDataArray images, const std::map<int, int64_t> &delays,
                             std::optional<int64_t> loops)
{
    TMetadata &metadata = Gif().Metadata();
    // Items for saving are cleared before and after the save, so one case's delays or loops never
    // reach the next save.
    metadata.ClearMetaItemsForSaving();
    // Delays are keyed by frame index, in milliseconds; the loop count goes on index 0.
    for (const auto &[index, delay] : delays)
        metadata.SetMetaItemForSaving("FrameDelay", delay, index);
    if (loops)
        metadata.SetMetaItemForSaving("AnimationLoops", *loops, 0);
    std::vector<uint8_t> bytes;
    EXPECT_TRUE(Gif().SaveToMemory(bytes, images, -1));
    metadata.ClearMetaItemsForSaving();
    return bytes;
}

TEST_F(GifOracleTest, WrittenFilesDecodeInGifsicleAndImageMagickAndReadBack)
{
    struct Case {
        const char *name;
        TDynImageDataArray images;
        std::map<int, int64_t> delays;
        std::optional<int64_t> loops;
        const char *timing; // in gifsicle's report
        bool exact;
    };
    // Worked timing numbers: with no delay item gifsicle shows 0.65s. Stored loops 1 give file
    // count 0, 'loop forever', 4 give 3, and 100000 is clamped to 65535. A delay of 1230 ms
    // becomes 123 hundredths, 1.23s, and 900000000 ms is clamped to 655.35s.
    const Case cases[] = {
        {"small.gif", {IndexedPicture(10, 10, 4, 1)}, {}, std::nullopt, "delay 0.65s", true},
        // 256-colour noise reaches 12-bit codes and starts the table again many times.
        {"noise.gif", {IndexedPicture(300, 300, 256, 2)}, {{0, 70}}, 1, "loop forever", true},
        {"frames.gif",
         {IndexedPicture(40, 30, 200, 3), IndexedPicture(33, 20, 60, 4)},
         {{0, 70}, {1, 1230}},
         4,
         "loop count 3",
         true},
        {"clamped.gif", {IndexedPicture(8, 8, 3, 5)}, {{0, 900000000}}, 100000, "loop count 65535", true},
        {"reduced.gif", {ManyColours(64, 64)}, {}, std::nullopt, "delay 0.65s", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir_.Save(c.name, Written(c.images, c.delays, c.loops));
        const std::string info = Shell("gifsicle --info " + std::string(c.name));
        EXPECT_THAT(info, testing::HasSubstr(c.timing));
        QByteArray errors;
        EXPECT_EQ(
            testsupport::RunProgram("gifsicle", {"-O2", QString::fromStdString(path), "-o", "/dev/null"}, &errors), 0);
        EXPECT_TRUE(errors.isEmpty()) << errors.toStdString();

        // Reads back unmerged. Each frame must match ImageMagick's decode, and must match the
        // source exactly or, for the reduced picture, within a mean absolute difference under 4
        // per byte.
        const TDynImageDataArray readBack = Load(testsupport::ReadFileBytes(path), false);
        ASSERT_EQ(readBack.size(), c.images.size());
        for (size_t i = 0; i < c.images.size(); ++i) {
            SCOPED_TRACE(i);
            const TImageData source = AsArgb(c.images[i]);
            const TImageData ours = AsArgb(readBack[i]);
            const OraclePicture magick = MagickFrame(path, i);
            ExpectSamePixels(ours, magick);
            if (c.exact) {
                EXPECT_EQ(ours.Bits, source.Bits);
            } else {
                int64_t difference = 0;
                for (size_t b = 0; b < source.Bits.size(); ++b)
                    difference += std::abs(int(source.Bits[b]) - int(ours.Bits[b]));
                EXPECT_LT(double(difference) / double(source.Bits.size()), 4.0);
            }
        }
    }
    EXPECT_THAT(Shell("gifsicle --info clamped.gif"), testing::HasSubstr("delay 655.35s"));
    EXPECT_THAT(Shell("gifsicle --info frames.gif"), testing::HasSubstr("delay 1.23s"));
}

TEST(GifWriter, RefusesSidesTheFileCannotHold)
{
    // 65536 is one more than a 16-bit side can hold.
    TDynImageDataArray images{IndexedPicture(65536, 1, 2, 1)};
    std::vector<uint8_t> bytes;
    try {
        // Saving without an exception is a failure, and an exception of another type propagates
        // and fails the test too.
        Gif().SaveToMemory(bytes, images, -1);
        ADD_FAILURE() << "saved";
    } catch (const EImagingError &error) {
        EXPECT_THAT(error.what(), testing::HasSubstr("at most 65535 pixels"));
    }
}

// The composer starts each picture from the one composed before, which its caller keeps: it holds
// no copy of its own, so a picture shown alone costs its own bytes once.
TEST(GifComposer, KeepsNoCopyOfThePictureItComposed)
{
#ifndef GIF_TEST_COUNTS_HEAP
    GTEST_SKIP() << "needs the address sanitizer's heap count";
#else
    // Two 1 x 1 frames on a 1000 x 1000 screen, the second at x 999, so each composed picture is
    // 1000 x 1000 x 4 = 4,000,000 bytes.
    std::vector<TGifFrame> frames(2);
    for (TGifFrame &frame : frames) {
        ASSERT_TRUE(AllocateImage(1, 1, ifIndex8, frame.Image));
        frame.Image.Palette[0] = Red;
        frame.BackgroundIndex = 1;
    }
    frames[1].Left = 999;
    TGifComposer composer(frames, 1000, 1000);
    // Heap growth from composing the first picture must stay below 1.5 times its size: room for
    // the picture and small buffers, but not for a second full copy.
    const size_t before = __sanitizer_get_current_allocated_bytes();
    const TImageData first = composer.Compose(0, nullptr);
    EXPECT_LT(__sanitizer_get_current_allocated_bytes() - before, first.Size + first.Size / 2);
    // The second picture starts from first, which the caller passes back: pixel 0 keeps frame 0's
    // red and pixel 999 holds frame 1's.
    const TImageData second = composer.Compose(1, &first);
    EXPECT_EQ(LoadU32LE(second.Bits.data()), Red);
    EXPECT_EQ(LoadU32LE(second.Bits.data() + 4 * 999), Red);
#endif
}

} // namespace
