/*
 * Gives loader tests a byte-level pixel oracle. A bitmap's pixel buffer is taken as raw bytes,
 * ImageMagick's convert writes the reference as 8-bit RGBA to stdout, and the two are compared
 * byte by byte within a tolerance.
 */
#include "PixelOracle.h"

#include "TestSupport.h"

#include <cstdlib>
#include <gtest/gtest.h>

namespace pixeloracle {

QByteArray BitmapRgba(const TBGRABitmap &bitmap)
{
    return QByteArray(reinterpret_cast<const char *>(bitmap.Data()),
                      static_cast<qsizetype>(bitmap.PixelCount() * sizeof(TBGRAPixel)));
}

QByteArray ImageMagickRgba(const QString &path)
{
    QByteArray pixels;
    EXPECT_EQ(testsupport::RunProgram(Convert, {path, "-depth", "8", "RGBA:-"}, &pixels), 0);
    return pixels;
}

void ExpectSameBytes(const QByteArray &actual, const QByteArray &expected, int tolerance)
{
    ASSERT_EQ(actual.size(), expected.size());
    // The size check comes first so that indexing stays in range in both arrays. The first byte
    // out of tolerance ends the test and is reported by its index.
    for (qsizetype i = 0; i < actual.size(); ++i)
        ASSERT_LE(std::abs(static_cast<uint8_t>(actual[i]) - static_cast<uint8_t>(expected[i])), tolerance)
            << "byte " << i;
}

} // namespace pixeloracle
