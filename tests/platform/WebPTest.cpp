/*
 * Checks the WebP writer and reader against the command-line tools. Pictures written here are
 * decoded with dwebp, and files made with convert and cwebp are read here and compared pixel by
 * pixel with dwebp's output. Damaged or foreign data must be refused. OracleDir gives paths in a
 * working folder, saves bytes there and runs the tools, while DecodeWithDwebp and Decode are the
 * two decoding paths set side by side. The last test expects a missing libwebp to fail with a
 * fixed message and the default names to load.
 */
#include "BGRAReadWebP.h"
#include "BGRAWriteWebP.h"
#include "Exceptions.h"
#include "ImageOracle.h"
#include "TestSupport.h"
#include "WebPLibrary.h"

#include <gtest/gtest.h>

namespace {

// Has dwebp write a PAM file next to the input and reads it back as the reference picture.
OraclePicture DecodeWithDwebp(const OracleDir &dir, const std::string &path)
{
    const std::string out = path + ".pam";
    dir.Run("dwebp", {QString::fromStdString(path), "-pam", "-o", QString::fromStdString(out)});
    return ReadNetpbm(out);
}

// Decodes from memory through this project's reader, the side compared against dwebp.
TBGRABitmap Decode(const std::string &path)
{
    TMemoryStream stream(testsupport::ReadFileBytes(path));
    TBGRABitmap bitmap;
    TBGRAReaderWebP().ReadImage(&stream, &bitmap);
    return bitmap;
}

TEST(WebPWriter, LosslessOutputDecodesExactly)
{
    TBGRABitmap source = GradientPicture(37, 23, true);
    TFPMemoryImage generic = AsMemoryImage(source);
    OracleDir dir;
    // Writes both the BGRA bitmap and a generic memory image holding the same pixels, so both
    // writer inputs must decode exactly.
    for (TFPCustomImage *image : {static_cast<TFPCustomImage *>(&source), static_cast<TFPCustomImage *>(&generic)}) {
        TBGRAWriterWebP writer;
        writer.Lossless = true;
        const OraclePicture picture = DecodeWithDwebp(dir, dir.Save("lossless.webp", WriteToBytes(writer, *image)));
        ASSERT_EQ(picture.width, 37);
        for (int y = 0; y < 23; ++y)
            for (int x = 0; x < 37; ++x)
                ASSERT_EQ(picture.Pixel8(x, y).alpha, source.GetPixelAt(x, y).alpha) << x << "," << y;
        EXPECT_EQ(MaxColorDifference(source, picture), 0);
    }
}

TEST(WebPWriter, LossyQualityTradesSizeForFidelity)
{
    TBGRABitmap source = GradientPicture(64, 48, false);
    OracleDir dir;
    TBGRAWriterWebP writer;
    writer.QualityPercent = 95;
    const auto fine = WriteToBytes(writer, source);
    writer.QualityPercent = 10;
    const auto coarse = WriteToBytes(writer, source);
    // Lower quality must give a smaller file for the same picture.
    EXPECT_LT(coarse.size(), fine.size());
    // Quality 95 on smooth gradients: chroma subsampling keeps single errors small.
    const OraclePicture picture = DecodeWithDwebp(dir, dir.Save("fine.webp", fine));
    EXPECT_LT(MeanColorDifference(source, picture), 2.0);
    EXPECT_LE(MaxColorDifference(source, picture), 12);
}

TEST(WebPWriter, RefusesPicturesBeyondTheFormatsSize)
{
    // One pixel wider than the format allows must throw FPImageException.
    TBGRABitmap wide(WebPLibrary::MaxDimension + 1, 1);
    TMemoryStream stream;
    EXPECT_THROW(TBGRAWriterWebP().WriteImage(&stream, &wide), FPImageException);
}

TEST(WebPReader, DecodesCwebpFilesLikeDwebp)
{
    OracleDir dir;
    const QString source = QString::fromStdString(dir.Path("source.png"));
    // A plasma picture with a fixed seed and alpha set to 60%, so the reader meets colour and
    // partial transparency.
    dir.Run("convert", {"-size", "29x19", "-seed", "4", "plasma:", "-depth", "8", "-alpha", "set", "-channel", "A",
                        "-evaluate", "set", "60%", "+channel", source});
    // A lossless file and a lossy one at quality 70. Each must equal dwebp's decoding at every
    // pixel.
    for (const QStringList &options : {QStringList{"-lossless"}, QStringList{"-q", "70"}}) {
        const std::string file = dir.Path("cwebp.webp");
        dir.Run("cwebp", QStringList(options) << "-quiet" << source << "-o" << QString::fromStdString(file));
        const OraclePicture reference = DecodeWithDwebp(dir, file);
        const TBGRABitmap ours = Decode(file);
        ASSERT_EQ(ours.Width(), reference.width);
        for (int y = 0; y < reference.height; ++y)
            for (int x = 0; x < reference.width; ++x)
                ASSERT_EQ(ours.GetPixelAt(x, y), reference.Pixel8(x, y)) << options.join(' ').toStdString();
    }
}

TEST(WebPReader, RejectsDamagedFilesAndOtherFormats)
{
    OracleDir dir;
    const QString source = QString::fromStdString(dir.Path("source.png"));
    dir.Run("convert", {"-size", "16x16", "gradient:red-blue", source});
    const std::string file = dir.Path("cwebp.webp");
    dir.Run("cwebp", {"-quiet", source, "-o", QString::fromStdString(file)});
    auto bytes = testsupport::ReadFileBytes(file);
    // Cutting the file in half must make reading throw.
    bytes.resize(bytes.size() / 2);
    TMemoryStream cut(bytes);
    TBGRABitmap bitmap;
    EXPECT_THROW(TBGRAReaderWebP().ReadImage(&cut, &bitmap), FPImageException);
    // A RIFF header whose form type is WAVE must not be taken for WebP.
    TMemoryStream riffWave(std::vector<uint8_t>{'R', 'I', 'F', 'F', 4, 0, 0, 0, 'W', 'A', 'V', 'E'});
    EXPECT_FALSE(TBGRAReaderWebP().CheckStream(&riffWave));
}

TEST(WebPLibraryBinding, MissingLibraryRaisesAClearMessage)
{
    try {
        // The nonexistent name must throw an Exception reading "libwebp not found". FAIL runs only
        // if Load returns.
        WebPLibrary::Load({"libwebp-not-here.so.99"});
        FAIL() << "loaded a library that does not exist";
    } catch (const Exception &e) {
        EXPECT_STREQ(e.what(), "libwebp not found");
    }
    EXPECT_NO_THROW(WebPLibrary::Load(WebPLibrary::DefaultNames()));
}

} // namespace
