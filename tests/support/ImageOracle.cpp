/*
 * Reads pictures decoded by outside programs and measures them against the program's bitmaps.
 * ReadNetpbm tokenises a binary netpbm header with HeaderText and unpacks the samples into an
 * OraclePicture in the file's scale. OracleDir keeps files in a temporary folder and runs
 * ImageMagick on them, decoding to a PAM file that ReadNetpbm reads back. The difference functions
 * walk both pictures over the first picture's size.
 */
#include "ImageOracle.h"

#include "TestSupport.h"

#include <QStringList>
#include <cstdlib>
#include <gtest/gtest.h>
#include <sstream>

using namespace testsupport;

TBGRAPixel OraclePicture::Pixel8(int x, int y) const
{
    // Samples are cast, not scaled, so the bytes are right only for a picture whose maximum is
    // 255.
    const TFPColor &c = At(x, y);
    return BGRA(static_cast<uint8_t>(c.red), static_cast<uint8_t>(c.green), static_cast<uint8_t>(c.blue),
                static_cast<uint8_t>(c.alpha));
}

namespace {

class HeaderText {
public:
    explicit HeaderText(const std::vector<uint8_t> &bytes) : bytes_(bytes) {}
    // Skips whitespace and '#' comments up to their line end, then gathers one run of non-space
    // bytes, and gives an empty token at the end of the bytes.
    std::string Token()
    {
        while (pos_ < bytes_.size() && (std::isspace(bytes_[pos_]) || bytes_[pos_] == '#')) {
            if (bytes_[pos_] == '#')
                while (pos_ < bytes_.size() && bytes_[pos_] != '\n')
                    ++pos_;
            else
                ++pos_;
        }
        std::string token;
        while (pos_ < bytes_.size() && !std::isspace(bytes_[pos_]))
            token += static_cast<char>(bytes_[pos_++]);
        return token;
    }
    int Number() { return std::stoi(Token()); }
    // After Token, pos_ is on the single whitespace byte that ends the header, so the samples
    // begin one past it.
    size_t DataStart() { return pos_ + 1; }

private:
    const std::vector<uint8_t> &bytes_;
    size_t pos_ = 0;
};

} // namespace

OraclePicture ReadNetpbm(const std::string &path)
{
    const auto bytes = ReadFileBytes(path);
    HeaderText header(bytes);
    const std::string magic = header.Token();
    OraclePicture picture;
    int depth = 0;
    if (magic == "P7") {
        // An empty key means the bytes ran out, which ends a header lacking ENDHDR.
        for (std::string key = header.Token(); key != "ENDHDR" && !key.empty(); key = header.Token()) {
            if (key == "WIDTH")
                picture.width = header.Number();
            else if (key == "HEIGHT")
                picture.height = header.Number();
            else if (key == "DEPTH")
                depth = header.Number();
            else if (key == "MAXVAL")
                picture.maxValue = header.Number();
            else if (key == "TUPLTYPE")
                header.Token();
        }
    } else if (magic == "P4" || magic == "P5" || magic == "P6") {
        picture.width = header.Number();
        picture.height = header.Number();
        // P4 has no maximum in its header, and its bits are 0 or 1, so the scale is 1.
        picture.maxValue = magic == "P4" ? 1 : header.Number();
        depth = magic == "P6" ? 3 : 1;
    } else {
        ADD_FAILURE() << path << " is not a binary netpbm file";
        return picture;
    }
    size_t pos = header.DataStart();
    // Samples above 255 take two bytes with the high one first: bytes 0x01 0x02 give 258.
    const int bytesPerSample = picture.maxValue > 255 ? 2 : 1;
    auto sample = [&]() -> uint16_t {
        uint16_t v = bytes.at(pos++);
        if (bytesPerSample == 2)
            v = static_cast<uint16_t>(v << 8 | bytes.at(pos++));
        return v;
    };
    const auto full = static_cast<uint16_t>(picture.maxValue);
    for (int y = 0; y < picture.height; ++y) {
        for (int x = 0; x < picture.width; ++x) {
            // Alpha starts full, so pictures without an alpha channel come out opaque.
            TFPColor c{0, 0, 0, full};
            if (magic == "P4") {
                // P4 rows are packed 8 pixels to a byte and padded to whole bytes, and pos never
                // moves for P4, so each row's start is computed: width 10 gives 2 bytes a row, and
                // row 3 starts at pos + 6.
                const size_t rowStart = pos + static_cast<size_t>(y) * ((picture.width + 7) / 8);
                // The high bit is the leftmost pixel, and a set bit is black, which becomes 0
                // while white becomes 1 in scale 1.
                const bool black = bytes.at(rowStart + x / 8) & (0x80 >> (x % 8));
                c.red = c.green = c.blue = black ? 0 : 1;
            } else if (depth <= 2) {
                c.red = c.green = c.blue = sample();
                if (depth == 2)
                    c.alpha = sample();
            } else {
                c.red = sample();
                c.green = sample();
                c.blue = sample();
                if (depth == 4)
                    c.alpha = sample();
            }
            picture.pixels.push_back(c);
        }
    }
    return picture;
}

OracleDir::OracleDir()
{
    EXPECT_TRUE(dir_.isValid());
}

std::string OracleDir::Path(const std::string &name) const
{
    return dir_.filePath(QString::fromStdString(name)).toStdString();
}

std::string OracleDir::Save(const std::string &name, const std::vector<uint8_t> &bytes) const
{
    const std::string path = Path(name);
    WriteFileBytes(path, bytes);
    return path;
}

void OracleDir::Run(const QString &program, const QStringList &arguments) const
{
    QByteArray output;
    const int status = RunProgram(program, arguments, &output);
    ASSERT_EQ(status, 0) << program.toStdString() << " " << arguments.join(' ').toStdString() << "\n"
                         << output.toStdString();
}

OraclePicture OracleDir::DecodeWithImageMagick(const std::string &path, int depth) const
{
    // The decoded PAM is written beside the input, under the input's path with a suffix added.
    const std::string out = path + ".oracle.pam";
    // ImageMagick keeps a bottom-up Targa's rows as stored and only records the orientation.
    Run("convert",
        {QString::fromStdString(path), "-auto-orient", "-depth", QString::number(depth), QString::fromStdString(out)});
    return ReadNetpbm(out);
}

std::string OracleDir::Identify(const std::string &path, const std::string &format) const
{
    QByteArray output;
    EXPECT_EQ(
        RunProgram("identify", {"-format", QString::fromStdString(format), QString::fromStdString(path)}, &output), 0);
    // Surrounding whitespace is trimmed, so the report compares as a bare value.
    return output.trimmed().toStdString();
}

std::vector<uint8_t> PamBytes(const TBGRABitmap &bitmap)
{
    const std::string header = "P7\nWIDTH " + std::to_string(bitmap.Width()) + "\nHEIGHT " +
                               std::to_string(bitmap.Height()) + "\nDEPTH 4\nMAXVAL 255\nTUPLTYPE RGB_ALPHA\nENDHDR\n";
    std::vector<uint8_t> bytes(header.begin(), header.end());
    const auto *data = reinterpret_cast<const uint8_t *>(bitmap.Data());
    // The pixel memory is copied as stored, four bytes a pixel, under the RGB_ALPHA header.
    bytes.insert(bytes.end(), data, data + bitmap.PixelCount() * 4);
    return bytes;
}

std::vector<uint8_t> WriteToBytes(TFPCustomImageWriter &writer, TFPCustomImage &image)
{
    TMemoryStream stream;
    writer.WriteImage(&stream, &image);
    return stream.Bytes();
}

TBGRABitmap GradientPicture(int width, int height, bool withTransparency)
{
    TBGRABitmap bitmap(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // Each channel climbs from 0 at one edge to 255 at the other: with width 5, x = 2
            // gives 127 and x = 4 gives 255. max(1, …) keeps a one-pixel side from dividing by
            // zero.
            const auto r = static_cast<uint8_t>(x * 255 / std::max(1, width - 1));
            const auto g = static_cast<uint8_t>(y * 255 / std::max(1, height - 1));
            const auto b = static_cast<uint8_t>((x + y) * 255 / std::max(1, width + height - 2));
            uint8_t a = 255;
            if (withTransparency)
                a = (x + y) % 5 == 0 ? 0 : (x * y) % 3 == 1 ? 128 : 255;
            bitmap.SetPixelAt(x, y, BGRA(r, g, b, a));
        }
    return bitmap;
}

TFPMemoryImage AsMemoryImage(const TBGRABitmap &bitmap)
{
    TFPMemoryImage image(bitmap.Width(), bitmap.Height());
    for (int y = 0; y < bitmap.Height(); ++y)
        for (int x = 0; x < bitmap.Width(); ++x)
            image.SetColor(x, y, bitmap.GetColor(x, y));
    return image;
}

namespace {

template <class Visit> void ForEachPixelPair(const TBGRABitmap &expected, const OraclePicture &actual, Visit visit)
{
    // The walk covers the expected bitmap's size, and At does not check bounds, so the oracle
    // picture must be at least that large.
    for (int y = 0; y < expected.Height(); ++y)
        for (int x = 0; x < expected.Width(); ++x)
            visit(expected.GetPixelAt(x, y), actual.Pixel8(x, y));
}

int ChannelDifference(TBGRAPixel e, TBGRAPixel a)
{
    return std::max({std::abs(e.red - a.red), std::abs(e.green - a.green), std::abs(e.blue - a.blue)});
}

} // namespace

int MaxColorDifference(const TBGRABitmap &expected, const OraclePicture &actual)
{
    int worst = 0;
    ForEachPixelPair(expected, actual, [&](TBGRAPixel e, TBGRAPixel a) {
        // Colours under a fully transparent oracle pixel mean nothing, so they are left out.
        if (a.alpha != 0)
            worst = std::max(worst, ChannelDifference(e, a));
    });
    return worst;
}

int LargestVisibleDifference(const TBGRABitmap &ours, const OraclePicture &oracle)
{
    int largest = 0;
    ForEachPixelPair(ours, oracle, [&](TBGRAPixel o, TBGRAPixel m) {
        // Alpha counts at every pixel; colour counts only where neither picture is fully
        // transparent.
        largest = std::max(largest, std::abs(o.alpha - m.alpha));
        if (o.alpha != 0 && m.alpha != 0)
            largest = std::max(largest, ChannelDifference(o, m));
    });
    return largest;
}

int LargestAlphaDifference(const QImage &a, const QImage &b)
{
    int largest = 0;
    // The walk covers a's size, so b must be at least as large.
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            largest = std::max(largest, std::abs(qAlpha(a.pixel(x, y)) - qAlpha(b.pixel(x, y))));
    return largest;
}

double MeanColorDifference(const TBGRABitmap &expected, const OraclePicture &actual)
{
    double sum = 0;
    ForEachPixelPair(expected, actual, [&](TBGRAPixel e, TBGRAPixel a) {
        sum += std::abs(e.red - a.red) + std::abs(e.green - a.green) + std::abs(e.blue - a.blue);
    });
    // The sum holds three channels per pixel: in a 2×2 picture with one red channel off by 3, the
    // mean is 3 / 12 = 0.25.
    return sum / (3.0 * expected.Width() * expected.Height());
}
