// The PNG writer's animated output, read back by apngdis.
#include "FPWritePNG.h"
#include "ImageOracle.h"
#include "TestSupport.h"

#include <QImage>
#include <gtest/gtest.h>

namespace {

// Gives the exception text, or "(no exception)" so that a write that succeeds still fails the
// comparison readably.
std::string MessageOfWrite(const std::function<void()> &write)
{
    try {
        write();
    } catch (const std::exception &e) {
        return e.what();
    }
    return "(no exception)";
}

// Loads frame number N that the disassembler wrote into the directory; numbering starts at 1.
TBGRABitmap ReadFrame(const OracleDir &dir, int number)
{
    return TBGRABitmap::FromQImage(
        QImage(QString::fromStdString(dir.Path("apngframe" + std::to_string(number) + ".png"))));
}

} // namespace

TEST(ApngWriter, RefusesNegativeRepeatsAndIndexedWithoutPalette)
{
    TBGRABitmap picture(2, 2, BGRA(1, 2, 3));
    const std::vector<TPNGFrameToWrite> frames{{2, 2, 0, 0, 1, 10, 0, 0, &picture}};
    TMemoryStream stream;
    TBGRAWriterPNG writer;
    // A repeat count of -1 is refused, while 0 passes on to the palette check below.
    EXPECT_EQ(MessageOfWrite([&] { writer.WriteAnimation(&stream, &picture, frames, -1); }),
              "Repeat count must be positive");
    writer.Indexed = true;
    EXPECT_EQ(MessageOfWrite([&] { writer.WriteAnimation(&stream, &picture, frames, 0); }),
              "Palette must be specified for indexed color");
    writer.Indexed = false;
    // The frame is moved by one pixel, so its 2-pixel width runs past the 2-pixel image.
    const std::vector<TPNGFrameToWrite> outside{{2, 2, 1, 0, 1, 10, 0, 0, &picture}};
    EXPECT_EQ(MessageOfWrite([&] { writer.WriteAnimation(&stream, &picture, outside, 0); }),
              "PNG error: frame 0 does not fit the image");
}

TEST(ApngWriter, FramesComposeAsWritten)
{
    // The external disassembler must be on the path, and its absence fails the test instead of
    // skipping it.
    if (!testsupport::HaveProgram("apngdis"))
        GTEST_FAIL() << "apngdis is needed";
    const TBGRABitmap first = GradientPicture(5, 4, true);
    const TBGRABitmap patch = GradientPicture(2, 3, false);
    for (const bool indexed : {false, true}) {
        TBGRAWriterPNG writer;
        TBGRABitmap base = first, overlay = patch;
        // Red masked to its top two bits and copied to green and blue leaves at most four grey
        // levels, so the palette stays small.
        if (indexed) {
            // Few colours, so that a palette holds them all.
            for (TBGRABitmap *b : {&base, &overlay})
                for (size_t i = 0; i < b->PixelCount(); ++i)
                    b->Data()[i].red = b->Data()[i].green = b->Data()[i].blue = b->Data()[i].red & 0xC0;
            TFPPalette palette;
            for (const TBGRABitmap *b : {&base, &overlay})
                for (size_t i = 0; i < b->PixelCount(); ++i)
                    if (palette.IndexOf(BGRAToFPColor(b->Data()[i])) < 0)
                        palette.Add(BGRAToFPColor(b->Data()[i]));
            // An indexed PNG palette holds at most 256 colours.
            ASSERT_LE(palette.Count(), 256);
            writer.Palette = palette;
        }
        // The first frame covers the whole 5x4 image at (0,0), and the second places the 2x3
        // overlay at (3,1).
        const std::vector<TPNGFrameToWrite> frames{{5, 4, 0, 0, 1, 10, 0, 0, &base},
                                                   {2, 3, 3, 1, 7, 100, 1, 0, &overlay}};
        TMemoryStream stream;
        writer.WriteAnimation(&stream, &base, frames, 2);
        OracleDir dir;
        const std::string path = dir.Save("anim.png", stream.Bytes());
        dir.Run("apngdis", {QString::fromStdString(path)});
        // The second frame should be the base with the overlay's pixels replacing those at (3,1),
        // not blended with them.
        TBGRABitmap expected = base;
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 2; ++x)
                expected.SetPixelAt(3 + x, 1 + y, overlay.GetPixelAt(x, y));
        for (const auto &[number, picture] : {std::pair{1, &base}, std::pair{2, &expected}}) {
            const TBGRABitmap frame = ReadFrame(dir, number);
            ASSERT_EQ(frame.Width(), 5);
            for (size_t i = 0; i < frame.PixelCount(); ++i) {
                const TBGRAPixel a = frame.Data()[i], b = picture->Data()[i];
                // Fully transparent pixels match whatever their colour, since colour under zero
                // alpha need not survive.
                EXPECT_TRUE(a == b || (a.alpha == 0 && b.alpha == 0))
                    << (indexed ? "indexed" : "true colour") << " frame " << number << " pixel " << i;
            }
        }
        // Byte 25 is the IHDR colour type: 8 signature bytes, then 4 each for length, type, width
        // and height, and 1 for bit depth. The value is 3 for a palette and 6 for RGBA.
        EXPECT_EQ(stream.Bytes()[25], indexed ? 3 : 6) << "colour type";
    }
}
