// The SVG drawings of the viewer and the main window: the button pictures as rsvg-convert draws
// their sources, and drawings fitted into a box on the viewer's ground.
#include "SvgPictures.h"
#include "SvgImageList.h"

#include "../formats/MessageOf.h"
#include "ReferenceComparison.h"
#include "TestSupport.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace testsupport;

TEST(SvgPictures, ButtonPicturesMatchRsvgConvertOnTheirGround)
{
    TBGRASVGImageList list;
    QTemporaryDir dir;
    for (const int entry : {2, 3, 4, 5, 6, 7, 16}) {
        SCOPED_TRACE(entry);
        const std::string source = list.Source(entry);
        ASSERT_FALSE(source.empty());
        const std::string svgPath = dir.filePath("icon.svg").toStdString();
        WriteFileBytes(svgPath, std::vector<uint8_t>(source.begin(), source.end()));
        const QString png = dir.filePath("icon.png");
        ASSERT_EQ(RunProgram("rsvg-convert", {"-w", "22", "-h", "22", "-b", "rgb(53,53,53)", "-o", png,
                                              QString::fromStdString(svgPath)}),
                  0);
        const TBGRABitmap ours = SvgIconToBitmap(source, 22, 22, BGRA(53, 53, 53));
        const ReferenceComparison comparison = CompareWithReference(ours, LoadReferencePicture(png.toStdString()));
        EXPECT_TRUE(comparison.Passes(FlatToleranceAgainstCairo)) << comparison.Summary();
        // Ink, not an empty ground.
        EXPECT_GT(comparison.edgePixels, 20);
    }
    EXPECT_TRUE(list.Source(1).empty());
}

// A 2:1 drawing fills the width of the 264 x 200 box and sits between grey bands above and below.
TEST(SvgPictures, DrawingsAreFittedAndCentredOnTheGround)
{
    QTemporaryDir dir;
    const std::string path = dir.filePath("drawing.svg").toStdString();
    const std::string drawing = "<svg xmlns='http://www.w3.org/2000/svg' width='50' height='25' viewBox='0 0 20 10'>"
                                "<rect width='20' height='10' fill='red'/></svg>";
    WriteFileBytes(path, std::vector<uint8_t>(drawing.begin(), drawing.end()));
    const TBGRABitmap picture = RenderSvgFile(path, 264, 200);
    ASSERT_EQ(picture.Width(), 264);
    ASSERT_EQ(picture.Height(), 200);
    // Red rows 34 to 165.
    for (const auto &[x, y, red] : {std::tuple{132, 100, true},
                                    {0, 35, true},
                                    {263, 164, true},
                                    {132, 10, false},
                                    {132, 32, false},
                                    {132, 167, false},
                                    {5, 195, false}})
        EXPECT_EQ(picture.GetPixelAt(x, y), red ? BGRA(255, 0, 0) : SvgViewerGround) << x << "," << y;

    const std::string missing = dir.filePath("missing.svg").toStdString();
    EXPECT_EQ(MessageOf([&] { RenderSvgFile(missing, 264, 200); }).rfind("Unable to open file \"" + missing, 0), 0u);
}
