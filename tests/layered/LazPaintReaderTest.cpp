/*
 * Checks the LazPaint reader on both file shapes. The header variant has a magic, 32-bit fields,
 * and an image at the stated offset, stored either as run-length planes or as a
 * compressable-bitmap container. The older variant is a bare container. Read runs a reader over an
 * in-memory file, turns any Exception into an error string, and always records the size, layer
 * count and caption the reader reports. Pictures made by ImageMagick act as references, and those
 * tests are skipped when convert is missing. Writer tests save through the registered formats and
 * read the result back, and hostile files must end with one exact message.
 */
#include "BGRAReadLzp.h"

#include "BGRACompressableBitmap.h"
#include "BGRALzpCommon.h"
#include "BGRAWriteLzp.h"
#include "Exceptions.h"
#include "ImageOracle.h"
#include "LzpBuilders.h"
#include "RegisterLayeredFormats.h"
#include "TestSupport.h"
#include "UniversalDrawer.h"

#include <gtest/gtest.h>

namespace {

using namespace lzptest;

// Width, height and layer count come from the reader's own fields, not from picture, and they can
// differ from it (see PictureTakesTheSizeOfItsImageNotOfTheHeader).
struct ReadResult {
    TBGRABitmap picture;
    int width = 0, height = 0, layers = 0;
    std::string caption, error;
};

ReadResult Read(const Bytes &file, bool thumbnail = false)
{
    ReadResult r;
    TMemoryStream stream(file);
    TBGRAReaderLazPaint reader;
    // When set, the reader decodes the embedded thumbnail into the picture instead of the main
    // image.
    reader.WantThumbnail = thumbnail;
    try {
        reader.ReadImage(&stream, &r.picture);
    } catch (const Exception &e) {
        r.error = e.what();
    }
    // These are read after the try, so after a failure they hold whatever the reader had parsed
    // before it threw.
    r.width = reader.Width();
    r.height = reader.Height();
    r.layers = reader.LayerCount();
    r.caption = reader.Caption();
    return r;
}

// Sizes are compared before std::equal, so a smaller b is never read past its end.
bool SamePixels(const TBGRABitmap &a, const TBGRABitmap &b)
{
    return a.Width() == b.Width() && a.Height() == b.Height() &&
           std::equal(a.Data(), a.Data() + a.PixelCount(), b.Data());
}

// A picture ImageMagick made, as it decodes it: fully transparent pixels are transparent black, as
// every LazPaint file stores them.
TBGRABitmap ImageMagickPicture(const OracleDir &dir, const QStringList &recipe)
{
    const std::string path = dir.Path("source.pam");
    // ImageMagick writes an 8-bit PAM, and ReadNetpbm reads it back as the reference pixels.
    dir.Run("convert", QStringList(recipe) << "-depth"
                                           << "8" << QString::fromStdString("PAM:" + path));
    const OraclePicture oracle = ReadNetpbm(path);
    TBGRABitmap picture(oracle.width, oracle.height);
    for (int y = 0; y < oracle.height; ++y)
        for (int x = 0; x < oracle.width; ++x)
            picture.SetPixelAt(x, y, oracle.Pixel8(x, y));
    picture.ClearTransparentPixels();
    return picture;
}

// Green and blue copy red and alpha becomes 255, so a picture meets the opaque, green-is-red and
// blue-is-red flags and can be stored as one plane.
TBGRABitmap Grey(const TBGRABitmap &source)
{
    TBGRABitmap grey = source;
    for (size_t i = 0; i < grey.PixelCount(); ++i) {
        TBGRAPixel &p = grey.Data()[i];
        p.green = p.blue = p.red;
        p.alpha = 255;
    }
    return grey;
}

TEST(LazPaintReader, BothVariantsEveryFlagAndPaletteMode)
{
    if (!testsupport::HaveProgram("convert"))
        GTEST_SKIP() << "ImageMagick is not installed";
    OracleDir dir;
    // Smooth colours with a transparent hole and a translucent band.
    const TBGRABitmap colour =
        ImageMagickPicture(dir, {"-seed", "9", "-size", "37x23", "plasma:", "-alpha", "set", "-fill", "none", "-draw",
                                 "rectangle 5,5 12,9", "-channel", "A", "-fx", "j>17?0.5:a", "+channel"});
    // Few colours, for palette mode.
    const TBGRABitmap posterised =
        ImageMagickPicture(dir, {"-seed", "9", "-size", "37x23", "plasma:", "-posterize", "4", "-alpha", "set", "-fill",
                                 "none", "-draw", "rectangle 0,0 3,3"});
    // The picture is taken by value, so the caller's picture is unchanged and an opaque copy comes
    // back.
    const auto opaqueOf = [](TBGRABitmap picture) {
        for (size_t i = 0; i < picture.PixelCount(); ++i)
            picture.Data()[i].alpha = 255;
        return picture;
    };
    // Blue copies green, so the picture meets LzpBlueIsGreen and its blue plane can be left out.
    TBGRABitmap blueIsGreen = colour;
    for (size_t i = 0; i < blueIsGreen.PixelCount(); ++i)
        blueIsGreen.Data()[i].blue = blueIsGreen.Data()[i].green;

    const struct {
        TBGRABitmap picture;
        uint8_t flags;
    } cases[] = {
        {colour, 0},
        {opaqueOf(colour), LzpOpaque},
        {blueIsGreen, LzpBlueIsGreen},
        {posterised, LzpPaletteMode},
        {opaqueOf(posterised), LzpOpaque | LzpPaletteMode},
    };
    for (const auto &c : cases) {
        // Header size 48, a 37 x 23 size and 3 layers; the image offset is set by HeaderFile.
        const HeaderFields header{48, 37, 23, 3};
        const ReadResult r = Read(HeaderFile(header, RleImage(c.picture, {c.flags, "flattened"})));
        EXPECT_EQ(r.error, "") << int(c.flags);
        EXPECT_TRUE(SamePixels(r.picture, c.picture)) << int(c.flags);
        EXPECT_EQ(r.caption, "flattened");
        // The layer count comes from the header, since the run-length image has no such field.
        EXPECT_EQ(r.layers, 3);
    }

    // Grey from one plane: opaque, green and blue copies of red.
    const TBGRABitmap grey = Grey(colour);
    HeaderFields header{48, 37, 23, 1};
    // The opaque flag drops the alpha plane, and the green and blue copy flags drop those planes,
    // so only red is stored.
    const Bytes greyImage = RleImage(grey, {LzpOpaque | LzpGreenIsRed | LzpBlueIsRed, ""});
    const ReadResult greyRead = Read(HeaderFile(header, greyImage));
    EXPECT_TRUE(SamePixels(greyRead.picture, grey));
    // Three blocks would be 3 x (4 + code); one plane only: the image is the fields, the flags and one block.
    Bytes reds;
    for (size_t i = 0; i < grey.PixelCount(); ++i)
        reds.push_back(grey.Data()[i].red);
    // The fields, the flags and a single block: no alpha, green or blue plane.
    EXPECT_EQ(greyImage.size(), 13 + 4 + PackPlane(reds).size());

    // Compressable bitmap inside the header variant, and the older variant without a header.
    TMemoryStream container;
    TBGRACompressableBitmap(colour, "layer").WriteContainer(container);
    // The same container bytes, now declared in the header with the compressed-bitmap mode.
    header.compression = LzpCompressedBitmap;
    const ReadResult zipped = Read(HeaderFile(header, container.Bytes()));
    EXPECT_EQ(zipped.error, "");
    EXPECT_TRUE(SamePixels(zipped.picture, colour));
    // Without the header the bytes are read as the older variant, which takes size, caption and a
    // layer count of 1 from the container.
    const ReadResult older = Read(container.Bytes());
    EXPECT_EQ(older.error, "");
    EXPECT_TRUE(SamePixels(older.picture, colour));
    EXPECT_EQ(older.width, 37);
    EXPECT_EQ(older.layers, 1);
    EXPECT_EQ(older.caption, "layer");
}

TEST(LazPaintReader, HeaderChecksAndCompressionModes)
{
    TBGRABitmap picture(3, 2, BGRA(10, 20, 30));
    const Bytes image = RleImage(picture, {LzpOpaque, ""});
    const struct {
        HeaderFields header;
        std::string error;
    } cases[] = {
        {{47, 3, 2}, "Invalid file format"},
        {{48, 3, 2}, ""},
        {{60, 3, 2}, ""},
        {{48, 3, 2, 1, 48, 258}, ""},
        {{48, 3, 2, 1, 48, 3}, "Compression mode not supported"},
        {{48, 3, 2, 1, 48, 0}, "Compression mode not supported"},
        {{48, 3, 2, 1, 48, 2, 0, 1}, "Invalid file format"},
        {{48, 3, 2, 1, 48, 2, 0, 0, 1}, "Invalid file format"},
    };
    for (const auto &c : cases) {
        const ReadResult r = Read(HeaderFile(c.header, image));
        EXPECT_EQ(r.error, c.error) << c.header.headerSize << " " << c.header.compression;
        if (c.error.empty()) {
            EXPECT_TRUE(SamePixels(r.picture, picture));
        }
    }
}

TEST(LazPaintReader, PictureTakesTheSizeOfItsImageNotOfTheHeader)
{
    const TBGRABitmap picture(5, 4, BGRA(1, 2, 3));
    // The header claims 100 x 80 with 2 layers, while the image holds 5 x 4.
    const ReadResult r = Read(HeaderFile({48, 100, 80, 2}, RleImage(picture, {LzpOpaque, ""})));
    EXPECT_TRUE(SamePixels(r.picture, picture));
    EXPECT_EQ(r.width, 100);
    EXPECT_EQ(r.height, 80);
    EXPECT_EQ(r.layers, 2);
}

TEST(LazPaintReader, EdgeCasesOfThePackedImage)
{
    // An alpha plane of zeros: no colour planes, a transparent picture of the stated size.
    const TBGRABitmap clear(6, 3);
    // Every alpha is zero and the opaque flag is off, so no pixel keeps colour and RleImage stops
    // after the alpha block; 18 is 6 x 3 alpha bytes.
    Bytes image = RleImage(clear);
    EXPECT_EQ(image.size(), 13 + 4 + PackPlane(Bytes(18)).size());
    ReadResult r = Read(HeaderFile({}, image));
    EXPECT_EQ(r.error, "");
    EXPECT_TRUE(SamePixels(r.picture, clear));

    // Width 0: an empty picture; the alpha block is skipped by its size, nothing is decoded.
    Bytes empty;
    // Width 0, height 5, an empty name, flags 0, then an alpha block whose stated size is 3
    // followed by its 3 bytes.
    PutU32(empty, 0);
    PutU32(empty, 5);
    PutU32(empty, 0);
    empty.push_back(0);
    PutU32(empty, 3);
    empty.insert(empty.end(), {193, 193, 193});
    r = Read(HeaderFile({}, empty));
    EXPECT_EQ(r.error, "");
    EXPECT_TRUE(r.picture.Empty());

    // A block that decodes short leaves zeros; the next block starts after the stated size.
    Bytes shortBlocks;
    // Width 4, height 1, an empty name, flags that leave red as the only plane, then a red block
    // stated as 5 bytes.
    PutU32(shortBlocks, 4);
    PutU32(shortBlocks, 1);
    PutU32(shortBlocks, 0);
    shortBlocks.push_back(LzpOpaque | LzpGreenIsRed | LzpBlueIsRed);
    PutU32(shortBlocks, 5);
    shortBlocks.insert(shortBlocks.end(), {2, 90, 224, 7, 7});
    r = Read(HeaderFile({}, shortBlocks));
    EXPECT_EQ(r.error, "");
    EXPECT_EQ(r.picture.GetPixelAt(1, 0), BGRA(90, 90, 90));
    // The third pixel got no red from the short block, so its channels stay zero.
    EXPECT_EQ(r.picture.GetPixelAt(2, 0), BGRA(0, 0, 0));
}

TEST(LazPaintReader, ThumbnailWhenWanted)
{
    if (!testsupport::HaveProgram("convert"))
        GTEST_SKIP() << "ImageMagick is not installed";
    OracleDir dir;
    const std::string png = dir.Path("thumb.png");
    dir.Run("convert", {"-size", "8x6", "gradient:red-blue", QString::fromStdString(png)});
    const Bytes thumbnail = testsupport::ReadFileBytes(png);
    const TBGRABitmap picture(3, 2, BGRA(10, 20, 30));
    const Bytes image = RleImage(picture, {LzpOpaque, ""});
    const auto fileWith = [&](const Bytes &thumb) {
        // The thumbnail sits right after the 48-byte header, so the image offset is 48 plus the
        // thumbnail size.
        HeaderFields header{48, 3, 2, 1, static_cast<uint32_t>(48 + thumb.size()), 258};
        Bytes file = Header(header);
        file.insert(file.end(), thumb.begin(), thumb.end());
        file.insert(file.end(), image.begin(), image.end());
        return file;
    };
    const Bytes file = fileWith(thumbnail);
    // Without WantThumbnail the thumbnail is skipped and the main 3 x 2 image is read.
    EXPECT_TRUE(SamePixels(Read(file).picture, picture));
    const ReadResult thumb = Read(file, true);
    EXPECT_EQ(thumb.error, "");
    const OraclePicture expected = dir.DecodeWithImageMagick(png);
    EXPECT_EQ(MaxColorDifference(thumb.picture, expected), 0);
    Bytes damaged = thumbnail;
    // Changing one byte inside the PNG must make the thumbnail read fail with the reader's format
    // message.
    damaged[20] ^= 0x55;
    EXPECT_EQ(Read(fileWith(damaged), true).error, "Invalid file format");
}

TEST(LazPaintReader, OlderVariantNamedPreviewAndTheContentCheck)
{
    TMemoryStream preview;
    TBGRACompressableBitmap(TBGRABitmap(4, 3, BGRA(9, 8, 7)), "Preview").WriteContainer(preview);
    Bytes file = preview.Bytes();
    // Trailing bytes after the container are ignored.
    file.insert(file.end(), {1, 2, 3, 4});
    const ReadResult r = Read(file);
    EXPECT_EQ(r.error, "");
    EXPECT_EQ(r.caption, "Preview");
    EXPECT_EQ(r.picture.GetPixelAt(3, 2), BGRA(9, 8, 7));

    TBGRAReaderLazPaint reader;
    const struct {
        Bytes bytes;
        bool recognised;
    } probes[] = {
        {Bytes(LazPaintMagic, LazPaintMagic + 7), false},
        {Bytes(LazPaintMagic, LazPaintMagic + 8), true},
        {preview.Bytes(), true},
        {{0, 0, 0, 0, 3, 0, 0, 0}, false},
        {{1, 0, 0, 1, 3, 0, 0, 0}, false},
        {{0xFF, 0xFF, 0, 0, 0, 1, 0, 0}, true},
    };
    // Whatever the answer, CheckStream must leave the stream at position 0.
    for (const auto &p : probes) {
        TMemoryStream stream(p.bytes);
        EXPECT_EQ(reader.CheckStream(&stream), p.recognised) << p.bytes.size();
        EXPECT_EQ(stream.Position(), 0);
    }
}

TEST(LazPaintReader, GenericTargetsGetSixteenBitChannels)
{
    const TBGRABitmap picture(2, 2, BGRA(1, 128, 255, 77));
    TMemoryStream stream(HeaderFile({}, RleImage(picture)));
    TFPMemoryImage image(0, 0);
    TBGRAReaderLazPaint().ReadImage(&stream, &image);
    // Each 8-bit channel v becomes v x 257 on a 16-bit target: 1 gives 257, 255 gives 65535, and
    // 77 gives 19789.
    EXPECT_EQ(image.GetColor(1, 1), (TFPColor{257, 128 * 257, 65535, 77 * 257}));
}

TEST(LazPaintWriter, SavedFilesReadBackExactly)
{
    // Registers the layered formats so that SaveToFile can write the .lzp path.
    RegisterLayeredFormats();
    OracleDir dir;
    TBGRABitmap picture(31, 17);
    for (int y = 0; y < 17; ++y)
        for (int x = 0; x < 31; ++x)
            picture.SetPixelAt(x, y,
                               (x + y) % 7 == 0 ? BGRAPixelTransparent
                                                : BGRA(uint8_t(x * 8), uint8_t(y * 15), 40, uint8_t(255 - x)));
    const std::string path = dir.Path("saved.lzp");
    TUniversalDrawer::SaveToFile(picture, path);
    const ReadResult back = Read(testsupport::ReadFileBytes(path));
    EXPECT_EQ(back.error, "");
    EXPECT_TRUE(SamePixels(back.picture, picture));
    EXPECT_EQ(back.width, 31);

    const TBGRABitmap grey = Grey(picture);
    TMemoryStream greyFile;
    // WriteImage takes a non-const pointer, hence the const_cast.
    TBGRAWriterLazPaint().WriteImage(&greyFile, const_cast<TBGRABitmap *>(&grey));
    EXPECT_TRUE(SamePixels(Read(greyFile.Bytes()).picture, grey));
}

// ---- Hostile files: each ends with its message, nothing allocated from an unchecked size ----

class LazPaintHostile : public ::testing::Test {};

TEST_F(LazPaintHostile, EndWithTheirMessage)
{
    // The 65536 x 65536 size has to be refused before any plane is read or a bitmap is allocated.
    Bytes huge;
    PutU32(huge, 65536);
    PutU32(huge, 65536);
    PutU32(huge, 0);
    huge.push_back(0);
    PutU32(huge, 10);
    huge.insert(huge.end(), {0, 255, 255, 1, 224});

    Bytes longName;
    // A 4 x 4 image whose name length of 0xFFFFFFF0 is followed by only 3 bytes.
    PutU32(longName, 4);
    PutU32(longName, 4);
    PutU32(longName, 0xFFFFFFF0u);
    longName.insert(longName.end(), {1, 2, 3});

    const TBGRABitmap picture(8, 8, BGRA(1, 2, 3));
    const Bytes good = RleImage(picture, {LzpOpaque, ""});
    // 15 bytes are the 13 bytes of fields and flags plus half of the first block's 4-byte size
    // field.
    const Bytes cutInBlockSize(good.begin(), good.begin() + 15);

    Bytes manyChunks;
    // A bare older-variant container: 4 x 4, an empty caption, five zero fields for bounds and
    // line order, then a count of 2^31 chunks.
    PutU32(manyChunks, 4);
    PutU32(manyChunks, 4);
    PutU32(manyChunks, 0);
    for (int i = 0; i < 5; ++i)
        PutU32(manyChunks, 0);
    PutU32(manyChunks, 0x80000000u);

    const struct {
        const char *what;
        Bytes file;
        std::string error;
    } cases[] = {
        {"65536 x 65536", HeaderFile({}, huge), "Image too large: 65536 x 65536"},
        {"a name longer than the file", HeaderFile({}, longName), "Stream read error"},
        {"a block size cut", HeaderFile({}, cutInBlockSize), "Stream read error"},
        {"a header cut", Bytes(LazPaintMagic, LazPaintMagic + 8), "Stream read error"},
        {"2^31 chunks", manyChunks, "Stream read error"},
        {"2^31 chunks in the header variant", HeaderFile({48, 4, 4, 1, 48, 1}, manyChunks), "Stream read error"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(Read(c.file).error, c.error) << c.what;

    // A cut inside the last plane is no error: its missing bytes stay zero.
    const Bytes cutInPlane(good.begin(), good.end() - 2);
    const ReadResult r = Read(HeaderFile({}, cutInPlane));
    EXPECT_EQ(r.error, "");
    EXPECT_EQ(r.picture.Width(), 8);
}

} // namespace
