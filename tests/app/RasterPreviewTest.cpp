// The explorer's preview of a large JPEG is decoded reduced and looks like the fitted full picture.
#include "BGRABitmap.h"
#include "PictureView.h"
#include "ProgramFormats.h"
#include "RasterLoader.h"
#include "UniversalDrawer.h"

#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <cmath>
#include <gtest/gtest.h>

namespace {

// Writing the test pictures needs the writers, which a test run alone has not registered yet.
class RasterPreview : public testing::Test {
protected:
    void SetUp() override { RegisterFormatsAsTheProgramDoes(); }
};

// The picture as the preview control draws it into a box of that size.
QImage Fitted(const TBGRABitmap &picture, QSize box)
{
    QImage canvas(box, QImage::Format_RGBA8888);
    canvas.fill(Qt::black);
    QPainter painter(&canvas);
    DrawFitted(painter, picture, box, false);
    return canvas;
}

TEST_F(RasterPreview, LargeJpegIsDecodedReducedAndMatchesTheFittedFullDecode)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("camera.jpg");
    TBGRABitmap source(4000, 3000);
    for (int y = 0; y < source.Height(); ++y)
        for (int x = 0; x < source.Width(); ++x)
            source.ScanLine(y)[x] = BGRA(static_cast<uint8_t>(x * 255 / 3999), static_cast<uint8_t>(y * 255 / 2999),
                                         static_cast<uint8_t>(128 + 100 * std::sin(x / 400.0) * std::cos(y / 300.0)));
    TUniversalDrawer::SaveToFile(source, path.toStdString());

    const QSize box(400, 300);
    const std::optional<TRasterPicture> preview = DecodeRasterPreview(path, box);
    ASSERT_TRUE(preview);
    EXPECT_EQ(preview->still->Width(), 500);
    EXPECT_EQ(preview->still->Height(), 375);
    const std::optional<TRasterPicture> full = DecodeRasterFile(path);
    ASSERT_TRUE(full);

    // Only the scaling filter differs.
    const QImage shown = Fitted(*preview->still, box);
    const QImage expected = Fitted(*full->still, box);
    int largest = 0;
    for (int y = 0; y < box.height(); ++y)
        for (int x = 0; x < box.width(); ++x) {
            const QRgb a = shown.pixel(x, y), b = expected.pixel(x, y);
            largest = std::max(
                {largest, std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b))});
        }
    EXPECT_LE(largest, 6);
}

TEST_F(RasterPreview, OtherFilesAreDecodedWhole)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("big.png");
    TBGRABitmap picture(800, 600, BGRA(10, 20, 30));
    TUniversalDrawer::SaveToFile(picture, path.toStdString());
    const std::optional<TRasterPicture> preview = DecodeRasterPreview(path, QSize(100, 75));
    ASSERT_TRUE(preview);
    EXPECT_EQ(preview->still->Width(), 800);
    EXPECT_EQ(preview->still->Height(), 600);
}

} // namespace
