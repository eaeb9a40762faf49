/*
 * Runs the decodeimg tool with an explicit --kind on a PNG, on a DNG with a bitmap preview and on
 * a file of noise. For each run it checks the exit status, the whole printed output and whether
 * the PAM file was written. Reference pixels come from the PNG itself or from dcraw_emu developing
 * the same DNG into a PPM, and both sides are compared byte for byte as ImageMagick reads them
 * into RGBA.
 */
#include "DngTestFiles.h"
#include "PixelOracle.h"
#include "TestSupport.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// The path is fixed at build time from FEROLUX_BINARY_DIR.
const QString DecodeImg = QStringLiteral(FEROLUX_BINARY_DIR "/tools/decodeimg");

} // namespace

// The tool follows the loader kinds: its pictures are the loaders' and its words their messages.
TEST(DecodeImgTool, FollowsTheFreeImageAndCameraRawKinds)
{
    using namespace pixeloracle;
    QTemporaryDir dir;
    const QString png = dir.filePath("colours.png");
    ASSERT_EQ(testsupport::RunProgram(Convert, {"-size", "7x5", "gradient:yellow-navy", "-depth", "8", "PNG24:" + png}),
              0);
    const QString dng = dir.filePath("bitmap-preview.dng");
    dngtest::WriteDng(dng.toStdString(), dngtest::TSensor::Colour, dngtest::TPreview::Bitmap);
    const QString developed = dir.filePath("developed.ppm");
    ASSERT_EQ(testsupport::RunProgram("dcraw_emu", {"-Z", developed, dng}), 0);
    const QString notRaw = "The camera RAW data could not be decoded: Unsupported file format or not RAW file\n";
    const QString noise = dir.filePath("x.xyz");
    // Sixty-four equal bytes under an unknown extension match no image format, so the run is
    // expected to end with status 1 and a message naming the file.
    testsupport::WriteFileBytes(noise.toStdString(), std::vector<uint8_t>(64, 0x5A));

    struct Case {
        QStringList arguments;
        int status;
        QString output;
        QString expectedPixelsOf;
    };
    const Case cases[] = {
        {{"--kind", "1", png}, 0, "", png},
        {{"--kind", "4", dng}, 0, "", developed},
        {{"--kind", "1", noise},
         1,
         "The file \"" + noise + "\" cannot be displayed because does not recognise the file type.\n",
         ""},
        {{"-d", "--kind", "4", png},
         1,
         "Load RAW file: " + png + "\nUnsupported file format or not RAW file\n" + notRaw,
         ""},
        {{"--kind", "4", png}, 1, notRaw, ""},
        {{"--kind", "3", png}, 2, "usage: decodeimg [-d] [--kind 0|1|2|4] [--preview WxH] FILE [OUT.pam]\n", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        // The output file is removed before each run, so its existence afterwards shows what this
        // run wrote; it must exist exactly when a case names expected pixels.
        const QString pam = dir.filePath("out.pam");
        QFile::remove(pam);
        QByteArray output;
        EXPECT_EQ(testsupport::RunProgram(DecodeImg, c.arguments + QStringList{pam}, &output), c.status);
        EXPECT_EQ(output.toStdString(), c.output.toStdString());
        EXPECT_EQ(QFile::exists(pam), !c.expectedPixelsOf.isEmpty());
        if (!c.expectedPixelsOf.isEmpty())
            ExpectSameBytes(ImageMagickRgba(pam), ImageMagickRgba(c.expectedPixelsOf), 0);
    }
}
