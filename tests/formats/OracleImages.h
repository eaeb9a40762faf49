#pragma once

// Pictures made at test time by ImageMagick and netpbm, and the comparison of a decoded bitmap
// with the pixels ImageMagick reads from the same file.

#include "BGRABitmap.h"
#include "FPImageHandlers.h"
#include "TestSupport.h"

#include <QByteArray>
#include <QStringList>
#include <QTemporaryDir>
#include <cstdlib>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace oracle {

inline const QString Convert = QStringLiteral("/usr/bin/convert");

inline bool HaveOracles()
{
    return testsupport::HaveProgram(Convert) && testsupport::HaveProgram("ppmtopcx") &&
           testsupport::HaveProgram("pamtotga");
}

// A 13 x 7 colourful picture (odd width, so rows need padding in most formats), with an alpha
// ramp when asked.
inline QString MakeSource(const QTemporaryDir &dir, bool withAlpha = false)
{
    const QString png = dir.filePath(withAlpha ? "source-alpha.png" : "source.png");
    QStringList arguments{"-size", "13x7", "-seed", "4", "plasma:"};
    if (withAlpha)
        arguments << "-alpha"
                  << "set"
                  << "-channel"
                  << "A"
                  << "-fx"
                  << "(i+j*13)/90"
                  << "+channel";
    EXPECT_EQ(testsupport::RunProgram(Convert, arguments << png), 0);
    return png;
}

// The arguments with "%1" standing for the output file.
inline QStringList WithOutput(const QStringList &arguments, const QString &output)
{
    QStringList result;
    for (const QString &a : arguments)
        result << QString(a).replace("%1", output);
    return result;
}

// Runs ImageMagick and expects success.
inline void RunConvert(const QStringList &arguments)
{
    QByteArray output;
    ASSERT_EQ(testsupport::RunProgram(Convert, arguments, &output), 0) << output.toStdString();
}

// Runs a shell line (for netpbm pipes) and expects success.
inline void RunShell(const QString &line)
{
    ASSERT_EQ(testsupport::RunProgram("sh", {"-c", line}), 0) << line.toStdString();
}

// ImageMagick's 8-bit RGBA reading of the file (extra arguments go before the output).
inline QByteArray MagickPixels(const QString &file, const QStringList &extra = {})
{
    QByteArray pixels;
    EXPECT_EQ(testsupport::RunProgram(Convert, QStringList{file} + extra + QStringList{"-depth", "8", "RGBA:-"},
                                      &pixels, 60000),
              0);
    return pixels;
}

template <class Reader> TBGRABitmap DecodeBytes(const std::vector<uint8_t> &bytes)
{
    TMemoryStream stream(bytes);
    Reader reader;
    TBGRABitmap bitmap;
    reader.ReadImage(&stream, &bitmap);
    return bitmap;
}

// Every channel of every pixel within `tolerance` of ImageMagick's.
inline void ExpectPixelsNear(const TBGRABitmap &decoded, const QByteArray &expected, int tolerance,
                             const std::string &label)
{
    ASSERT_EQ(static_cast<size_t>(expected.size()), decoded.PixelCount() * 4) << label;
    const auto *ours = reinterpret_cast<const uint8_t *>(decoded.Data());
    for (size_t i = 0; i < decoded.PixelCount() * 4; ++i) {
        const int theirs = static_cast<uint8_t>(expected[static_cast<qsizetype>(i)]);
        ASSERT_LE(std::abs(ours[i] - theirs), tolerance) << label << ": pixel " << i / 4 << " channel " << i % 4
                                                         << " is " << int(ours[i]) << ", expected " << theirs;
    }
}

} // namespace oracle
