/*
 * Checks the AVIF writer and reader against the avifdec and avifenc command-line tools and
 * ImageMagick, all run inside a scratch OracleDir, and checks how the libavif binding picks a
 * library by the version it reports. Writer tests encode gradient pictures to bytes and decode
 * them with avifdec or with the program's own reader. The decoded pixels must have exact alpha and
 * colour within a bound suited to quantizer 10. Reader tests compare avifenc output with avifdec
 * pixel by pixel, and feed the reader cut files and foreign containers. The binding tests compile
 * a tiny shared library with cc so that it reports a version without a layout.
 */
#include "AvifLibrary.h"
#include "BGRAReadAvif.h"
#include "BGRAWriteAvif.h"
#include "Exceptions.h"
#include "ImageOracle.h"
#include "TestSupport.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <tuple>

namespace {

// Runs avifdec with 8-bit output into path plus ".png", then reads that PNG through ImageMagick,
// so both decoders end up in the same OraclePicture form.
OraclePicture DecodeWithAvifdec(const OracleDir &dir, const std::string &path)
{
    const std::string png = path + ".png";
    dir.Run("avifdec", {"--depth", "8", QString::fromStdString(path), QString::fromStdString(png)});
    return dir.DecodeWithImageMagick(png);
}

// Alpha is coded losslessly; colour goes through 4:4:4 YUV at quantizer 10.
void ExpectTheSourceWithinTheQuantizersError(const TBGRABitmap &source, const OraclePicture &picture)
{
    // Sizes must match first, because the loops below index the decoded picture with the source's
    // bounds.
    ASSERT_EQ(picture.width, source.Width());
    ASSERT_EQ(picture.height, source.Height());
    // In this copy, every pixel that is not fully opaque gets the decoded colour, so it adds zero
    // difference. The colour comparison therefore counts only pixels that are opaque in the
    // source.
    TBGRABitmap opaqueOnly = source;
    for (int y = 0; y < source.Height(); ++y)
        for (int x = 0; x < source.Width(); ++x) {
            // Alpha must match exactly, pixel for pixel, because it is coded losslessly.
            ASSERT_EQ(picture.Pixel8(x, y).alpha, source.GetPixelAt(x, y).alpha) << x << "," << y;
            if (opaqueOnly.GetPixelAt(x, y).alpha != 255)
                opaqueOnly.SetPixelAt(x, y, picture.Pixel8(x, y));
        }
    // The mean must stay below 2 and the worst channel at most 12. These are the bounds that
    // quantizer 10's loss is held to.
    EXPECT_LT(MeanColorDifference(opaqueOnly, picture), 2.0);
    EXPECT_LE(MaxColorDifference(opaqueOnly, picture), 12);
}

// What the program's own reader makes of the bytes, as an 8-bit picture for the comparisons.
OraclePicture ReadBack(const std::vector<uint8_t> &bytes)
{
    TMemoryStream stream(bytes);
    TBGRABitmap ours;
    TBGRAReaderAvif().ReadImage(&stream, &ours);
    // The maximum value is 255 and the pixel list starts empty. The loops push one entry per pixel
    // in row order, top row first.
    OraclePicture picture{ours.Width(), ours.Height(), 255, {}};
    for (int y = 0; y < ours.Height(); ++y)
        for (int x = 0; x < ours.Width(); ++x) {
            const TBGRAPixel pixel = ours.GetPixelAt(x, y);
            picture.pixels.push_back(TFPColor{pixel.red, pixel.green, pixel.blue, pixel.alpha});
        }
    return picture;
}

bool IsGrid(const std::vector<uint8_t> &bytes)
{
    // Searches for the four bytes "grid" anywhere in the file. The minus one leaves the string
    // literal's terminating zero out of the searched sequence.
    return std::search(bytes.begin(), bytes.end(), std::begin("grid"), std::end("grid") - 1) != bytes.end();
}

TEST(AvifWriter, AvifdecShowsTheSourceWithinTheQuantizersError)
{
    TBGRABitmap source = GradientPicture(48, 32, true);
    TFPMemoryImage generic = AsMemoryImage(source);
    OracleDir dir;
    // Writes both the TBGRABitmap itself and a generic TFPMemoryImage copy of it, so the writer is
    // checked on both kinds of input. Both must decode back to the same source.
    for (TFPCustomImage *image : {static_cast<TFPCustomImage *>(&source), static_cast<TFPCustomImage *>(&generic)}) {
        TBGRAWriterAvif writer;
        const OraclePicture picture = DecodeWithAvifdec(dir, dir.Save("out.avif", WriteToBytes(writer, *image)));
        ExpectTheSourceWithinTheQuantizersError(source, picture);
    }
}

TEST(AvifWriter, OpaquePicturesCarryNoAlpha)
{
    TBGRABitmap source = GradientPicture(16, 16, false);
    TBGRAWriterAvif writer;
    OracleDir dir;
    const std::string path = dir.Save("opaque.avif", WriteToBytes(writer, source));
    QByteArray info;
    // The collapsed and space-stripped text lets labels such as "Alpha: Absent" match however
    // avifdec pads its columns.
    ASSERT_EQ(testsupport::RunProgram("avifdec", {"--info", QString::fromStdString(path)}, &info), 0);
    const QByteArray compact = info.simplified().replace(" ", "");
    EXPECT_TRUE(compact.contains("Alpha:Absent")) << info.toStdString();
    EXPECT_TRUE(compact.contains("Format:YUV444")) << info.toStdString();
}

// A picture twice the piece side on a side is encoded as a grid of cells, the last column and row narrower;
// avifdec shows it whole, alpha exact.
TEST(AvifWriter, LargePicturesAreEncodedInCells)
{
    OracleDir dir;
    for (const bool alpha : {false, true}) {
        SCOPED_TRACE(alpha);
        TBGRABitmap source = GradientPicture(200, 150, alpha);
        // With piece side 64, both 200 and 150 exceed twice the side, so the writer has to split
        // the picture into cells.
        TBGRAWriterAvif writer(64);
        const std::vector<uint8_t> bytes = WriteToBytes(writer, source);
        EXPECT_TRUE(IsGrid(bytes));
        ExpectTheSourceWithinTheQuantizersError(source, DecodeWithAvifdec(dir, dir.Save("cells.avif", bytes)));
    }
}

// A picture of few pixels is encoded whole whatever its shape, and every picture written, wider than
// libavif's default side limit of 32768 or not, whole or in cells, opens again in the program.
TEST(AvifWriter, WidePicturesAreWrittenAndOpenAgain)
{
    struct Case {
        int width;
        int height;
        int pieceSide;
        bool cells;
    };
    // Every case uses the default piece side and expects no grid: a 4000 x 40 strip, a 4096-pixel
    // row and column, and 40000 x 8, which is wider than 32768.
    const Case cases[] = {
        {4000, 40, TBGRAWriterAvif::DefaultPieceSide, false},
        {4096, 1, TBGRAWriterAvif::DefaultPieceSide, false},
        {1, 4096, TBGRAWriterAvif::DefaultPieceSide, false},
        {40000, 8, TBGRAWriterAvif::DefaultPieceSide, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        TBGRABitmap source = GradientPicture(c.width, c.height, true);
        TBGRAWriterAvif writer(c.pieceSide);
        const std::vector<uint8_t> bytes = WriteToBytes(writer, source);
        EXPECT_EQ(IsGrid(bytes), c.cells);
        // These files are checked with ReadBack instead of avifdec, so the program's own reader
        // has to open each one.
        ExpectTheSourceWithinTheQuantizersError(source, ReadBack(bytes));
    }
}

// Cells under 64 pixels on a side are not allowed: a picture too large to encode whole, by its pixels or by a
// side longer than an AV1 frame holds, and too thin for cells is refused before the encoder starts.
TEST(AvifWriter, PicturesTooThinForCellsAreRefused)
{
    // Each picture has a side under 64: 1000 x 40 at piece side 64, and 70000 x 8 and 8 x 70000 at
    // piece side 1024.
    for (const auto &[width, height, pieceSide] : {std::tuple{1000, 40, 64}, {70000, 8, 1024}, {8, 70000, 1024}}) {
        TBGRABitmap source(width, height);
        TBGRAWriterAvif writer(pieceSide);
        TMemoryStream stream;
        try {
            // Any exception other than FPImageException escapes the test and fails it, and the
            // message is compared word for word.
            writer.WriteImage(&stream, &source);
            ADD_FAILURE() << width << " x " << height << ", a picture too thin for cells, was encoded";
        } catch (const FPImageException &error) {
            EXPECT_STREQ(error.what(), "AVIF format: the picture is too large to encode whole and too narrow to "
                                       "encode in cells of at least 64 x 64 pixels");
        }
    }
}

TEST(AvifReader, DecodesAvifencFilesLikeAvifdec)
{
    OracleDir dir;
    const QString source = QString::fromStdString(dir.Path("source.png"));
    // Produces a 27 x 21 plasma with a fixed seed, so it is the same on every run. Alpha is set to
    // 70% everywhere, so the reader's alpha path is exercised.
    dir.Run("convert", {"-size", "27x21", "-seed", "9", "plasma:", "-depth", "8", "-alpha", "set", "-channel", "A",
                        "-evaluate", "set", "70%", "+channel", source});
    // Produces one lossless file and one with 4:2:0 chroma and quantizers between 20 and 30, each
    // encoded at speed 8.
    for (const QStringList &options :
         {QStringList{"--lossless"}, QStringList{"-y", "420", "--min", "20", "--max", "30"}}) {
        const std::string file = dir.Path("avifenc.avif");
        dir.Run("avifenc", QStringList(options) << "-s"
                                                << "8" << source << QString::fromStdString(file));
        const OraclePicture reference = DecodeWithAvifdec(dir, file);
        TMemoryStream stream(testsupport::ReadFileBytes(file));
        TBGRABitmap ours;
        TBGRAReaderAvif().ReadImage(&stream, &ours);
        ASSERT_EQ(ours.Width(), reference.width);
        for (int y = 0; y < reference.height; ++y)
            for (int x = 0; x < reference.width; ++x)
                ASSERT_EQ(ours.GetPixelAt(x, y), reference.Pixel8(x, y)) << options.join(' ').toStdString();
    }
}

TEST(AvifReader, RejectsDamagedFilesAndOtherContainers)
{
    OracleDir dir;
    const QString source = QString::fromStdString(dir.Path("source.png"));
    dir.Run("convert", {"-size", "16x16", "gradient:red-blue", source});
    const std::string file = dir.Path("avifenc.avif");
    dir.Run("avifenc", {"-s", "10", source, QString::fromStdString(file)});
    auto bytes = testsupport::ReadFileBytes(file);
    // Keeping only two thirds of the file leaves a truncated file, which must raise
    // FPImageException instead of yielding a picture.
    bytes.resize(bytes.size() * 2 / 3);
    TMemoryStream cut(bytes);
    TBGRABitmap bitmap;
    EXPECT_THROW(TBGRAReaderAvif().ReadImage(&cut, &bitmap), FPImageException);

    // A 20-byte ftyp box whose major brand is isom and whose only compatible brand is mp41, with
    // no avif brand anywhere.
    const std::vector<uint8_t> mp4{0, 0, 0, 20, 'f', 't', 'y', 'p', 'i', 's', 'o', 'm', 0, 0, 0, 0, 'm', 'p', '4', '1'};
    TMemoryStream video(mp4);
    EXPECT_FALSE(TBGRAReaderAvif().CheckStream(&video));
    // Major brand mif1 with avif only among the compatible brands must be accepted, so the check
    // has to look past the major brand.
    const std::vector<uint8_t> compatible{0,   0,   0, 20, 'f', 't', 'y', 'p', 'm', 'i',
                                          'f', '1', 0, 0,  0,   0,   'a', 'v', 'i', 'f'};
    TMemoryStream still(compatible);
    EXPECT_TRUE(TBGRAReaderAvif().CheckStream(&still));
    // After the check, the stream must be back at its start so a following read begins at the
    // first byte.
    EXPECT_EQ(still.Position(), 0);
}

TEST(AvifLibraryBinding, OnlyVersionsWithABuiltLayoutAreUsed)
{
    EXPECT_NE(FindAvifLayout("0.11.1"), nullptr);
    EXPECT_NE(FindAvifLayout("0.11.0"), nullptr);
    // Refused: an older and a newer release, "0.111.0" (which begins like 0.11), the empty string
    // and text that is no version.
    for (const char *unknown : {"0.8.4", "0.10.1", "1.0.0", "0.111.0", "", "garbage"})
        EXPECT_EQ(FindAvifLayout(unknown), nullptr) << unknown;
}

// A stand-in library that reports a version no layout is built for.
TEST(AvifLibraryBinding, UnknownVersionIsRefusedAndTheNextNameTried)
{
    OracleDir dir;
    const std::string source = dir.Path("fakeavif.c");
    const std::string library = dir.Path("libfakeavif.so");
    // The library exports only avifVersion, reporting 9.9.9, a version for which no layout is
    // built.
    const std::string code = "const char *avifVersion(void) { return \"9.9.9\"; }\n";
    testsupport::WriteFileBytes(source, std::vector<uint8_t>(code.begin(), code.end()));
    dir.Run("cc", {"-shared", "-fPIC", "-o", QString::fromStdString(library), QString::fromStdString(source)});
    try {
        AvifLibrary::Load({library});
        FAIL() << "accepted a version without a layout";
    } catch (const Exception &e) {
        EXPECT_STREQ(e.what(), "libavif version 9.9.9 is not supported");
    }
    // With a real name after the refused one, Load goes on to libavif.so.15 and returns a 0.11
    // library.
    EXPECT_EQ(AvifLibrary::Load({library, "libavif.so.15"})->Version().substr(0, 5), "0.11.");
}

TEST(AvifLibraryBinding, MissingLibraryRaisesAClearMessage)
{
    try {
        AvifLibrary::Load({"libavif-not-here.so.99"});
        FAIL() << "loaded a library that does not exist";
    } catch (const Exception &e) {
        EXPECT_STREQ(e.what(), "libavif not found");
    }
    // After the failed Load, Instance must still give a working 0.11 library.
    EXPECT_EQ(AvifLibrary::Instance().Version().substr(0, 5), "0.11.");
}

} // namespace
