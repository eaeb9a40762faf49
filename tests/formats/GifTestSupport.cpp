/*
 * Supplies helpers for the GIF tests: a chaining byte builder, two ways of making LZW image data,
 * and adapters that run ImageMagick's convert and gifsicle and parse their output. Every GifBytes
 * method appends to the public data vector and returns *this, so calls chain in the order the
 * fields appear in a file, with 16-bit fields written little-endian through U16. Image data comes
 * either from the program's encoder (EncodedImageData) or from hand-chosen codes packed into a
 * single sub-block. DecodeWithImageMagick and CompareFramePixels together give a pixel-level
 * reference, and ReadGifsicleInfo turns `gifsicle --info` text into per-frame records.
 */
#include "GifTestSupport.h"

#include "GifLzw.h"
#include "Streams.h"
#include "TestSupport.h"

#include <QRegularExpression>
#include <QStringList>
#include <cstring>
#include <sstream>
#include <stdexcept>

namespace giftest {

GifBytes &GifBytes::Bytes(std::initializer_list<int> values)
{
    // Each value is cut to its low byte by the cast, so 0x12C is stored as 0x2C.
    for (const int value : values)
        data.push_back(static_cast<uint8_t>(value));
    return *this;
}

GifBytes &GifBytes::Bytes(const std::vector<uint8_t> &values)
{
    data.insert(data.end(), values.begin(), values.end());
    return *this;
}

GifBytes &GifBytes::Text(std::string_view text)
{
    data.insert(data.end(), text.begin(), text.end());
    return *this;
}

GifBytes &GifBytes::U16(int value)
{
    // Low byte first, as GIF requires; for example, 300 is stored as 0x2C, 0x01.
    return Bytes({value & 0xFF, (value >> 8) & 0xFF});
}

GifBytes &GifBytes::Screen(int width, int height, int flags, int backgroundIndex, int aspect,
                           std::string_view signature)
{
    // Writes the signature, then the logical screen descriptor fields in file order: width,
    // height, packed flags, background index and aspect byte.
    return Text(signature).U16(width).U16(height).Bytes({flags, backgroundIndex, aspect});
}

GifBytes &GifBytes::ColorTable(const std::vector<TBGRAPixel> &colors)
{
    // Writes three bytes per entry in red, green, blue order and drops alpha; no padding is added,
    // so the caller must pass as many colours as the flags announce.
    for (const TBGRAPixel &color : colors)
        Bytes({color.red, color.green, color.blue});
    return *this;
}

GifBytes &GifBytes::GraphicControl(int flags, int delay, int transparentIndex)
{
    // Writes the extension introducer 0x21, the 0xF9 label and block size 4, then the packed
    // flags, the delay, the transparent index and the zero-length block that ends the extension.
    return Bytes({0x21, 0xF9, 4, flags}).U16(delay).Bytes({transparentIndex, 0});
}

GifBytes &GifBytes::Netscape(int repeatCount)
{
    // Writes an 11-byte application identifier, then a 3-byte sub-block holding 1 and the 16-bit
    // repeat count, then the block terminator.
    return Bytes({0x21, 0xFF, 11}).Text("NETSCAPE2.0").Bytes({3, 1}).U16(repeatCount).Bytes({0});
}

GifBytes &GifBytes::Image(int left, int top, int width, int height, int flags, const std::vector<uint8_t> &imageData)
{
    // 0x2C is the image separator; imageData is copied as given, so it must already start with the
    // minimum code size byte and end with the terminator.
    return Bytes({0x2C}).U16(left).U16(top).U16(width).U16(height).Bytes({flags}).Bytes(imageData);
}

std::vector<uint8_t> EncodedImageData(const std::vector<uint8_t> &indices, int width, int height, int bitDepth)
{
    TMemoryStream stream;
    // The stream's whole content is returned, so the result includes the code size byte and the
    // trailing zero block written by the encoder.
    EncodeGifLzw(stream, indices, width, height, bitDepth);
    return stream.Bytes();
}

std::vector<uint8_t> HandCodedImageData(int minimumCodeSize, const std::vector<Code> &codes)
{
    // A sub-block's length is a single byte, so packed codes longer than 255 bytes cannot be
    // hand-coded here.
    const std::vector<uint8_t> packed = PackedLzwCodes(codes);
    if (packed.size() > 255)
        throw std::logic_error("hand-coded data must fit one sub-block");
    // The resulting layout is [minimum code size, length, packed bytes..., 0].
    std::vector<uint8_t> data{static_cast<uint8_t>(minimumCodeSize), static_cast<uint8_t>(packed.size())};
    data.insert(data.end(), packed.begin(), packed.end());
    data.push_back(0);
    return data;
}

MagickFrame DecodeWithImageMagick(const QString &path, int frameIndex)
{
    // "path[n]" is ImageMagick's frame selection; +repage drops the frame's page offset, so the
    // frame is reported at its own size rather than the screen's.
    const QString frame = QStringLiteral("%1[%2]").arg(path).arg(frameIndex);
    QByteArray size;
    if (testsupport::RunProgram("convert", {frame, "+repage", "-format", "%w %h", "info:"}, &size) != 0)
        throw std::runtime_error("convert cannot read " + frame.toStdString() + ": " + size.toStdString());
    MagickFrame result;
    std::istringstream(size.toStdString()) >> result.width >> result.height;
    QByteArray rgba;
    // rgba:- writes raw 8-bit RGBA to standard output, with no header.
    if (testsupport::RunProgram("convert", {frame, "+repage", "-depth", "8", "rgba:-"}, &rgba) != 0)
        throw std::runtime_error("convert cannot decode " + frame.toStdString());
    // This check comes before the copy, so memcpy never writes past the resized pixel vector.
    if (rgba.size() != static_cast<qsizetype>(result.width) * result.height * 4)
        throw std::runtime_error("unexpected pixel data from convert for " + frame.toStdString());
    result.pixels.resize(static_cast<size_t>(result.width) * result.height);
    std::memcpy(result.pixels.data(), rgba.constData(), static_cast<size_t>(rgba.size()));
    return result;
}

std::string CompareFramePixels(const TBGRABitmap &ours, const MagickFrame &theirs)
{
    if (ours.Width() != theirs.width || ours.Height() != theirs.height)
        return "size " + std::to_string(ours.Width()) + "x" + std::to_string(ours.Height()) + " against " +
               std::to_string(theirs.width) + "x" + std::to_string(theirs.height);
    for (size_t i = 0; i < theirs.pixels.size(); ++i) {
        const TBGRAPixel a = ours.Data()[i];
        const TBGRAPixel b = theirs.pixels[i];
        // When either side has alpha 0 only the alphas are compared, because the colour under a
        // fully transparent pixel is not meaningful: (0,0,0,0) equals (200,10,10,0), but (5,5,5,0)
        // differs from (5,5,5,255).
        const bool same = (a.alpha == 0 || b.alpha == 0) ? a.alpha == b.alpha : a == b;
        if (!same) {
            const auto text = [](TBGRAPixel p) {
                return std::to_string(p.red) + "," + std::to_string(p.green) + "," + std::to_string(p.blue) + "," +
                       std::to_string(p.alpha);
            };
            // The flat index is turned into x,y: index 7 in a frame 3 wide is reported as pixel
            // 1,2.
            return "pixel " + std::to_string(i % theirs.width) + "," + std::to_string(i / theirs.width) + ": " +
                   text(a) + " against " + text(b);
        }
    }
    return {};
}

GifsicleInfo ReadGifsicleInfo(const QString &path)
{
    QByteArray output;
    if (testsupport::RunProgram("gifsicle", {"--info", path}, &output) != 0)
        throw std::runtime_error("gifsicle rejects " + path.toStdString() + ": " + output.toStdString());
    GifsicleInfo info;
    // The patterns are static, so they are compiled once for all calls.
    static const QRegularExpression screen(R"(logical screen (\d+)x(\d+))");
    static const QRegularExpression loopCount(R"(^\s*loop count (\d+))");
    static const QRegularExpression image(R"(^\s*\+ image #\d+ (\d+)x(\d+)(.*)$)");
    static const QRegularExpression position(R"(at (\d+),(\d+))");
    static const QRegularExpression transparent(R"(transparent (\d+))");
    static const QRegularExpression disposal(R"(disposal (\w+))");
    static const QRegularExpression delay(R"(delay (\d+)\.(\d\d)s)");
    // Lines are read in order: screen and loop lines set file-wide fields, and any other line
    // after a "+ image" line adds to the last frame found; lines before the first image that match
    // nothing are ignored.
    for (const QString &line : QString::fromUtf8(output).split('\n')) {
        if (auto m = screen.match(line); m.hasMatch()) {
            info.width = m.captured(1).toInt();
            info.height = m.captured(2).toInt();
        } else if (line.trimmed() == "loop forever") {
            info.loopCount = 0;
        } else if (auto m = loopCount.match(line); m.hasMatch()) {
            info.loopCount = m.captured(1).toInt();
        } else if (auto m = image.match(line); m.hasMatch()) {
            GifsicleFrame frame;
            frame.width = m.captured(1).toInt();
            frame.height = m.captured(2).toInt();
            // The rest of the image line holds the position, the transparent index and the
            // interlace flag, in whatever order gifsicle prints them.
            const QString rest = m.captured(3);
            if (auto p = position.match(rest); p.hasMatch()) {
                frame.left = p.captured(1).toInt();
                frame.top = p.captured(2).toInt();
            }
            if (auto t = transparent.match(rest); t.hasMatch())
                frame.transparentIndex = t.captured(1).toInt();
            frame.interlaced = rest.contains("interlaced");
            info.frames.push_back(frame);
        } else if (!info.frames.empty()) {
            GifsicleFrame &frame = info.frames.back();
            if (line.contains("local color table"))
                frame.localTable = true;
            if (auto d = disposal.match(line); d.hasMatch()) {
                static const QStringList names{"none", "asis", "background", "previous"};
                const QString name = d.captured(1);
                // Known names map to 0 through 3 by their place in the list; any other word is
                // read as a number, and toInt yields 0 if it is not one.
                frame.disposal = names.contains(name) ? static_cast<int>(names.indexOf(name)) : name.toInt();
            }
            if (auto d = delay.match(line); d.hasMatch())
                frame.delayHundredths = d.captured(1).toInt() * 100 + d.captured(2).toInt();
        }
    }
    return info;
}

} // namespace giftest
