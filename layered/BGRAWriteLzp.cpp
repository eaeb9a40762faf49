/*
 * Writes a picture in the current LazPaint variant: the magic, a header whose picture offset
 * equals the header size, then one packed RLE image with an empty caption. The pixels are split
 * into an alpha plane and colour planes that hold visible pixels only. The flags then decide which
 * planes are written, each one through WritePlane.
 */
#include "BGRAWriteLzp.h"

#include "BGRADrawing.h"
#include "BGRALzpCommon.h"
#include "ByteWriter.h"

#include <algorithm>
#include <vector>

namespace {

// Packs the plane into memory first so that the block's byte size can precede it; the reader uses
// that size to find the next block.
void WritePlane(TStream &stream, const std::vector<uint8_t> &plane)
{
    TMemoryStream packed;
    EncodeLzpRle(plane.data(), static_cast<int64_t>(plane.size()), packed);
    WriteU32LE(stream, static_cast<uint32_t>(packed.Size()));
    stream.WriteBuffer(packed.Memory(), packed.Size());
}

} // namespace

void TBGRAWriterLazPaint::InternalWrite(TStream &stream, TFPCustomImage &image)
{
    const TBGRABitmap picture = BitmapFrom(image);
    // Fields from offset 8: zero, header size, width, height, one layer, picture offset (right
    // after the header), zero, the packed RLE mode with no thumbnail flag, zero, and a layer-stack
    // offset of zero, which the reader takes as no stack.
    const uint32_t header[] = {0,
                               LazPaintHeaderSize,
                               static_cast<uint32_t>(picture.Width()),
                               static_cast<uint32_t>(picture.Height()),
                               1,
                               LazPaintHeaderSize,
                               0,
                               LzpPackedRleImage,
                               0,
                               0};
    stream.WriteBuffer(LazPaintMagic, 8);
    for (const uint32_t field : header)
        WriteU32LE(stream, field);

    // The colour planes hold only pixels that are not fully transparent; planes equal to another
    // are left out and named by the flags.
    std::vector<uint8_t> alpha, red, green, blue;
    alpha.reserve(picture.PixelCount());
    for (size_t i = 0; i < picture.PixelCount(); ++i) {
        const TBGRAPixel p = picture.Data()[i];
        alpha.push_back(p.alpha);
        if (p.alpha == 0)
            continue;
        red.push_back(p.red);
        green.push_back(p.green);
        blue.push_back(p.blue);
    }
    uint8_t flags = 0;
    // When every alpha is 255, or there are no pixels at all, the image is marked opaque and the
    // alpha plane is dropped.
    if (std::all_of(alpha.begin(), alpha.end(), [](uint8_t a) { return a == 255; }))
        flags |= LzpOpaque;
    if (green == red)
        flags |= LzpGreenIsRed;
    // Blue equal to red is tested first, matching the reader, which checks that flag before blue
    // equal to green.
    if (blue == red)
        flags |= LzpBlueIsRed;
    else if (blue == green)
        flags |= LzpBlueIsGreen;

    WriteU32LE(stream, static_cast<uint32_t>(picture.Width()));
    WriteU32LE(stream, static_cast<uint32_t>(picture.Height()));
    // A caption length of zero means no caption bytes follow.
    WriteU32LE(stream, 0);
    stream.WriteByte(flags);
    if (!(flags & LzpOpaque))
        WritePlane(stream, alpha);
    // No visible pixel means no colour plane is written, just as the reader reads none when it
    // counts none.
    if (red.empty())
        return;
    WritePlane(stream, red);
    if (!(flags & LzpGreenIsRed))
        WritePlane(stream, green);
    if (!(flags & (LzpBlueIsRed | LzpBlueIsGreen)))
        WritePlane(stream, blue);
}
