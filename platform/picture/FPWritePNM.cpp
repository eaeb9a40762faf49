/*
 * Writes PBM, PGM or PPM in plain text or binary form. The depth comes from the ColorDepth option
 * or, when it is automatic, from a scan of every pixel. Grey levels use a rounded weighted luma,
 * and black and white marks ink where that luma is below 128. The header holds the magic number,
 * the size and, except for bitmaps, a maximum value of 255. Rows follow either packed by
 * WriteBinaryRow or as text through PlainTextLines.
 */
#include "FPWritePNM.h"

#include "ImageRows.h"

#include <string>
#include <vector>

namespace {

uint8_t Luma(TBGRAPixel p)
{
    // Weights 0.299, 0.587 and 0.114, scaled by 1000 with 500 added for rounding: pure red 255
    // gives 76745 / 1000 = 76.
    return static_cast<uint8_t>((299 * p.red + 587 * p.green + 114 * p.blue + 500) / 1000);
}

bool IsGrey(TBGRAPixel p)
{
    return p.red == p.green && p.green == p.blue;
}

// Plain formats keep lines within the 70 characters the format asks for.
class PlainTextLines {
public:
    explicit PlainTextLines(TStream &stream) : stream_(stream) {}
    void Add(const std::string &item)
    {
        // Breaks when the item and its separating space would pass 70 characters; an item longer
        // than that still goes whole on its own line.
        if (!line_.empty() && line_.size() + 1 + item.size() > 70)
            EndLine();
        if (!line_.empty())
            line_ += ' ';
        line_ += item;
    }
    void EndLine()
    {
        // Does nothing on an empty line, so a zero-width row writes no blank line.
        if (line_.empty())
            return;
        line_ += '\n';
        stream_.WriteBuffer(line_.data(), static_cast<int64_t>(line_.size()));
        line_.clear();
    }

private:
    TStream &stream_;
    std::string line_;
};

char MagicDigit(TPNMColorDepth depth, bool binary)
{
    const int plain = depth == TPNMColorDepth::pcdBlackWhite ? 1 : depth == TPNMColorDepth::pcdGrayscale ? 2 : 3;
    // P1 to P3 are plain, P4 to P6 binary: binary grayscale gives '5'.
    return static_cast<char>('0' + plain + (binary ? 3 : 0));
}

void WriteBinaryRow(TStream &stream, const TBGRAPixel *pixels, int width, TPNMColorDepth depth,
                    std::vector<uint8_t> &buffer)
{
    buffer.clear();
    switch (depth) {
    case TPNMColorDepth::pcdBlackWhite:
        // Eight pixels per byte, most significant bit first, padded to whole bytes; a set bit is
        // black, so width 10 takes 2 bytes.
        buffer.assign((static_cast<size_t>(width) + 7) / 8, 0);
        for (int x = 0; x < width; ++x)
            if (Luma(pixels[x]) < 128)
                buffer[static_cast<size_t>(x) / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
        break;
    case TPNMColorDepth::pcdGrayscale:
        for (int x = 0; x < width; ++x)
            buffer.push_back(Luma(pixels[x]));
        break;
    default:
        buffer.resize(static_cast<size_t>(width) * 3);
        PackRedGreenBlue(pixels, width, false, buffer.data());
        break;
    }
    stream.WriteBuffer(buffer.data(), static_cast<int64_t>(buffer.size()));
}

void WritePlainRow(PlainTextLines &lines, const TBGRAPixel *pixels, int width, TPNMColorDepth depth)
{
    for (int x = 0; x < width; ++x) {
        switch (depth) {
        case TPNMColorDepth::pcdBlackWhite:
            // In the bitmap format, 1 means black.
            lines.Add(Luma(pixels[x]) < 128 ? "1" : "0");
            break;
        case TPNMColorDepth::pcdGrayscale:
            lines.Add(std::to_string(Luma(pixels[x])));
            break;
        default:
            lines.Add(std::to_string(pixels[x].red) + " " + std::to_string(pixels[x].green) + " " +
                      std::to_string(pixels[x].blue));
            break;
        }
    }
    lines.EndLine();
}

} // namespace

// Returns RGB at the first non-grey pixel. Black and white needs every grey to be 0 or 255, so an
// empty image counts as black and white.
TPNMColorDepth TFPWriterPNM::AutomaticDepth(const TFPCustomImage &image)
{
    SourceRows rows(image);
    bool blackAndWhite = true;
    for (int y = 0; y < rows.Height(); ++y) {
        const TBGRAPixel *pixels = rows.Row(y);
        for (int x = 0; x < rows.Width(); ++x) {
            if (!IsGrey(pixels[x]))
                return TPNMColorDepth::pcdRGB;
            blackAndWhite = blackAndWhite && (pixels[x].red == 0 || pixels[x].red == 255);
        }
    }
    return blackAndWhite ? TPNMColorDepth::pcdBlackWhite : TPNMColorDepth::pcdGrayscale;
}

void TFPWriterPNM::InternalWrite(TStream &stream, TFPCustomImage &image)
{
    RequireWritableImage(image, "PNM");
    const TPNMColorDepth depth = ColorDepth == TPNMColorDepth::pcdAuto ? AutomaticDepth(image) : ColorDepth;
    std::string header = std::string("P") + MagicDigit(depth, BinaryFormat) + "\n" + std::to_string(image.Width()) +
                         " " + std::to_string(image.Height()) + "\n";
    // Bitmaps have no maximum value line.
    if (depth != TPNMColorDepth::pcdBlackWhite)
        header += "255\n";
    stream.WriteBuffer(header.data(), static_cast<int64_t>(header.size()));

    SourceRows rows(image);
    std::vector<uint8_t> buffer;
    // Each plain row ends its own line in WritePlainRow, so no text is left unwritten after the
    // loop.
    PlainTextLines lines(stream);
    for (int y = 0; y < image.Height(); ++y) {
        if (BinaryFormat)
            WriteBinaryRow(stream, rows.Row(y), image.Width(), depth, buffer);
        else
            WritePlainRow(lines, rows.Row(y), image.Width(), depth);
    }
}
