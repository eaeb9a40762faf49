/*
 * Checks the XPM writer's colour naming: pictures whose pixels all differ are written with one or
 * two characters per colour and decoded back by ImageMagick for an exact match, and a picture with
 * more colours than one character can name is refused before any byte reaches the stream.
 */
#include "Exceptions.h"
#include "FPWriteXPM.h"
#include "ImageOracle.h"

#include <algorithm>
#include <gtest/gtest.h>

namespace {

// Every pixel a colour of its own.
TBGRABitmap DistinctColours(int width, int height)
{
    TBGRABitmap bitmap(width, height);
    for (int i = 0; i < width * height; ++i)
        bitmap.SetPixelAt(i % width, i / width, BGRA(static_cast<uint8_t>(i), static_cast<uint8_t>(i >> 8), 77));
    return bitmap;
}

void ExpectImageMagickShows(const TBGRABitmap &source, const std::vector<uint8_t> &bytes)
{
    OracleDir dir;
    const OraclePicture picture = dir.DecodeWithImageMagick(dir.Save("out.xpm", bytes));
    ASSERT_EQ(picture.width, source.Width());
    ASSERT_EQ(picture.height, source.Height());
    EXPECT_EQ(MaxColorDifference(source, picture), 0);
}

TEST(XpmWriter, NamesUpTo32761ColoursWithTwoCharacters)
{
    // 181 × 181 = 32,761 pixels, each a colour of its own.
    TBGRABitmap source = DistinctColours(181, 181);
    TFPWriterXPM writer;
    writer.ColorCharSize = 2;
    ExpectImageMagickShows(source, WriteToBytes(writer, source));
}

TEST(XpmWriter, FewColoursStayWithinAscii)
{
    TBGRABitmap source = DistinctColours(9, 10); // 90 colours: one ASCII character each
    TFPWriterXPM writer;
    writer.ColorCharSize = 1;
    const auto bytes = WriteToBytes(writer, source);
    EXPECT_TRUE(std::all_of(bytes.begin(), bytes.end(), [](uint8_t b) { return b < 0x7F; }));
    ExpectImageMagickShows(source, bytes);
}

TEST(XpmWriter, RefusesMoreColoursThanItsCharactersCanName)
{
    TBGRABitmap source = DistinctColours(20, 10); // 200 colours, more than one character can name
    TFPWriterXPM writer;
    writer.ColorCharSize = 1;
    TMemoryStream stream;
    EXPECT_THROW(writer.WriteImage(&stream, &source), FPImageException);
    // A refusal leaves the stream empty, not holding a partial header.
    EXPECT_EQ(stream.Size(), 0);
}

} // namespace
