#pragma once

#include "BGRABitmap.h"
#include "FPImageHandlers.h"

#include <QImage>
#include <QString>
#include <QTemporaryDir>
#include <functional>
#include <string>
#include <vector>

// Pictures decoded by outside programs, the independent judges of the writers and the
// references for the readers. Samples keep the file's scale (maximum value 255 or 65535).
struct OraclePicture {
    int width = 0;
    int height = 0;
    int maxValue = 255;
    std::vector<TFPColor> pixels; // red, green, blue, alpha in the file's scale

    const TFPColor &At(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
    // 8-bit view of an 8-bit picture.
    TBGRAPixel Pixel8(int x, int y) const;
};

// Binary PBM, PGM, PPM or PAM as written by ImageMagick, netpbm, djpeg and dwebp.
OraclePicture ReadNetpbm(const std::string &path);

class OracleDir {
public:
    OracleDir();
    std::string Path(const std::string &name) const;
    // Writes bytes under the name and returns the full path.
    std::string Save(const std::string &name, const std::vector<uint8_t> &bytes) const;
    // Runs an outside program; fails the test with its output when it does not succeed.
    void Run(const QString &program, const QStringList &arguments) const;
    // ImageMagick's decode of any file it knows, at 8 or 16 bits per sample.
    OraclePicture DecodeWithImageMagick(const std::string &path, int depth = 8) const;
    // ImageMagick's report for the format string, e.g. "%Q".
    std::string Identify(const std::string &path, const std::string &format) const;

private:
    QTemporaryDir dir_;
};

// The bitmap as an RGBA PAM file, every byte as stored (colours under alpha 0 included), for the oracles.
std::vector<uint8_t> PamBytes(const TBGRABitmap &bitmap);

// Encodes the image with the writer into memory.
std::vector<uint8_t> WriteToBytes(TFPCustomImageWriter &writer, TFPCustomImage &image);

// A picture with gradients in every channel; with transparency, some pixels are fully
// transparent and some half transparent.
TBGRABitmap GradientPicture(int width, int height, bool withTransparency);
// The same pixels held as a generic 16-bit image, to exercise the writers' generic path.
TFPMemoryImage AsMemoryImage(const TBGRABitmap &bitmap);

// Largest difference of any colour channel between the bitmap and an 8-bit oracle picture,
// over pixels the oracle shows as not fully transparent.
int MaxColorDifference(const TBGRABitmap &expected, const OraclePicture &actual);
// Largest difference of alpha everywhere and of the colour channels where both pictures are visible,
// the measure of composed layers.
int LargestVisibleDifference(const TBGRABitmap &ours, const OraclePicture &oracle);
// Largest difference of alpha between two pictures of one size.
int LargestAlphaDifference(const QImage &a, const QImage &b);
// Mean absolute difference over the colour channels.
double MeanColorDifference(const TBGRABitmap &expected, const OraclePicture &actual);
