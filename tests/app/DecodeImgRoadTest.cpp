#include "BmpBuilder.h"
#include "TestSupport.h"
#include "WmfBytes.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

const QString DecodeImg = QStringLiteral(FEROLUX_BINARY_DIR "/tools/decodeimg");
const QString Convert = QStringLiteral("/usr/bin/convert");

QByteArray Rgba(const QString &path)
{
    QByteArray pixels;
    EXPECT_EQ(testsupport::RunProgram(Convert, {path, "-depth", "8", "RGBA:-"}, &pixels), 0) << path.toStdString();
    return pixels;
}

// Without a kind the tool takes the raster loader's road for the file's extension.
TEST(DecodeImgTool, FollowsTheRasterRoadByExtension)
{
    QTemporaryDir dir;
    const QString tiff = dir.filePath("scan.TIF");
    ASSERT_EQ(testsupport::RunProgram(Convert, {"-size", "6x4", "gradient:red-blue", "-depth", "8", "TIFF:" + tiff}),
              0);
    // A PNG under the wrong name is still read by its content.
    const QString misnamed = dir.filePath("photo.jpg");
    ASSERT_EQ(testsupport::RunProgram(Convert, {"-size", "3x5", "xc:orange", "PNG24:" + misnamed}), 0);
    const QString gif = dir.filePath("two.gif");
    ASSERT_EQ(testsupport::RunProgram(Convert, {"-delay", "10", "-size", "4x3", "xc:red", "xc:blue", gif}), 0);
    const QString drawing = dir.filePath("drawing.wmf");
    testsupport::WriteFileBytes(
        drawing.toStdString(),
        WmfBytes::Plain().WindowExtent(8, 6).SolidBrush(0, 128, 0).Select(0).Rectangle(0, 0, 8, 6).End().bytes);
    // A grey map under a pixel map's name: the imaging kit reads it by its content.
    const QString greyMap = dir.filePath("grey.ppm");
    ASSERT_EQ(
        testsupport::RunProgram(Convert, {"-size", "5x2", "gradient:white-black", "-depth", "8", "PGM:" + greyMap}), 0);
    for (const char *name : {"vector.emf", "broken.wmf", "layers.ora", "frames.mng"})
        testsupport::WriteFileBytes(dir.filePath(name).toStdString(), std::vector<uint8_t>(32, 0x41));

    struct Case {
        QString file;
        int status;
        QString output;
        QString expectedPixelsOf; // as ImageMagick reads it
    };
    const Case cases[] = {
        {tiff, 0, "", tiff},
        {misnamed, 0, "", misnamed},
        {gif, 0, "", gif + "[0]"}, // an animation gives its first frame
        {drawing, 0, "", ""},
        {dir.filePath("vector.emf"), 1, "", ""},
        {dir.filePath("broken.wmf"), 1, "", ""},
        // OpenRaster documents go to their own reader, which checks the content.
        {dir.filePath("layers.ora"), 1, "Wrong image format\n", ""},
        {greyMap, 0, "", greyMap},
        // The imaging kit reads MNG now; bytes that are no MNG are refused by their content.
        {dir.filePath("frames.mng"), 1, "The image format is unknown.\n", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.file.toStdString());
        const QString pam = dir.filePath("out.pam");
        QFile::remove(pam);
        QByteArray output;
        EXPECT_EQ(testsupport::RunProgram(DecodeImg, {c.file, pam}, &output), c.status);
        EXPECT_EQ(output.toStdString(), c.output.toStdString());
        EXPECT_EQ(QFile::exists(pam), c.status == 0);
        if (c.file == drawing) {
            QByteArray described;
            EXPECT_EQ(testsupport::RunProgram(Convert, {pam, "-format", "%wx%h %[pixel:p{4,3}]", "info:"}, &described),
                      0);
            EXPECT_EQ(described, "8x6 srgba(0,128,0,1)");
        } else if (!c.expectedPixelsOf.isEmpty()) {
            EXPECT_EQ(Rgba(pam), Rgba(c.expectedPixelsOf));
        }
    }
}

// Most programs leave the fourth byte of 32-bit BMP pixels at 0; the tool shows them as the viewer does.
TEST(DecodeImgTool, ThirtyTwoBitBmpWithoutAlphaIsOpaque)
{
    QTemporaryDir dir;
    BmpBuilder b;
    b.width = 2;
    b.height = 1;
    b.bits = 32;
    b.pixels = {10, 20, 30, 0, 40, 50, 60, 0};
    const QString bmp = dir.filePath("unused-alpha.bmp");
    testsupport::WriteFileBytes(bmp.toStdString(), b.Build());
    const QString pam = dir.filePath("out.pam");
    ASSERT_EQ(testsupport::RunProgram(DecodeImg, {bmp, pam}), 0);
    EXPECT_EQ(Rgba(pam).toHex(' '), QByteArray("1e 14 0a ff 3c 32 28 ff"));
}

} // namespace
