/*
 * Encodes an image as an uncompressed Windows bitmap. It checks the bit depth, sizes the padded
 * rows and the whole file within 32 bits, and writes the 14-byte file header and the 40-byte info
 * header. It then packs rows from the bottom one up into one reused line buffer and writes each to
 * the stream.
 */
#include "FPWriteBMP.h"

#include "BinaryBuilder.h"
#include "CheckedSize.h"
#include "Exceptions.h"
#include "ImageRows.h"

namespace {

constexpr uint32_t FileHeaderSize = 14;
constexpr uint32_t InfoHeaderSize = 40;

} // namespace

void TFPWriterBMP::InternalWrite(TStream &stream, TFPCustomImage &image)
{
    RequireWritableImage(image, "BMP");
    if (BitsPerPixel != 24 && BitsPerPixel != 32)
        throw FPImageException("BMP writer supports 24 or 32 bits per pixel, not " + std::to_string(BitsPerPixel));
    const int bytesPerPixel = BitsPerPixel / 8;
    // Rows pad to a multiple of 4 bytes: a width of 5 at 24 bits gives 15 bytes, rounded up to 16.
    const uint64_t rowSize = (static_cast<uint64_t>(image.Width()) * bytesPerPixel + 3) / 4 * 4;
    // The pixel data must fit the 32-bit size field; the check repeats below once the headers are
    // added.
    const uint64_t imageSize = CheckedSize::Multiply(rowSize, static_cast<uint64_t>(image.Height()), UINT32_MAX);
    const uint64_t fileSize = imageSize + FileHeaderSize + InfoHeaderSize;
    if (fileSize > UINT32_MAX)
        throw FPImageException("Image is too large for BMP");

    BinaryBuilder header;
    header.Text("BM");
    header.U32LE(static_cast<uint32_t>(fileSize));
    header.U32LE(0);
    // Pixel data starts right after both headers, at byte 54.
    header.U32LE(FileHeaderSize + InfoHeaderSize);
    header.U32LE(InfoHeaderSize);
    header.I32LE(image.Width());
    header.I32LE(image.Height()); // positive: rows stored bottom-up
    header.U16LE(1);
    header.U16LE(static_cast<uint16_t>(BitsPerPixel));
    header.U32LE(0); // no compression
    header.U32LE(static_cast<uint32_t>(imageSize));
    // Resolution and colour-table counts are all left at zero.
    header.U32LE(0);
    header.U32LE(0);
    header.U32LE(0);
    header.U32LE(0);
    stream.WriteBuffer(header.Bytes().data(), static_cast<int64_t>(header.Size()));

    SourceRows rows(image);
    std::vector<uint8_t> line(static_cast<size_t>(rowSize), 0);
    // Starting at the last image row matches the positive height written in the header.
    for (int y = image.Height() - 1; y >= 0; --y) {
        PackBlueGreenRed(rows.Row(y), image.Width(), bytesPerPixel == 4, line.data());
        stream.WriteBuffer(line.data(), static_cast<int64_t>(line.size()));
    }
}
