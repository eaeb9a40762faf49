/*
 * Checks that PCX, Targa, XPM and PSD sample files are recognised by GuessImageFormat and then
 * decoded from a file named picture.bin, whose extension matches no format, so only the content
 * can choose the reader. A second test runs the decodeimg tool on an XPM and checks the pixel
 * bytes it writes at the end of a PAM file.
 */
#include "BGRABitmap.h"
#include "ImageFormatDetection.h"
#include "RegisterFormats.h"
#include "TestSupport.h"
#include "UniversalDrawer.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// A sample path under the test data directory, the format detection must return, and the size the
// decoded bitmap must have.
struct Seed {
    const char *file;
    TBGRAImageFormat format;
    int width, height;
};

// Every sample is 6 x 4 except xpm2.xpm, which is 2 x 1.
const std::vector<Seed> Seeds{
    {"pcx/rgb24.pcx", ifPcx, 6, 4},      {"pcx/planes4.pcx", ifPcx, 6, 4},    {"tga/rle24.tga", ifTarga, 6, 4},
    {"tga/cmap_rle.tga", ifTarga, 6, 4}, {"xpm/few.xpm", ifXPixMap, 6, 4},    {"xpm/xpm2.xpm", ifXPixMap, 2, 1},
    {"psd/rgb8_rle.psd", ifPsd, 6, 4},   {"psd/grey16_raw.psd", ifPsd, 6, 4},
};

} // namespace

// The PCX, Targa, XPM and PSD files are found by their content, whatever their names.
TEST(OldRasterFormats, AreRecognisedAndDecodedByContent)
{
    // Registers the program's readers, which LoadFromFile needs to decode these formats.
    RegisterImageFormats();
    QTemporaryDir dir;
    for (const Seed &seed : Seeds) {
        const std::vector<uint8_t> bytes = testsupport::ReadFileBytes(testsupport::DataPath(seed.file));
        TMemoryStream stream(bytes);
        // Detection gets a fresh stream at position 0.
        EXPECT_EQ(GuessImageFormat(&stream), seed.format) << seed.file;
        // The same neutral name for every sample, so no extension can help choose the reader.
        const std::string renamed = dir.filePath("picture.bin").toStdString();
        testsupport::WriteFileBytes(renamed, bytes);
        TBGRABitmap bitmap;
        TUniversalDrawer::LoadFromFile(bitmap, renamed);
        EXPECT_EQ(bitmap.Width(), seed.width) << seed.file;
        EXPECT_EQ(bitmap.Height(), seed.height) << seed.file;
    }
}

TEST(OldRasterFormats, DecodeImgToolWritesTheirPixels)
{
    QTemporaryDir dir;
    const QString out = dir.filePath("out.pam");
    QByteArray output;
    // The tool's output is printed if it exits non-zero.
    ASSERT_EQ(testsupport::RunProgram(QStringLiteral(FEROLUX_BINARY_DIR "/tools/decodeimg"),
                                      {QString::fromStdString(testsupport::DataPath("xpm/xpm2.xpm")), out}, &output),
              0)
        << output.toStdString();
    const std::vector<uint8_t> pam = testsupport::ReadFileBytes(out.toStdString());
    // The last 8 bytes are the 2 x 1 picture's two RGBA pixels, which follow the PAM header.
    const std::vector<uint8_t> pixels(pam.end() - 8, pam.end());
    EXPECT_EQ(pixels, (std::vector<uint8_t>{255, 0, 0, 255, 205, 0, 0, 255}));
}
