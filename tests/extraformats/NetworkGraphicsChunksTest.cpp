/*
 * Checks TNGFileLoader, the chunk reader shared by PNG, animated PNG, MNG and JNG files, on files
 * built with PngChunkWriter. The fixture binds the loader to a PNG format whose metadata is its
 * own field. It then inspects FileType, the Frames records, palettes and the file metadata written
 * by StoreFileMetadata, also after a read that threw. Later tests compare the frame records with
 * exiftool's listing of ImageMagick files. They also check the MNG format's pixel conversions
 * under the lossy setting and the three formats' probes.
 */
#include "ImageOracle.h"
#include "ImagingNetworkGraphics.h"
#include "ImagingOptions.h"
#include "PngChunkWriter.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QRegularExpression>

using namespace Imaging;
using Bytes = PngChunkWriter::Bytes;

namespace {

Bytes Rgb(std::initializer_list<uint8_t> bytes)
{
    // Builds the bytes of a palette or transparency chunk from a literal list.
    return Bytes(bytes);
}

// A 28-byte MHDR of the given frame size.
Bytes Mhdr(uint32_t width, uint32_t height)
{
    // The width and then the height are written as four-byte values, and the record is padded with
    // zeros to 28 bytes, so every later field is zero.
    Bytes data = PngChunkWriter::U32(width);
    const Bytes h = PngChunkWriter::U32(height);
    data.insert(data.end(), h.begin(), h.end());
    data.resize(28, 0);
    return data;
}

Bytes Jhdr(uint32_t width, uint32_t height, uint8_t colorType, uint8_t alphaDepth, uint8_t alphaCompression)
{
    // The record is 16 bytes: the width, the height, the colour type, fixed values 8, 8 and 0, the
    // given alpha depth and alpha compression, and two zero bytes.
    Bytes data = PngChunkWriter::U32(width);
    const Bytes h = PngChunkWriter::U32(height);
    data.insert(data.end(), h.begin(), h.end());
    data.insert(data.end(), {colorType, 8, 8, 0, alphaDepth, alphaCompression, 0, 0});
    return data;
}

class NetworkGraphicsChunks : public ::testing::Test {
protected:
    TMetadata metadata;
    std::unique_ptr<TPNGFileFormat> format = TImageFileFormat::CreateFileFormat<TPNGFileFormat>(&metadata);
    // The loader holds a reference to *format, which works only because format is declared, and so
    // initialised, first.
    TNGFileLoader loader{*format};

    bool Load(const Bytes &bytes)
    {
        TMemoryStream stream(bytes);
        // LoadFile's result is returned as is, and any exception passes through to the caller.
        return loader.LoadFile(stream);
    }
    // Loads and stores the metadata whatever the read did, as the decoders do.
    std::string LoadExpectingError(const Bytes &bytes)
    {
        // StoreFileMetadata runs after both a throw and a normal return, so tests can check what
        // was stored either way. Exceptions of other types are not caught.
        try {
            Load(bytes);
        } catch (const EImagingError &error) {
            loader.StoreFileMetadata();
            return error.Message();
        }
        loader.StoreFileMetadata();
        return "";
    }
    int64_t Item(const std::string &id, int index = 0)
    {
        const TMetadataItem *item = metadata.MetaItem(id, index);
        // An absent item gives -1. An item holding something other than int64_t makes std::get
        // throw.
        return item ? std::get<int64_t>(item->Value) : -1;
    }
};

TEST_F(NetworkGraphicsChunks, SignaturesChooseTheFileKind)
{
    EXPECT_TRUE(Load(PngChunkWriter().Header(2, 2, 8, 2).End().Data()));
    EXPECT_EQ(loader.FileType, ngPNG);
    // An MNG with only MHDR and MEND is accepted with its frame size stored but no frames.
    EXPECT_TRUE(Load(PngChunkWriter::Mng().Chunk("MHDR", Mhdr(7, 9)).Chunk("MEND", {}).Data()));
    EXPECT_EQ(loader.FileType, ngMNG);
    EXPECT_EQ(loader.MHDR.FrameWidth, 7u);
    EXPECT_EQ(loader.MHDR.FrameHeight, 9u);
    EXPECT_TRUE(loader.Frames.empty());
    // A JNG header alone is enough to make one JPEG frame with the declared width.
    EXPECT_TRUE(Load(PngChunkWriter::Jng().Chunk("JHDR", Jhdr(3, 4, 10, 0, 0)).End().Data()));
    EXPECT_EQ(loader.FileType, ngJNG);
    ASSERT_EQ(loader.Frames.size(), 1u);
    EXPECT_TRUE(loader.Frames[0].IsJpegFrame);
    EXPECT_EQ(loader.Frames[0].FrameWidth, 3);
    // A GIF signature and a three-byte partial PNG signature are both refused.
    EXPECT_FALSE(Load(Bytes{'G', 'I', 'F', '8', '9', 'a', 0, 0, 0, 0}));
    EXPECT_FALSE(Load(Bytes{0x89, 'P', 'N'}));
}

TEST_F(NetworkGraphicsChunks, FirstFrameControlBeforeOrAfterImageData)
{
    const Bytes rows = PngChunkWriter::RgbaScanlines(4, 4, [](int, int) { return 0xFF0000FFu; });
    // Before IDAT: the default image is the first animation frame.
    PngChunkWriter inside;
    // Here the fcTL comes before IDAT, so the default image is frame 0 and carries that fcTL.
    inside.Header(4, 4, 8, 6).AnimationControl(2, 0).FrameControl(0, 4, 4).ImageData(rows);
    inside.FrameControl(1, 2, 3, 1, 1).FrameData(2, rows).End();
    ASSERT_TRUE(Load(inside.Data()));
    EXPECT_EQ(loader.FileType, ngAPNG);
    ASSERT_EQ(loader.Frames.size(), 2u);
    EXPECT_EQ(loader.Frames[0].fcTL.Width, 4u);
    EXPECT_EQ(loader.Frames[1].FrameWidth, 2);
    EXPECT_EQ(loader.Frames[1].FrameHeight, 3);
    // The second frame takes its 2 x 3 size and offset from its own fcTL, yet keeps the file
    // header's width of 4.
    EXPECT_EQ(loader.Frames[1].IHDR.Width, 4u);
    EXPECT_EQ(loader.Frames[1].fcTL.XOffset, 1u);
    EXPECT_FALSE(loader.Frames[1].IDATMemory.empty());

    // After IDAT: the default image stands apart, one more frame per fcTL.
    PngChunkWriter outside;
    // Here the IDAT comes first, so frame 0 has no fcTL (width 0) and the fcTL that follows starts
    // frame 1.
    outside.Header(4, 4, 8, 6).AnimationControl(1, 0).ImageData(rows).FrameControl(0, 4, 4).FrameData(1, rows).End();
    ASSERT_TRUE(Load(outside.Data()));
    ASSERT_EQ(loader.Frames.size(), 2u);
    EXPECT_EQ(loader.Frames[0].fcTL.Width, 0u);
    EXPECT_EQ(loader.Frames[1].fcTL.Width, 4u);
    // fdAT data lands without its sequence number.
    EXPECT_EQ(loader.Frames[1].IDATMemory, PngChunkWriter::Compress(rows));
}

TEST_F(NetworkGraphicsChunks, PalettesAndTransparencyFollowTheGlobalAndFirstChunkRules)
{
    PngChunkWriter mng = PngChunkWriter::Mng();
    mng.Chunk("MHDR", Mhdr(2, 2)).Chunk("PLTE", Rgb({1, 2, 3, 4, 5, 6})).Chunk("tRNS", Rgb({7}));
    mng.Header(2, 2, 8, 3).Chunk("PLTE", {}).Chunk("PLTE", Rgb({9, 9, 9})).Chunk("tRNS", {}).End();
    // The second image's four-byte PLTE is cut to three bytes, one entry. Its first tRNS is kept
    // and the second, holding 5, is ignored.
    mng.Header(2, 2, 8, 3).Chunk("PLTE", Rgb({8, 8, 8, 1})).Chunk("tRNS", Rgb({3, 4})).Chunk("tRNS", Rgb({5})).End();
    mng.Chunk("MEND", {});
    ASSERT_TRUE(Load(mng.Data()));
    EXPECT_EQ(loader.GlobalPalette, Rgb({1, 2, 3, 4, 5, 6}));
    ASSERT_EQ(loader.Frames.size(), 2u);
    // An empty PLTE takes the global palette; a second one is ignored.
    EXPECT_EQ(loader.Frames[0].Palette, Rgb({1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(loader.Frames[0].Transparency, Rgb({7}));
    // A frame's own chunk wins, cut to whole entries.
    EXPECT_EQ(loader.Frames[1].Palette, Rgb({8, 8, 8}));
    EXPECT_EQ(loader.Frames[1].PaletteEntries(), 1u);
    EXPECT_EQ(loader.Frames[1].Transparency, Rgb({3, 4}));
}

// However many frames name them, a palette and its transparency are held once, at most 256
// entries of each: the first frame's shared by the animation frames, the file's by MNG images
// with empty chunks.
TEST_F(NetworkGraphicsChunks, FramesShareOnePaletteOfAtMost256Entries)
{
    // A thousand palette entries and a thousand alphas must be cut to 768 palette bytes and 256
    // alpha values.
    const Bytes palette(3 * 1000, 7), alphas(1000, 9), pixel = {0, 1};
    PngChunkWriter animation;
    animation.Header(1, 1, 8, 3).Chunk("PLTE", palette).Chunk("tRNS", alphas).AnimationControl(4, 0);
    animation.ImageData(pixel);
    for (uint32_t frame = 1; frame < 4; ++frame)
        animation.FrameControl(2 * frame - 1, 1, 1).FrameData(2 * frame, pixel);
    animation.End();
    ASSERT_TRUE(Load(animation.Data()));
    ASSERT_EQ(loader.Frames.size(), 4u);
    EXPECT_EQ(loader.Frames[0].Palette, Bytes(768, 7));
    EXPECT_EQ(loader.Frames[0].Transparency, Bytes(256, 9));
    for (size_t i = 1; i < 4; ++i) {
        // SharesWith checks that the storage is the same, not just equal contents, so three later
        // frames cost no extra copies.
        EXPECT_TRUE(loader.Frames[i].Palette.SharesWith(loader.Frames[0].Palette)) << i;
        EXPECT_TRUE(loader.Frames[i].Transparency.SharesWith(loader.Frames[0].Transparency)) << i;
    }

    PngChunkWriter mng = PngChunkWriter::Mng();
    mng.Chunk("MHDR", Mhdr(1, 1)).Chunk("PLTE", palette).Chunk("tRNS", alphas);
    for (int image = 0; image < 3; ++image)
        mng.Header(1, 1, 8, 3).Chunk("PLTE", {}).Chunk("tRNS", {}).ImageData(pixel).End();
    mng.Chunk("MEND", {});
    ASSERT_TRUE(Load(mng.Data()));
    ASSERT_EQ(loader.Frames.size(), 3u);
    EXPECT_EQ(loader.GlobalPalette.size(), 768u);
    EXPECT_EQ(loader.GlobalTransparency.size(), 256u);
    for (const TFrameInfo &frame : loader.Frames) {
        EXPECT_TRUE(frame.Palette.SharesWith(loader.GlobalPalette));
        EXPECT_TRUE(frame.Transparency.SharesWith(loader.GlobalTransparency));
    }
}

TEST_F(NetworkGraphicsChunks, WhereTheReadStops)
{
    // An MNG holds one IEND per image and ends at MEND...
    PngChunkWriter mng = PngChunkWriter::Mng();
    // The third image comes after MEND and is never read, which leaves two frames.
    mng.Chunk("MHDR", Mhdr(2, 2)).Header(2, 2, 8, 0).End().Header(2, 2, 8, 0).End().Chunk("MEND", {});
    mng.Header(2, 2, 8, 0).End();
    ASSERT_TRUE(Load(mng.Data()));
    EXPECT_EQ(loader.Frames.size(), 2u);
    // ...unless an acTL made it an animated PNG, whose first IEND ends the read.
    PngChunkWriter animated = PngChunkWriter::Mng();
    // The acTL ahead of the headers turns the MNG into an animated PNG, so the read ends at the
    // first IEND with one frame.
    animated.Chunk("MHDR", Mhdr(2, 2)).AnimationControl(1, 0).Header(2, 2, 8, 0).End().Header(2, 2, 8, 0).End();
    ASSERT_TRUE(Load(animated.Data()));
    EXPECT_EQ(loader.FileType, ngAPNG);
    EXPECT_EQ(loader.Frames.size(), 1u);
    // A PNG ends at IEND, and also at the end of its data without one.
    ASSERT_TRUE(Load(PngChunkWriter().Header(2, 2, 8, 0).End().Header(3, 3, 8, 0).Data()));
    EXPECT_EQ(loader.Frames.size(), 1u);
    ASSERT_TRUE(Load(PngChunkWriter().Header(2, 2, 8, 0).Header(3, 3, 8, 0).Data()));
    EXPECT_EQ(loader.Frames.size(), 2u);
}

TEST_F(NetworkGraphicsChunks, ChunkLengthsReachingPastTheData)
{
    struct Case {
        const char *name;
        Bytes bytes;
        std::string message;
        size_t frames;
    };
    const std::string idatMessage = "Error when reading IDAT chunk data. File may be corrupted.";
    // Declared IDAT lengths past the data, whether 100 with 3 bytes present or up to the 32-bit
    // maximum, raise the IDAT message. An oversized unknown chunk, an oversized tEXt chunk and a
    // five-byte IHDR end the read without an error. Each case still leaves one frame.
    const Case cases[] = {
        {"truncated IDAT", PngChunkWriter().Header(2, 2, 8, 0).ChunkWithLength("IDAT", 100, {1, 2, 3}).Data(),
         idatMessage, 1},
        {"IDAT of 2^31", PngChunkWriter().Header(2, 2, 8, 0).ChunkWithLength("IDAT", 0x80000000u, {1}).Data(),
         idatMessage, 1},
        {"IDAT of 2^32 - 1", PngChunkWriter().Header(2, 2, 8, 0).ChunkWithLength("IDAT", 0xFFFFFFFFu, {1}).Data(),
         idatMessage, 1},
        {"truncated unknown chunk", PngChunkWriter().Header(2, 2, 8, 0).ChunkWithLength("zzZz", 100, {1}).Data(), "",
         1},
        {"unknown chunk of 2^32 - 1",
         PngChunkWriter().Header(2, 2, 8, 0).ChunkWithLength("tEXt", 0xFFFFFFFFu, Bytes(64, 'a')).Data(), "", 1},
        {"5-byte IHDR", PngChunkWriter().Chunk("IHDR", {0, 0, 0, 9, 0}).End().Data(), "", 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(LoadExpectingError(c.bytes), c.message);
        EXPECT_EQ(loader.Frames.size(), c.frames);
    }
    // Fields a short fixed record leaves out read as zero.
    ASSERT_TRUE(Load(PngChunkWriter().Chunk("IHDR", {0, 0, 0, 9, 0}).End().Data()));
    EXPECT_EQ(loader.Frames[0].IHDR.Width, 9u);
    EXPECT_EQ(loader.Frames[0].IHDR.Height, 0u);
    EXPECT_EQ(loader.Frames[0].IHDR.BitDepth, 0u);
}

TEST_F(NetworkGraphicsChunks, ChunksNeedingAFrameBeforeAnyAreIgnored)
{
    const Bytes rows = PngChunkWriter::RgbaScanlines(2, 2, [](int, int) { return 0x11223344u; });
    PngChunkWriter png;
    // Every chunk here comes before the IHDR, so none of them has a frame to attach to: the early
    // IDAT, fcTL, fdAT, JDAT, JDAA, bKGD and pHYs are all dropped.
    png.AnimationControl(1, 0).FrameControl(0, 2, 2).ImageData(rows).FrameData(1, rows).Chunk("JDAT", {1});
    png.Chunk("JDAA", {1}).Chunk("bKGD", {0, 1}).Chunk("pHYs", {0, 0, 0, 1, 0, 0, 0, 1, 1});
    png.Header(2, 2, 8, 6).ImageData(rows).End();
    ASSERT_EQ(LoadExpectingError(png.Data()), "");
    ASSERT_EQ(loader.Frames.size(), 1u);
    // Only the IDAT that follows the header is kept in the single frame.
    EXPECT_EQ(loader.Frames[0].IDATMemory, PngChunkWriter::Compress(rows));
    EXPECT_TRUE(loader.Frames[0].Background.empty());
    EXPECT_EQ(loader.Frames[0].fcTL.Width, 0u);
    EXPECT_EQ(metadata.GetPhysicalPixelSize(Imaging::TResolutionUnit::ruDpm), std::nullopt);
}

TEST_F(NetworkGraphicsChunks, ShortFrameDataChunksAppendNothing)
{
    // An fdAT needs more than its four-byte sequence number to add data, so lengths 0, 3 and 4 all
    // leave frame 1 empty.
    for (const size_t length : {0u, 3u, 4u}) {
        SCOPED_TRACE(length);
        PngChunkWriter png;
        png.Header(2, 2, 8, 0).AnimationControl(1, 0).Chunk("IDAT", {7}).FrameControl(0, 2, 2);
        png.Chunk("fdAT", Bytes(length, 0xAB)).End();
        ASSERT_TRUE(Load(png.Data()));
        ASSERT_EQ(loader.Frames.size(), 2u);
        EXPECT_TRUE(loader.Frames[1].IDATMemory.empty());
    }
}

TEST_F(NetworkGraphicsChunks, FileMetadataOfAnimationsAndPixelSize)
{
    const Bytes rows = PngChunkWriter::RgbaScanlines(2, 2, [](int, int) { return 0u; });
    struct Delay {
        uint16_t numerator, denominator;
        int64_t milliseconds;
    };
    // Delays are converted to milliseconds. A denominator of 0 is treated as 100, giving 10 ms.
    // 1/3 s gives 333. The pairs 1/2000 and 3/2000 (0.5 and 1.5 ms) expect 0 and 2, which is
    // rounding to nearest with halves going to even. 65535/1 gives 65535000.
    const Delay delays[] = {{1, 0, 10}, {1, 3, 333}, {1, 2000, 0}, {3, 2000, 2}, {65535, 1, 65535000}};
    PngChunkWriter png;
    // This pHYs gives 0x0B13 = 2835 on both axes but has unit byte 0; the later one gives 2835 and
    // 0x1626 = 5670 in metres, and its values are the ones expected.
    png.Header(2, 2, 8, 6).AnimationControl(5, 0).Chunk("pHYs", {0, 0, 0x0B, 0x13, 0, 0, 0x0B, 0x13, 0});
    png.ImageData(rows);
    uint32_t sequence = 0;
    for (const Delay &delay : delays) {
        png.FrameControl(sequence++, 2, 2, 0, 0, delay.numerator, delay.denominator);
        png.FrameData(sequence++, rows);
    }
    png.Chunk("pHYs", {0, 0, 0x0B, 0x13, 0, 0, 0x16, 0x26, 1}).End();
    ASSERT_EQ(LoadExpectingError(png.Data()), "");
    // The loop count comes from the acTL's second argument, 0.
    EXPECT_EQ(Item("AnimationLoops"), 0);
    // The default image outside the animation has no fcTL.
    EXPECT_EQ(Item("FrameDelay", 0), 0);
    for (size_t i = 0; i < std::size(delays); ++i)
        EXPECT_EQ(Item("FrameDelay", static_cast<int>(i + 1)), delays[i].milliseconds) << i;
    // Only a pHYs in metres counts.
    const auto dpm = metadata.GetPhysicalPixelSize(Imaging::TResolutionUnit::ruDpm);
    ASSERT_TRUE(dpm.has_value());
    EXPECT_DOUBLE_EQ(dpm->first, 2835);
    EXPECT_DOUBLE_EQ(dpm->second, 5670);

    // A plain PNG or an MNG stores no animation items.
    metadata.ClearMetaItems();
    // A plain PNG must store neither item, so Item returns -1 for both.
    ASSERT_EQ(LoadExpectingError(PngChunkWriter().Header(2, 2, 8, 0).End().Data()), "");
    EXPECT_EQ(Item("AnimationLoops"), -1);
    EXPECT_EQ(Item("FrameDelay"), -1);
}

TEST_F(NetworkGraphicsChunks, MetadataIsStoredAfterAFailedRead)
{
    PngChunkWriter png;
    png.Header(2, 2, 8, 0).AnimationControl(1, 7).FrameControl(0, 2, 2, 0, 0, 1, 4);
    // The IDAT declares 50 bytes but holds one, so the read throws after the acTL and fcTL were
    // parsed.
    png.ChunkWithLength("IDAT", 50, {1});
    EXPECT_NE(LoadExpectingError(png.Data()), "");
    EXPECT_EQ(Item("AnimationLoops"), 7);
    // The fcTL delay of 1/4 s is stored as 250 ms, and the loop count is 7, even though the read
    // failed.
    EXPECT_EQ(Item("FrameDelay", 0), 250);
}

// Frame records compared with exiftool's chunk listing of files ImageMagick made: per image
// header its size, and the bytes of its IDAT, JDAT and JDAA chunks.
struct ListedFrame {
    // Per listed image header: its width and height, the total bytes of each data chunk type, and
    // whether it was a JHDR.
    int width = 0, height = 0;
    size_t idat = 0, jdat = 0, jdaa = 0;
    bool jpeg = false;
};

// Runs exiftool -v and parses its output line by line. A line starting with an IHDR or JHDR opens
// a new frame record. ImageWidth and ImageHeight lines set the newest record's size. IDAT, JDAT
// and JDAA totals are added to its matching counter. Size and data lines before any header are
// ignored. A nonzero exit status is recorded as a failure, but parsing goes on.
std::vector<ListedFrame> ExiftoolFrames(const std::string &path)
{
    QByteArray output;
    EXPECT_EQ(testsupport::RunProgram("exiftool", {"-v", QString::fromStdString(path)}, &output), 0);
    std::vector<ListedFrame> frames;
    const QRegularExpression header("^[A-Z]NG ([IJ])HDR ");
    const QRegularExpression size("^  \\| Image(Width|Height) = (\\d+)");
    const QRegularExpression data("^[A-Z]NG (IDAT|JDAT|JDAA) \\(\\d+ chunks?, total (\\d+) bytes\\)");
    for (const QString &line : QString::fromUtf8(output).split('\n')) {
        if (auto m = header.match(line); m.hasMatch()) {
            frames.push_back({});
            frames.back().jpeg = m.captured(1) == "J";
        } else if (auto s = size.match(line); s.hasMatch() && !frames.empty()) {
            (s.captured(1) == "Width" ? frames.back().width : frames.back().height) = s.captured(2).toInt();
        } else if (auto d = data.match(line); d.hasMatch() && !frames.empty()) {
            const size_t bytes = d.captured(2).toULongLong();
            (d.captured(1) == "IDAT"   ? frames.back().idat
             : d.captured(1) == "JDAT" ? frames.back().jdat
                                       : frames.back().jdaa) += bytes;
        }
    }
    return frames;
}

TEST_F(NetworkGraphicsChunks, FrameListsOfImageMagickFilesMatchExiftoolsListing)
{
    OracleDir dir;
    const std::string red = dir.Path("red.png"), small = dir.Path("small.png"), alpha = dir.Path("alpha.png");
    dir.Run("convert", {"-size", "20x10", "gradient:red-blue", QString::fromStdString(red)});
    dir.Run("convert", {"-size", "6x13", "plasma:", QString::fromStdString(small)});
    // The alpha copy of the red gradient gets an alpha that rises with x, through i/w, so JNG
    // files carry JDAA or IDAT alpha data.
    dir.Run("convert", {QString::fromStdString(red), "-alpha", "set", "-channel", "A", "-fx", "i/w", "+channel",
                        QString::fromStdString(alpha)});
    struct Case {
        const char *name;
        QStringList arguments;
        size_t frames;
    };
    const Case cases[] = {
        {"plain.png", {QString::fromStdString(alpha)}, 1},
        {"three.mng", {QString::fromStdString(red), QString::fromStdString(small), QString::fromStdString(alpha)}, 3},
        {"jpeg.mng", {QString::fromStdString(red), QString::fromStdString(alpha), "-compress", "JPEG"}, 2},
        {"alpha.jng", {QString::fromStdString(alpha), "-compress", "JPEG"}, 1},
        {"pngalpha.jng", {QString::fromStdString(alpha), "-quality", "100"}, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string file = dir.Path(c.name);
        // The case's arguments are copied so that the output name can be appended.
        dir.Run("convert", QStringList(c.arguments) << QString::fromStdString(file));
        const std::vector<ListedFrame> listed = ExiftoolFrames(file);
        ASSERT_EQ(listed.size(), c.frames);
        ASSERT_TRUE(Load(testsupport::ReadFileBytes(file)));
        // Each frame's JPEG flag, size and byte totals for IDAT, JDAT and JDAA must equal
        // exiftool's listing, in order.
        ASSERT_EQ(loader.Frames.size(), listed.size());
        for (size_t i = 0; i < listed.size(); ++i) {
            const TFrameInfo &frame = loader.Frames[i];
            EXPECT_EQ(frame.IsJpegFrame, listed[i].jpeg);
            EXPECT_EQ(frame.FrameWidth, listed[i].width);
            EXPECT_EQ(frame.FrameHeight, listed[i].height);
            EXPECT_EQ(frame.IDATMemory.size(), listed[i].idat);
            EXPECT_EQ(frame.JDATMemory.size(), listed[i].jdat);
            EXPECT_EQ(frame.JDAAMemory.size(), listed[i].jdaa);
        }
    }
}

} // namespace

namespace {

TEST(NetworkGraphicsFormats, SavingConversionsFollowLossyCompression)
{
    TMetadata metadata;
    auto mng = TImageFileFormat::CreateFileFormat<TMNGFileFormat>(&metadata);
    struct Case {
        TImageFormat source;
        TImageFormat lossless;
        TImageFormat lossy;
    };
    // Each row gives the result with and without the lossy setting. For example, ifGray32 becomes
    // ifGray16 when lossless and ifGray8 when lossy, while ifA16Gray16 is kept as it is when
    // lossless.
    const Case cases[] = {
        {ifGray32, ifGray16, ifGray8},
        {ifA16Gray16, ifA16Gray16, ifA8Gray8},
        {ifA32R32G32B32F, ifA16B16G16R16, ifA8R8G8B8},
        {ifR32G32B32F, ifB16G16R16, ifR8G8B8},
        {ifA4R4G4B4, ifA8R8G8B8, ifA8R8G8B8},
        {ifX8R8G8B8, ifR8G8B8, ifR8G8B8},
        {ifR16G16B16, ifR16G16B16, ifR8G8B8},
    };
    for (const bool lossy : {false, true}) {
        ASSERT_TRUE(SetOption(32, OptionBool(lossy)));
        // The MNG format offers ifIndex8 only when the lossy setting is off.
        EXPECT_EQ(mng->ListPixelFormats().Contains(ifIndex8), !lossy);
        for (const Case &c : cases) {
            SCOPED_TRACE(PixelFormatInfo(c.source).Name);
            TImageData image;
            ASSERT_TRUE(AllocateImage(2, 2, c.source, image));
            // Conversion runs only for formats the MNG format does not accept, so a source that is
            // already supported must equal the expected result unchanged.
            if (!mng->SupportsPixelFormat(image))
                mng->ConvertForSaving(image, PixelFormatInfo(c.source));
            EXPECT_EQ(image.Format, lossy ? c.lossy : c.lossless);
        }
    }
}

TEST(NetworkGraphicsFormats, ProbesTellTheThreeSignaturesApart)
{
    TMetadata metadata;
    auto png = TImageFileFormat::CreateFileFormat<TPNGFileFormat>(&metadata);
    auto mng = TImageFileFormat::CreateFileFormat<TMNGFileFormat>(&metadata);
    auto jng = TImageFileFormat::CreateFileFormat<TJNGFileFormat>(&metadata);
    const Bytes pngBytes = PngChunkWriter().Header(1, 1, 8, 0).Data();
    const Bytes mngBytes = PngChunkWriter::Mng().Data();
    const Bytes jngBytes = PngChunkWriter::Jng().Data();
    // Seven bytes, one fewer than the eight-byte PNG signature, must be refused by all three
    // probes.
    const Bytes shortBytes(pngBytes.begin(), pngBytes.begin() + 7);
    struct Case {
        const Bytes *bytes;
        bool png, mng, jng;
    };
    const Case cases[] = {{&pngBytes, true, false, false},
                          {&mngBytes, false, true, false},
                          {&jngBytes, false, false, true},
                          {&shortBytes, false, false, false}};
    for (const Case &c : cases) {
        TMemoryStream stream(*c.bytes);
        EXPECT_EQ(png->ProbeStream(&stream), c.png);
        EXPECT_EQ(mng->ProbeStream(&stream), c.mng);
        EXPECT_EQ(jng->ProbeStream(&stream), c.jng);
        // All three probes run on the same stream, so each one must leave the position at 0 for
        // the next.
        EXPECT_EQ(stream.Position(), 0);
    }
}

} // namespace
