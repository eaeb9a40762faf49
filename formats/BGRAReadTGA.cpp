/*
 * Decodes Targa rows into BGRA pixels for the Targa reader base class. FillRowBuffer fills
 * rowBuffer_ with one row's stored bytes, either read straight or expanded from run-length
 * packets. StoreRowPixels then decodes that buffer through DecodeRow. Because run state carries
 * over between rows, compressed rows must be filled in order starting at row 0.
 */
#include "BGRAReadTGA.h"

#include "ByteReader.h"

#include <algorithm>

void TBGRAReaderTarga::FillRowBuffer(int row, TStream &stream)
{
    // Row 0 drops any run left over from an earlier image; later rows continue the packet the
    // previous row ended in.
    if (row == 0)
        rawLeft_ = repeatsLeft_ = 0;
    if (!compressed_) {
        stream.ReadBuffer(rowBuffer_.data(), static_cast<int64_t>(rowBuffer_.size()));
        return;
    }
    ReadAheadBuffer input(stream);
    uint8_t *out = rowBuffer_.data();
    for (int x = 0; x < header_.Width; ++x, out += pixelBytes_) {
        if (repeatsLeft_ > 0) {
            --repeatsLeft_;
        } else {
            if (rawLeft_ > 0) {
                --rawLeft_;
            } else {
                // A control byte starts a packet covering its low seven bits plus one pixels: 0x83
                // gives four copies of the next pixel, and 0x02 gives three stored pixels.
                const uint8_t control = input.Next();
                if (control & 0x80) {
                    repeatsLeft_ = control & 0x7F;
                    rawLeft_ = 0;
                } else {
                    rawLeft_ = control & 0x7F;
                }
            }
            for (int i = 0; i < pixelBytes_; ++i)
                currentPixel_[i] = input.Next();
        }
        // A repeated pixel reuses currentPixel_ as it was last read, possibly in the previous row.
        std::copy_n(currentPixel_.begin(), pixelBytes_, out);
    }
    // Called only after the last Next of the row.
    input.GiveBack();
}

// An index outside the map gives transparent black.
TBGRAPixel TBGRAReaderTarga::MapEntry(uint32_t index) const
{
    if (index < header_.ColorMapOrigin)
        return BGRAPixelTransparent;
    return PaletteEntry(index - header_.ColorMapOrigin);
}

// An index beyond the palette gives transparent black.
TBGRAPixel TBGRAReaderTarga::PaletteEntry(uint32_t index) const
{
    return index < palette_.size() ? FPColorToBGRA(palette_[index]) : BGRAPixelTransparent;
}

bool TBGRAReaderTarga::DecodeRow(TBGRAPixel *out) const
{
    const uint8_t *in = rowBuffer_.data();
    const int width = header_.Width;
    const int size = header_.PixelSize;
    if (imageType_ == 1) {
        // Indices of more than one byte are read whole, little-endian.
        for (int x = 0; x < width; ++x, in += pixelBytes_) {
            uint32_t index = 0;
            // Bytes 0x34 0x12 give index 0x1234.
            for (int i = pixelBytes_ - 1; i >= 0; --i)
                index = index << 8 | in[i];
            out[x] = MapEntry(index);
        }
    } else if (imageType_ == 2 && size == 32) {
        // Without 8 alpha bits the fourth byte carries no alpha.
        const bool alpha = alphaBits_ == 8;
        for (int x = 0; x < width; ++x, in += 4)
            out[x] = BGRA(in[2], in[1], in[0], alpha ? in[3] : 255);
    } else if (imageType_ == 2 && size == 24) {
        for (int x = 0; x < width; ++x, in += 3)
            out[x] = BGRA(in[2], in[1], in[0]);
    } else if (imageType_ == 2 && size == 16) {
        for (int x = 0; x < width; ++x, in += 2) {
            const uint16_t v = LoadU16LE(in);
            // Each channel has five bits, scaled by 8: 0x7FFF gives 248, 248, 248.
            out[x] = BGRA(((v >> 10) & 31) << 3, ((v >> 5) & 31) << 3, (v & 31) << 3);
        }
    } else if (imageType_ == 3 && size == 8) {
        for (int x = 0; x < width; ++x)
            out[x] = PaletteEntry(in[x]);
    } else if (imageType_ == 3 && size == 16) {
        for (int x = 0; x < width; ++x, in += 2)
            out[x] = BGRA(in[0], in[0], in[0], alphaBits_ == 8 ? in[1] : 255);
    } else {
        return false;
    }
    return true;
}

void TBGRAReaderTarga::StoreRowPixels(int row, TFPCustomImage &image)
{
    if (auto *bitmap = dynamic_cast<TBGRABitmap *>(&image)) {
        // For an unsupported type and size, DecodeRow writes nothing, so the scan line keeps its
        // previous contents.
        DecodeRow(bitmap->ScanLine(row));
        return;
    }
    // Other images get the same pixels through their colour setter.
    scratchRow_.resize(static_cast<size_t>(header_.Width));
    if (!DecodeRow(scratchRow_.data()))
        return;
    // Reached only when DecodeRow filled scratchRow_.
    for (int x = 0; x < header_.Width; ++x)
        image.SetColor(x, row, BGRAToFPColor(scratchRow_[static_cast<size_t>(x)]));
}
