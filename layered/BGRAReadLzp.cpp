/*
 * Reads a LazPaint file's flattened picture into the target image and records its size, layer
 * count and caption. ReadImageData tells the two variants apart by the 8-byte magic. Without the
 * magic, the stream is read from its start as a compressable bitmap. With it, the rest of the
 * header is checked, and the picture is read at the header's picture offset as either a packed RLE
 * image or a compressable bitmap; a PNG thumbnail is read instead when one is wanted and present.
 * Each packed plane comes from ReadPlane, which leaves the stream at the end of its block whatever
 * the decoder consumed.
 */
#include "BGRAReadLzp.h"

#include "BGRACompressableBitmap.h"
#include "BGRALzpCommon.h"
#include "BGRAReadPng.h"
#include "ByteReader.h"
#include "CheckedSize.h"
#include "Exceptions.h"
#include "PictureTarget.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

namespace {

// Reads four bytes and takes them as a little-endian unsigned value.
uint32_t ReadUInt32(TStream &stream)
{
    uint8_t b[4];
    stream.ReadBuffer(b, 4);
    return LoadU32LE(b);
}

// The little-endian field that starts offset bytes into the header; for example, offset 16 is the
// width.
uint32_t FieldAt(const uint8_t *header, int offset)
{
    return LoadU32LE(header + offset);
}

// One block of a packed RLE image: its byte size, then the packed stream. The next block starts after
// the stated size whatever the decoder consumed; a block that decodes short leaves zeros.
void ReadPlane(TStream &stream, std::vector<uint8_t> &plane)
{
    const uint32_t blockSize = ReadUInt32(stream);
    const int64_t blockStart = stream.Position();
    // A zero-size block or an empty plane decodes nothing, so the plane keeps the zeros it was
    // filled with.
    if (blockSize > 0 && !plane.empty())
        DecodeLzpRle(stream, plane.data(), static_cast<int64_t>(plane.size()));
    stream.SetPosition(blockStart + blockSize);
}

} // namespace

bool TBGRAReaderLazPaint::ProbeImageData(TStream &stream)
{
    // The guard puts the stream back where it was, so probing consumes nothing.
    const StreamPositionGuard keep(stream);
    uint8_t b[8];
    if (stream.Read(b, 8) < 8)
        return false;
    if (std::memcmp(b, LazPaintMagic, 8) == 0)
        return true;
    // The older variant opens with the width and height of its compressable bitmap, each 1 to 65535.
    return (b[0] || b[1]) && !b[2] && !b[3] && (b[4] || b[5]) && !b[6] && !b[7];
}

void TBGRAReaderLazPaint::ReadLayers(TStream &, TFPCustomImage &)
{
}

void TBGRAReaderLazPaint::ReadCompressedBitmap(TStream &stream, TFPCustomImage &image)
{
    // When the container yields no bitmap, an empty picture is assigned to the target.
    TBGRACompressableBitmap container;
    container.ReadContainer(stream);
    std::unique_ptr<TBGRABitmap> bitmap = container.ToBitmap();
    caption_ = container.Caption();
    TBGRABitmap picture = bitmap ? std::move(*bitmap) : TBGRABitmap();
    // The current variant has already set the header's size and layer count. Only the older
    // variant takes them from the picture, as a single layer.
    if (!dimensionsKnown_) {
        width_ = picture.Width();
        height_ = picture.Height();
        layerCount_ = 1;
        dimensionsKnown_ = true;
    }
    AssignPictureToTarget(std::move(picture), image);
}

void TBGRAReaderLazPaint::ReadImageData(TStream &stream, TFPCustomImage &image)
{
    // Every field is reset so that values from an earlier read never carry into this one.
    caption_.clear();
    width_ = height_ = layerCount_ = 0;
    dimensionsKnown_ = false;
    const int64_t start = stream.Position();

    uint8_t header[LazPaintHeaderSize];
    stream.ReadBuffer(header, 8);
    // Without the magic, the stream is rewound to where it began and read as the older variant. A
    // caption of Preview with bytes left over marks a following layer stack.
    if (std::memcmp(header, LazPaintMagic, 8) != 0) {
        stream.SetPosition(start);
        ReadCompressedBitmap(stream, image);
        if (stream.Position() < stream.Size() && caption_ == "Preview")
            ReadLayers(stream, image);
        return;
    }
    stream.ReadBuffer(header + 8, LazPaintHeaderSize - 8);
    const uint32_t headerSize = FieldAt(header, 12);
    // The fields at 8 and 32 must be zero, and the stated header size must be at least the fixed
    // size. A larger size is allowed and only moves where the thumbnail starts.
    if (FieldAt(header, 8) != 0 || FieldAt(header, 32) != 0 || headerSize < LazPaintHeaderSize)
        throw Exception("Invalid file format");
    width_ = static_cast<int32_t>(FieldAt(header, 16));
    height_ = static_cast<int32_t>(FieldAt(header, 20));
    layerCount_ = static_cast<int32_t>(FieldAt(header, 24));
    dimensionsKnown_ = true;
    const uint32_t compression = FieldAt(header, 36);

    // The thumbnail flag sits outside the low byte of the compression field. The PNG starts right
    // after the header, and any failure while reading it is reported as a bad format.
    if (WantThumbnail && (compression & LzpThumbnailFollows)) {
        stream.SetPosition(start + headerSize);
        try {
            TBGRAReaderPNG().ReadImage(&stream, &image);
        } catch (const std::exception &) {
            throw Exception("Invalid file format");
        }
        return;
    }
    // Only the low byte of the compression field names the mode.
    const uint32_t mode = compression & 0xFF;
    if (mode != LzpCompressedBitmap && mode != LzpPackedRleImage)
        throw Exception("Compression mode not supported");
    // Offset 28 holds where the picture starts, counted from the start of the file.
    stream.SetPosition(start + FieldAt(header, 28));
    if (mode == LzpPackedRleImage)
        ReadPackedRleImage(stream, image);
    else
        ReadCompressedBitmap(stream, image);
    // Offset 44 holds where the layer stack starts; zero means there is none.
    if (const uint32_t layerStack = FieldAt(header, 44); layerStack > 0) {
        stream.SetPosition(start + layerStack);
        ReadLayers(stream, image);
    }
}

void TBGRAReaderLazPaint::ReadPackedRleImage(TStream &stream, TFPCustomImage &image)
{
    // Layout: width, height, caption length and caption, one flag byte, then the planes. The alpha
    // plane comes first unless the image is opaque, then red, green and blue, or their 256-entry
    // palettes followed by an index plane.
    const uint32_t width = ReadUInt32(stream), height = ReadUInt32(stream);
    const uint32_t nameLength = ReadUInt32(stream);
    // The name's buffer is sized by the file: a few bytes must not ask for gigabytes.
    if (nameLength > stream.Remaining())
        throw EStreamError("Stream read error");
    caption_.assign(nameLength, '\0');
    stream.ReadBuffer(caption_.data(), nameLength);
    const uint8_t flags = stream.ReadByte();

    // Checked in 64 bits before any plane or the picture exists.
    CheckedSize::RequireImageSize(width, height);
    const size_t pixelCount = size_t{width} * height;

    std::vector<uint8_t> alpha;
    size_t visible = pixelCount;
    // Without the opaque flag an alpha plane comes first. For example, alphas 0, 255, 128, 0 give
    // two visible pixels, so every colour plane holds just two bytes.
    if (!(flags & LzpOpaque)) {
        alpha.assign(pixelCount, 0);
        ReadPlane(stream, alpha);
        visible = pixelCount - static_cast<size_t>(std::count(alpha.begin(), alpha.end(), 0));
    }

    std::vector<uint8_t> red, green, blue;
    if (visible > 0) {
        // Green and blue are read only when the flags don't say they equal an earlier plane. Blue
        // equal to red takes precedence over blue equal to green.
        const bool ownGreen = !(flags & LzpGreenIsRed), ownBlue = !(flags & (LzpBlueIsRed | LzpBlueIsGreen));
        if (flags & LzpPaletteMode) {
            // Palette mode reads the red, green and blue palettes of 256 entries each, then one
            // index per visible pixel, and expands each palette through the indices.
            std::vector<uint8_t> redPalette(256, 0), greenPalette, bluePalette, indices(visible, 0);
            ReadPlane(stream, redPalette);
            if (ownGreen) {
                greenPalette.assign(256, 0);
                ReadPlane(stream, greenPalette);
            }
            if (ownBlue) {
                bluePalette.assign(256, 0);
                ReadPlane(stream, bluePalette);
            }
            ReadPlane(stream, indices);
            const auto lookUp = [&indices](const std::vector<uint8_t> &palette) {
                std::vector<uint8_t> plane(indices.size());
                for (size_t k = 0; k < indices.size(); ++k)
                    plane[k] = palette[indices[k]];
                return plane;
            };
            red = lookUp(redPalette);
            if (ownGreen)
                green = lookUp(greenPalette);
            if (ownBlue)
                blue = lookUp(bluePalette);
        } else {
            red.assign(visible, 0);
            ReadPlane(stream, red);
            if (ownGreen) {
                green.assign(visible, 0);
                ReadPlane(stream, green);
            }
            if (ownBlue) {
                blue.assign(visible, 0);
                ReadPlane(stream, blue);
            }
        }
    }
    // These references pick the plane that each aliased channel shares, without copying it.
    const std::vector<uint8_t> &greenPlane = (flags & LzpGreenIsRed) ? red : green;
    const std::vector<uint8_t> &bluePlane = (flags & LzpBlueIsRed) ? red : (flags & LzpBlueIsGreen) ? greenPlane : blue;

    // The picture takes this image's size, not the header's.
    TBGRABitmap picture(static_cast<int>(width), static_cast<int>(height));
    TBGRAPixel *pixels = picture.Data();
    size_t next = 0;
    // Colour bytes are taken in order, one per pixel whose alpha isn't zero. Pixels with alpha
    // zero, and every pixel when none is visible, keep the picture's initial value.
    if (visible > 0)
        for (size_t i = 0; i < pixelCount; ++i) {
            // Without an alpha plane, every pixel is fully opaque.
            const uint8_t a = alpha.empty() ? 255 : alpha[i];
            if (a == 0)
                continue;
            pixels[i] = BGRA(red[next], greenPlane[next], bluePlane[next], a);
            ++next;
        }
    AssignPictureToTarget(std::move(picture), image);
}
