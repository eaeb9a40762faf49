/*
 * Checks the read and write entry points of the FPImage handler base classes with two minimal
 * handlers. The reader's probe accepts a stream starting with X, and its image data is a single
 * grey byte. The writer emits the image width as one byte. The tests pin down stream positions,
 * the target's state after a refused probe, and the exception messages for missing inputs.
 */
#include "BGRABitmap.h"
#include "Exceptions.h"
#include "FPImageHandlers.h"

#include <gtest/gtest.h>

namespace {

class OneByteReader : public TFPCustomImageReader {
protected:
    // Consumes the byte it checks, so ReadImageData starts at the byte after it with no rewind
    // between.
    bool ProbeImageData(TStream &stream) override { return stream.ReadByte() == 'X'; }
    void ReadImageData(TStream &stream, TFPCustomImage &image) override
    {
        image.SetSize(1, 1);
        const uint8_t value = stream.ReadByte();
        image.SetColor(0, 0, FPColor8(value, value, value));
    }
};

class ByteWriter : public TFPCustomImageWriter {
protected:
    void InternalWrite(TStream &stream, TFPCustomImage &image) override
    {
        // Width 7 in the test below becomes the single byte 7.
        stream.WriteByte(static_cast<uint8_t>(image.Width()));
    }
};

} // namespace

TEST(ImageHandlers, ReadContinuesWhereTheProbeStopped)
{
    TMemoryStream stream({'X', 77});
    TBGRABitmap bitmap;
    OneByteReader reader;
    reader.ReadImage(&stream, &bitmap);
    EXPECT_EQ(bitmap.GetPixelAt(0, 0), BGRA(77, 77, 77));

    TMemoryStream generic({'X', 9});
    auto image = OneByteReader().ReadImage(&generic);
    EXPECT_EQ(image->GetColor(0, 0), FPColor8(9, 9, 9));
}

TEST(ImageHandlers, RefusedProbeRaisesAndLeavesTheTarget)
{
    TMemoryStream stream({'Y', 1});
    TBGRABitmap bitmap(2, 2, BGRA(4, 4, 4));
    OneByteReader reader;
    EXPECT_THROW(
        {
            try {
                reader.ReadImage(&stream, &bitmap);
            } catch (const FPImageException &e) {
                EXPECT_STREQ(e.what(), "Wrong image format");
                throw;
            }
        },
        FPImageException);
    // The refused read left the 2x2 bitmap's pixels as they were.
    EXPECT_EQ(bitmap.GetPixelAt(1, 1), BGRA(4, 4, 4));
    EXPECT_THROW(reader.ReadImage(nullptr, &bitmap), FPImageException);
}

TEST(ImageHandlers, WriteReplacesWhatTheStreamHeld)
{
    TMemoryStream stream({1, 2, 3, 4, 5});
    stream.SetPosition(3);
    TBGRABitmap bitmap(7, 1);
    ByteWriter writer;
    writer.WriteImage(&stream, &bitmap);
    // The five earlier bytes and position 3 are both gone: writing replaces the whole stream
    // content rather than writing at the position.
    EXPECT_EQ(stream.Bytes(), std::vector<uint8_t>{7});

    try {
        writer.WriteImage(&stream, nullptr);
        FAIL();
    } catch (const FPImageException &e) {
        EXPECT_STREQ(e.what(), "No image to write");
    }
    try {
        writer.WriteImage(nullptr, &bitmap);
        FAIL();
    } catch (const FPImageException &e) {
        EXPECT_STREQ(e.what(), "No stream to write to");
    }
}
