/*
 * Tests the GIF reader and writer against hand-built files and byte offsets. The GifBytes builder
 * writes the header, logical screen, colour tables, extensions and images, and Load parses the
 * result from a memory stream with an optional limit on frames. Reader tests cover the defaults,
 * graphic control settings that apply to one frame, loop count, aspect and background, skipped
 * extensions, where the stream is left, parity with file streams, wrapped error messages and the
 * pixel limits. Writer tests read fields at fixed offsets (the six-byte signature, the logical
 * screen at 6 to 12, the global table from 13) and round-trip frames through the reader.
 */
#include "BGRAGifFormat.h"
#include "GifTestSupport.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <climits>

using giftest::Blue;
using giftest::EncodedImageData;
using giftest::FourColors;
using giftest::GifBytes;
using giftest::Green;
using giftest::Red;
using giftest::White;

namespace {

// INT32_MAX lets every frame in the file be read.
TGIFData Load(const std::vector<uint8_t> &bytes, int32_t maxImageCount = INT32_MAX)
{
    TMemoryStream stream(bytes);
    return LoadGifData(&stream, maxImageCount);
}

// Only Exception is caught, so another exception type would still fail the test, and a load that
// succeeds gives the text "no exception".
std::string LoadMessage(const std::vector<uint8_t> &bytes)
{
    try {
        Load(bytes);
    } catch (const Exception &e) {
        return e.what();
    }
    return "no exception";
}

// A 2x1 frame of indices 0 and 1 at code size 2.
std::vector<uint8_t> TwoPixels()
{
    // These few bytes of data also serve the failure tests, where descriptors announce frames far
    // larger than they can hold.
    return EncodedImageData({0, 1}, 2, 1, 2);
}

// Flags 0x81 set the global-table bit with a size field of 1, so the table holds 2^(1+1) = 4
// entries, the four colours that follow.
GifBytes ScreenWithFourColors(std::string_view signature = "GIF89a", int backgroundIndex = 0, int aspect = 0)
{
    GifBytes gif;
    gif.Screen(2, 1, 0x81, backgroundIndex, aspect, signature).ColorTable(FourColors);
    return gif;
}

// Pixels are copied row by row into the bitmap's data with no size check, so the list must hold
// width × height entries.
std::shared_ptr<TBGRABitmap> Bitmap(int width, int height, const std::vector<TBGRAPixel> &pixels)
{
    auto bitmap = std::make_shared<TBGRABitmap>(width, height);
    std::copy(pixels.begin(), pixels.end(), bitmap->Data());
    return bitmap;
}

// The defaults match what the reader gives a frame without a graphic control extension: 100 ms,
// dmNone, placed at the origin.
TGifSubImage Frame(std::shared_ptr<TBGRABitmap> image, bool hasLocalPalette = false, int32_t delayMs = 100,
                   TDisposeMode dispose = TDisposeMode::dmNone, TPoint position = {})
{
    TGifSubImage frame;
    frame.Image = std::move(image);
    frame.HasLocalPalette = hasLocalPalette;
    frame.DelayMs = delayMs;
    frame.DisposeMode = dispose;
    frame.Position = position;
    return frame;
}

// An empty factory means no quantizer, so a table of more than 256 colours cannot be reduced; the
// bytes returned are the whole stream.
std::vector<uint8_t> Save(const TGIFData &data, const TColorQuantizerFactory &factory = {})
{
    TMemoryStream stream;
    SaveGifData(stream, data, factory, TDitheringAlgorithm::daNearestNeighbor);
    return stream.Bytes();
}

// Nothing is checked; offset + count must not pass the end of bytes.
std::vector<uint8_t> Slice(const std::vector<uint8_t> &bytes, size_t offset, size_t count)
{
    return {bytes.begin() + static_cast<ptrdiff_t>(offset), bytes.begin() + static_cast<ptrdiff_t>(offset + count)};
}

// 300 distinct opaque colours in a 300x1 frame.
std::shared_ptr<TBGRABitmap> ManyColors()
{
    std::vector<TBGRAPixel> pixels;
    for (int i = 0; i < 300; ++i)
        pixels.push_back(BGRA(static_cast<uint8_t>(i), static_cast<uint8_t>(i / 256), 0));
    return Bitmap(300, 1, pixels);
}

} // namespace

// Background index 2 is the table's blue, reported with red in the low byte as 0xFF0000; the
// second image is written by hand at (5, 7) with flags 0x80, a local table of two entries.
TEST(GifCodecRead, PlainGif87aUsesTheDefaults)
{
    GifBytes file = ScreenWithFourColors("GIF87a", 2);
    file.Image(0, 0, 2, 1, 0, TwoPixels());
    file.Bytes({0x2C}).U16(5).U16(7).U16(2).U16(1).Bytes({0x80}).ColorTable({White, Blue}).Bytes(TwoPixels());
    file.Trailer();

    const TGIFData data = Load(file.data);
    EXPECT_EQ(data.Width, 2);
    EXPECT_EQ(data.Height, 1);
    EXPECT_EQ(data.AspectRatio, 1.0f);
    EXPECT_EQ(data.BackgroundColor, 0xFF0000) << "blue as a GUI colour";
    EXPECT_EQ(data.LoopCount, 1);
    ASSERT_EQ(data.Images.size(), 2u);
    for (const TGifSubImage &frame : data.Images) {
        EXPECT_EQ(frame.DelayMs, 100);
        EXPECT_EQ(frame.DisposeMode, TDisposeMode::dmNone);
        EXPECT_EQ(frame.DrawMode, TDrawMode::dmSetExceptTransparent);
    }
    EXPECT_FALSE(data.Images[0].HasLocalPalette);
    EXPECT_TRUE(data.Images[1].HasLocalPalette);
    EXPECT_EQ(data.Images[1].Position, (TPoint{5, 7}));
    EXPECT_EQ(data.Images[0].Image->GetPixelAt(0, 0), Red);
    EXPECT_EQ(data.Images[0].Image->GetPixelAt(1, 0), Green);
    EXPECT_EQ(data.Images[1].Image->GetPixelAt(0, 0), White);
    EXPECT_EQ(data.Images[1].Image->GetPixelAt(1, 0), Blue);
}

// A graphic control extension governs the next image only; an image without one gets the defaults.
TEST(GifCodecRead, GraphicControlSettingsApplyToTheNextImageOnly)
{
    GifBytes gif = ScreenWithFourColors();
    gif.GraphicControl(0x0C | 1, 0, 1).Image(0, 0, 2, 1, 0, TwoPixels()); // restore, transparent 1, delay 0
    gif.Image(0, 0, 2, 1, 0, TwoPixels());                                // no extension of its own
    gif.GraphicControl(4 << 2, 7, 0).Image(0, 0, 2, 1, 0, TwoPixels());   // disposal 4, delay 70 ms
    gif.GraphicControl(2 << 2, 0, 0).Image(0, 0, 2, 1, 0, TwoPixels());   // delay 0 is the default
    gif.Trailer();

    const TGIFData data = Load(gif.data);
    ASSERT_EQ(data.Images.size(), 4u);
    const std::vector<std::tuple<int, TDisposeMode, TBGRAPixel>> expected{
        {100, TDisposeMode::dmRestore, BGRAPixelTransparent},
        {100, TDisposeMode::dmNone, Green},
        {70, TDisposeMode::dmEraseArea, Green},
        {100, TDisposeMode::dmErase, Green},
    };
    for (size_t i = 0; i < expected.size(); ++i) {
        const auto &[delay, dispose, secondPixel] = expected[i];
        EXPECT_EQ(data.Images[i].DelayMs, delay) << i;
        EXPECT_EQ(data.Images[i].DisposeMode, dispose) << i;
        EXPECT_EQ(data.Images[i].Image->GetPixelAt(1, 0), secondPixel) << i;
    }
}

// A repeat of 3 gives a loop count of 4, the repeats plus the first play, while 0 and 65535 both
// give 0; the aspect byte maps to (n + 15) / 64, so 49 gives 1.0 and 113 gives 2.0, and 0 means
// unstated.
TEST(GifCodecRead, LoopCountAspectAndBackground)
{
    for (const auto &[repeat, loopCount] : std::vector<std::pair<int, int>>{{0, 0}, {3, 4}, {65535, 0}}) {
        GifBytes gif = ScreenWithFourColors();
        gif.Netscape(repeat).Image(0, 0, 2, 1, 0, TwoPixels()).Trailer();
        EXPECT_EQ(Load(gif.data).LoopCount, loopCount) << repeat;
    }
    for (const auto &[aspect, ratio] : std::vector<std::pair<int, float>>{{0, 1.0f}, {49, 1.0f}, {113, 2.0f}}) {
        GifBytes gif = ScreenWithFourColors("GIF89a", 0, aspect);
        EXPECT_EQ(Load(gif.Trailer().data).AspectRatio, ratio) << aspect;
    }
    // Index 4 lies past a four-entry table, and the second screen has no table, so neither has a
    // background colour.
    GifBytes beyondTable = ScreenWithFourColors("GIF89a", 4);
    EXPECT_EQ(Load(beyondTable.Trailer().data).BackgroundColor, clNone);
    GifBytes noTable;
    noTable.Screen(2, 1, 0, 0).Trailer();
    EXPECT_EQ(Load(noTable.data).BackgroundColor, clNone);
}

// Each extension is skipped sub-block by sub-block up to its zero terminator, and the empty
// identifier is a lone terminator; with no trailer, reading ends where the stream ends.
TEST(GifCodecRead, OtherExtensionsAreSkippedAndTheTrailerMayBeMissing)
{
    GifBytes gif = ScreenWithFourColors();
    gif.Bytes({0x21, 0xFE, 3}).Text("abc").Bytes({0});                         // comment
    gif.Bytes({0x21, 0x01, 12}).Bytes(std::vector<uint8_t>(12, 1)).Bytes({0}); // plain text
    gif.Bytes({0x21, 0xFF, 11}).Text("XMP DataXMP").Bytes({2, 1, 1, 0});       // other application
    gif.Bytes({0x21, 0xFF, 0});                                                // empty identifier
    gif.Image(0, 0, 2, 1, 0, TwoPixels());
    const TGIFData data = Load(gif.data);
    ASSERT_EQ(data.Images.size(), 1u);
    EXPECT_EQ(data.Images[0].Image->GetPixelAt(1, 0), Green);
}

// With a limit of one frame, the reader consumes the second image's separator byte and stops just
// after it.
TEST(GifCodecRead, MaximumFrameCountStopsAtTheNextSeparator)
{
    GifBytes gif = ScreenWithFourColors();
    gif.Image(0, 0, 2, 1, 0, TwoPixels());
    const size_t secondSeparator = gif.data.size();
    gif.Image(0, 0, 2, 1, 0, TwoPixels()).Trailer();
    TMemoryStream stream(gif.data);
    const TGIFData data = LoadGifData(&stream, 1);
    EXPECT_EQ(data.Images.size(), 1u);
    EXPECT_EQ(stream.Position(), static_cast<int64_t>(secondSeparator + 1));
    EXPECT_EQ(Load(gif.data).Images.size(), 2u);
}

// A file is read whole and parsed from memory; it must give what the same bytes in a memory stream give:
// the frames, the message of a broken file, and where the stream is left, also for a GIF that starts
// inside its file.
TEST(GifCodecRead, AFileReadsLikeTheSameBytesInMemory)
{
    // Frames are compared pixel by pixel, so both streams must give the same decoded images, the
    // same message, and the same final position.
    struct Outcome {
        std::string message;
        std::vector<std::vector<TBGRAPixel>> frames;
        int64_t position = 0;
        bool operator==(const Outcome &) const = default;
    };
    const auto load = [](TStream &stream, int64_t start, int32_t maxImageCount) {
        Outcome outcome;
        stream.SetPosition(start);
        try {
            for (const TGifSubImage &frame : LoadGifData(&stream, maxImageCount).Images)
                outcome.frames.emplace_back(frame.Image->Data(), frame.Image->Data() + frame.Image->PixelCount());
        } catch (const Exception &e) {
            outcome.message = e.what();
        }
        outcome.position = stream.Position();
        return outcome;
    };
    GifBytes gif = ScreenWithFourColors();
    gif.GraphicControl(1, 10, 1).Image(0, 0, 2, 1, 0, TwoPixels());
    const size_t secondSeparator = gif.data.size();
    gif.Image(0, 0, 2, 1, 0, EncodedImageData({3, 2}, 2, 1, 2)).Trailer();
    // Dropping the last four bytes cuts into the second frame's data, so the load throws and no
    // frames are returned.
    const std::vector<uint8_t> cutInSecondFrame(gif.data.begin(), gif.data.end() - 4);
    const std::vector<uint8_t> prefix{'p', 'r', 'e'};
    std::vector<uint8_t> afterPrefix = prefix;
    afterPrefix.insert(afterPrefix.end(), gif.data.begin(), gif.data.end());

    struct Case {
        const char *name;
        std::vector<uint8_t> bytes;
        int64_t start;
        int32_t maxImageCount;
        size_t expectedFrames;
    };
    const std::vector<Case> cases{
        {"whole file", gif.data, 0, INT32_MAX, 2},
        {"first frame only", gif.data, 0, 1, 1},
        {"cut inside the second frame's data", cutInSecondFrame, 0, INT32_MAX, 0},
        {"after other bytes", afterPrefix, static_cast<int64_t>(prefix.size()), INT32_MAX, 2},
        {"first frame after other bytes", afterPrefix, static_cast<int64_t>(prefix.size()), 1, 1},
    };
    QTemporaryDir dir;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.filePath("x.gif").toStdString();
        testsupport::WriteFileBytes(path, c.bytes);
        TFileStream file(path, TFileMode::fmOpenRead);
        TMemoryStream memory(c.bytes);
        const Outcome fromFile = load(file, c.start, c.maxImageCount);
        EXPECT_EQ(fromFile, load(memory, c.start, c.maxImageCount));
        EXPECT_EQ(fromFile.frames.size(), c.expectedFrames);
        // The file stream is read whole, yet it must be left just after the second separator,
        // counted from where the GIF began in the file.
        if (c.maxImageCount == 1) {
            EXPECT_EQ(fromFile.position, c.start + static_cast<int64_t>(secondSeparator) + 1);
        }
    }
}

// With no stream the reader returns the defaults: no size, aspect 1, no background, one play and
// no frames.
TEST(GifCodecRead, NoStreamGivesTheDefaults)
{
    const TGIFData data = LoadGifData(nullptr, INT32_MAX);
    EXPECT_EQ(data.Width, 0);
    EXPECT_EQ(data.AspectRatio, 1.0f);
    EXPECT_EQ(data.BackgroundColor, clNone);
    EXPECT_EQ(data.LoopCount, 1);
    EXPECT_TRUE(data.Images.empty());
}

// A sub-block of length 1 holding a zero is placed before the final terminator, so the reader
// finds 1 where it expects the terminator once the frame's data has ended.
TEST(GifCodecRead, FailuresAreWrappedWithTheFormatName)
{
    std::vector<uint8_t> trailingData = TwoPixels();
    trailingData.insert(trailingData.end() - 1, {1, 0});
    // The wrapper adds its "GIF format: " prefix even to a message that already has one; six bytes
    // of screen where seven are needed, and three table bytes where twelve are needed, each end in
    // a read error.
    const std::vector<std::pair<std::vector<uint8_t>, std::string>> cases{
        {GifBytes().Text("PNG89a").U16(1).U16(1).Bytes({0, 0, 0}).data, "GIF format: GIF format: invalid header"},
        {ScreenWithFourColors().Bytes({0x99}).data, "GIF format: GIF format: unexpected block type"},
        {ScreenWithFourColors().Image(0, 0, 2, 1, 0, trailingData).Trailer().data,
         "GIF format: Invalid GIF format: expecting block terminator"},
        {GifBytes().Text("GIF89a").Bytes({1, 0, 1}).data, "GIF format: Stream read error"},
        {GifBytes().Screen(2, 1, 0x81).Bytes({0, 0, 0}).data, "GIF format: Stream read error"},
        {ScreenWithFourColors().Bytes({0x2C}).U16(0).U16(0).U16(60000).U16(60000).Bytes({0}).Bytes(TwoPixels()).data,
         "GIF format: Image too large: 60000 x 60000"},
        {ScreenWithFourColors().Bytes({0x2C}).U16(0).U16(0).U16(4000).U16(4000).Bytes({0}).Bytes(TwoPixels()).data,
         "GIF format: frame larger than its image data"},
    };
    for (const auto &[bytes, message] : cases)
        EXPECT_EQ(LoadMessage(bytes), message);
}

// A frame is weighed against its own image data, not against all the file holds after it: a few bytes
// of data followed by a long comment could otherwise announce a frame of a thousand times the comment.
TEST(GifCodecRead, AFrameIsWeighedAgainstItsOwnImageData)
{
    GifBytes comment;
    comment.Bytes({0x21, 0xFE});
    for (int i = 0; i < 64; ++i)
        comment.Bytes(std::vector<uint8_t>(1, 255)).Bytes(std::vector<uint8_t>(255, 'x'));
    comment.Bytes({0});
    const auto frameThenComment = [&](int side) {
        return ScreenWithFourColors()
            .Bytes({0x2C})
            .U16(0)
            .U16(0)
            .U16(side)
            .U16(side)
            .Bytes({0})
            .Bytes(TwoPixels())
            .Bytes(comment.data)
            .Trailer()
            .data;
    };
    // The two pixels' codes take two bytes of data: 8,192 pixels at most.
    EXPECT_EQ(Load(frameThenComment(90)).Images.at(0).Image->Width(), 90);
    EXPECT_EQ(LoadMessage(frameThenComment(91)), "GIF format: frame larger than its image data");
}

// Frames whose descriptors announce more pixels together than the limit are not decoded beyond the
// first; frames the descriptors cannot tell about beforehand are weighed as they are read.
TEST(GifCodecRead, FramesTogetherStopAtThePixelLimit)
{
    // Four frames of 2 × 1 pixels announce 8 pixels in all.
    GifBytes gif = ScreenWithFourColors();
    for (int i = 0; i < 4; ++i)
        gif.Image(0, 0, 2, 1, 0, TwoPixels());
    const std::vector<uint8_t> complete = gif.Trailer().data;
    // The last descriptor is cut short: it keeps the bytes of the one before (2 x 1), and only the
    // reading of that frame can count it.
    std::vector<uint8_t> cut(complete.begin(), complete.end() - static_cast<ptrdiff_t>(TwoPixels().size() + 8));
    // The cut leaves the last separator and its two-byte left position, so only three complete
    // descriptors can be counted beforehand.
    ASSERT_EQ(cut[cut.size() - 3], 0x2C);
    // With a limit of 8, all 4 frames fit; with 7, the 8 announced pixels pass it and only the
    // first frame is decoded; with 1, the first frame alone passes it and the load throws; with
    // the cut file, the 6 pixels counted beforehand fit in 7, and the fourth frame is counted only
    // when read, which passes the limit after three frames.
    struct Case {
        const char *name;
        const std::vector<uint8_t> &bytes;
        uint64_t limit;
        size_t frames;
        bool stopped;
    } cases[] = {{"within", complete, 8, 4, false},
                 {"passed", complete, 7, 1, true},
                 {"passed by the first alone", complete, 1, 0, false},
                 {"cut descriptor passes", cut, 7, 3, true}};
    for (const Case &c : cases) {
        // The limit applies only while this object lives, so each case runs under its own limit.
        const testsupport::PictureLimit limit(c.limit);
        try {
            const TGIFData data = Load(c.bytes);
            EXPECT_EQ(data.Images.size(), c.frames) << c.name;
            EXPECT_EQ(data.StoppedAtPixelLimit, c.stopped) << c.name;
        } catch (const Exception &e) {
            EXPECT_EQ(c.frames, 0u) << c.name;
            EXPECT_STREQ(e.what(), "GIF format: Image too large: 2 x 1") << c.name;
        }
    }
}

// Flags 0xF1 mean a global table, colour resolution 7 and a size field of 1 (four entries), so
// three colours are padded with one black entry; 1.0 is written as 49 and 2.0 as 113, the inverse
// of the reader's (n + 15) / 64.
TEST(GifCodecWrite, ScreenTablesAndLoopExtension)
{
    const auto threeColors = Bitmap(3, 1, {Red, Green, Blue});
    struct Case {
        const char *name;
        TGIFData data;
        std::vector<uint8_t> expectedScreen; // flags, background index, aspect byte
        std::vector<uint8_t> expectedTable;
    };
    TGIFData threeGlobal{3, 1, 1.0f, clNone, 1, {Frame(threeColors)}};
    TGIFData oneColor{1, 1, 2.0f, 0x0000FF, 1, {Frame(Bitmap(1, 1, {Red}))}};
    TGIFData allLocal{3, 1, 1.0f, 0x00FF00, 1, {Frame(threeColors, true)}};
    const std::vector<Case> cases{
        {"three colours make a four-entry table",
         threeGlobal,
         {0xF1, 0, 49},
         {255, 0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0}},
        {"one colour makes a two-entry table", oneColor, {0xF0, 0, 113}, {255, 0, 0, 0, 0, 0}},
        {"only local tables: no global table", allLocal, {0x70, 0, 49}, {}},
    };
    for (const Case &c : cases) {
        const auto bytes = Save(c.data);
        EXPECT_EQ(Slice(bytes, 0, 6), (std::vector<uint8_t>{'G', 'I', 'F', '8', '9', 'a'})) << c.name;
        EXPECT_EQ(Slice(bytes, 10, 3), c.expectedScreen) << c.name;
        EXPECT_EQ(Slice(bytes, 13, c.expectedTable.size()), c.expectedTable) << c.name;
        EXPECT_EQ(bytes[13 + c.expectedTable.size()], 0x21) << c.name << ": no loop extension for one play";
    }
    // Red and blue take indices 0 and 1, and the green background is added after them as index 2.
    TGIFData background{2, 1, 1.0f, 0x00FF00, 1, {Frame(Bitmap(2, 1, {Red, Blue}))}};
    EXPECT_EQ(Save(background)[11], 2) << "the background colour joins the table after the frame colours";

    // A loop count of 5 is written as 4 repeats, and 0 as 0; the extension starts at 13 + 6, after
    // a two-entry table.
    for (const auto &[loopCount, repeat] : std::vector<std::pair<int, int>>{{0, 0}, {5, 4}}) {
        TGIFData looping{1, 1, 1.0f, clNone, static_cast<uint16_t>(loopCount), {Frame(Bitmap(1, 1, {Red}))}};
        const auto bytes = Save(looping);
        std::vector<uint8_t> extension{
            0x21, 0xFF, 11, 'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0', 3, 1, static_cast<uint8_t>(repeat),
            0,    0};
        EXPECT_EQ(Slice(bytes, 13 + 6, 19), extension) << loopCount;
    }
}

// Delays are rounded to hundredths of a second (14 ms gives 1, 15 ms gives 2) and clamped to 0 to
// 0xFFFF; dmEraseArea and dmErase are both written as disposal 2, and a pixel with alpha 0 gets
// index 1 and sets the transparency bit.
TEST(GifCodecWrite, GraphicControlOfEachFrame)
{
    struct Case {
        int32_t delayMs;
        TDisposeMode dispose;
        std::vector<TBGRAPixel> pixels;
        std::vector<uint8_t> expected; // flags, delay (2 bytes), transparent index
    };
    const std::vector<Case> cases{
        {14, TDisposeMode::dmNone, {Red}, {0x00, 1, 0, 0}},
        {15, TDisposeMode::dmKeep, {Red}, {0x04, 2, 0, 0}},
        {10000000, TDisposeMode::dmEraseArea, {Red}, {0x08, 0xFF, 0xFF, 0}},
        {-50, TDisposeMode::dmRestore, {Red}, {0x0C, 0, 0, 0}},
        {100, TDisposeMode::dmErase, {Red, BGRA(1, 2, 3, 0)}, {0x09, 10, 0, 1}},
    };
    for (const Case &c : cases) {
        TGIFData data{
            2,      1, 1.0f,
            clNone, 1, {Frame(Bitmap(static_cast<int>(c.pixels.size()), 1, c.pixels), true, c.delayMs, c.dispose)}};
        // The frame has a local palette, so no global table is written and the graphic control
        // extension starts at offset 13.
        const auto bytes = Save(data);
        EXPECT_EQ(Slice(bytes, 13, 3), (std::vector<uint8_t>{0x21, 0xF9, 4})) << c.delayMs;
        EXPECT_EQ(Slice(bytes, 16, 4), c.expected) << c.delayMs;
    }
}

// With this factory too, a frame sharing the global table with 300 colours throws before any byte
// is written.
TEST(GifCodecWrite, MoreThan256ColoursWithoutQuantizer)
{
    const std::string message = "Please provide a color quantizer class (one is provided in BGRAColorQuantization)";
    EXPECT_EQ(EColorQuantizerMissing().what(), message);
    EXPECT_STREQ(EColorQuantizerMissing("other").what(), "other");

    TMemoryStream global;
    TGIFData shared{300, 1, 1.0f, clNone, 1, {Frame(ManyColors())}};
    EXPECT_THROW(SaveGifData(global, shared, BGRAColorQuantizerFactory, TDitheringAlgorithm::daFloydSteinberg),
                 EColorQuantizerMissing);
    EXPECT_EQ(global.Size(), 0) << "nothing is written before the global table is known";

    // With local palettes the first frame is written before the second one throws, so the partial
    // stream equals the first frame's file without its trailer byte.
    const TGIFData first{300, 1, 1.0f, clNone, 1, {Frame(Bitmap(1, 1, {Red}), true)}};
    TGIFData local = first;
    local.Images.push_back(Frame(ManyColors(), true));
    TMemoryStream partial;
    EXPECT_THROW(SaveGifData(partial, local, {}, TDitheringAlgorithm::daNearestNeighbor), EColorQuantizerMissing);
    auto earlier = Save(first);
    earlier.pop_back(); // the trailer
    EXPECT_EQ(partial.Bytes(), earlier) << "header, screen and the earlier frames stay written";
}

TEST(GifCodecWrite, AQuantizerReducesLargeTables)
{
    int made = 0;
    // The factory must be asked once, for 256 colours with alpha not kept separate.
    const TColorQuantizerFactory factory = [&](const TBGRAPalette &source, bool separateAlpha, int colorCount) {
        EXPECT_FALSE(separateAlpha);
        EXPECT_EQ(colorCount, 256);
        ++made;
        return std::make_unique<giftest::FirstColorsQuantizer>(source);
    };
    TGIFData data{300, 1, 1.0f, 0x000001, 1, {Frame(ManyColors())}};
    const TGIFData read = Load(Save(data, factory));
    EXPECT_EQ(made, 1);
    ASSERT_EQ(read.Images.size(), 1u);
    EXPECT_EQ(read.BackgroundColor, 0x000001) << "background found by the nearest-colour lookup";
    for (int x = 0; x < 300; ++x) {
        // Colours past the first 256 differ from one of them in green only.
        ASSERT_EQ(read.Images[0].Image->GetPixelAt(x, 0), BGRA(static_cast<uint8_t>(x), 0, 0)) << x;
    }
}

// A delay of 33 ms comes back as 30 after rounding to hundredths of a second, and dmEraseArea
// comes back as dmErase because both are written as disposal 2.
TEST(GifCodecWrite, FramesRoundTripThroughTheReader)
{
    const auto opaque = Bitmap(2, 2, {Red, Green, Blue, White});
    const auto transparent = Bitmap(3, 1, {Blue, BGRA(5, 5, 5, 0), BGRA(7, 7, 7, 200)});
    TGIFData data{10,
                  8,
                  1.0f,
                  clNone,
                  0,
                  {Frame(opaque, false, 120, TDisposeMode::dmKeep, {1, 2}),
                   Frame(transparent, true, 33, TDisposeMode::dmRestore, {4, 5}),
                   Frame(opaque, false, 10, TDisposeMode::dmEraseArea, {0, 0})}};
    const TGIFData read = Load(Save(data));
    EXPECT_EQ(read.Width, 10);
    EXPECT_EQ(read.Height, 8);
    EXPECT_EQ(read.LoopCount, 0);
    ASSERT_EQ(read.Images.size(), 3u);
    const std::vector<int> delays{120, 30, 10};
    const std::vector<TDisposeMode> disposals{TDisposeMode::dmKeep, TDisposeMode::dmRestore, TDisposeMode::dmErase};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(read.Images[i].Position, data.Images[i].Position) << i;
        EXPECT_EQ(read.Images[i].DelayMs, delays[i]) << i;
        EXPECT_EQ(read.Images[i].DisposeMode, disposals[i]) << i;
        EXPECT_EQ(read.Images[i].HasLocalPalette, data.Images[i].HasLocalPalette) << i;
    }
    EXPECT_EQ(read.Images[0].Image->GetPixelAt(1, 1), White);
    EXPECT_EQ(read.Images[1].Image->GetPixelAt(0, 0), Blue);
    // A pixel with alpha 0 stays transparent, while alpha 200 is written as opaque.
    EXPECT_EQ(read.Images[1].Image->GetPixelAt(1, 0).alpha, 0);
    EXPECT_EQ(read.Images[1].Image->GetPixelAt(2, 0), BGRA(7, 7, 7)) << "partly transparent pixels become opaque";
}
