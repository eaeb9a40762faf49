/*
 * Saves a small bitmap under several file names and checks the first bytes of each file. This
 * shows that the extension, in either case, picks the writer that RegisterImageFormats registered.
 * For BMP, the bit depth follows whether the picture has a transparent pixel. A PPM written
 * earlier is then loaded back and spot-checked.
 */
#include "BGRABitmap.h"
#include "RegisterFormats.h"
#include "TestSupport.h"
#include "UniversalDrawer.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <string>

namespace {

// Returns at most count bytes, or the whole file if it is shorter.
std::string Head(const std::string &path, size_t count)
{
    const auto bytes = testsupport::ReadFileBytes(path);
    return std::string(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(std::min(count, bytes.size())));
}

// Builds a 3×2 red picture with a black pixel at (1,0) and a white pixel at (2,1). The white
// pixel's alpha is 0 only when withTransparentPixel is set.
TBGRABitmap Colourful(bool withTransparentPixel)
{
    TBGRABitmap bitmap(3, 2, BGRA(200, 30, 40));
    bitmap.SetPixelAt(1, 0, BGRA(0, 0, 0));
    bitmap.SetPixelAt(2, 1, BGRA(255, 255, 255, withTransparentPixel ? 0 : 255));
    return bitmap;
}

} // namespace

// The extension picks the registered writer, prepared for the picture.
TEST(SaveByExtension, ChoosesAndPreparesTheWriter)
{
    RegisterImageFormats();
    QTemporaryDir dir;
    struct Case {
        const char *name;
        bool transparent;
        size_t headLength;
        std::string expectedHead;
    };
    // "a.PGM" checks that an upper-case extension selects the same writer as "a.pgm".
    const std::vector<Case> cases{
        {"a.pgm", false, 2, "P5"},
        {"a.pbm", false, 2, "P4"},
        {"a.ppm", false, 2, "P6"},
        {"a.PGM", false, 2, "P5"},
        {"a.png", false, 4, "\x89PNG"},
        {"a.xpm", false, 9, "/* XPM */"},
    };
    for (const Case &c : cases) {
        TBGRABitmap bitmap = Colourful(c.transparent);
        const std::string path = dir.filePath(c.name).toStdString();
        TUniversalDrawer::SaveToFile(bitmap, path);
        EXPECT_EQ(Head(path, c.headLength), c.expectedHead) << c.name;
    }

    for (const bool transparent : {false, true}) {
        TBGRABitmap bitmap = Colourful(transparent);
        const std::string path = dir.filePath("a.bmp").toStdString();
        TUniversalDrawer::SaveToFile(bitmap, path);
        // Byte 28 of a BMP file is the bits-per-pixel field of its info header: 14 bytes of file
        // header plus 14 bytes into the info header.
        EXPECT_EQ(testsupport::ReadFileBytes(path)[28], transparent ? 32 : 24);
    }

    TBGRABitmap largest(181, 181, BGRA(1, 2, 3));
    const std::string xpm = dir.filePath("largest.xpm").toStdString();
    TUniversalDrawer::SaveToFile(largest, xpm);
    TBGRABitmap reloaded;
    // Reloads the a.ppm written in the first loop, checking that the black pixel and the red
    // background survive the round trip.
    TUniversalDrawer::LoadFromFile(reloaded, dir.filePath("a.ppm").toStdString());
    EXPECT_EQ(reloaded.GetPixelAt(1, 0), BGRA(0, 0, 0));
    EXPECT_EQ(reloaded.GetPixelAt(0, 0), BGRA(200, 30, 40));
}
