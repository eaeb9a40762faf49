/*
 * Writes a picture as an uncompressed Targa file: an 18-byte header, then the rows from the bottom
 * up with blue, green and red bytes. An alpha byte follows each pixel only when some pixel is not
 * fully opaque. SourceRows supplies the pixels, so any image kind can be written.
 */
#include "FPWriteTarga.h"

#include "BinaryBuilder.h"
#include "Exceptions.h"
#include "ImageRows.h"

void TFPWriterTarga::InternalWrite(TStream &stream, TFPCustomImage &image)
{
    RequireWritableImage(image, "Targa");
    // The header holds width and height in 16-bit fields, so a larger size would be cut short by
    // the casts below.
    if (image.Width() > 65535 || image.Height() > 65535)
        throw FPImageException("Image is too large for Targa");
    SourceRows rows(image);
    const bool alpha = rows.HasTransparentPixels();

    BinaryBuilder header;
    header.U8(0); // no identification field
    header.U8(0); // no colour map
    header.U8(2); // uncompressed true colour
    header.Zeros(5);
    header.U16LE(0);
    header.U16LE(0);
    header.U16LE(static_cast<uint16_t>(image.Width()));
    header.U16LE(static_cast<uint16_t>(image.Height()));
    header.U8(alpha ? 32 : 24);
    header.U8(alpha ? 8 : 0); // alpha bits; origin bottom left
    stream.WriteBuffer(header.Bytes().data(), static_cast<int64_t>(header.Size()));

    const int bytesPerPixel = alpha ? 4 : 3;
    std::vector<uint8_t> line(static_cast<size_t>(image.Width()) * bytesPerPixel);
    for (int y = image.Height() - 1; y >= 0; --y) {
        PackBlueGreenRed(rows.Row(y), image.Width(), alpha, line.data());
        stream.WriteBuffer(line.data(), static_cast<int64_t>(line.size()));
    }
}
