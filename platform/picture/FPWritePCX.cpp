#include "FPWritePCX.h"

#include "BinaryBuilder.h"
#include "Exceptions.h"
#include "ImageRows.h"

namespace {

constexpr int MaxRun = 63;

// Runs never cross a plane, so every plane of every line decodes on its own.
void EncodePlane(const std::vector<uint8_t> &plane, BinaryBuilder &out)
{
    size_t i = 0;
    while (i < plane.size()) {
        const uint8_t value = plane[i];
        size_t run = 1;
        while (i + run < plane.size() && plane[i + run] == value && run < MaxRun)
            ++run;
        if (run > 1 || value >= 0xC0)
            out.U8(static_cast<uint8_t>(0xC0 | run));
        out.U8(value);
        i += run;
    }
}

} // namespace

void TFPWriterPCX::InternalWrite(TStream &stream, TFPCustomImage &image)
{
    RequireWritableImage(image, "PCX");
    // Each plane line holds an even number of bytes, and the header counts them in 16 bits: 65,535 pixels
    // would need 65,536 bytes.
    const int bytesPerLine = (image.Width() + 1) / 2 * 2;
    if (bytesPerLine > 65535 || image.Height() > 65535)
        throw FPImageException("Image is too large for PCX");

    BinaryBuilder header;
    header.U8(10); // ZSoft
    header.U8(5);  // version 3.0 and later: 24-bit capable
    header.U8(1);  // run-length encoding
    header.U8(8);  // bits per pixel and plane
    header.U16LE(0);
    header.U16LE(0);
    header.U16LE(static_cast<uint16_t>(image.Width() - 1));
    header.U16LE(static_cast<uint16_t>(image.Height() - 1));
    header.U16LE(72);
    header.U16LE(72);
    header.Zeros(48); // 16-colour palette, unused
    header.U8(0);
    header.U8(3); // planes
    header.U16LE(static_cast<uint16_t>(bytesPerLine));
    header.U16LE(1); // colour
    header.U16LE(0);
    header.U16LE(0);
    header.Zeros(54);
    stream.WriteBuffer(header.Bytes().data(), static_cast<int64_t>(header.Size()));

    SourceRows rows(image);
    std::vector<uint8_t> red(static_cast<size_t>(bytesPerLine)), green(red.size()), blue(red.size());
    BinaryBuilder line;
    for (int y = 0; y < image.Height(); ++y) {
        const TBGRAPixel *pixels = rows.Row(y);
        for (int x = 0; x < image.Width(); ++x) {
            red[static_cast<size_t>(x)] = pixels[x].red;
            green[static_cast<size_t>(x)] = pixels[x].green;
            blue[static_cast<size_t>(x)] = pixels[x].blue;
        }
        line.Clear();
        EncodePlane(red, line);
        EncodePlane(green, line);
        EncodePlane(blue, line);
        stream.WriteBuffer(line.Bytes().data(), static_cast<int64_t>(line.Size()));
    }
}
